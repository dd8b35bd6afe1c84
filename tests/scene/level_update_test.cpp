#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/stand_ins.h"
#include "fixtures/texture_files.h"
#include "platform/cp1251.h"
#include "scene_env.h"

namespace {

std::unique_ptr<Action> SwitchTo(const std::string& object, const std::string& state) {
    auto action = std::make_unique<Action>();
    action->ObjectName = object;
    action->StateName = state;
    return action;
}

std::unique_ptr<Action> Enables(const std::string& trigger, const std::string& verb) {
    auto action = std::make_unique<Action>();
    action->TriggerName = trigger;
    action->TriggerVerb = verb;
    return action;
}

class LevelUpdateTest : public SceneTest {
  protected:
    // An object of the current level with the named states, the first current; its pointer.
    SceneObject* AddObject(const std::string& name, const std::vector<std::string>& states, int32_t busy = 0) {
        levelfix::ObjectDesc desc;
        desc.name = name;
        for (const std::string& state : states) desc.states.push_back(NamedState(state));
        desc.states[0].busy = busy;
        CurrentLevel().Objects.push_back(ObjectFrom(desc));
        return CurrentLevel().Objects.back().get();
    }
    Trigger* AddTrigger(const std::string& name, int32_t enabled) {
        auto trigger = std::make_unique<Trigger>();
        trigger->Name = name;
        trigger->Enabled = enabled;
        CurrentLevel().Triggers.push_back(std::move(trigger));
        return CurrentLevel().Triggers.back().get();
    }
    void OpenScene() {
        CurrentLevel().Status = kLevelOpen3D;
        CurrentLevel().Running = 1;
        CurrentLevel().LinkObjectHierarchy();
    }
    static std::string StateOf(const SceneObject* object) { return object->GetCurrentState()->Name; }

