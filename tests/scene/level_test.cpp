#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "fixtures/stand_ins.h"
#include "fixtures/texture_files.h"
#include "image/texture_manager.h"
#include "leveldata/object_to_find.h"
#include "leveldata/target_object.h"
#include "render/mesh.h"
#include "render/vertex_buffer.h"
#include "scene/level_screen.h"
#include "scene/scene_effect.h"
#include "scene_env.h"

namespace {

// Radians per degree. Level keeps its angles in radians, and the tests write them in degrees times
// this factor.
constexpr float kDegrees = 3.1415927f / 180.0f;

// Only the name is set, because the lookups and sorts under test go by name alone.
std::unique_ptr<Trigger> NamedTrigger(const std::string& name) {
    auto trigger = std::make_unique<Trigger>();
    trigger->Name = name;
    return trigger;
}

// An empty parent leaves the object a root; LinkObjectHierarchy later turns ParentName into the
// Parent pointer.
std::unique_ptr<SceneObject> NamedObject(const std::string& name, const std::string& parent = "") {
    auto object = std::make_unique<SceneObject>();
    object->Name = name;
    object->ParentName = parent;
    return object;
}

// A find list whose panel has the cells given: 10 + 75 x cells - 5 long (80 for one, 155 for two).
std::unique_ptr<TargetObject> PanelOf(const std::string& name, int32_t cells, int32_t active) {
    // Active decides whether the list gets a place in the panel row. The entries are default
    // objects, and only their count matters for the panel's length.
    auto list = std::make_unique<TargetObject>();
    list->Name = name;
    list->Active = active;
    for (int32_t i = 0; i < cells; ++i) list->Entries.push_back(std::make_unique<ObjectToFind>());
    return list;
}

// The panels' slots, x of their targets and y of their positions, in list order.
std::vector<std::tuple<int32_t, float, float>> Row(const Level& level) {
    // Target.x and Position.y are paired on purpose: x shows where a panel is headed, and y shows
    // whether it has moved down from above the screen yet.
    std::vector<std::tuple<int32_t, float, float>> row;
    for (const auto& list : level.TargetObjects) row.emplace_back(list->Slot, list->Target.x, list->Position.y);
    return row;
}

// Every test gets a fresh recorder, so services.calls holds only the calls made during that test.
class LevelModelTest : public SceneTest {
  protected:
    RecordingLevelServices services;
};

TEST_F(LevelModelTest, ANewLevelHasItsDefaults) {
    Level level;
    // A new level starts as 3D and idle, on its first visit, with no current screen.
    EXPECT_EQ(level.Status, kLevelIdle3D);
    EXPECT_EQ(level.Is3D, 1);
    EXPECT_EQ(level.FirstVisit, 1);
    EXPECT_EQ(level.CurrentScreen, -1);
    EXPECT_FLOAT_EQ(level.YawMin, -110.0f * kDegrees);
    EXPECT_FLOAT_EQ(level.YawMax, 110.0f * kDegrees);
    EXPECT_FLOAT_EQ(level.PitchMin, 15.0f * kDegrees);
    EXPECT_FLOAT_EQ(level.PitchMax, 60.0f * kDegrees);
    EXPECT_FLOAT_EQ(level.CameraDistance, 10.0f);
    EXPECT_TRUE(level.Name.empty());
    // An empty name and the default constructor give the same empty name.
    EXPECT_EQ(Level("").Name, "");
    EXPECT_EQ(Level("hall").Name, "hall");
}

// Every entry of a sorted list of any length is found, first and last included; absent names
// before, between and after the entries are not.
TEST_F(LevelModelTest, BisectionFindsEveryEntryOfASortedList) {
    // Lengths 0 through 9 cover the empty list and both odd and even sizes, where the midpoint
    // lands differently.
    for (int n = 0; n <= 9; ++n) {
        Level level;
        // Names go b, d, f… so each absent probe a, c, e… falls before, between or after them.
        // With n = 3 the entries are b, d, f and the probes are a, c, e, g.
        for (int i = 0; i < n; ++i) level.Triggers.push_back(NamedTrigger(std::string(1, static_cast<char>('b' + 2 * i))));
        for (int i = 0; i < n; ++i) {
            const std::string present(1, static_cast<char>('b' + 2 * i));
            EXPECT_EQ(level.FindTrigger(present.c_str()), level.Triggers[static_cast<size_t>(i)].get()) << n << present;
        }
        for (int i = 0; i <= n; ++i) {
            const std::string absent(1, static_cast<char>('a' + 2 * i));
            EXPECT_EQ(level.FindTrigger(absent.c_str()), nullptr) << n << absent;
        }
        // A name longer than any entry, an empty name and a null pointer must all miss without a
        // crash.
        EXPECT_EQ(level.FindTrigger("zz"), nullptr);
        EXPECT_EQ(level.FindTrigger(""), nullptr);
        EXPECT_EQ(level.FindTrigger(nullptr), nullptr);
    }
}

TEST_F(LevelModelTest, SortingLeavesEntriesWithoutANameInPlace) {
    Level level;
    for (const char* name : {"d", "b", "", "c", "a"}) level.Events.push_back(NamedTrigger(name));
    level.SortEvents();
    std::vector<std::string> names;
    for (const auto& event : level.Events) names.push_back(event->Name);
    // The unnamed entry stays put and splits the list: "d","b" before it becomes "b","d", and
    // "c","a" after it becomes "a","c". Nothing moves across it.
    EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "", "a", "c"}));
    // An entry without a name at the probe ends the search.
    EXPECT_EQ(level.FindEvent("a"), nullptr);
}

