// The book file and the player's progress copies: loading in name order with the stored indices
// on their levels, unsafe level paths skipped, saving and reading back, deleting only per-user
// copies, profiles that differ only by case or by characters, damaged files, buffer slots kept
// over book loads, and copies that survive a writer killed in the middle.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/file_reader.h"
#include "fixtures/book_file.h"
#include "fixtures/game_folders.h"
#include "fixtures/level_file.h"
#include "fixtures/stand_ins.h"
#include "leveldata/inventory.h"
#include "platform/cp1251.h"
#include "render/index_buffer.h"
#include "render/vertex_buffer.h"
#include "scene/level.h"
#include "scene_env.h"

namespace {

using bookfix::BookDesc;
using bookfix::BookFile;
using bookfix::EntryDesc;
namespace fs = std::filesystem;

levelfix::LevelDesc NamedLevel(const std::string& name, int32_t is3D = 1) {
    levelfix::LevelDesc level;
    level.name = name;
    level.is3D = is3D;
    // One object whose state names an enter event and a start effect: loading must fire and
    // create neither.
    levelfix::ObjectDesc object;
    object.name = name + "-thing";
    object.states.push_back(NamedState("Idle"));
    object.states.back().eventNames = {"", "entered", "", ""};
    object.states.back().effectName = "HIGLIGHT_EFFECT";
    object.stateName = "Idle";
    level.objects.push_back(object);
    return level;
}

invfix::InventoryDesc TwoDefinitions() {
    invfix::InventoryDesc inventory;
    invfix::DefinitionDesc key;
    key.name = "Key";
    invfix::DefinitionDesc axe;
    axe.name = "Axe";
    inventory.definitions = {key, axe};
    invfix::ItemDesc item;
    item.definitionName = "Key";
    item.slot = 2;
    inventory.items = {item};
    return inventory;
}

// Four entries: "zeta", one of length 0, one through "..", "alpha"; requested names "alpha"
// (entry 3), current names "zeta" (entry 0).
BookDesc Nemo() {
    BookDesc book;
    book.entries = bookfix::Entries({"data\\zeta.lvl", "", "data\\..\\evil.lvl", "data\\alpha.lvl"});
    book.entries[1].length = 0;
    book.requestedLevel = 3;
    book.currentLevel = 0;
    book.inventory = TwoDefinitions();
    return book;
}

class BookTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        world.levels.clear();
        world.currentLevel = -1;
        WriteData("zeta.lvl", levelfix::LevelFile(NamedLevel("zeta")));
        WriteData("alpha.lvl", levelfix::LevelFile(NamedLevel("alpha")));
        WriteData("evil.lvl", levelfix::LevelFile(NamedLevel("evil")));
        WriteData("nemo.tsf", BookFile(Nemo()));
    }
    void TearDown() override {
        world.Clear();
        SceneTest::TearDown();
    }

    std::vector<std::string> UserFiles() const {
        std::vector<std::string> names;
        if (!fs::exists(folders->UserDataFolder())) return names;
        for (const auto& entry : fs::directory_iterator(folders->UserDataFolder())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> LevelNames() const {
        std::vector<std::string> names;
        for (const auto& level : world.levels) names.push_back(level->Name);
        return names;
    }
    // The book's bytes as the world would write them now.
    std::string BookBytes() const {
        return Saved([this](FILE* file) { return world.WriteBook(file) ? kStatusOk : kStatusFail; });
    }
    static std::string Read(const fs::path& path) { return ReadFileBytes(path); }

    RecordingLevelServices services;
};

TEST_F(BookTest, BookFileNamesExistForTheSevenBooksOnly) {
    const char* expected[] = {"nemo.tsf",    "romeo.tsf",      "treasure.tsf", "hamlet.tsf",
                              "ivanhoe.tsf", "musketeers.tsf", "holmes.tsf"};
    for (int32_t i = 0; i < 7; ++i) EXPECT_STREQ(BookFileName(i), expected[i]) << i;
    for (int32_t i : {-1, 7, 8, 1 << 30}) EXPECT_EQ(BookFileName(i), nullptr) << i;
}

TEST_F(BookTest, ABookLoadsNameSortedWithItsIndicesOnTheLevelsTheyNamed) {
    // The states the levels enter while they load ask for their events: the world has no
    // current level then, so none fires.
    std::vector<int32_t> fired;
    world.onEvent = [this, &fired](const char* name, SceneObject* source) {
        fired.push_back(world.GameWorld::FireEvent(name, source));
    };
    ASSERT_EQ(world.LoadBook("nemo.tsf", nullptr), kStatusOk);
    world.onEvent = nullptr;
    EXPECT_EQ(fired, std::vector<int32_t>(2, kStatusFail));
    // The empty entry and the one through ".." make no level.
    EXPECT_EQ(LevelNames(), (std::vector<std::string>{"alpha", "zeta"}));
    EXPECT_EQ(world.levels[static_cast<size_t>(world.requestedLevel)]->Name, "alpha");
    EXPECT_EQ(world.levels[static_cast<size_t>(world.currentLevel)]->Name, "zeta");
    EXPECT_EQ(world.bookInPlay, 1);
    ASSERT_NE(world.inventory, nullptr);
    ASSERT_EQ(world.inventory->Objects.size(), 2u);
    EXPECT_EQ(world.inventory->Objects[0]->Name, "Axe") << "definitions are relinked in name order";
    ASSERT_EQ(world.inventory->Items.size(), 1u);
    EXPECT_STREQ(world.inventory->Items[0]->GetName(), "Key");
    EXPECT_EQ(world.FindLevelIndex("zeta"), 1);
    // Nor did any level get an effect.
    for (const auto& level : world.levels) {
        EXPECT_TRUE(level->Effects().empty()) << level->Name;
        EXPECT_TRUE(level->Elements().empty()) << level->Name;
    }
}

TEST_F(BookTest, UnsafeLevelPathsMakeNoLevelAndTheirIndicesNameNone) {
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"data\\alpha.lvl", true},   {"alpha.lvl", true},          {"data/alpha.lvl", true},
        {"\\data\\alpha.lvl", false}, {"/etc/passwd", false},       {"c:\\alpha.lvl", false},
        {"data\\..\\alpha.lvl", false}, {"..", false},              {"data\\", false},
        {"data\\.", false},          {"data\\..", false},          {"", false},
        {"a..b.lvl", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeLevelPath(c.path), c.safe) << c.path;

    // An index naming a skipped entry, or none, names no level.
    BookDesc book = Nemo();
    book.requestedLevel = 2;
    book.currentLevel = 9;
    WriteData("nemo.tsf", BookFile(book));
    ASSERT_EQ(world.LoadBook("nemo.tsf", nullptr), kStatusOk);
    EXPECT_EQ(world.requestedLevel, -1);
    EXPECT_EQ(world.currentLevel, -1);
}

