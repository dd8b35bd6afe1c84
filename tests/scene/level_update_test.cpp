/*
 * Exercises the level's per-frame update and its mouse picking on the current level kept by
 * SceneTest, with a recording services object that lists each call the level makes as a string.
 * The update tests drive Level::Update with fixed time steps and check the 3D and 2D opening and
 * closing timings, the order in which triggers fire within a pass, and how a busy object, a
 * tutorial step and a mini-game hold work back. The picking tests place a camera or 2D sprites,
 * then check which object OnMouseDown, the per-frame hover pick and GetTutorialTargetAt choose,
 * and which level pointers each of them changes. Objects and triggers are appended by helpers
 * first, and OpenScene then links them and marks the level open and running.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/stand_ins.h"
#include "fixtures/texture_files.h"
#include "gui/mouse_cursor.h"
#include "leveldata/object_to_find.h"
#include "leveldata/target_object.h"
#include "platform/cp1251.h"
#include "scene_env.h"

namespace {

// Builds an action that sets the named object's state; the trigger tests read the lamp's state
// afterwards to tell which trigger fired.
std::unique_ptr<Action> SwitchTo(const std::string& object, const std::string& state) {
    auto action = std::make_unique<Action>();
    action->ObjectName = object;
    action->StateName = state;
    return action;
}

// Builds an action that changes another trigger through a verb; the tests use ENABLE and
// ENABLE_IMMEDIATE, whose timing within a pass differs.
std::unique_ptr<Action> Enables(const std::string& trigger, const std::string& verb) {
    auto action = std::make_unique<Action>();
    action->TriggerName = trigger;
    action->TriggerVerb = verb;
    return action;
}

// Tests read services.calls to see what the level asked for, and set services fields such as
// tutorial, balloons and the book flags to steer what the level is told.
class LevelUpdateTest : public SceneTest {
  protected:
    // An object of the current level with the named states, the first current; its pointer.
    SceneObject* AddObject(const std::string& name, const std::vector<std::string>& states, int32_t busy = 0) {
        // Only the first state gets the busy flag, so states must not be empty, and switching away
        // from the first state clears the object's busy flag, as the click test does with the
        // door.
        levelfix::ObjectDesc desc;
        desc.name = name;
        for (const std::string& state : states) desc.states.push_back(NamedState(state));
        desc.states[0].busy = busy;
        CurrentLevel().Objects.push_back(ObjectFrom(desc));
        return CurrentLevel().Objects.back().get();
    }
    // Triggers are appended in call order; the enable test adds each enabler before the triggers
    // it enables.
    Trigger* AddTrigger(const std::string& name, int32_t enabled) {
        auto trigger = std::make_unique<Trigger>();
        trigger->Name = name;
        trigger->Enabled = enabled;
        CurrentLevel().Triggers.push_back(std::move(trigger));
        return CurrentLevel().Triggers.back().get();
    }
    // Skips the opening transition and links the hierarchy of the objects added so far, so tests
    // that rebuild objects in a loop call it again each time.
    void OpenScene() {
        CurrentLevel().Status = kLevelOpen3D;
        CurrentLevel().Running = 1;
        CurrentLevel().LinkObjectHierarchy();
    }
    static std::string StateOf(const SceneObject* object) { return object->GetCurrentState()->Name; }

    RecordingLevelServices services;
};

// The transition grows 0.18 per second (see the next test), so each 0.05 step adds 0.009 and
// reaching 1.0 takes ceil(1 / 0.009) = 112 steps; the first sound must appear on the sixth step,
// when Transition first passes 0.05 at 0.054, and must not repeat.
TEST_F(LevelUpdateTest, A3DOpeningTakes112FramesAndPlaysEachSoundOnce) {
    Level& level = CurrentLevel();
    level.Open();
    // Drops the calls made by Open so the counts cover only the update frames.
    services.calls.clear();
    int frames = 0;
    // The 1000 cap ends the loop if the status never leaves the opening, so the test fails instead
    // of hanging.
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
    // One step short of 0.55: a single 0.05 update at 0.18 per second lands on 0.55, the point
    // whose book, page and unfold values are checked.
    level.Transition = 0.55f - 0.18f * 0.05f;
    level.Update(0.05f);
    EXPECT_NEAR(level.Transition, 0.55f, 1e-6f);
    EXPECT_FLOAT_EQ(g_BookOpenProgress, 1.0f);
    EXPECT_NEAR(g_BookPagesProgress, 0.32f, 1e-5f);
    EXPECT_FLOAT_EQ(g_SceneUnfoldProgress, 0.0f);
    EXPECT_EQ(level.StartScreenChosen, 1);
}

// The 2D fade moves 2 per second: three 0.125 steps give 0.75 and the fourth reaches 1.0 and ends
// the opening; the closing runs down the same way, to 0.25 after three steps, then to idle with
// Running cleared.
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

// The first trigger enables the second with ENABLE and the third with ENABLE_IMMEDIATE. The third,
// later in the list, fires in the same pass and sets c; the second is enabled only after the pass,
// fires on the next one and sets b, and the fire-once triggers do not fire again to overwrite it.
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
    // The door starts in its busy first state, which makes Update hold the trigger pass; switching
    // it to still, whose busy flag is 0, releases the pass.
    SceneObject* door = AddObject("door", {"moving", "still"}, 1);
    Trigger* trigger = AddTrigger("click", 1);
    // The condition holds when the recorded click is on the lamp, so the first pass after the
    // click runs Actions, and later passes, with the click consumed, run ElseActions.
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

// While the services report the tutorial step given below, Update leaves the trigger pass, the
// recorded click, the find-list panels and a visible mini-game untouched; clearing the name lets
// the next Update do all of them.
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

    // The find-list panels and an active mini-game stand still as well.
    auto list = std::make_unique<TargetObject>();
    list->Active = 1;
    TargetObject* panel = list.get();
    CurrentLevel().TargetObjects.push_back(std::move(list));
    // The held update must leave the panel at y = -50, and the free update must move it up from
    // there.
    CurrentLevel().LayoutFindListPanels();
    auto minigame = std::make_unique<StandInLevelMinigame>();
    minigame->visible = 1;
    StandInLevelMinigame* game = minigame.get();
    CurrentLevel().Minigames.push_back(std::move(minigame));
    services.tutorial = "Туториал14"_cp1251.str();
    CurrentLevel().Update(0.1f);
    EXPECT_FLOAT_EQ(panel->Position.y, -50.0f);
    EXPECT_EQ(game->updates, 0);
    services.tutorial.clear();
    CurrentLevel().Update(0.1f);
    EXPECT_GT(panel->Position.y, -50.0f);
    EXPECT_EQ(game->updates, 1);
    CurrentLevel().Minigames.clear();
    CurrentLevel().TargetObjects.clear();
}

// Each case sets the book flags the services report and checks which end-of-book calls and which
// screen push one closing update makes; a second update must push nothing more.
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
        // A fresh Level for each case, so every case starts from the same closing state.
        Level level;
        level.Status = kLevelClosing3D;
        // With 0.01 left, one 0.05 step runs the transition out to 0 and triggers the
        // end-of-closing work while the status stays closing.
        level.Transition = 0.01f;
        services.allDone = c.allDone;
        services.finished = c.finished;
        services.comic = c.comic;
        level.Update(0.05f);
        std::vector<std::string> ends;
        for (const std::string& call : services.calls) {
            // rfind at position 0 is a prefix test: every push call is kept along with the two
            // book calls, and the rest are dropped.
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
    // The cursor belongs to the shared application and the picking tests move it, so SetUp saves
    // its position and TearDown puts it back.
    void SetUp() override {
        LevelUpdateTest::SetUp();
        const MouseCursor& cursor = g_Application->GetMouseCursor();
        savedCursor = {cursor.GetX(), cursor.GetY()};
    }
    void TearDown() override {
        g_Application->GetMouseCursor().SetPosition(savedCursor.first, savedCursor.second);
        LevelUpdateTest::TearDown();
    }

    // The camera 20 in front of the origin and 3 above it, looking at it.
    static void LookAtOrigin() {
        // Field of view 0.9, an 800 by 600 aspect, near plane 1 and far plane 100; pixel (400,
        // 300) is then the centre, whose ray runs straight at the origin.
        g_Application->GetCamera().SetProjection(0.9f, 800.0f / 600.0f, 1.0f, 100.0f, nullptr);
        PlaceCamera(Vector3(0.0f, -20.0f, 3.0f), Vector3(0.0f, 0.0f, 0.0f));
    }
    // A model object of the current level showing the scene, a hover target.
    SceneObject* AddHoverModel(const std::string& name, int32_t scene) {
        // The tests set the hover flag on every object they expect a press or hover to pick.
        const int32_t index = AddModelObject(name, {{"s", scene}});
        SceneObject* object = CurrentLevel().Objects[static_cast<size_t>(index)].get();
        object->GetCurrentState()->HoverTarget = 1;
        return object;
    }
    // From the near plane, 1 in front of the eye, to the face at y = -1 of a box at the origin.
    static float DistanceToFront() { return 19.0f * std::sqrt(400.0f + 9.0f) / 20.0f - 1.0f; }

    std::pair<int32_t, int32_t> savedCursor;
    // Builds a centred 2D sprite at (100, 100) from a picture file, loads its texture and runs one
    // zero-length update so it is placed before any pick; a sprite added later lies above the
    // earlier ones.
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

// Both 20-pixel sprites cover x from 90 to 110, with the later one on top, and its block from 7 to
// 13 is fully transparent. At x = 92, column 2, the top sprite's opaque red is hit; at x = 100,
// column 10, its hole is hit, so the pick falls through to the green sprite.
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
    // A stale click is seeded to show that a right press clears it, even though it picks nothing
    // and returns 0.
    level.ClickObject = under;
    EXPECT_EQ(level.OnMouseDown(100, 177, 1), 0) << "a right press picks nothing";
    EXPECT_EQ(level.ClickObject, nullptr);
    EXPECT_EQ(level.OnMouseUp(100, 177, 0), 0);

    // The frame's hover pick tests the sprites the same way, with no distance to focus on.
    g_Application->GetMouseCursor().SetPosition(100, 177);
    // The seed is non-negative, so reading -1 afterwards shows that the 2D hover pick reports no
    // focus distance.
    services.focusDistance = 5.0f;
    level.Update(0.01f);
    EXPECT_EQ(level.HoverObject, under);
    EXPECT_FLOAT_EQ(services.focusDistance, -1.0f);
    g_Application->GetMouseCursor().SetPosition(92, 177);
    level.Update(0.01f);
    EXPECT_EQ(level.HoverObject, over);

    // Once the level is no longer running, presses are not handled.
    level.Running = 0;
    EXPECT_EQ(level.OnMouseDown(92, 177, 0), 0);
}

// Runs twice, with the near and far box added in both orders, so the pick must compare hit
// distances and not just take the first or last object.
TEST_F(LevelPickingTest, TheNearerOfTwoModelsIsPickedWhateverTheirOrder) {
    const int32_t box = BoxScene("box", {-1, -1, -1}, {1, 1, 1});
    LookAtOrigin();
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

// Each frame of the open scene picks what lies under the cursor: the hover pointers, the focus
// distance and the cursor kind follow the mouse, and the click record is left alone.
TEST_F(LevelPickingTest, TheHoverPickFollowsTheCursorEachFrame) {
    const int32_t box = BoxScene("box", {-1, -1, -1}, {1, 1, 1});
    LookAtOrigin();
    Level& level = CurrentLevel();
    SceneObject* gear = AddHoverModel("gear", box);
    gear->GetCurrentState()->HoverCursor = "MOUSE_GEAR";
    OpenScene();
    const float toFace = DistanceToFront();

    struct Case {
        const char* what;
        int32_t x;
        int32_t y;
        int32_t balloons;
        bool minigame;
        SceneObject* hover;
        const char* cursor;
    };
    // A shown balloon keeps the hovered object but leaves the cursor kind empty, and an active
    // mini-game leaves nothing hovered; where nothing is hovered, the 0 seeded below must still
    // read 0.
    const Case cases[] = {
        {"over the gear", 400, 300, 0, false, gear, "MOUSE_GEAR"},
        {"over empty scene", 10, 10, 0, false, nullptr, ""},
        {"a text balloon shows", 400, 300, 1, false, gear, ""},
        {"a mini-game is active", 400, 300, 0, true, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.minigame) {
            auto minigame = std::make_unique<StandInLevelMinigame>();
            minigame->visible = 1;
            level.Minigames.push_back(std::move(minigame));
        }
        services.balloons = c.balloons;
        // Distinct seeds let each frame's writes be told apart from leftovers of the previous
        // case.
        services.focusDistance = 0.0f;
        services.cursorKind = "unset";
        g_Application->GetMouseCursor().SetPosition(c.x, c.y);
        level.Update(0.01f);
        EXPECT_EQ(level.HoverObject, c.hover);
        EXPECT_EQ(level.HoverHighlightObject, nullptr);
        EXPECT_EQ(level.ClickObject, nullptr) << "hovering is no click";
        EXPECT_NEAR(services.focusDistance, c.hover != nullptr ? toFace : 0.0f, 0.01f);
        EXPECT_EQ(services.cursorKind, c.cursor);
        // Drops the mini-game so that only its own case sees one.
        level.Minigames.clear();
    }
    services.balloons = 0;
    level.Objects.clear();
}

// A model whose node matrix moves its mesh back to the object's origin is picked where it is
// drawn.
TEST_F(LevelPickingTest, AModelMovedByItsNodeMatrixIsPickedWhereItIsDrawn) {
    // The mesh spans x from 99 to 101, and the node offset of -100 moves it to -1..1, the same box
    // as in the other tests, so the hit distance must equal DistanceToFront.
    const int32_t box = BoxScene("box", {99, -1, -1}, {101, 1, 1}, {-100, 0, 0});
    LookAtOrigin();
    Level& level = CurrentLevel();
    SceneObject* chest = AddHoverModel("chest", box);
    OpenScene();
    EXPECT_EQ(level.OnMouseDown(400, 300, 0), 1);
    EXPECT_EQ(level.ClickObject, chest);
    EXPECT_NEAR(services.focusDistance, DistanceToFront(), 0.01f);
    level.Objects.clear();
}

// A press on a find-list cell is the panel's: the text log stays open and the click record is
// not touched. A press on the scene closes the log and picks.
TEST_F(LevelPickingTest, APressOnAFindListCellIsTakenBeforeTheLogAndTheScene) {
    const int32_t box = BoxScene("box", {-1, -1, -1}, {1, 1, 1});
    LookAtOrigin();
    Level& level = CurrentLevel();
    SceneObject* gear = AddHoverModel("gear", box);
    auto list = std::make_unique<TargetObject>();
    list->Name = "things";
    list->Active = 1;
    list->Entries.push_back(std::make_unique<ObjectToFind>());
    level.TargetObjects.push_back(std::move(list));
    OpenScene();
    level.LayoutFindListPanels();
    // After one second of panel update, the panel's position is the cell's left edge, 400 - 80 / 2
    // = 360, which the assertion below expects.
    level.UpdateFindListPanels(1.0f);
    // One cell of 80 centred on 800: its centre at (400, 39).
    ASSERT_TRUE(level.TargetObjects[0]->Position.Equals(Vector3(360.0f, 39.0f, 0.0f)));

    // Moves over the cell are the panel's too; every move forgets the log's hover first.
    level.LogHighlight = 2;
    EXPECT_EQ(level.OnMouseMove(400, 39), 1);
    EXPECT_EQ(level.LogHighlight, -1);
    // A move off the cell returns 0 and is left to the other move handling.
    EXPECT_EQ(level.OnMouseMove(400, 300), 0);

    // An open log and a stale highlight pointer are seeded so that the two presses show which of
    // them each press resets.
    level.LogOpen = 1;
    level.ClickHighlightObject = gear;
    EXPECT_EQ(level.OnMouseDown(400, 39, 0), 1);
    EXPECT_EQ(level.LogOpen, 1);
    EXPECT_EQ(level.ClickHighlightObject, gear) << "the pointers are not nulled";
    EXPECT_EQ(level.ClickObject, nullptr);

    // A press on the scene closes the log, clears the highlight and picks the gear at the centre.
    EXPECT_EQ(level.OnMouseDown(400, 300, 0), 1);
    EXPECT_EQ(level.LogOpen, 0);
    EXPECT_EQ(level.ClickObject, gear);
    EXPECT_EQ(level.ClickHighlightObject, nullptr);
    level.TargetObjects.clear();
    level.Objects.clear();
}

// The tutorial asks which of its scene objects lies under a point; the probe picks like a press
// and leaves the level's pointers as they were.
TEST_F(LevelPickingTest, TheTutorialProbeNamesItsObjectsAndLeavesNoClick) {
    // The names the probe knows are cp1251 literals. Each case gives one of them or another name,
    // a highlight flag, a press position and button, and the expected code; the unknown name, the
    // press at x = 10 that misses the box, and the right button all give -1.
    static constexpr const auto& kWheel = "Штурвал01"_cp1251;
    static constexpr const auto& kCaptain = "Капитан01"_cp1251;
    static constexpr const auto& kSpanner = "ГаечныйКлюч01"_cp1251;
    static constexpr const auto& kChest = "Сундук01"_cp1251;
    const int32_t box = BoxScene("box", {-1, -1, -1}, {1, 1, 1});
    LookAtOrigin();
    Level& level = CurrentLevel();
    struct Case {
        const char* name;
        int32_t highlight;
        int32_t x;
        int32_t button;
        int32_t code;
    };
    const Case cases[] = {
        {kWheel.c_str(), 0, 400, 0, 3},  {kCaptain.c_str(), 0, 400, 0, 7}, {kSpanner.c_str(), 0, 400, 0, 12},
        {kChest.c_str(), 1, 400, 0, 11}, {"lamp", 0, 400, 0, -1},         {kCaptain.c_str(), 0, 10, 0, -1},
        {kCaptain.c_str(), 0, 400, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.x) + " " + std::to_string(c.button));
        level.Objects.clear();
        SceneObject* object = AddHoverModel(c.name, box);
        object->GetCurrentState()->HighlightTarget = c.highlight;
        OpenScene();
        // Seeds the pointers that the probe must leave as they were.
        level.ClickObject = nullptr;
        level.HoverObject = object;
        services.focusDistance = 7.0f;
        EXPECT_EQ(level.GetTutorialTargetAt(c.x, 300, c.button), c.code);
        EXPECT_EQ(level.ClickObject, nullptr);
        EXPECT_EQ(level.HoverObject, object);
        EXPECT_EQ(level.HoverHighlightObject, nullptr);
    }
    // A level that is not running answers -1 whatever lies under the point.
    level.Running = 0;
    EXPECT_EQ(level.GetTutorialTargetAt(400, 300, 0), -1) << "not running";
    level.Objects.clear();
}

// The visible mini-game takes the press and reports the lamp, which becomes the level's click even
// at (10, 10); the tutorial probe answers -1 while the mini-game is active.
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
    // Unlike during a tutorial step, the mini-game gets the frame's update.
    CurrentLevel().Update(0.01f);
    EXPECT_EQ(game->updates, 1);
    CurrentLevel().Minigames.clear();
}

}  // namespace