TEST_F(LevelModelTest, ATwoDimensionalLevelFindsObjectsThroughItsNameIndex) {
    Level level;
    // A 2D level must call UpdateStatusForKind after changing Is3D; the idle status follows the
    // kind.
    level.Is3D = 0;
    level.UpdateStatusForKind();
    EXPECT_EQ(level.Status, kLevelIdle2D);
    for (const char* name : {"m", "a", "z", "c"}) level.Objects.push_back(NamedObject(name));
    // Drawing order stays; the index is built on demand.
    EXPECT_EQ(level.FindObjectIndex("z"), 2);
    EXPECT_EQ(level.FindObjectIndex("a"), 1);
    EXPECT_EQ(level.FindObjectIndex("m"), 0);
    EXPECT_EQ(level.FindObjectIndex("b"), -1);
    // The index lists object positions in name order: a at 1, c at 3, m at 0, z at 2.
    EXPECT_EQ(level.ObjectIndex, (std::vector<uint32_t>{1, 3, 0, 2}));
    level.Objects.push_back(NamedObject("b"));
    // An object pushed after the index was built is still found, at its drawing position 4.
    EXPECT_EQ(level.FindObjectIndex("b"), 4);
}

TEST_F(LevelModelTest, FindObjectAnswersTheAliasesAndAsksTheMinigames) {
    Level level;
    level.Objects.push_back(NamedObject("a"));
    level.Objects.push_back(NamedObject("b"));
    SceneObject inner;
    inner.Name = "wheel";
    auto minigame = std::make_unique<StandInLevelMinigame>();
    minigame->inner = &inner;
    level.Minigames.push_back(std::move(minigame));
    level.ClickObject = level.Objects[1].get();
    level.HoverHighlightObject = level.Objects[0].get();
    // MDOWN_OBJ answers ClickObject and MMOVE_OBJ_HL answers HoverHighlightObject. MMOVE_OBJ stays
    // null because HoverObject was never set.
    EXPECT_EQ(level.FindObject("MDOWN_OBJ"), level.Objects[1].get());
    EXPECT_EQ(level.FindObject("MMOVE_OBJ_HL"), level.Objects[0].get());
    EXPECT_EQ(level.FindObject("MMOVE_OBJ"), nullptr);
    EXPECT_EQ(level.FindObject("b"), level.Objects[1].get());
    // A name missing from the level's own objects is looked up in each minigame, which here
    // returns its inner object.
    EXPECT_EQ(level.FindObject("wheel"), &inner);
    EXPECT_EQ(level.FindObject("NEXT_TARGET_OBJECT|none"), nullptr);
    EXPECT_EQ(level.FindObject("nothing"), nullptr);
    level.RunTriggerPass();
    // After a trigger pass the click alias no longer answers, so the click object lasts for one
    // pass.
    EXPECT_EQ(level.FindObject("MDOWN_OBJ"), nullptr);
}