TEST_F(BookTest, SavingForAProfileWritesItsCopiesAndReloadingGivesTheSameBook) {
    ASSERT_EQ(world.LoadBook("nemo.tsf", "P"), kStatusOk);
    world.levels[0]->Done = 1;
    world.inventory->Items[0]->Slot = 5;
    ASSERT_EQ(world.SaveProgress("nemo.tsf", "P"), kStatusOk);
    EXPECT_EQ(UserFiles(), (std::vector<std::string>{"P_alpha.lvl", "P_nemo.tsf", "P_zeta.lvl"}));
    const std::string saved = BookBytes();
    EXPECT_EQ(Read(folders->UserDataFolder() / "P_nemo.tsf"), saved);

    ASSERT_EQ(world.LoadBook("nemo.tsf", "P"), kStatusOk);
    EXPECT_EQ(BookBytes(), saved);
    EXPECT_EQ(world.levels[0]->Done, 1) << "the level came from its copy";
    EXPECT_EQ(world.inventory->Items[0]->Slot, 5);
    EXPECT_EQ(world.levels[static_cast<size_t>(world.requestedLevel)]->Name, "alpha");
    EXPECT_EQ(world.levels[static_cast<size_t>(world.currentLevel)]->Name, "zeta");

    // Another profile still reads the shipped book.
    ASSERT_EQ(world.LoadBook("nemo.tsf", "Q"), kStatusOk);
    EXPECT_EQ(world.levels[0]->Done, 0);
}