    RecordingLevelServices services;
};

TEST_F(LevelUpdateTest, A3DOpeningTakes112FramesAndPlaysEachSoundOnce) {
    Level& level = CurrentLevel();
    level.Open();
    services.calls.clear();
    int frames = 0;
    while (level.Status == kLevelOpening3D && frames < 1000) {
        level.Update(0.05f);
        ++frames;
        const size_t played = services.Count("sound:chapter_open1");
        EXPECT_EQ(played, level.Transition > 0.05f ? 1u : 0u) << "frame " << frames;
    }
    EXPECT_EQ(frames, 112);
    EXPECT_EQ(level.Status, kLevelOpen3D);
    for (const char* sound : {"sound:chapter_open1", "sound:chapter_open2", "sound:chapter_open3", "sound:chapter_open4"})
        EXPECT_EQ(services.Count(sound), 1u) << sound;
    EXPECT_EQ(services.Count("turn:35,180"), 1u) << "the start view is chosen once";
    EXPECT_EQ(services.Count("refresh-hint"), 1u);
}

TEST_F(LevelUpdateTest, PageValuesHalfWayThroughTheOpening) {
    Level& level = CurrentLevel();
    level.Open();
    level.Transition = 0.55f - 0.18f * 0.05f;
    level.Update(0.05f);
    EXPECT_NEAR(level.Transition, 0.55f, 1e-6f);
    EXPECT_FLOAT_EQ(g_BookOpenProgress, 1.0f);
    EXPECT_NEAR(g_BookPagesProgress, 0.32f, 1e-5f);
    EXPECT_FLOAT_EQ(g_SceneUnfoldProgress, 0.0f);
    EXPECT_EQ(level.StartScreenChosen, 1);
}

TEST_F(LevelUpdateTest, A2DLevelOpensAndClosesInHalfASecond) {
    Level& level = CurrentLevel();
    level.Is3D = 0;
    level.Status = kLevelIdle2D;
    level.Open();
    for (int i = 0; i < 3; ++i) level.Update(0.125f);
    EXPECT_EQ(level.Status, kLevelOpening2D);
    EXPECT_FLOAT_EQ(level.Fade, 0.75f);
    level.Update(0.125f);
    EXPECT_EQ(level.Status, kLevelOpen2D);
    level.Close();
    for (int i = 0; i < 3; ++i) level.Update(0.125f);
    EXPECT_EQ(level.Status, kLevelClosing2D);
    EXPECT_FLOAT_EQ(level.Fade, 0.25f);
    level.Update(0.125f);
    EXPECT_EQ(level.Status, kLevelIdle2D);
    EXPECT_EQ(level.Running, 0);
}

TEST_F(LevelUpdateTest, EnableTakesEffectNextPassAndEnableImmediateThisPass) {
    SceneObject* lamp = AddObject("lamp", {"a", "b", "c"});
    Trigger* first = AddTrigger("1first", 1);
    first->FireOnce = 1;
    first->Actions.push_back(Enables("2later", "ENABLE"));
    first->Actions.push_back(Enables("3now", "ENABLE_IMMEDIATE"));
    Trigger* later = AddTrigger("2later", 0);
    later->FireOnce = 1;
    later->Actions.push_back(SwitchTo("lamp", "b"));
    Trigger* now = AddTrigger("3now", 0);
    now->FireOnce = 1;
    now->Actions.push_back(SwitchTo("lamp", "c"));
    OpenScene();

    CurrentLevel().RunTriggerPass();
    EXPECT_EQ(StateOf(lamp), "c") << "the immediate enable fired later in the same pass";
    EXPECT_EQ(later->FireCount, 0);
    EXPECT_EQ(later->Enabled, 1) << "the pending enable is turned on after the pass";
    CurrentLevel().RunTriggerPass();
    EXPECT_EQ(StateOf(lamp), "b");
}

// The press only records the click; the next update's pass sees it once, and a busy object makes
// the pass and the click wait.
TEST_F(LevelUpdateTest, AClickIsSeenByOnePassAndWaitsWhileAnObjectIsBusy) {
    SceneObject* lamp = AddObject("lamp", {"off", "on"});
    SceneObject* door = AddObject("door", {"moving", "still"}, 1);
    Trigger* trigger = AddTrigger("click", 1);
    trigger->ConditionTree = std::make_unique<Condition>();
    trigger->ConditionTree->ObjectReference = "MDOWN_OBJ";
    trigger->ConditionTree->ObjectName = "lamp";
    trigger->Actions.push_back(SwitchTo("lamp", "on"));
    trigger->ElseActions.push_back(SwitchTo("lamp", "off"));
    OpenScene();
    Level& level = CurrentLevel();

    level.ClickObject = lamp;
    level.Update(0.01f);
    EXPECT_EQ(level.Busy, 1);
    EXPECT_EQ(StateOf(lamp), "off") << "the pass waits while the door moves";
    EXPECT_EQ(level.ClickObject, lamp);

    door->SetState("still", 0);
    level.Update(0.01f);
    EXPECT_EQ(StateOf(lamp), "on");
    EXPECT_EQ(level.ClickObject, nullptr);
    level.Update(0.01f);
    EXPECT_EQ(StateOf(lamp), "off") << "a second pass does not see the click";
}

TEST_F(LevelUpdateTest, TheTutorialStepHoldsObjectsAndTheTriggerPass) {
    SceneObject* lamp = AddObject("lamp", {"off", "on"});
    Trigger* trigger = AddTrigger("always", 1);
    trigger->Actions.push_back(SwitchTo("lamp", "on"));
    OpenScene();
    services.tutorial = "Туториал14"_cp1251.str();
    CurrentLevel().ClickObject = lamp;
    CurrentLevel().Update(0.01f);
    EXPECT_EQ(StateOf(lamp), "off");
    EXPECT_EQ(CurrentLevel().ClickObject, lamp);
    services.tutorial.clear();
    CurrentLevel().Update(0.01f);
    EXPECT_EQ(StateOf(lamp), "on");
}

TEST_F(LevelUpdateTest, TheEndOfA3DClosingPushesTheScreenTheBookCallsFor) {
    struct Case {
        const char* what;
        int32_t allDone;
        int32_t finished;
        int32_t comic;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"another scene is not done", 0, 0, 0, {"push:6"}},
        {"no profile", 1, -1, 0, {"end-book", "complete-chapter", "push:6"}},
        {"another book follows", 1, 0, 0, {"end-book", "complete-chapter", "push:3"}},
        {"the last book", 1, 1, 1, {"end-book", "complete-chapter", "push-ending-comics"}},
        {"the last book, comics seen", 1, 1, 0, {"end-book", "complete-chapter", "push:6"}},
    };
    for (const Case& c : cases) {
        Level level;
        level.Status = kLevelClosing3D;
        level.Transition = 0.01f;
        services.allDone = c.allDone;
        services.finished = c.finished;
        services.comic = c.comic;
        level.Update(0.05f);
        std::vector<std::string> ends;
        for (const std::string& call : services.calls) {
            if (call.rfind("push", 0) == 0 || call == "end-book" || call == "complete-chapter") ends.push_back(call);
        }
        EXPECT_EQ(ends, c.calls) << c.what;
        EXPECT_EQ(level.Status, kLevelClosing3D) << c.what;
        EXPECT_FLOAT_EQ(level.Transition, 0.0f) << c.what;
        services.calls.clear();
        level.Update(0.05f);
        EXPECT_EQ(services.Count("push:6") + services.Count("push:3"), 0u) << c.what << ": pushed once";
        services.calls.clear();
    }
}

// ---- Picking ------------------------------------------------------------------------------------