// "NEXT_TARGET_OBJECT|list[|object]" asks the list for its next searchable object after the one
// named (the first without one); the "_3D" form skips 2D objects; an unknown list gives null.
TEST_F(LevelModelTest, NextTargetNamesAskTheFindListAfterTheObjectNamed) {
    // This test uses the shared current level rather than a local one, so it empties Objects and
    // TargetObjects at the end to leave the level clean for later tests.
    Level& level = CurrentLevel();
    for (const char* name : {"cup", "vase"}) {
        levelfix::ObjectDesc desc;
        // The cup is flagged 2D and the vase is not, so the _3D form can be seen skipping the cup.
        desc.is2D = name[0] == 'c' ? 1 : 0;
        desc.name = name;
        desc.states = {NamedState(std::string(name) + "ToFind02")};
        level.Objects.push_back(ObjectFrom(desc));
    }
    auto list = PanelOf("L", 2, 1);
    for (size_t i = 0; i < 2; ++i) {
        list->Entries[i]->BaseName = level.Objects[i]->Name;
        // A count of 1 leaves each entry with something still to find, so both are candidates.
        list->Entries[i]->Count = 1;
    }
    level.TargetObjects.push_back(std::move(list));
    SceneObject* cup = level.Objects[0].get();
    SceneObject* vase = level.Objects[1].get();
    const struct {
        const char* name;
        SceneObject* expected;
    } cases[] = {
        {"NEXT_TARGET_OBJECT|L", cup},           {"NEXT_TARGET_OBJECT|L|", cup},
        {"NEXT_TARGET_OBJECT|L|cup", vase},      {"NEXT_TARGET_OBJECT|L|vase", nullptr},
        {"NEXT_TARGET_OBJECT_3D|L", vase},       {"hint:NEXT_TARGET_OBJECT|L|cup", vase},
        {"NEXT_TARGET_OBJECT|M|cup", nullptr},   {"NEXT_TARGET_OBJECT|", nullptr},
    };
    // The "hint:" prefix resolves like the bare name. An unknown list "M", or an empty list name,
    // gives null.
    for (const auto& c : cases) EXPECT_EQ(level.FindObject(c.name), c.expected) << c.name;
    level.TargetObjects.clear();
    level.Objects.clear();
}

TEST_F(LevelModelTest, OpenAndCloseActOnlyFromTheirStatus) {
    // Every status from 0 to 7 is tried with both values of Done, so the test checks that the
    // calls do nothing outside the one status each acts from.
    for (int32_t status = 0; status <= 7; ++status) {
        for (int32_t done : {0, 1}) {
            Level level;
            level.Is3D = status >= 4 ? 1 : 0;
            level.Status = status;
            level.Done = done;
            level.Open();
            int32_t opened = status;
            // Open only moves an idle level that is not done into its opening status. Running
            // becomes 1 only when that move happens.
            if (done == 0 && status == kLevelIdle2D) opened = kLevelOpening2D;
            if (done == 0 && status == kLevelIdle3D) opened = kLevelOpening3D;
            EXPECT_EQ(level.Status, opened) << "open from " << status << " done " << done;
            EXPECT_EQ(level.Running, opened != status ? 1 : 0);
        }
        Level level;
        level.Status = status;
        level.LogOpen = 1;
        level.Close();
        int32_t closed = status;
        // Close only moves an open level into closing, and clears LogOpen only then.
        if (status == kLevelOpen2D) closed = kLevelClosing2D;
        if (status == kLevelOpen3D) closed = kLevelClosing3D;
        EXPECT_EQ(level.Status, closed) << "close from " << status;
        EXPECT_EQ(level.LogOpen, closed != status ? 0 : 1);
    }
}

TEST_F(LevelModelTest, Opening3DSetsTheOrbitTheFirstScreenAndTheStartAngles) {
    Level level;
    level.Screens.push_back(std::make_unique<LevelScreen>());
    // Stale values of 5 and 1 show that Open resets the screen to the first one and clears the
    // chosen start.
    level.CurrentScreen = 5;
    level.StartScreenChosen = 1;
    level.Open();
    EXPECT_EQ(level.CurrentScreen, 0);
    EXPECT_EQ(level.StartScreenChosen, 0);
    EXPECT_FLOAT_EQ(level.Fade, 1.0f);
    // The order of the recorded calls is part of the contract: first the orbit, then the move to
    // screen 0, then the start angles.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"orbit:10", "to-screen:0", "angles:57,165"}));
}