TEST_F(BookTest, WithUseCurrentPackNoCopyIsReadAndNothingIsSaved) {
    ASSERT_EQ(world.LoadBook("nemo.tsf", "P"), kStatusOk);
    world.levels[0]->Done = 1;
    ASSERT_EQ(world.SaveProgress("nemo.tsf", "P"), kStatusOk);
    const std::vector<std::string> files = UserFiles();

    WriteData("options.ini", "[Options]\r\nUseCurrentPack=1\r\n");
    ASSERT_EQ(world.LoadBook("nemo.tsf", "P"), kStatusOk);
    EXPECT_EQ(world.levels[0]->Done, 0) << "the shipped level, not the copy";
    world.levels[0]->Done = 1;
    EXPECT_EQ(world.SaveProgress("nemo.tsf", "P"), kStatusFail);
    EXPECT_EQ(UserFiles(), files);
    EXPECT_EQ(world.SaveProgress("nemo.tsf", nullptr), kStatusFail);
    EXPECT_EQ(UserFiles(), files);

    // An empty value counts as 0.
    WriteData("options.ini", "[Options]\r\nUseCurrentPack=\r\n");
    ASSERT_EQ(world.LoadBook("nemo.tsf", "P"), kStatusOk);
    EXPECT_EQ(world.levels[0]->Done, 1);
}

TEST_F(BookTest, NothingIsSavedWithoutABookInPlay) {
    ASSERT_EQ(world.LoadBook("nemo.tsf", "P"), kStatusOk);
    world.bookInPlay = 0;
    EXPECT_EQ(world.SaveProgress("nemo.tsf", "P"), kStatusFail);
    EXPECT_TRUE(UserFiles().empty()) << "not even the level copies";
}

TEST_F(BookTest, DeletingRemovesOnlyTheProfilesPerUserCopies) {
    ASSERT_EQ(world.LoadBook("nemo.tsf", "P"), kStatusOk);
    ASSERT_EQ(world.SaveProgress("nemo.tsf", "P"), kStatusOk);
    ASSERT_EQ(world.SaveProgress("nemo.tsf", "Q"), kStatusOk);
    // A file of a copy's name beside the executable, and the copy the ".." entry would name.
    WriteData("P_alpha.lvl", "shipped beside the game");
    folders->WriteUser("data/P_evil.lvl", "not a level of the book");
    EXPECT_EQ(world.DeleteProgress("nemo.tsf", "P"), kStatusOk);
    EXPECT_EQ(UserFiles(), (std::vector<std::string>{"P_evil.lvl", "Q_alpha.lvl", "Q_nemo.tsf", "Q_zeta.lvl"}));
    EXPECT_TRUE(fs::exists(DataPath("P_alpha.lvl")));
    // Null names and a second deletion do nothing.
    EXPECT_EQ(world.DeleteProgress(nullptr, "Q"), kStatusOk);
    EXPECT_EQ(world.DeleteProgress("nemo.tsf", nullptr), kStatusOk);
    EXPECT_EQ(world.DeleteProgress("nemo.tsf", "P"), kStatusOk);
    EXPECT_EQ(UserFiles().size(), 4u);
}