class LevelPickingTest : public LevelUpdateTest {
  protected:
    SceneObject* AddSprite(Level& level, const std::string& name, const std::string& picture) {
        levelfix::ObjectDesc desc;
        desc.is2D = 1;
        desc.name = name;
        desc.states = {NamedState("s")};
        desc.states[0].imageName = picture;
        desc.states[0].centered = 1;
        desc.states[0].hoverTarget = 1;
        desc.states[0].positionStart = {100.0f, 100.0f, 0.0f};
        desc.states[0].positionEnd = {100.0f, 100.0f, 0.0f};
        auto object = ObjectFrom(desc);
        object->LoadGraphics();
        object->Update(0.0f, nullptr);
        level.Objects.push_back(std::move(object));
        return level.Objects.back().get();
    }
};

TEST_F(LevelPickingTest, TheTopSpriteIsPickedAndItsTransparentPixelsLetTheLowerOneThrough) {
    WritePng("pics/under.png", texfix::Picture(20, 20, 0xFF00FF00u));
    texfix::Picture holed(20, 20, 0xFFFF0000u);
    holed.FillRect(7, 7, 13, 13, 0x00000000u);
    WritePng("pics/over.png", holed);
    Level& level = CurrentLevel();
    level.Is3D = 0;
    level.Status = kLevelOpen2D;
    level.Running = 1;
    SceneObject* under = AddSprite(level, "under", "pics/under.png");
    SceneObject* over = AddSprite(level, "over", "pics/over.png");

    EXPECT_EQ(level.OnMouseDown(92, 177, 0), 1);
    EXPECT_EQ(level.ClickObject, over);
    EXPECT_EQ(level.OnMouseDown(100, 177, 0), 1);
    EXPECT_EQ(level.ClickObject, under) << "the hole in the upper sprite";
    EXPECT_EQ(level.OnMouseDown(300, 400, 0), 1) << "empty scene area";
    EXPECT_EQ(level.ClickObject, nullptr);
    EXPECT_EQ(level.HoverObject, nullptr);
    level.ClickObject = under;
    EXPECT_EQ(level.OnMouseDown(100, 177, 1), 0) << "a right press picks nothing";
    EXPECT_EQ(level.ClickObject, nullptr);
    EXPECT_EQ(level.OnMouseUp(100, 177, 0), 0);
    level.Running = 0;
    EXPECT_EQ(level.OnMouseDown(92, 177, 0), 0);
}

TEST_F(LevelPickingTest, TheNearerOfTwoModelsIsPickedWhateverTheirOrder) {
    const int32_t box = BoxScene("box", {-1, -1, -1}, {1, 1, 1});
    g_Application->GetCamera().SetProjection(0.9f, 800.0f / 600.0f, 1.0f, 100.0f, nullptr);
    PlaceCamera(Vector3(0.0f, -20.0f, 3.0f), Vector3(0.0f, 0.0f, 0.0f));
    for (const bool nearFirst : {true, false}) {
        CurrentLevel().Objects.clear();
        const Vector3 nearAt(0.0f, -5.0f, 0.0f);
        const Vector3 farAt(0.0f, 5.0f, 0.0f);
        AddModelObject(nearFirst ? "a" : "b", {{"s", box}}, nearFirst ? nearAt : farAt);
        AddModelObject(nearFirst ? "b" : "a", {{"s", box}}, nearFirst ? farAt : nearAt);
        for (const auto& object : CurrentLevel().Objects) object->GetCurrentState()->HoverTarget = 1;
        OpenScene();
        const SceneObject* nearObject = CurrentLevel().Objects[nearFirst ? 0 : 1].get();
        EXPECT_EQ(CurrentLevel().OnMouseDown(400, 300, 0), 1);
        EXPECT_EQ(CurrentLevel().ClickObject, nearObject) << nearFirst;
        // From the near plane, 1 in front of the eye, to the near box's face at y = -6.
        EXPECT_NEAR(services.focusDistance, 14.0f * std::sqrt(400.0f + 9.0f) / 20.0f - 1.0f, 0.01f) << nearFirst;
    }
    CurrentLevel().Objects.clear();
}

TEST_F(LevelPickingTest, AMinigameThatTakesThePressRecordsItsTarget) {
    SceneObject* lamp = AddObject("lamp", {"off"});
    auto minigame = std::make_unique<StandInLevelMinigame>();
    minigame->visible = 1;
    minigame->takesPress = 1;
    minigame->pressTarget = lamp;
    StandInLevelMinigame* game = minigame.get();
    CurrentLevel().Minigames.push_back(std::move(minigame));
    OpenScene();
    EXPECT_EQ(CurrentLevel().OnMouseDown(10, 10, 0), 1);
    EXPECT_EQ(CurrentLevel().ClickObject, lamp);
    EXPECT_EQ(CurrentLevel().GetTutorialTargetAt(10, 10, 0), -1) << "a mini-game is active";
    EXPECT_EQ(CurrentLevel().ClickObject, lamp) << "the probe leaves the click as it was";
    CurrentLevel().Update(0.01f);
    EXPECT_EQ(game->updates, 1);
    CurrentLevel().Minigames.clear();
}

}  // namespace