TEST_F(LevelModelTest, ChooseStartScreenKeepsTheNearestViewAndTheFirstOnATie) {
    Level level;
    level.ChooseStartScreen();
    // With no screens the start view falls back to 180° yaw and 35° pitch.
    EXPECT_FLOAT_EQ(level.StartYaw, 180.0f * kDegrees);
    EXPECT_FLOAT_EQ(level.StartPitch, 35.0f * kDegrees);
    for (auto [yaw, pitch, picture] : {std::tuple{90.0f, 35.0f, "far"}, std::tuple{180.0f, 35.0f, "first"},
                                       std::tuple{180.0f, 35.0f, "second"}}) {
        auto screen = std::make_unique<LevelScreen>();
        screen->Yaw = yaw * kDegrees;
        screen->Pitch = pitch * kDegrees;
        screen->Picture = picture;
        level.Screens.push_back(std::move(screen));
    }
    level.ChooseStartScreen();
    // "first" and "second" are equally near the start view; index 1 shows the earlier of the tied
    // screens wins, and "far" at 90° loses.
    EXPECT_EQ(level.FindScreenIndex(level.StartPitch, level.StartYaw), 1);
    EXPECT_EQ(level.StartScreenChosen, 1);
}

TEST_F(LevelModelTest, ACloneSurvivesDeletingItsSource) {
    auto source = std::make_unique<Level>("hall");
    source->Objects.push_back(NamedObject("a"));
    source->Objects.push_back(NamedObject("b", "a"));
    source->LinkObjectHierarchy();
    source->Triggers.push_back(NamedTrigger("t"));
    source->Screens.push_back(std::make_unique<LevelScreen>());
    source->Screens[0]->Picture = "view.png";
    auto minigame = std::make_unique<StandInLevelMinigame>();
    minigame->title = "Gears";
    source->Minigames.push_back(std::move(minigame));
    source->CurrentScreen = 0;
    source->Done = 1;
    source->FilePath = "data\\hall.lvl";
    source->ClickObject = source->Objects[0].get();
    std::unique_ptr<Level> copy = source->Clone();
    // The source is deleted before any check, so every value read below must belong to the copy
    // itself.
    source.reset();

    EXPECT_EQ(copy->Name, "hall");
    EXPECT_EQ(copy->FilePath, "data\\hall.lvl");
    EXPECT_EQ(copy->Done, 1);
    // The clone keeps data but not live state: there is no current screen, no click object, no
    // startup effect and no effects.
    EXPECT_EQ(copy->CurrentScreen, -1);
    EXPECT_EQ(copy->ClickObject, nullptr);
    ASSERT_EQ(copy->Objects.size(), 2u);
    EXPECT_EQ(copy->Objects[1]->ParentName, "a");
    // Only ParentName is copied. Linking the copy afterwards points child b at the copy's own a.
    EXPECT_EQ(copy->Objects[1]->Parent, nullptr) << "not linked until put back into use";
    EXPECT_EQ(copy->Triggers[0]->Name, "t");
    EXPECT_EQ(copy->Screens[0]->Picture, "view.png");
    EXPECT_EQ(copy->Minigames[0]->title, "Gears");
    EXPECT_EQ(copy->startUpEffect, nullptr);
    EXPECT_TRUE(copy->Effects().empty());
    copy->LinkObjectHierarchy();
    EXPECT_EQ(copy->Objects[1]->Parent, copy->Objects[0].get());
}