// Names that differ in more than ASCII letter case (profiles alike but for it keep their copies
// apart under the older names while both exist).
TEST_F(BookTest, ProfileNamesThatDifferKeepTheirOwnFiles) {
    const std::vector<std::string> profiles = {"Иван"_cp1251.str(), "иван"_cp1251.str(), "../x", "a:b", "Anna", "anna-2"};
    // Each profile saves with a different current level.
    for (size_t i = 0; i < profiles.size(); ++i) {
        ASSERT_EQ(world.LoadBook("nemo.tsf", profiles[i].c_str()), kStatusOk);
        world.currentLevel = static_cast<int32_t>(i % 2);
        world.levels[0]->Done = static_cast<int32_t>(i);
        ASSERT_EQ(world.SaveProgress("nemo.tsf", profiles[i].c_str()), kStatusOk) << i;
    }
    EXPECT_EQ(UserFiles().size(), 3 * profiles.size());
    for (const std::string& file : UserFiles()) EXPECT_EQ(file.find_first_of("/:"), std::string::npos) << file;
    for (size_t i = 0; i < profiles.size(); ++i) {
        ASSERT_EQ(world.LoadBook("nemo.tsf", profiles[i].c_str()), kStatusOk);
        EXPECT_EQ(world.currentLevel, static_cast<int32_t>(i % 2)) << i;
        EXPECT_EQ(world.levels[0]->Done, static_cast<int32_t>(i)) << i;
    }
    ASSERT_EQ(world.DeleteProgress("nemo.tsf", "Anna"), kStatusOk);
    EXPECT_EQ(UserFiles().size(), 3 * (profiles.size() - 1));
    ASSERT_EQ(world.LoadBook("nemo.tsf", "anna-2"), kStatusOk);
    EXPECT_EQ(world.levels[0]->Done, 5);
}

// Copies written under the names earlier versions gave them ("%41nna_nemo.tsf" for "Anna") are
// read until the profile saves under its own names, and deleted with the profile's progress.
TEST_F(BookTest, CopiesUnderTheirEarlierNamesAreStillReadAndDeleted) {
    ASSERT_EQ(world.LoadBook("nemo.tsf", "Anna"), kStatusOk);
    world.levels[0]->Done = 1;
    world.currentLevel = 1;
    ASSERT_EQ(world.SaveProgress("nemo.tsf", "Anna"), kStatusOk);
    ASSERT_EQ(UserFiles(), (std::vector<std::string>{"Anna_alpha.lvl", "Anna_nemo.tsf", "Anna_zeta.lvl"}));
    for (const char* file : {"alpha.lvl", "nemo.tsf", "zeta.lvl"}) {
        fs::rename(folders->UserDataFolder() / ("Anna_" + std::string(file)),
                   folders->UserDataFolder() / ("%41nna_" + std::string(file)));
    }
    ASSERT_EQ(world.LoadBook("nemo.tsf", "Anna"), kStatusOk);
    EXPECT_EQ(world.levels[0]->Done, 1);
    EXPECT_EQ(world.currentLevel, 1);

    // Saved again, the copies under the profile's own names win.
    world.levels[0]->Done = 0;
    world.currentLevel = 0;
    ASSERT_EQ(world.SaveProgress("nemo.tsf", "Anna"), kStatusOk);
    ASSERT_EQ(world.LoadBook("nemo.tsf", "Anna"), kStatusOk);
    EXPECT_EQ(world.levels[0]->Done, 0);
    EXPECT_EQ(world.currentLevel, 0);
    EXPECT_EQ(UserFiles().size(), 6u);

    ASSERT_EQ(world.DeleteProgress("nemo.tsf", "Anna"), kStatusOk);
    EXPECT_TRUE(UserFiles().empty());
}

TEST_F(BookTest, ABookIndexOutsideTheSevenBooksLeavesTheWorldAsItWas) {
    ASSERT_EQ(world.LoadBook("nemo.tsf", "P"), kStatusOk);
    const Level* first = world.levels[0].get();
    const std::string before = BookBytes();
    EXPECT_EQ(world.LoadBook(BookFileName(7), "P"), kStatusFail);
    EXPECT_EQ(world.SaveProgress(BookFileName(7), "P"), kStatusFail);
    EXPECT_EQ(world.DeleteProgress(BookFileName(7), "P"), kStatusOk);
    EXPECT_EQ(world.levels[0].get(), first);
    EXPECT_EQ(BookBytes(), before);
    EXPECT_EQ(world.bookInPlay, 1);
    EXPECT_TRUE(UserFiles().empty());
    // A missing book file keeps the world too.
    EXPECT_EQ(world.LoadBook("romeo.tsf", "P"), kStatusFail);
    EXPECT_EQ(world.levels[0].get(), first);
}

