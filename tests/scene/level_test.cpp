#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "fixtures/stand_ins.h"
#include "fixtures/texture_files.h"
#include "image/texture_manager.h"
#include "scene/level_screen.h"
#include "scene/scene_effect.h"
#include "scene_env.h"

namespace {

constexpr float kDegrees = 3.1415927f / 180.0f;

std::unique_ptr<Trigger> NamedTrigger(const std::string& name) {
    auto trigger = std::make_unique<Trigger>();
    trigger->Name = name;
    return trigger;
}

std::unique_ptr<SceneObject> NamedObject(const std::string& name, const std::string& parent = "") {
    auto object = std::make_unique<SceneObject>();
    object->Name = name;
    object->ParentName = parent;
    return object;
}

class LevelModelTest : public SceneTest {
  protected:
    RecordingLevelServices services;
};

TEST_F(LevelModelTest, ANewLevelHasItsDefaults) {
    Level level;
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
    EXPECT_EQ(Level("").Name, "");
    EXPECT_EQ(Level("hall").Name, "hall");
}

// Every entry of a sorted list of any length is found, first and last included; absent names
// before, between and after the entries are not.
TEST_F(LevelModelTest, BisectionFindsEveryEntryOfASortedList) {
    for (int n = 0; n <= 9; ++n) {
        Level level;
        for (int i = 0; i < n; ++i) level.Triggers.push_back(NamedTrigger(std::string(1, static_cast<char>('b' + 2 * i))));
        for (int i = 0; i < n; ++i) {
            const std::string present(1, static_cast<char>('b' + 2 * i));
            EXPECT_EQ(level.FindTrigger(present.c_str()), level.Triggers[static_cast<size_t>(i)].get()) << n << present;
        }
        for (int i = 0; i <= n; ++i) {
            const std::string absent(1, static_cast<char>('a' + 2 * i));
            EXPECT_EQ(level.FindTrigger(absent.c_str()), nullptr) << n << absent;
        }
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
    EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "", "a", "c"}));
    // An entry without a name at the probe ends the search.
    EXPECT_EQ(level.FindEvent("a"), nullptr);
}

TEST_F(LevelModelTest, ATwoDimensionalLevelFindsObjectsThroughItsNameIndex) {
    Level level;
    level.Is3D = 0;
    level.UpdateStatusForKind();
    EXPECT_EQ(level.Status, kLevelIdle2D);
    for (const char* name : {"m", "a", "z", "c"}) level.Objects.push_back(NamedObject(name));
    // Drawing order stays; the index is built on demand.
    EXPECT_EQ(level.FindObjectIndex("z"), 2);
    EXPECT_EQ(level.FindObjectIndex("a"), 1);
    EXPECT_EQ(level.FindObjectIndex("m"), 0);
    EXPECT_EQ(level.FindObjectIndex("b"), -1);
    EXPECT_EQ(level.ObjectIndex, (std::vector<uint32_t>{1, 3, 0, 2}));
    level.Objects.push_back(NamedObject("b"));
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
    EXPECT_EQ(level.FindObject("MDOWN_OBJ"), level.Objects[1].get());
    EXPECT_EQ(level.FindObject("MMOVE_OBJ_HL"), level.Objects[0].get());
    EXPECT_EQ(level.FindObject("MMOVE_OBJ"), nullptr);
    EXPECT_EQ(level.FindObject("b"), level.Objects[1].get());
    EXPECT_EQ(level.FindObject("wheel"), &inner);
    EXPECT_EQ(level.FindObject("NEXT_TARGET_OBJECT|none"), nullptr);
    EXPECT_EQ(level.FindObject("nothing"), nullptr);
    level.RunTriggerPass();
    EXPECT_EQ(level.FindObject("MDOWN_OBJ"), nullptr);
}

TEST_F(LevelModelTest, OpenAndCloseActOnlyFromTheirStatus) {
    for (int32_t status = 0; status <= 7; ++status) {
        for (int32_t done : {0, 1}) {
            Level level;
            level.Is3D = status >= 4 ? 1 : 0;
            level.Status = status;
            level.Done = done;
            level.Open();
            int32_t opened = status;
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
        if (status == kLevelOpen2D) closed = kLevelClosing2D;
        if (status == kLevelOpen3D) closed = kLevelClosing3D;
        EXPECT_EQ(level.Status, closed) << "close from " << status;
        EXPECT_EQ(level.LogOpen, closed != status ? 0 : 1);
    }
}

TEST_F(LevelModelTest, Opening3DSetsTheOrbitTheFirstScreenAndTheStartAngles) {
    Level level;
    level.Screens.push_back(std::make_unique<LevelScreen>());
    level.CurrentScreen = 5;
    level.StartScreenChosen = 1;
    level.Open();
    EXPECT_EQ(level.CurrentScreen, 0);
    EXPECT_EQ(level.StartScreenChosen, 0);
    EXPECT_FLOAT_EQ(level.Fade, 1.0f);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"orbit:10", "to-screen:0", "angles:57,165"}));
}

TEST_F(LevelModelTest, ChooseStartScreenKeepsTheNearestViewAndTheFirstOnATie) {
    Level level;
    level.ChooseStartScreen();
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
    source.reset();

    EXPECT_EQ(copy->Name, "hall");
    EXPECT_EQ(copy->FilePath, "data\\hall.lvl");
    EXPECT_EQ(copy->Done, 1);
    EXPECT_EQ(copy->CurrentScreen, -1);
    EXPECT_EQ(copy->ClickObject, nullptr);
    ASSERT_EQ(copy->Objects.size(), 2u);
    EXPECT_EQ(copy->Objects[1]->ParentName, "a");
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
    level.LinkObjectHierarchy();
    SceneObject* b = level.Objects[1].get();
    SceneObject* c = level.Objects[2].get();
    level.HoverObject = level.ClickObject = c;
    level.RemoveObject(c);
    EXPECT_TRUE(b->Children.empty());
    EXPECT_EQ(level.Objects.size(), 2u);
    EXPECT_EQ(level.HoverObject, nullptr);
    EXPECT_EQ(level.ClickObject, nullptr);
}

TEST_F(LevelModelTest, InsertingEffectsClampsTheIndex) {
    Level level;
    EXPECT_EQ(level.InsertEffect(nullptr, 0), -1);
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
    EXPECT_EQ(world.GetLevelScreenCount(), 1);
    EXPECT_EQ(world.GetLevelScreenAngles(0, &pitch, &yaw), kStatusOk);
    EXPECT_FLOAT_EQ(pitch, 0.5f);
    EXPECT_FLOAT_EQ(yaw, 1.5f);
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
    EXPECT_EQ(level.Screens[1]->Texture, level.Screens[0]->Texture);
    EXPECT_EQ(level.Screens[2]->Texture, -1) << "no picture";
    EXPECT_EQ(g_Application->GetTextureManager().FindByName("views/hall.png"), level.Screens[0]->Texture);
    level.ReleaseGraphics();
    EXPECT_EQ(level.Screens[0]->Texture, -1);
    EXPECT_GE(g_Application->GetTextureManager().FindByName("views/hall.png"), 0) << "stays registered";
}

}  // namespace