TEST_F(LevelModelTest, RemovingAnObjectTakesItOutOfItsParentsChildrenAndNullsThePointers) {
    Level level;
    level.Objects.push_back(NamedObject("a"));
    level.Objects.push_back(NamedObject("b", "a"));
    level.Objects.push_back(NamedObject("c", "b"));
    // Parents must be linked before removal, since removal edits the parent's Children.
    level.LinkObjectHierarchy();
    SceneObject* b = level.Objects[1].get();
    SceneObject* c = level.Objects[2].get();
    level.HoverObject = level.ClickObject = c;
    level.RemoveObject(c);
    // Removing c empties b's children, drops c from Objects, and nulls both pointers that referred
    // to it.
    EXPECT_TRUE(b->Children.empty());
    EXPECT_EQ(level.Objects.size(), 2u);
    EXPECT_EQ(level.HoverObject, nullptr);
    EXPECT_EQ(level.ClickObject, nullptr);
}

// The row of find-list panels along the top edge of an 800-wide screen: laid out in list order, a
// newly activated list placed after the others, the whole row re-centred in slot order.
TEST_F(LevelModelTest, TheFindListPanelsFormACentredRow) {
    using Panels = std::vector<std::tuple<int32_t, float, float>>;
    Level level;
    level.TargetObjects.push_back(PanelOf("a", 2, 1));
    level.TargetObjects.push_back(PanelOf("b", 1, 0));
    level.TargetObjects.push_back(PanelOf("c", 1, 1));
    level.TargetObjects.push_back(PanelOf("d", 0, 1));
    // Each panel's x is the previous x plus the previous panel's length: 278 + 155 = 433, then 433
    // + 80 = 513. Inactive b keeps slot -1 and a zero target.
    level.LayoutFindListPanels();
    // 155 + 80 + 10 from round(277.5); the inactive list has no place.
    EXPECT_EQ(Row(level), (Panels{{0, 278, -50}, {-1, 0, 0}, {1, 433, -50}, {2, 513, -50}}));
    // Targets sit at y 39 while positions start at -50, so panels come down from above the screen
    // as they update.
    EXPECT_FLOAT_EQ(level.TargetObjects[0]->Target.y, 39.0f);

    // Activated, b takes the next slot at the end of a centred row of 325; the others stay.
    level.TargetObjects[1]->Active = 1;
    level.PlaceTargetObjectPanel(level.TargetObjects[1].get());
    // A null list is accepted and changes nothing, as the unchanged row shows.
    level.PlaceTargetObjectPanel(nullptr);
    // The row of 325 is 245 plus b's 80. It starts at round((800 - 325) / 2) = 238 and ends at 238
    // + 245 = 483, where b goes. The other panels keep their earlier targets.
    EXPECT_EQ(Row(level), (Panels{{0, 278, -50}, {3, 483, -50}, {1, 433, -50}, {2, 513, -50}}));

    // Re-centred at once: each panel jumps with its row, still above the screen; then they move.
    level.RelayoutFindListPanels();
    // From the new start of 238: a at 238, c at 238 + 155 = 393, d at 393 + 80 = 473, and b in
    // slot 3 at 473 + 10 = 483. The y positions stay at -50.
    EXPECT_EQ(Row(level), (Panels{{0, 238, -50}, {3, 483, -50}, {1, 393, -50}, {2, 473, -50}}));
    level.UpdateFindListPanels(1.0f);
    // An update of 1.0 brings every active panel down to its target y of 39.
    EXPECT_EQ(Row(level), (Panels{{0, 238, 39}, {3, 483, 39}, {1, 393, 39}, {2, 473, 39}}));

    // Of two lists with one slot the later takes the place, and the row keeps both lengths.
    level.TargetObjects[2]->Slot = 0;
    level.RelayoutFindListPanels();
    // c, the later list in slot 0, sets the position: d is at 238 + 80 = 318 and b at 318 + 10 =
    // 328. a shares 238, and the start still counts a's 155 in the 325 total.
    EXPECT_EQ(Row(level), (Panels{{0, 238, 39}, {3, 328, 39}, {0, 238, 39}, {2, 318, 39}}));
    // Inactive lists are left where they are.
    level.TargetObjects[0]->Active = 0;
    level.TargetObjects[0]->Target.x = 1.0f;
    level.UpdateFindListPanels(1.0f);
    // An update leaves an inactive list's target alone, even one set by hand.
    EXPECT_FLOAT_EQ(level.TargetObjects[0]->Target.x, 1.0f);
}