TEST_F(BookTest, DamagedBookFilesLoadWhatIsWholeAndNeverReadPastTheData) {
    const std::string whole = BookFile(Nemo());
    struct Case {
        const char* what;
        std::string bytes;
        size_t levels;
        bool inventory;
    };
    BookDesc huge = Nemo();
    huge.entryCount = 0x7FFFFFFF;
    BookDesc negative = Nemo();
    negative.entries[0].length = -5;
    BookDesc noInventory = Nemo();
    noInventory.inventory.reset();
    BookDesc flagWithout = noInventory;
    flagWithout.inventoryFlag = 7;
    const Case cases[] = {
        {"empty", "", 0, false},
        {"count only", whole.substr(0, 4), 0, false},
        {"cut in the first path", whole.substr(0, 10), 0, false},
        {"cut before the indices", whole.substr(0, whole.find("data\\alpha.lvl") + 14), 2, false},
        {"huge count", BookFile(huge), 2, false},
        {"negative length", BookFile(negative), 1, true},
        {"no inventory", BookFile(noInventory), 2, false},
        {"flag without a record", BookFile(flagWithout), 2, true},
    };
    for (const Case& c : cases) {
        WriteData("nemo.tsf", c.bytes);
        ASSERT_EQ(world.LoadBook("nemo.tsf", nullptr), kStatusOk) << c.what;
        EXPECT_EQ(world.levels.size(), c.levels) << c.what;
        EXPECT_EQ(world.inventory != nullptr, c.inventory) << c.what;
    }
}

TEST_F(BookTest, AFailedCopyStillWritesTheOthersAndReportsTheFailure) {
    ASSERT_EQ(world.LoadBook("nemo.tsf", "P"), kStatusOk);
    // A folder where the copy of "alpha" would go: its rename must fail.
    fs::create_directories(folders->UserDataFolder() / "P_alpha.lvl" / "x");
    EXPECT_EQ(world.SaveProgress("nemo.tsf", "P"), kStatusFail);
    EXPECT_TRUE(fs::is_regular_file(folders->UserDataFolder() / "P_zeta.lvl"));
    EXPECT_EQ(Read(folders->UserDataFolder() / "P_nemo.tsf"), BookBytes());
}

// A profile name that gives no copy name saves nothing and says so: written under the shipped
// names, its progress would hide behind the packs and the executable's DATA folder.
TEST_F(BookTest, WithoutACopyNameNothingIsSavedAndTheSaveFails) {
    ASSERT_EQ(world.LoadBook("nemo.tsf", nullptr), kStatusOk);
    const std::string longName(161, 'p');
    EXPECT_EQ(world.SaveProgress("nemo.tsf", longName.c_str()), kStatusFail);
    EXPECT_TRUE(UserFiles().empty());
    EXPECT_EQ(world.levels[0]->Save(longName.c_str()), kStatusFail);
    EXPECT_TRUE(UserFiles().empty());

    // Without a profile name the book and its levels are written under their own names in the
    // per-user folder.
    ASSERT_EQ(world.SaveProgress("nemo.tsf", nullptr), kStatusOk);
    EXPECT_EQ(UserFiles(), (std::vector<std::string>{"alpha.lvl", "nemo.tsf", "zeta.lvl"}));
    EXPECT_EQ(Read(folders->UserDataFolder() / "nemo.tsf"), BookBytes());
    EXPECT_EQ(Read(DataPath("nemo.tsf")), BookFile(Nemo())) << "the shipped book stays";
}

