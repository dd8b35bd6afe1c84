/*
 * Checks reading and writing of level files: a shipped file under data, and a profile copy named
 * with the profile, an underscore and the level name in the user data folder. Files are built with
 * the levelfix writers and loaded with Level::Load. Load sorts events, triggers, objects and find
 * lists by name, links parents, creates the mini-games named by trigger actions through the level
 * services, and applies the second pass of screen indexes. Level::Save writes them back. Other
 * cases cover how the stored status maps by source, data that ends early, surplus mini-game
 * records, parent loops, and saves that fail or fall back.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/level_file.h"
#include "fixtures/stand_ins.h"
#include "platform/cp1251.h"
#include "scene/level_screen.h"
#include "scene_env.h"

namespace {

using namespace levelfix;
namespace fs = std::filesystem;

// A trigger action naming a mini-game with the OPEN verb; the level's mini-games come from such
// actions.
ActionDesc OpensMinigame(const std::string& title) {
    ActionDesc action;
    action.minigameName = title;
    action.minigameVerb = "OPEN";
    return action;
}

TriggerDesc NamedTrigger(const std::string& name, std::vector<ActionDesc> actions = {}) {
    TriggerDesc trigger;
    trigger.name = name;
    trigger.actions = std::move(actions);
    return trigger;
}

// States are named s0, s1 and so on; an empty parent makes a root.
ObjectDesc NamedObject(const std::string& name, const std::string& parent = "", int32_t states = 1) {
    ObjectDesc object;
    object.name = name;
    object.parentName = parent;
    for (int32_t i = 0; i < states; ++i) object.states.push_back(NamedState("s" + std::to_string(i)));
    return object;
}

MinigameDesc MinigameRecordOf(const std::string& title, int32_t solved) {
    MinigameDesc minigame;
    minigame.title = title;
    // State, visibility and input are set non-zero so the tests can see loading put state and
    // visible back to 0 while solved is kept.
    minigame.state = 2;
    minigame.alpha = 1.0f;
    minigame.visible = 1;
    minigame.input = 1;
    minigame.solved = solved;
    return minigame;
}

// A whole scene: events and triggers out of name order (the triggers name two mini-games), three
// 3D objects of which one hangs below another, two find lists, two views, the mini-game records
// and the second pass.
LevelDesc Hall() {
    LevelDesc level;
    level.name = "hall";
    level.sceneFile = "hall.3D";
    level.spareText = "shipped";
    level.cameraDistance = 12.0f;
    level.cameraCentre = {1, 2, 3};
    level.events = {NamedTrigger("onOpen"), NamedTrigger("onClick")};
    level.triggers = {NamedTrigger("zeta", {OpensMinigame("Gears")}),
                      NamedTrigger("alpha", {OpensMinigame("Course"), OpensMinigame("Gears")})};
    // lid comes before chest and names it as parent, so parents can only be linked once every
    // object has been read.
    level.objects = {NamedObject("lid", "chest"), NamedObject("chest", "", 2), NamedObject("key")};
    FindListDesc list;
    list.name = "things";
    list.active = 1;
    FindListDesc other;
    other.name = "keys";
    level.findLists = {list, other};
    level.currentScreen = 1;
    level.screens = {ScreenDesc{"view1.png", 3.0f, 0.5f}, ScreenDesc{"view2.png", 1.0f, 0.25f}};
    level.minigames = {MinigameRecordOf("Course", 1), MinigameRecordOf("Gears", 0)};
    // By position after the sort: chest (two states), key, lid.
    level.secondPass = std::vector<std::vector<int32_t>>{{4, 5}, {6}, {7}};
    return level;
}

class LevelFileTest : public SceneTest {
  protected:
    // Shipped files go to the data folder and copies to the user folder's data; FilePath keeps the
    // shipped form data\\name.lvl.
    void WriteShipped(const LevelDesc& desc, const std::string& file = "hall.lvl") {
        WriteData(file, LevelFile(desc));
    }
    void WriteCopy(const std::string& name, const std::string& bytes) const {
        folders->WriteUser("data/" + name, bytes);
    }
    static std::string ReadAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string Bytes(Level& level) {
        // Serializes a level through SaveTo into a string, so two levels can be compared byte for
        // byte.
        return Saved([&](FILE* file) { return level.SaveTo(file) ? kStatusOk : kStatusFail; });
    }
    std::vector<std::string> UserFiles() const {
        // Sorted file names in the user data folder, or an empty list when the folder does not
        // exist yet.
        std::vector<std::string> names;
        if (!fs::exists(folders->UserDataFolder())) return names;
        for (const auto& entry : fs::directory_iterator(folders->UserDataFolder())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> Names(const std::vector<std::unique_ptr<Trigger>>& list) {
        std::vector<std::string> names;
        for (const auto& entry : list) names.push_back(entry->Name);
        return names;
    }

    // Notes the service calls a load makes, such as create:Gears, for Count to tally.
    RecordingLevelServices services;
};

TEST_F(LevelFileTest, AWholeSceneLoadsSortedLinkedAndWithItsMinigames) {
    WriteShipped(Hall());
    Level level("hall");
    ASSERT_EQ(level.Load(nullptr), kStatusOk);

    EXPECT_EQ(level.FilePath, "data\\hall.lvl");
    EXPECT_EQ(level.SceneFile, "hall.3D");
    EXPECT_EQ(level.SpareText, "shipped");
    EXPECT_FLOAT_EQ(level.CameraDistance, 12.0f);
    EXPECT_FLOAT_EQ(level.CameraCentre.z, 3.0f);
    // Both lists were written out of name order and come back sorted.
    EXPECT_EQ(Names(level.Events), (std::vector<std::string>{"onClick", "onOpen"}));
    EXPECT_EQ(Names(level.Triggers), (std::vector<std::string>{"alpha", "zeta"}));
    ASSERT_EQ(level.Objects.size(), 3u);
    EXPECT_EQ(level.Objects[0]->Name, "chest");
    EXPECT_EQ(level.Objects[1]->Name, "key");
    EXPECT_EQ(level.Objects[2]->Name, "lid");
    // Sorting moves lid to last, yet its parent pointer and chest's child list still point at each
    // other.
    EXPECT_EQ(level.Objects[2]->Parent, level.Objects[0].get());
    EXPECT_EQ(level.Objects[0]->Children, std::vector<SceneObject*>{level.Objects[2].get()});
    EXPECT_EQ(level.Objects[1]->Parent, nullptr);
    ASSERT_EQ(level.TargetObjects.size(), 2u);
    // The find lists sort by name as well.
    EXPECT_EQ(level.TargetObjects[0]->Name, "keys");
    EXPECT_EQ(level.TargetObjects[1]->Name, "things");
    EXPECT_EQ(level.TargetObjects[1]->Slot, 0);
    EXPECT_EQ(level.CurrentScreen, 1);
    ASSERT_EQ(level.Screens.size(), 2u);
    EXPECT_EQ(level.Screens[1]->Picture, "view2.png");
    EXPECT_FLOAT_EQ(level.Screens[1]->Pitch, 0.25f);

    // The mini-games in the order of first mention in the sorted triggers, each left closed.
    ASSERT_EQ(level.Minigames.size(), 2u);
    EXPECT_EQ(level.Minigames[0]->title, "Course");
    EXPECT_EQ(level.Minigames[1]->title, "Gears");
    // Gears is named by both triggers but created once. Course comes first because alpha, the
    // first sorted trigger, names it first.
    EXPECT_EQ(services.Count("create:Gears"), 1u);
    EXPECT_EQ(level.Minigames[0]->solved, 1);
    // Stored state 2 and visible 1 load as 0, while solved keeps its stored value.
    EXPECT_EQ(level.Minigames[0]->state, 0);
    EXPECT_EQ(level.Minigames[0]->visible, 0);
    EXPECT_EQ(level.Minigames[1]->solved, 0);

    // These are the second-pass values 4, 5 and 7, applied by sorted position: chest's two states,
    // then lid's.
    EXPECT_EQ(level.Objects[0]->States[0]->ScreenIndex, 4);
    EXPECT_EQ(level.Objects[0]->States[1]->ScreenIndex, 5);
    EXPECT_EQ(level.Objects[2]->States[0]->ScreenIndex, 7);
    EXPECT_EQ(level.Status, kLevelIdle3D);
}

TEST_F(LevelFileTest, TheProfileCopyWinsOverTheShippedFile) {
    WriteShipped(Hall());
    LevelDesc copy = Hall();
    copy.spareText = "copy";
    WriteCopy("P_hall.lvl", LevelFile(copy));
    // Only profile P has a copy; PP, no profile and Q each fall back to the shipped file.
    for (const auto& [profile, expected] : std::vector<std::pair<const char*, std::string>>{
             {"P", "copy"}, {"PP", "shipped"}, {nullptr, "shipped"}, {"Q", "shipped"}}) {
        Level level("hall");
        ASSERT_EQ(level.Load(profile), kStatusOk);
        EXPECT_EQ(level.SpareText, expected) << (profile != nullptr ? profile : "no profile");
    }
    // A level with no file fails to load and leaves SpareText as it was, yet has its FilePath set.
    Level missing("cellar");
    missing.SpareText = "untouched";
    EXPECT_EQ(missing.Load("P"), kStatusFail);
    EXPECT_EQ(missing.SpareText, "untouched");
    EXPECT_EQ(missing.FilePath, "data\\cellar.lvl");
}

TEST_F(LevelFileTest, TheStoredStatusCodeMapsByTheFileItCameFrom) {
    struct Case {
        int32_t is3D;
        int32_t code;
        int32_t running;
        bool fromCopy;
        int32_t status;
        int32_t firstVisit;
        int32_t runningAfter;
    };
    // Each case gives the 3D flag, stored code, stored running, source, then the expected Status,
    // FirstVisit and Running. From a copy Running is kept, and codes 6 and 7 mean a visited level:
    // 7 is kept, 6 only while running, and other codes read as 4 with a first visit. A shipped
    // file always counts as a first visit with Running cleared, turning 3, 6 and 7 into 4 but
    // keeping 9. A 2D level always gets status 0.
    const Case cases[] = {
        {1, 0, 0, true, 4, 1, 0},  {1, 4, 0, true, 4, 1, 0},  {1, 1, 0, true, 4, 1, 0},
        {1, 2, 1, true, 4, 1, 1},  {1, 3, 0, false, 4, 1, 0}, {1, 5, 1, true, 4, 1, 1},
        {1, 6, 0, true, 4, 0, 0},  {1, 6, 1, true, 6, 0, 1},  {1, 7, 1, true, 7, 0, 1},
        {1, 7, 0, true, 7, 0, 0},  {1, 6, 1, false, 4, 1, 0}, {1, 7, 1, false, 4, 1, 0},
        {1, 9, 1, false, 9, 1, 0}, {0, 6, 0, true, 0, 0, 0},  {0, 2, 1, true, 0, 1, 1},
        {0, 4, 0, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        LevelDesc desc;
        desc.name = "hall";
        desc.is3D = c.is3D;
        desc.status = c.code;
        desc.running = c.running;
        // The copy from the previous case is removed first so it cannot override a shipped case; a
        // stale shipped file does not matter, since a copy wins.
        fs::remove(folders->UserDataFolder() / "P_hall.lvl");
        if (c.fromCopy) {
            WriteCopy("P_hall.lvl", LevelFile(desc));
        } else {
            WriteShipped(desc);
        }
        Level level("hall");
        ASSERT_EQ(level.Load("P"), kStatusOk);
        const std::string what = "code " + std::to_string(c.code) + " running " + std::to_string(c.running) +
                                 (c.fromCopy ? " copy" : " shipped") + (c.is3D != 0 ? " 3D" : " 2D");
        EXPECT_EQ(level.Status, c.status) << what;
        EXPECT_EQ(level.FirstVisit, c.firstVisit) << what;
        EXPECT_EQ(level.Running, c.runningAfter) << what;
    }
}

TEST_F(LevelFileTest, AFileEndingAfterTheMinigameRecordsLoads) {
    LevelDesc desc = Hall();
    // The file ends right after the mini-game records. Those still load, and with no second pass
    // every screen index stays 0.
    desc.cut = LevelCut::kAfterMinigames;
    WriteShipped(desc);
    Level level("hall");
    ASSERT_EQ(level.Load(nullptr), kStatusOk);
    EXPECT_EQ(level.Minigames[0]->solved, 1);
    for (const auto& object : level.Objects) {
        for (const auto& state : object->States) EXPECT_EQ(state->ScreenIndex, 0) << object->Name;
    }
}

// A count or string the bytes left cannot hold ends the data: what was read whole stays, the rest
// keeps its defaults, and the load still succeeds.
TEST_F(LevelFileTest, DataThatEndsEarlyKeepsWhatWasReadWhole) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t events;
        size_t objects;
    };
    LevelDesc cutAfterHeader = Hall();
    cutAfterHeader.cut = LevelCut::kAfterHeader;
    LevelDesc cutAfterObjects = Hall();
    cutAfterObjects.cut = LevelCut::kAfterObjects;
    const std::string whole = LevelFile(Hall());
    const std::string header = LevelFile(cutAfterHeader);
    // Header only gives no events, and 0x7FFFFFFF events cannot fit in the bytes left, so none is
    // read. In the third case a whole event a is followed by one whose name claims 500 bytes but
    // has 1, so only a is kept. Objects then nothing keeps both events and all three objects. The
    // last case ends two bytes before the second view's name.
    const Case cases[] = {
        {"header only", header, 0, 0},
        {"a huge event count", header + U32(0x7FFFFFFF), 0, 0},
        {"an event cut in its name", header + U32(2) + TriggerRecord(NamedTrigger("a")) + I32(1) + U32(500) + "x",
         1, 0},
        {"objects then nothing", LevelFile(cutAfterObjects), 2, 3},
        {"cut inside the screens", whole.substr(0, whole.find("view2.png") - 2), 2, 3},
    };
    for (const Case& c : cases) {
        WriteData("hall.lvl", c.bytes);
        Level level("hall");
        ASSERT_EQ(level.Load(nullptr), kStatusOk) << c.what;
        EXPECT_EQ(level.Name, "hall") << c.what;
        EXPECT_EQ(level.Events.size(), c.events) << c.what;
        EXPECT_EQ(level.Objects.size(), c.objects) << c.what;
        // Is3D is 1 however early the data ends.
        EXPECT_EQ(level.Is3D, 1) << c.what;
    }
}

// The factory of the record tests, like the game's: a mini-game for every title but the empty
// one, of its own class only for the titles of its table; a "Board..." mini-game keeps one field
// of its own after the base record.
class BoardMinigame : public StandInLevelMinigame {
  public:
    // Reads the base record, then one int of its own into board, and returns kStatusOk in every
    // case.
    int32_t Load(FileReader& reader) override {
        LevelMinigame::Load(reader);
        reader.ReadI32(board);
        return kStatusOk;
    }
    int32_t board = 0;
};

class BoardFactoryServices : public RecordingLevelServices {
  public:
    // Every call is noted as create:title, even for the empty title, which alone gets no
    // mini-game. Titles starting with Board get a BoardMinigame, so their extra int is read.
    std::unique_ptr<LevelMinigame> CreateMinigame(const char* title) override {
        const std::string name = title;
        Note("create:" + name);
        if (name.empty()) return nullptr;
        std::unique_ptr<LevelMinigame> minigame;
        if (name.rfind("Board", 0) == 0) {
            minigame = std::make_unique<BoardMinigame>();
        } else {
            minigame = std::make_unique<StandInLevelMinigame>();
        }
        minigame->title = name;
        return minigame;
    }
    // Answers 1 only for the six listed titles.
    int32_t IsMinigameTitle(const char* title) const override {
        static const std::vector<std::string> table = {"Course", "Gears",          "Puzzle", "Other",
                                                        "Last",   "Board of another level"};
        return std::find(table.begin(), table.end(), title) != table.end() ? 1 : 0;
    }
};

// `count` objects of `states` states each, named in their sorted order, and a second pass that
// numbers the states from `first` on.
void NumberedObjects(LevelDesc& level, int32_t count, int32_t states, int32_t first) {
    // Names run from object0 upwards. For up to ten objects these names sort in the order they
    // were made, so the numbering follows the loaded order.
    level.objects.clear();
    std::vector<std::vector<int32_t>> pass;
    for (int32_t i = 0; i < count; ++i) {
        level.objects.push_back(NamedObject("object" + std::to_string(i), "", states));
        pass.emplace_back();
        for (int32_t k = 0; k < states; ++k) pass.back().push_back(first++);
    }
    level.secondPass = pass;
}

// The mini-game records are taken by position; each record past the level's mini-games whose
// title is a row of the factory's table is read by a throwaway mini-game of that title and
// dropped, so the second pass after them is found. Where no such record is there (a title that
// cannot be read or is no row of the table, a record running past the end), the second pass is
// read right after the records the level took, as when the count names only those.
TEST_F(LevelFileTest, MinigameRecordsBeyondTheLevelsOrOfAnotherTitleKeepTheSecondPass) {
    BoardFactoryServices factory;
    MinigameDesc board = MinigameRecordOf("Board of another level", 1);
    // This record carries one extra int after the base fields, read only by a BoardMinigame.
    board.ownFields = I32(0x3B3B3B3B);
    MinigameDesc unreadable = MinigameRecordOf("Far", 1);
    // A title length of 100000 runs past the end of the file.
    unreadable.titleLength = 100000;
    // A count one past the records, before a second pass whose first bytes read as a record: 8
    // objects of 6 states, numbered 100 to 147.
    LevelDesc eightObjects = Hall();
    NumberedObjects(eightObjects, 8, 6, 100);
    eightObjects.minigameCount = 3;
    // kStored expects the written second pass. kAfterTakenRecords expects what the same bytes give
    // when the count names only the two records the level takes.
    enum class Pass { kStored, kAfterTakenRecords };
    struct Case {
        const char* what;
        LevelDesc level;
        std::vector<MinigameDesc> records;
        std::optional<int32_t> count;
        std::vector<std::string> titles;
        int32_t secondSolved;
        std::vector<std::string> thrownAway;
        Pass secondPass;
    };
    // Records are taken by position. The level's two mini-games take their titles and solved
    // values from the first two records, even when the titles differ or come in another order.
    // thrownAway lists the surplus records read by a throwaway mini-game.
    const Case cases[] = {
        {"one record past the mini-games",
         Hall(),
         {MinigameRecordOf("Course", 1), MinigameRecordOf("Gears", 1), MinigameRecordOf("Other", 1)},
         {},
         {"Course", "Gears"},
         1,
         {"Other"},
         Pass::kStored},
        {"three past, one with fields of its own",
         Hall(),
         {MinigameRecordOf("Course", 1), MinigameRecordOf("Gears", 0), board, MinigameRecordOf("Other", 1),
          MinigameRecordOf("Last", 1)},
         {},
         {"Course", "Gears"},
         0,
         {"Board of another level", "Other", "Last"},
         Pass::kStored},
        {"the second title differs",
         Hall(),
         {MinigameRecordOf("Course", 1), MinigameRecordOf("Puzzle", 1)},
         {},
         {"Course", "Puzzle"},
         1,
         {},
         Pass::kStored},
        {"the first title differs",
         Hall(),
         {MinigameRecordOf("Gears", 1), MinigameRecordOf("Course", 0)},
         {},
         {"Gears", "Course"},
         0,
         {},
         Pass::kStored},
        // The second pass's count and first values read as a title of one byte 2, no row of the
        // table.
        {"a count far past the records there are",
         Hall(),
         {MinigameRecordOf("Course", 1), MinigameRecordOf("Gears", 1)},
         0x7FFFFFFF,
         {"Course", "Gears"},
         1,
         {},
         Pass::kStored},
        {"a count one past the records, 8 objects of 6 states",
         eightObjects,
         {MinigameRecordOf("Course", 1), MinigameRecordOf("Gears", 1)},
         3,
         {"Course", "Gears"},
         1,
         {},
         Pass::kStored},
        {"a surplus title that is no row of the table",
         Hall(),
         {MinigameRecordOf("Course", 1), MinigameRecordOf("Gears", 1), MinigameRecordOf("Stray", 1)},
         {},
         {"Course", "Gears"},
         1,
         {},
         Pass::kAfterTakenRecords},
        {"a surplus record with an empty title after one that is taken",
         Hall(),
         {MinigameRecordOf("Course", 1), MinigameRecordOf("Gears", 1), MinigameRecordOf("Other", 1),
          MinigameRecordOf("", 1), MinigameRecordOf("Last", 1)},
         {},
         {"Course", "Gears"},
         1,
         {"Other"},
         Pass::kAfterTakenRecords},
        {"a surplus title running past the end",
         Hall(),
         {MinigameRecordOf("Course", 1), MinigameRecordOf("Gears", 1), unreadable},
         {},
         {"Course", "Gears"},
         1,
         {},
         Pass::kAfterTakenRecords},
    };
    const auto screenIndexes = [](const Level& level) {
        std::vector<int32_t> indexes;
        for (const auto& object : level.Objects) {
            for (const auto& state : object->States) indexes.push_back(state->ScreenIndex);
        }
        return indexes;
    };
    for (const Case& c : cases) {
        LevelDesc desc = c.level;
        desc.minigames = c.records;
        if (c.count) desc.minigameCount = c.count;
        std::vector<int32_t> expectedIndexes;
        // The expected indexes are the stored second pass flattened in sorted object order.
        for (const auto& values : *desc.secondPass) expectedIndexes.insert(expectedIndexes.end(), values.begin(), values.end());
        // For these cases the answer comes from a reference file with count 2. It must not be all
        // zeros, so the case checks a second pass that was really read.
        if (c.secondPass == Pass::kAfterTakenRecords) {
            // The same bytes with the count naming only the level's two mini-games.
            LevelDesc taken = desc;
            taken.minigameCount = 2;
            WriteShipped(taken);
            Level reference("hall");
            ASSERT_EQ(reference.Load(nullptr), kStatusOk) << c.what;
            expectedIndexes = screenIndexes(reference);
            ASSERT_NE(expectedIndexes, std::vector<int32_t>(expectedIndexes.size(), 0))
                << c.what << ": the case reads something";
        }
        WriteShipped(desc);
        // Only this load's creations are compared, not those of the reference load.
        factory.calls.clear();
        Level level("hall");
        ASSERT_EQ(level.Load(nullptr), kStatusOk) << c.what;
        ASSERT_EQ(level.Minigames.size(), 2u) << c.what;
        EXPECT_EQ(level.Minigames[0]->title, c.titles[0]) << c.what;
        EXPECT_EQ(level.Minigames[1]->title, c.titles[1]) << c.what;
        // state was stored as 2 and must load as 0; solved comes from the second record.
        EXPECT_EQ(level.Minigames[0]->state, 0) << c.what;
        EXPECT_EQ(level.Minigames[1]->solved, c.secondSolved) << c.what;
        // Made for the level (Course, Gears), then one per record read and dropped.
        std::vector<std::string> made;
        for (const std::string& call : factory.calls) {
            if (call.rfind("create:", 0) == 0) made.push_back(call);
        }
        std::vector<std::string> expected = {"create:Course", "create:Gears"};
        for (const std::string& title : c.thrownAway) expected.push_back("create:" + title);
        EXPECT_EQ(made, expected) << c.what;
        EXPECT_EQ(screenIndexes(level), expectedIndexes) << c.what;
    }
}

TEST_F(LevelFileTest, AnObjectNamingItselfOrItsChildAsParentStaysARoot) {
    LevelDesc desc;
    desc.name = "hall";
    desc.status = 6;
    desc.running = 1;
    // self names itself, and b and c name each other; once sorted, the objects are b, c, self.
    desc.objects = {NamedObject("self", "self"), NamedObject("b", "c"), NamedObject("c", "b")};
    WriteCopy("P_hall.lvl", LevelFile(desc));
    Level level("hall");
    ASSERT_EQ(level.Load("P"), kStatusOk);
    // A copy with code 6 while running keeps status 6, the open 3D status.
    ASSERT_EQ(level.Status, kLevelOpen3D);
    SceneObject* b = level.Objects[0].get();
    SceneObject* c = level.Objects[1].get();
    SceneObject* self = level.Objects[2].get();
    EXPECT_EQ(self->Parent, nullptr);
    EXPECT_TRUE(self->Children.empty());
    EXPECT_EQ(b->Parent, c);
    EXPECT_EQ(c->Parent, nullptr) << "b already hangs below c";
    EXPECT_EQ(self->ParentName, "self");
    EXPECT_EQ(c->ParentName, "b");

    // The update, the queries up the tree and the drawing end.
    EXPECT_EQ(level.Update(0.1f), kStatusOk);
    EXPECT_EQ(b->IsVisible(), 1);
    EXPECT_FLOAT_EQ(self->GetAlpha(), 1.0f);
    for (const auto& object : level.Objects) {
        if (object->Parent == nullptr) object->Draw(1.0f, device.get());
    }
    // ParentName is saved as read, even where no link was made, so it survives the round trip.
    ASSERT_EQ(level.Save("P"), kStatusOk);
    Level again("hall");
    ASSERT_EQ(again.Load("P"), kStatusOk);
    EXPECT_EQ(again.Objects[2]->ParentName, "self");
    EXPECT_EQ(again.Objects[1]->ParentName, "b");
}

TEST_F(LevelFileTest, SavingUnderAProfileWritesItsCopyAndReadsBackEqual) {
    WriteShipped(Hall());
    Level level("hall");
    ASSERT_EQ(level.Load(nullptr), kStatusOk);
    level.Triggers[0]->PendingEnable = 1;
    level.Triggers[0]->Enabled = 0;
    ASSERT_EQ(level.Save("P"), kStatusOk);
    // Saving under P writes P_hall.lvl and leaves no other file in the user folder.
    EXPECT_EQ(UserFiles(), std::vector<std::string>{"P_hall.lvl"});
    EXPECT_EQ(level.Triggers[0]->Enabled, 1) << "saving turns the pending enable into enabled";

    Level again("hall");
    ASSERT_EQ(again.Load("P"), kStatusOk);
    // The reloaded copy serializes to the same bytes as the saved level, and the file holds
    // exactly those bytes.
    EXPECT_EQ(Bytes(again), Bytes(level));
    EXPECT_EQ(ReadAll(folders->UserDataFolder() / "P_hall.lvl"), Bytes(level));
    EXPECT_EQ(again.Minigames[0]->solved, 1);
    EXPECT_EQ(again.Objects[0]->States[1]->ScreenIndex, 5);

    // A level without a name is saved under the unnamed one, with the profile's stem.
    Level unnamed;
    ASSERT_EQ(unnamed.Save("P"), kStatusOk);
    const std::string file = "P_" + "Без названия.lvl"_cp1251.str();
    EXPECT_TRUE(fs::exists(folders->UserDataFolder() / file));
    // Saving also stores the default name in the level itself.
    EXPECT_EQ(unnamed.Name, "Без названия"_cp1251.str());
}

TEST_F(LevelFileTest, AFailedWriteKeepsTheOldCopy) {
    WriteShipped(Hall());
    Level level("hall");
    ASSERT_EQ(level.Load(nullptr), kStatusOk);
    const std::string old = "old copy";
    WriteCopy("P_hall.lvl", old);
    // Enough text that the file passes the size limit of the child below.
    level.SpareText = std::string(20000, 'x');
    // The size limit is set in a forked child so the test process keeps writing freely. Ignoring
    // SIGXFSZ makes an oversized write fail with an error instead of ending the child, and the
    // child exits 0 only when Save reports kStatusFail.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10000, 10000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(level.Save("P") == kStatusFail ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write error is reported as 0x80004005";
    // The failed save leaves the old copy unchanged and no other file beside it.
    EXPECT_EQ(ReadAll(folders->UserDataFolder() / "P_hall.lvl"), old);
    EXPECT_EQ(UserFiles(), std::vector<std::string>{"P_hall.lvl"});
}

TEST_F(LevelFileTest, ACopyThatCannotBeCreatedWritesTheLevelsOwnPath) {
    // Stem and level name together are longer than any game name may be.
    const std::string profile(150, 'p');
    const std::string name(110, 'L');
    Level level(name.c_str());
    // The copy name is too long to make, so the save goes to the level's own name in the user
    // folder and still succeeds.
    ASSERT_EQ(level.Save(profile.c_str()), kStatusOk);
    EXPECT_EQ(UserFiles(), std::vector<std::string>{name + ".lvl"});
}

TEST_F(LevelFileTest, WithoutACopyNameNothingIsWrittenAndTheSaveFails) {
    // A stem above 160 characters gives no copy name at all.
    Level level("cellar");
    // No file name can be made from so long a stem, so nothing is written and Save fails.
    EXPECT_EQ(level.Save(std::string(161, 'p').c_str()), kStatusFail);
    EXPECT_TRUE(UserFiles().empty());
}

}  // namespace