// After a display change the roots take the current pop-up factor again, the panels jump into
// their centred row and the active lists lay out their cells.
TEST_F(LevelModelTest, RefreshLayoutPutsRootsAndPanelsInPlace) {
    Level level;
    levelfix::ObjectDesc lid;
    lid.name = "lid";
    lid.states = {NamedState("shut")};
    // Pop-up kind 4 is the state setting under which the root's world matrix follows the global
    // unfold progress.
    lid.states[0].popUpKind = 4;
    level.Objects.push_back(ObjectFrom(lid));
    level.LinkObjectHierarchy();
    level.TargetObjects.push_back(PanelOf("a", 1, 1));
    level.TargetObjects.push_back(PanelOf("b", 1, 0));
    level.LayoutFindListPanels();
    // Zeroing a's target and position shows that the refresh moves the panel, not an earlier
    // layout.
    level.TargetObjects[0]->Target.x = level.TargetObjects[0]->Position.x = 0.0f;
    for (const auto& list : level.TargetObjects) MatrixScaling(&list->Entries[0]->ModelMatrix, 2.0f, 2.0f, 2.0f);

    // The progress is put back to 1 right after the call so the shared global does not leak into
    // other tests.
    g_SceneUnfoldProgress = 0.4f;
    services.calls.clear();
    EXPECT_EQ(level.RefreshLayout(), kStatusOk);
    g_SceneUnfoldProgress = 1.0f;
    EXPECT_EQ(services.calls, (std::vector<std::string>{"magnifier-off:1", "refresh-hint"}));
    EXPECT_NEAR(level.Objects[0]->WorldMatrix.At(2, 2), 0.05f, 1e-5f) << "squashed to 0.05 at 0.4";
    // Only active a takes part in the row, so it is centred alone: (800 - 80) / 2 = 360.
    EXPECT_TRUE(level.TargetObjects[0]->Target.Equals(Vector3(360.0f, 39.0f, 0.0f)));
    EXPECT_TRUE(level.TargetObjects[0]->Position.Equals(Vector3(360.0f, -50.0f, 0.0f)));
    // The active list lays out its cell again, replacing the scale of 2 set above; inactive b
    // keeps it.
    EXPECT_FLOAT_EQ(level.TargetObjects[0]->Entries[0]->ModelMatrix.At(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(level.TargetObjects[1]->Entries[0]->ModelMatrix.At(0, 0), 2.0f) << "inactive";
}

// The level's scene and second scene are loaded once by name, shared with the levels that name
// them, and make their device objects; released, the handles go and the scenes stay loaded.
TEST_F(LevelModelTest, TheLevelsScenesAreLoadedOnceByName) {
    // The files are written with forward slashes while the level names them with backslashes, and
    // the loader matches them as the same file.
    for (const char* file : {"rooms/hall.3D", "rooms/sky.3D"}) {
        scene3d::SceneDesc scene;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        group.nodes.push_back(scene3d::MeshNode("floor", scene3d::QuadMesh(-1, -1, 1, 1, 0)));
        scene.groups.push_back(group);
        WriteData(file, scene3d::WriteScene(scene));
    }
    SceneLoader& loader = g_Application->GetSceneLoader();
    Level level("hall");
    level.SceneFile = "rooms\\hall.3D";
    level.SecondSceneFile = "rooms\\sky.3D";
    level.LoadGraphics();
    ASSERT_GE(level.SceneHandle, 0);
    ASSERT_GE(level.SecondSceneHandle, 0);
    EXPECT_NE(level.SceneHandle, level.SecondSceneHandle);
    // The loader registers the scene under the name the level gave, backslashes included.
    EXPECT_EQ(loader.FindSceneByName("rooms\\hall.3D"), level.SceneHandle);
    // The device objects: the mesh's vertex buffer, whose device buffer the drawing makes.
    const Mesh* mesh = loader.GetScene(level.SceneHandle)->FindByName("floor")->Meshes().GetAtIndex(0);
    ASSERT_NE(mesh, nullptr);
    VertexBuffer* buffer = g_Application->GetVertexBufferManager().GetVertexBuffer(mesh->GetVertexBufferHandle());
    ASSERT_NE(buffer, nullptr);
    // Create is called here by hand; the test notes that in use, drawing makes the device buffer.
    buffer->Create();
    ASSERT_NE(buffer->HasBuffer(), 0);

    const int32_t scenes = loader.GetCount();
    Level other("porch");
    other.SceneFile = "rooms\\hall.3D";
    other.SecondSceneFile = "rooms\\none.3D";
    other.LoadGraphics();
    // A second level naming the same file gets the same handle, and the loader's scene count does
    // not grow. A file that cannot be loaded gives a negative handle.
    EXPECT_EQ(other.SceneHandle, level.SceneHandle);
    EXPECT_LT(other.SecondSceneHandle, 0) << "a scene that cannot be loaded";
    EXPECT_EQ(loader.GetCount(), scenes);

    level.ReleaseGraphics();
    EXPECT_EQ(level.SceneHandle, -1);
    EXPECT_EQ(level.SecondSceneHandle, -1);
    // Release resets both handles to -1 and drops the vertex buffer's device buffer, but leaves
    // the scene in the loader.
    EXPECT_EQ(buffer->HasBuffer(), 0);
    EXPECT_GE(loader.FindSceneByName("rooms\\hall.3D"), 0) << "the scene stays loaded";
}

TEST_F(LevelModelTest, InsertingEffectsClampsTheIndex) {
    Level level;
    // A null effect is refused with -1 and is not counted.
    EXPECT_EQ(level.InsertEffect(nullptr, 0), -1);
    // The index is clamped to the current range: 5 into an empty list gives 0, -3 gives 0, and 1
    // into a list of two stays 1.
    EXPECT_EQ(level.InsertEffect(std::make_unique<SceneEffect>(), 5), 0);
    EXPECT_EQ(level.InsertEffect(std::make_unique<SceneEffect>(), -3), 0);
    EXPECT_EQ(level.InsertEffect(std::make_unique<SceneEffect>(), 1), 1);
    EXPECT_EQ(level.Effects().size(), 3u);
}

}  // namespace

namespace {

TEST_F(LevelModelTest, TheWorldAnswersTheCurrentLevelsViews) {
    auto screen = std::make_unique<LevelScreen>();
    screen->Pitch = 0.5f;
    screen->Yaw = 1.5f;
    CurrentLevel().Screens.push_back(std::move(screen));
    float pitch = 0.0f;
    float yaw = 0.0f;
    // The world reports views of the current level, so this test adds to CurrentLevel() and clears
    // its screens at the end.
    EXPECT_EQ(world.GetLevelScreenCount(), 1);
    EXPECT_EQ(world.GetLevelScreenAngles(0, &pitch, &yaw), kStatusOk);
    EXPECT_FLOAT_EQ(pitch, 0.5f);
    EXPECT_FLOAT_EQ(yaw, 1.5f);
    // Indices past the end or below zero give a failure status.
    EXPECT_EQ(world.GetLevelScreenAngles(1, &pitch, &yaw), kStatusFail);
    EXPECT_EQ(world.GetLevelScreenAngles(-1, &pitch, &yaw), kStatusFail);
    CurrentLevel().Screens.clear();
}

TEST_F(LevelModelTest, ViewsSharingAPictureShareItsTexture) {
    WritePng("views/hall.png", texfix::Picture(8, 8, 0xFF336699u));
    Level level;
    for (int i = 0; i < 2; ++i) {
        level.Screens.push_back(std::make_unique<LevelScreen>());
        level.Screens.back()->Picture = "views/hall.png";
    }
    level.Screens.push_back(std::make_unique<LevelScreen>());
    level.LoadGraphics();
    EXPECT_GE(level.Screens[0]->Texture, 0);
    // Screens naming the same picture get one texture handle, registered under the picture's path.
    EXPECT_EQ(level.Screens[1]->Texture, level.Screens[0]->Texture);
    EXPECT_EQ(level.Screens[2]->Texture, -1) << "no picture";
    EXPECT_EQ(g_Application->GetTextureManager().FindByName("views/hall.png"), level.Screens[0]->Texture);
    level.ReleaseGraphics();
    // Release resets each screen's handle to -1, but the texture stays registered in the manager.
    EXPECT_EQ(level.Screens[0]->Texture, -1);
    EXPECT_GE(g_Application->GetTextureManager().FindByName("views/hall.png"), 0) << "stays registered";
}

}  // namespace