TEST_F(BookTest, OnlyThe3DScenesDecideTheBooksEnd) {
    const struct {
        std::vector<std::pair<int32_t, int32_t>> levels;  // is3D, done
        int32_t expected;
    } cases[] = {
        {{}, 0},
        {{{0, 1}, {0, 1}}, 0},
        {{{1, 1}, {1, 0}, {1, 1}}, 0},
        {{{1, 1}, {1, 1}, {1, 1}, {0, 0}}, 1},
        {{{0, 0}, {1, 1}}, 1},
    };
    for (const auto& c : cases) {
        world.levels.clear();
        for (const auto& [is3D, done] : c.levels) {
            world.levels.push_back(std::make_unique<Level>("x"));
            world.levels.back()->Is3D = is3D;
            world.levels.back()->Done = done;
        }
        EXPECT_EQ(world.AreAll3DLevelsDone(), c.expected);
    }
}

TEST_F(BookTest, TenBookLoadsKeepTheBufferSlotsAndEndWithAWorkingGridAndLens) {
    VertexBufferManager& vertices = g_Application->GetVertexBufferManager();
    IndexBufferPool& indices = g_Application->GetIndexBufferPool();
    int32_t vertexSlots = -1;
    int32_t indexSlots = -1;
    for (int round = 0; round < 10; ++round) {
        world.ReleaseGraphics();
        ASSERT_EQ(world.LoadBook("nemo.tsf", nullptr), kStatusOk);
        ASSERT_EQ(world.LoadGraphics(), kStatusOk);
        if (round == 0) {
            vertexSlots = vertices.GetCount();
            indexSlots = indices.GetCount();
        }
        EXPECT_EQ(vertices.GetCount(), vertexSlots) << round;
        EXPECT_EQ(indices.GetCount(), indexSlots) << round;
    }
    const VertexBuffer* lens = vertices.GetVertexBuffer(world.screenVertexBuffer);
    const VertexBuffer* grid = vertices.GetVertexBuffer(world.transitionVertexBuffer);
    ASSERT_NE(lens, nullptr);
    ASSERT_NE(grid, nullptr);
    EXPECT_GE(lens->GetVertexCount(), 133);
    EXPECT_EQ(lens->GetUsedCount(), 200);
    EXPECT_GE(grid->GetVertexCount(), 56 * 42);
    EXPECT_EQ(grid->GetUsedCount(), 110 * 41);
    ASSERT_NE(indices.GetIndexBuffer(world.lensIndexBuffer), nullptr);
    ASSERT_NE(indices.GetIndexBuffer(world.transitionIndexBuffer), nullptr);
    EXPECT_EQ(indices.GetIndexBuffer(world.lensIndexBuffer)->GetIndexCount(), 600);
}

// A writer saving two book states in turn, killed at random moments: every copy on disk is then
// one state or the other, whole.
TEST_F(BookTest, AWriterKilledDuringASaveLeavesTheOldOrTheNewCopy) {
    ASSERT_EQ(world.LoadBook("nemo.tsf", "P"), kStatusOk);
    world.levels[0]->SpareText = std::string(200000, 'a');
    ASSERT_EQ(world.SaveProgress("nemo.tsf", "P"), kStatusOk);
    const fs::path book = folders->UserDataFolder() / "P_nemo.tsf";
    const fs::path level = folders->UserDataFolder() / "P_alpha.lvl";
    const std::string bookA = Read(book);
    const std::string levelA = Read(level);
    world.levels[0]->SpareText = std::string(300000, 'b');
    world.currentLevel = 0;
    ASSERT_EQ(world.SaveProgress("nemo.tsf", "P"), kStatusOk);
    const std::string bookB = Read(book);
    const std::string levelB = Read(level);
    ASSERT_NE(bookA, bookB);
    ASSERT_NE(levelA, levelB);

    SeedRandom(2024);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                world.levels[0]->SpareText = std::string(i % 2 == 0 ? 200000 : 300000, i % 2 == 0 ? 'a' : 'b');
                world.currentLevel = i % 2 == 0 ? 1 : 0;
                world.SaveProgress("nemo.tsf", "P");
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + 700 * (RandomInt(40))));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string bookNow = Read(book);
        const std::string levelNow = Read(level);
        EXPECT_TRUE(bookNow == bookA || bookNow == bookB) << round;
        EXPECT_TRUE(levelNow == levelA || levelNow == levelB) << round;
    }
}

}  // namespace
