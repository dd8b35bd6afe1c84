// The world in play, against stand-ins for the flow and the mini-games: the modes of the frame
// update, the hint pointer's life and the attention clock, the input routing, the camera's
// turns and distances, the mini-game replay, and the level list and working copy.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/stand_ins.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/action.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "leveldata/trigger.h"
#include "platform/cp1251.h"
#include "scene/level_minigame.h"
#include "scene/level_screen.h"
#include "scene/scene_effect.h"
#include "scene/world_flow.h"
#include "scene_env.h"

namespace {

// Factor from degrees to radians. Every angle the tests set or expect is written in degrees times
// this, so 30.0f * kDegrees is about 0.5236 radians.
constexpr float kDegrees = 3.1415927f / 180.0f;

// The flow above the world: a screen count, processes and a profile the test sets; the screens
// pushed are noted, as are the mini-games made.
class RecordingWorldFlow : public WorldFlow {
  public:
    // The constructor makes this object the global g_WorldFlow and keeps the previous one, and the
    // destructor puts that one back. As a fixture member it is built before SetUp and destroyed
    // after TearDown, so it is the flow for the whole of each test.
    RecordingWorldFlow() : saved(g_WorldFlow) { g_WorldFlow = this; }
    ~RecordingWorldFlow() override { g_WorldFlow = saved; }

    int32_t GetScreenCount() const override { return screens; }
    int32_t GetProcessCount() const override { return processes; }
    int32_t IsBlockOnClick() const override { return 0; }
    int32_t IsTutorialActive(const char*) const override { return 0; }
    // Each push is recorded and reports 1 through the comma operator. Chapter screens go in as 600
    // plus their flag and the ending comics as 400, so `pushed` tells the three kinds apart; the
    // book-end case with a comic expects {400}.
    int32_t PushScreen(int32_t id) override { return pushed.push_back(id), 1; }
    int32_t PushChapterScreen(int32_t flag) override { return pushed.push_back(600 + flag), 1; }
    int32_t PushEndingComics() override { return pushed.push_back(400), 1; }
    // Hands back the test's `comic` through the out-pointer and returns `finished`. It writes
    // through comicPending without a check, so callers must pass a valid pointer. The book-end
    // test varies these two values to pick the screen the world pushes.
    int32_t CompleteChapter(int32_t* comicPending) override {
        *comicPending = comic;
        return finished;
    }
    void MarkChapterComplete() override { ++marked; }
    int32_t IsProfileTutorialUnfinished() const override { return tutorialUnfinished; }
    int32_t HasLookAlikeProfile(const char*) const override { return 0; }
    std::unique_ptr<LevelMinigame> CreateMinigame(const char* title) override;
    // Any non-null, non-empty title counts as a mini-game title.
    int32_t IsMinigameTitle(const char* title) const override { return title != nullptr && title[0] != '\0' ? 1 : 0; }

    // Nonzero `screens` means a screen lies over the book. Several tests set it to 1 to check that
    // updates, presses and Escape then do nothing or fail.
    int32_t screens = 0;
    int32_t processes = 0;
    // The default of -1 is what CompleteChapter returns unless a test sets it; in the book-end
    // cases -1 leads to the chapter screen, as 1 without a comic does.
    int32_t finished = -1;
    int32_t comic = 0;
    int32_t marked = 0;
    int32_t tutorialUnfinished = 0;
    // While `makesNone` is nonzero, CreateMinigame yields null. `made` counts only the mini-games
    // actually created.
    int32_t makesNone = 0;
    int32_t made = 0;
    std::vector<int32_t> pushed;

  private:
    WorldFlow* saved = nullptr;
};

// A mini-game that counts its restarts, openings and deletions.
class CountingMinigame : public StandInLevelMinigame {
  public:
    // The counter lives outside the object, so a test can still read it after the world has
    // destroyed the mini-game.
    explicit CountingMinigame(int32_t* deletions) : deleted(deletions) {}
    ~CountingMinigame() override { ++*deleted; }
    // Restart and Open both return 0 and only count. Open also sets `visible`, so a freshly opened
    // replay reads as shown.
    int32_t Restart() override { return ++restarts, 0; }
    int32_t Open() override {
        ++opens;
        visible = 1;
        return 0;
    }
    int32_t restarts = 0;
    int32_t opens = 0;

  private:
    int32_t* deleted;
};

// Shared by every CountingMinigame and not reset by the fixture; the replay test sets it to 0
// before it counts.
int32_t g_Deletions = 0;

// When `makesNone` is set it returns null without counting. Otherwise it counts the creation and
// returns a CountingMinigame tied to g_Deletions, carrying the requested title.
std::unique_ptr<LevelMinigame> RecordingWorldFlow::CreateMinigame(const char* title) {
    if (makesNone != 0) return nullptr;
    ++made;
    auto minigame = std::make_unique<CountingMinigame>(&g_Deletions);
    minigame->title = title;
    return minigame;
}

// An effect that dies in its first update and counts updates.
class DyingEffect : public SceneEffect {
  public:
    // Dead starts at 0. Each Update bumps the external counter, and with `dies` the first Update
    // marks the effect dead, so the test can see whether the world removes it in that same pass.
    DyingEffect(int32_t* updates, bool dies) : updates(updates), dies(dies) { Dead = 0; }
    int32_t Update(float) override {
        ++*updates;
        if (dies) Dead = 1;
        return 0;
    }

  private:
    int32_t* updates;
    bool dies;
};

// SetUp points g_LevelServices at the world and installs DistinctSoundIds so logged sounds can be
// read back by name. It then leaves the world with one level, "hall", as current, and book 1 in
// g_CurrentBook.
class PlayTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        savedServices = g_LevelServices;
        g_LevelServices = &world;
        soundIds = std::make_unique<DistinctSoundIds>();
        world.Clear();
        world.levels.push_back(std::make_unique<Level>("hall"));
        world.currentLevel = 0;
        g_CurrentBook = 1;
    }
    // Undoes SetUp in reverse order. The world is left with one unnamed level as current rather
    // than none, and the saved services and book 0 are restored.
    void TearDown() override {
        world.Clear();
        world.levels.push_back(std::make_unique<Level>());
        world.currentLevel = 0;
        soundIds.reset();
        g_LevelServices = savedServices;
        g_CurrentBook = 0;
        SceneTest::TearDown();
    }

    // Turns the world's log into sound names through DistinctSoundIds, e.g. {"guide_activate"}
    // once the ready flash starts.
    std::vector<std::string> Sounds() const { return DistinctSoundIds::Names(world.log); }
    Level& Hall() { return *world.levels[0]; }
    // Puts the hall fully open in 3D: running, transition done and not a first visit, so updates
    // treat it as a scene in play.
    void OpenHall() {
        Hall().Status = kLevelOpen3D;
        Hall().Running = 1;
        Hall().Transition = 1.0f;
        Hall().FirstVisit = 0;
    }
    // An inventory with one carried item of each name.
    void Carry(const std::vector<std::string>& names) {
        // A fresh inventory with one definition per name. Relink runs after all definitions are in
        // and before any item is added, then each name gets one item.
        world.inventory = std::make_unique<Inventory>();
        for (const std::string& name : names) {
            world.inventory->Objects.push_back(std::make_unique<InventoryObject>());
            world.inventory->Objects.back()->Name = name;
        }
        world.inventory->Relink();
        for (const std::string& name : names) world.inventory->AddItemWithoutFly(name.c_str());
    }
    // Moves the application's cursor; the magnifier test aims its ray through this point.
    static void PointAt(int32_t x, int32_t y) { g_Application->GetMouseCursor().SetPosition(x, y); }

    RecordingWorldFlow flow;

  private:
    LevelServices* savedServices = nullptr;
    std::unique_ptr<DistinctSoundIds> soundIds;
};

// ---- Frame update ---------------------------------------------------------------------------------

TEST_F(PlayTest, ReplayRunsOnlyTheReplayedMinigameAndOpensTheListWhenItCloses) {
    // `visibleAfter` is what the mini-game's `visible` is set to before the update, `updates` is
    // how often the mini-game was updated, and `pushed` is what the flow must have recorded.
    struct Case {
        const char* what;
        bool minigame;
        int32_t screens;
        int32_t visibleAfter;
        int32_t result;
        int32_t updates;
        std::vector<int32_t> pushed;
    };
    // Replay on without a mini-game still returns Ok and pushes nothing. A screen blocks the frame
    // (fail, no mini-game update). A mini-game left invisible through its update makes the world
    // push the mini-game list.
    const Case cases[] = {
        {"no mini-game", false, 0, 1, kStatusOk, 0, {}},
        {"a screen open", true, 1, 1, kStatusFail, 0, {}},
        {"running", true, 0, 1, kStatusOk, 1, {}},
        {"closed in its update", true, 0, 0, kStatusOk, 1, {kWorldScreenMinigameList}},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the world with a single current hall, so replay state and pushes from
        // the previous case don't carry over.
        world.Clear();
        world.levels.push_back(std::make_unique<Level>("hall"));
        world.currentLevel = 0;
        flow.pushed.clear();
        flow.screens = c.screens;
        // Both are switched on so the test can check that the replay frame turns them off in every
        // case, the failing one included.
        world.magnifierOn = 1;
        world.cameraDragging = 1;
        if (c.minigame) {
            ASSERT_EQ(world.StartMinigameReplay("Gears"), kStatusOk) << c.what;
        }
        // Set by hand after StartMinigameReplay; in the first case only the flag is on and no
        // replay mini-game exists.
        world.minigameReplay = 1;
        auto* minigame = static_cast<StandInLevelMinigame*>(world.replayMinigame.get());
        if (minigame != nullptr) minigame->visible = c.visibleAfter;
        EXPECT_EQ(world.Update(0.1f), c.result) << c.what;
        EXPECT_EQ(minigame != nullptr ? minigame->updates : 0, c.updates) << c.what;
        EXPECT_EQ(flow.pushed, c.pushed) << c.what;
        EXPECT_EQ(world.magnifierOn, 0) << c.what;
        EXPECT_EQ(world.cameraDragging, 0) << c.what;
        // The camera is held at 35 and 180 degrees within the level's limits.
        EXPECT_FLOAT_EQ(world.pitch, 35.0f * kDegrees) << c.what;
        // 110 degrees is the same upper yaw bound that a long drag of the rotation ball stops at
        // further down.
        EXPECT_FLOAT_EQ(world.yaw, 110.0f * kDegrees) << c.what;
    }
}

TEST_F(PlayTest, AScreenOverTheBookStopsTheUpdateAfterTheInventoryAndDropsTheHeldItem) {
    Carry({"Key"});
    world.SetHeldItem("Key");
    ASSERT_NE(world.heldItem, nullptr);
    world.requestedLevel = 0;
    world.currentLevel = -1;
    world.cameraDragging = 1;
    // With a screen over the book the update fails, yet the held item is dropped and the drag
    // ends. The pending request for level 0 is not acted on.
    flow.screens = 1;
    EXPECT_EQ(world.Update(0.1f), kStatusFail);
    EXPECT_EQ(world.heldItem, nullptr);
    EXPECT_EQ(world.cameraDragging, 0);
    EXPECT_EQ(world.currentLevel, -1) << "no scene opens under a screen";
}

// The first update turns the request into the current level, starts it opening and advances it
// once in the same frame. Once the hall is idle and done, the next update leaves no current level.
TEST_F(PlayTest, ARequestedLevelOpensAndIsUpdatedInTheSameFrameAndAClosedOneStopsBeingCurrent) {
    world.currentLevel = -1;
    world.requestedLevel = 0;
    EXPECT_EQ(world.Update(0.01f), kStatusOk);
    EXPECT_EQ(world.currentLevel, 0);
    EXPECT_EQ(world.requestedLevel, 0) << "the request stays";
    EXPECT_EQ(Hall().Status, kLevelOpening3D);
    EXPECT_GT(Hall().Transition, 0.0f) << "updated once in the frame it opened";
    Hall().Status = kLevelIdle3D;
    Hall().Done = 1;
    world.Update(0.01f);
    EXPECT_EQ(world.currentLevel, -1);
}

TEST_F(PlayTest, ABalloonFreezesTheSceneAndTheHintClockUntilItIsClosed) {
    OpenHall();
    // While the balloon is up a 1 s frame leaves the recharge at 10 and turns the magnifier off.
    // After the balloon is closed and removed, the same frame's scene update brings it to 10 - 1 =
    // 9.
    world.hintRechargeTime = 10.0f;
    world.magnifierOn = 1;
    world.SetHeroText("Hello");
    world.textBalloons.front()->HintFlag = 1;
    world.Update(1.0f);
    EXPECT_FLOAT_EQ(world.hintRechargeTime, 10.0f);
    EXPECT_EQ(world.magnifierOn, 0);
    EXPECT_EQ(world.textBalloons.front()->Opened, 1);
    // A left press closes it; the next frame removes it and, for a hint, runs the book-end check
    // (the book is not done: the chapter screen).
    EXPECT_EQ(world.OnMouseDown(10, 10, 0), 1);
    world.Update(1.0f);
    EXPECT_TRUE(world.textBalloons.empty());
    EXPECT_EQ(flow.pushed, (std::vector<int32_t>{kLevelScreenChapter}));
    EXPECT_FLOAT_EQ(world.hintRechargeTime, 9.0f) << "the scene runs again in the frame the balloon goes";
}

TEST_F(PlayTest, AHintBalloonAtTheBooksEndOpensTheNextBookOrTheEndingComics) {
    // finished 0 pushes the loading screen; 1 with a comic pushes the ending comics (400); 1
    // without a comic and -1 both push the chapter screen. Every case ends with no book in play.
    const struct {
        int32_t finished;
        int32_t comic;
        std::vector<int32_t> pushed;
    } cases[] = {
        {0, 0, {kLevelScreenLoading}},
        {1, 1, {400}},
        {1, 0, {kLevelScreenChapter}},
        {-1, 0, {kLevelScreenChapter}},
    };
    // The hall is marked done before the cases, so what gets pushed depends on the values the
    // flow's CompleteChapter returns.
    Hall().Done = 1;
    for (const auto& c : cases) {
        flow.pushed.clear();
        flow.finished = c.finished;
        flow.comic = c.comic;
        world.SetHeroText("The end");
        world.textBalloons.front()->HintFlag = 1;
        // Marked finished as well as a hint, so the balloon goes in this update without a press
        // and the book-end check runs.
        world.textBalloons.front()->Finished = 1;
        world.Update(0.1f);
        EXPECT_EQ(flow.pushed, c.pushed) << c.finished << c.comic;
        EXPECT_EQ(world.bookInPlay, 0);
    }
}

// Both effects are updated once in the same frame. The one that dies is removed in that pass,
// which leaves one effect without skipping the next.
TEST_F(PlayTest, AnEffectDeadInItsFirstUpdateGoesAtOnceAndTheNextIsStillUpdated) {
    int32_t first = 0;
    int32_t second = 0;
    world.AddEffect(std::make_unique<DyingEffect>(&first, true));
    world.AddEffect(std::make_unique<DyingEffect>(&second, false));
    world.Update(0.1f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(world.Effects().size(), 1u);
}

// A 2D pointer given 6.4 s stays on and ends after 0.1 s more; a 3D one ends after 3.0 + 3.5 s.
// Both leave the clock at 6.5. A missing object ("cup") or frame id 7 ends the pointer in the
// first update.
TEST_F(PlayTest, TheHintPointerLivesSixAndAHalfSecondsAndEndsAtOnceWithoutItsTarget) {
    OpenHall();
    const int32_t vase = AddModelObject("vase", {{"Idle", -1}}, Vector3(1, 2, 3));
    (void)vase;
    struct Case {
        const char* what;
        int32_t is3D;
        const char* target;
        int32_t frameId;
        float first;
        int32_t onAfterFirst;
        float second;
        int32_t onAfterSecond;
    };
    const Case cases[] = {
        {"2D pointer", 0, "vase", -1, 6.4f, 1, 0.1f, 0},
        {"3D pointer", 1, "vase", -1, 3.0f, 1, 3.5f, 0},
        {"2D, object gone", 0, "cup", -1, 0.01f, 0, 0.0f, 0},
        {"3D, object gone", 1, "cup", -1, 0.01f, 0, 0.0f, 0},
        {"3D, no such frame", 1, "vase", 7, 0.01f, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        // Only one of the 2D and 3D flags is on per case; `flag` points at that one so a single
        // check covers both kinds.
        world.hintOn2DObject = c.is3D == 0 ? 1 : 0;
        world.hintOn3DObject = c.is3D;
        world.hintTargetName = c.target;
        world.hintFrameId = c.frameId;
        world.hintPointerTime = 0.0f;
        int32_t* flag = c.is3D != 0 ? &world.hintOn3DObject : &world.hintOn2DObject;
        world.Update(c.first);
        EXPECT_EQ(*flag, c.onAfterFirst) << c.what;
        if (c.onAfterFirst != 0) {
            // While the pointer lives, the vase gets a highlight request and the target position
            // takes the vase's x of 1.
            EXPECT_EQ(CurrentLevel().Objects[0]->HighlightRequest, 1) << c.what;
            EXPECT_NEAR(world.hintTargetPosition.x, 1.0f, 1e-4f) << c.what;
            world.Update(c.second);
            EXPECT_EQ(*flag, c.onAfterSecond) << c.what;
            EXPECT_FLOAT_EQ(world.hintPointerTime, 6.5f) << c.what;
        }
    }
    // While an item pointer is shown the object pointer's clock holds.
    Carry({"Key"});
    // With the item pointer also on, 6.0 s keeps both flags and the panel out. Another 0.6 s takes
    // the clock past 6.5 and every pointer flag ends.
    world.hintOn2DObject = 1;
    world.hintOnItem = 1;
    world.hintItemName = "Key";
    world.hintTargetName = "vase";
    world.hintPointerTime = 0.0f;
    world.Update(6.0f);
    EXPECT_EQ(world.hintOn2DObject, 1);
    EXPECT_EQ(world.hintOnItem, 1);
    EXPECT_FLOAT_EQ(world.hintPointerTime, 6.0f) << "only the item pointer's clock ran";
    EXPECT_EQ(world.inventory->OverPanel, 1) << "the panel stays out for the item pointer";
    world.Update(0.6f);
    EXPECT_EQ(world.hintOn2DObject + world.hintOnItem + world.hintOn3DObject, 0);
}

// In an open scene 39 one-second frames bring the clock to 39. In book 0 with an unfinished
// tutorial it stays at 0; the tutorial flag in book 1 does not stop it. A visible mini-game resets
// it each frame, so it reads 1.
TEST_F(PlayTest, TheAttentionClockFlashesOnlyWithAHintAndNeverDuringTheFirstBooksTutorial) {
    OpenHall();
    const struct {
        const char* what;
        int32_t book;
        int32_t tutorial;
        bool minigame;
        float attentionAfter39;
    } cases[] = {
        {"open scene", 1, 0, false, 39.0f},
        {"tutorial of the first book", 0, 1, false, 0.0f},
        {"tutorial flag in another book", 1, 1, false, 39.0f},
        // Reset before each frame's attention step: it never passes one frame.
        {"an active mini-game", 1, 0, true, 1.0f},
    };
    for (const auto& c : cases) {
        g_CurrentBook = c.book;
        flow.tutorialUnfinished = c.tutorial;
        Hall().Minigames.clear();
        if (c.minigame) {
            Hall().Minigames.push_back(std::make_unique<StandInLevelMinigame>());
            Hall().Minigames.back()->visible = 1;
        }
        // Clock and flash are reset per case so each case measures its own 39 frames.
        world.hintAttentionTime = 0.0f;
        world.hintFlashActive = 0;
        world.hintFlashPhase = 0.0f;
        for (int i = 0; i < 39; ++i) world.Update(1.0f);
        EXPECT_NEAR(world.hintAttentionTime, c.attentionAfter39, 1e-3f) << c.what;
        world.Update(1.0f);
        // No hint is available here: the clock restarts without a flash.
        EXPECT_EQ(world.hintFlashActive, 0) << c.what;
        EXPECT_LE(world.hintAttentionTime, 1.0f) << c.what;
    }
    Hall().Minigames.clear();
}

// The recharge of 0.5 ends inside a 0.6 s frame, which starts the flash and its sound; the flash
// time then reads 0.4. One 0.3 s frame leaves about 0.1 and keeps it on. The next ends it
// silently, with the phase at 0 and the time at 5.
TEST_F(PlayTest, TheReadyFlashPulsesWithItsSoundForItsLengthThenRestsAtFiveSeconds) {
    OpenHall();
    world.hintRechargeTime = 0.5f;
    // The recharge ends: a flash of 1 s starts with its sound in the same frame.
    world.Update(0.6f);
    EXPECT_EQ(world.hintFlashActive, 1);
    EXPECT_NEAR(world.hintFlashTime, 0.4f, 1e-6f);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"guide_activate"}));
    world.Update(0.3f);
    EXPECT_EQ(world.hintFlashActive, 1);
    world.Update(0.3f);
    EXPECT_EQ(Sounds().size(), 1u) << "the pulse that ends the flash plays nothing";
    EXPECT_EQ(world.hintFlashActive, 0);
    EXPECT_FLOAT_EQ(world.hintFlashPhase, 0.0f);
    EXPECT_FLOAT_EQ(world.hintFlashTime, 5.0f);
}

// Progress ends the idle reminder: the pulse under way runs out silently and no other follows.
TEST_F(PlayTest, AnActionThatSwitchesAnObjectsStateEndsTheIdleReminder) {
    const struct {
        const char* what;
        const char* stateName;
        const char* objectVerb;
    } cases[] = {
        {"a state word", "open", ""},
        {"a click on an object with a click state", "", "ON_CLICK"},
    };
    for (const auto& c : cases) {
        world.Clear();
        world.levels.push_back(std::make_unique<Level>("hall"));
        world.currentLevel = 0;
        // Reminder state and the sound log are reset so each case starts with no reminder under
        // way.
        world.ResetHintReminders();
        world.log.clear();
        OpenHall();
        auto hint = std::make_unique<Trigger>();
        // A trigger under this fixed name, holding one SET_HINT_TYPE_DONE action, is added to the
        // hall before the idle seconds run.
        hint->Name = "СтартовыйТриггерДляПодсказки"_cp1251.str();
        hint->Actions.push_back(std::make_unique<Action>());
        hint->Actions.back()->Command = "SET_HINT_TYPE_DONE";
        Hall().Triggers.push_back(std::move(hint));
        SceneObject door;
        for (const char* name : {"closed", "open"}) {
            door.States.push_back(std::make_unique<ObjectState>());
            door.States.back()->Name = name;
        }
        // The door starts in "closed", whose click state is "open". Either a state word or an
        // ON_CLICK verb therefore moves it to "open".
        door.States[0]->ClickState = "open";
        door.SwitchToStateIndex(0, 0);

        // Forty idle seconds start the reminder; its first pulse sounds in the next frame.
        for (int i = 0; i < 40; ++i) world.Update(1.0f);
        world.Update(0.5f);
        ASSERT_EQ(world.hintFlashActive, 1) << c.what;
        ASSERT_EQ(Sounds(), (std::vector<std::string>{"guide_activate"})) << c.what;
        world.log.clear();

        Action action;
        action.StateName = c.stateName;
        action.ObjectVerb = c.objectVerb;
        // The switch ends the flash and zeroes the attention clock at once. Ten later half-second
        // frames play nothing and count the clock back up to 5.
        EXPECT_EQ(action.Execute(&door), 0) << c.what;
        EXPECT_EQ(door.GetCurrentState()->Name, "open") << c.what;
        EXPECT_EQ(world.hintFlashActive, 0) << c.what;
        EXPECT_FLOAT_EQ(world.hintAttentionTime, 0.0f) << c.what;

        for (int i = 0; i < 10; ++i) world.Update(0.5f);
        EXPECT_TRUE(Sounds().empty()) << c.what;
        EXPECT_EQ(world.hintFlashActive, 0) << c.what;
        EXPECT_FLOAT_EQ(world.hintFlashPhase, 0.0f) << c.what;
        EXPECT_NEAR(world.hintAttentionTime, 5.0f, 1e-4f) << c.what << ": the idle time counts again";
    }
}

// ---- Input --------------------------------------------------------------------------------------

TEST_F(PlayTest, PressesAreRoutedByButtonBalloonHeldItemAndLevel) {
    OpenHall();
    Carry({"Key"});
    struct Case {
        const char* what;
        int32_t button;
        int32_t screens;
        bool balloon;
        bool held;
        bool level;
        int32_t penalty;
        int32_t result;
        int32_t magnifierAfter;
        bool heldAfter;
        std::vector<std::string> sounds;
    };
    // Under a screen the press returns 0 and changes nothing. A left press on a balloon is taken
    // and keeps the held item. A right press drops the item with "inventory_cancel", even over a
    // balloon. With nothing held, a right press toggles the magnifier with its sound, penalty or
    // not. Middle presses and presses without a current level return 0.
    const Case cases[] = {
        {"a screen is open", 2, 1, false, true, true, 0, 0, 0, true, {}},
        {"left closes the balloon", 0, 0, true, true, true, 0, 1, 0, true, {}},
        {"right passes the balloon", 2, 0, true, true, true, 0, 1, 0, false, {"inventory_cancel"}},
        {"middle", 1, 0, false, true, true, 0, 0, 0, true, {}},
        {"right drops the held item", 2, 0, false, true, true, 0, 1, 0, false, {"inventory_cancel"}},
        {"right toggles the magnifier", 2, 0, false, false, true, 0, 1, 1, false, {"magnifier"}},
        {"even during the penalty", 2, 0, false, false, true, 1, 1, 1, false, {"magnifier"}},
        {"right without a level", 2, 0, false, true, false, 0, 0, 0, false, {}},
        {"left without a level", 0, 0, false, true, false, 0, 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        world.log.clear();
        // Balloons are cleared and the held item set or cleared per case, so each case starts only
        // with what its fields describe.
        world.ClearTextBalloons();
        if (c.balloon) world.SetHeroText("Hi");
        world.SetHeldItem(c.held ? "Key" : nullptr);
        world.currentLevel = c.level ? 0 : -1;
        world.clickPenaltyActive = c.penalty;
        world.magnifierOn = 0;
        flow.screens = c.screens;
        EXPECT_EQ(world.OnMouseDown(100, 100, c.button), c.result) << c.what;
        EXPECT_EQ(world.magnifierOn, c.magnifierAfter) << c.what;
        EXPECT_EQ(world.heldItem != nullptr, c.heldAfter) << c.what;
        EXPECT_EQ(Sounds(), c.sounds) << c.what;
        if (c.balloon && c.button == 0) {
            // The press is taken; a balloon that has not opened yet is not closed by it.
            EXPECT_EQ(world.textBalloons.front()->State, TextLine::kWaiting) << c.what;
        }
    }
}

TEST_F(PlayTest, ALeftPressWithinTheReachOfA2DHintPointerEndsIt) {
    OpenHall();
    struct Case {
        const char* what;
        float radius;
        int32_t frameId;
        float scale;
        float distance;
        int32_t button;
        int32_t penalty;
        int32_t onAfter;
    };
    // The cases fit a reach of the radius times a factor (the target's scale with a frame, 1.1
    // without), held between 50 and 100. For example 40 × 2 = 80 covers 79, while 40 × 1.1 = 44
    // rises to 50 and misses 79. Right presses and presses during the penalty never end the
    // pointer.
    const Case cases[] = {
        {"small target, within the least reach of 50", 10.0f, -1, 1.0f, 49.0f, 0, 0, 0},
        {"small target, past it", 10.0f, -1, 1.0f, 51.0f, 0, 0, 1},
        {"large target, within the most reach of 100", 500.0f, -1, 1.0f, 99.0f, 0, 0, 0},
        {"large target, past it", 500.0f, -1, 1.0f, 101.0f, 0, 0, 1},
        {"a frame takes the target's scale", 40.0f, 0, 2.0f, 79.0f, 0, 0, 0},
        {"without a frame the factor is 1.1", 40.0f, -1, 2.0f, 79.0f, 0, 0, 1},
        {"the right button", 10.0f, -1, 1.0f, 10.0f, 2, 0, 1},
        {"during the click penalty", 10.0f, -1, 1.0f, 10.0f, 0, 1, 1},
    };
    for (const Case& c : cases) {
        world.hintOn2DObject = 1;
        world.hintTargetName = "nothing";
        world.hintTargetPosition = Vector3(300.0f, 300.0f, 0.0f);
        world.hintTargetRadius = c.radius;
        world.hintFrameId = c.frameId;
        world.hintTargetScale = c.scale;
        world.clickPenaltyActive = c.penalty;
        world.OnMouseDown(300 + static_cast<int32_t>(c.distance), 300, c.button);
        EXPECT_EQ(world.hintOn2DObject, c.onAfter) << c.what;
    }
    // While an item pointer is shown the object pointer stays.
    world.clickPenaltyActive = 0;
    // With an item pointer shown, the check still takes the press (returns 1) but leaves the
    // object pointer on.
    world.hintOnItem = 1;
    world.hintOn2DObject = 1;
    EXPECT_EQ(world.CheckHintTargetClick(300, 300, 0), 1);
    EXPECT_EQ(world.hintOn2DObject, 1);
}

// Starts a script turn to 90 degrees and holds an item, so the test can check that a ball drag
// leaves the item held and cancels the turn.
TEST_F(PlayTest, TheRotationBallDragsTheCameraUntilTheRelease) {
    OpenHall();
    Carry({"Key"});
    world.SetHeldItem("Key");
    world.SetCameraAngles(30.0f * kDegrees, 0.0f);
    world.RotateCameraTo(30.0f * kDegrees, 90.0f * kDegrees);
    ASSERT_EQ(world.turning, 1);
    // The ball: radius 55.5 around (400, 543.5) on 800 x 600.
    EXPECT_EQ(world.OnMouseDown(400, 590, 0), 1);
    EXPECT_EQ(world.cameraDragging, 1);
    EXPECT_NE(world.heldItem, nullptr) << "the item stays held";
    EXPECT_EQ(world.OnMouseMove(450, 590, 50, 10), 1);
    EXPECT_NEAR(world.yaw, 30.0f * kDegrees, 1e-5f);
    EXPECT_NEAR(world.pitch, 36.0f * kDegrees, 1e-5f);
    // A long drag stops at the level's limits.
    world.OnMouseMove(450, 590, 5000, -5000);
    EXPECT_NEAR(world.yaw, 110.0f * kDegrees, 1e-5f);
    EXPECT_NEAR(world.pitch, 15.0f * kDegrees, 1e-5f);
    // The next update cancels the running turn and leaves both targets at 0.
    world.Update(0.01f);
    EXPECT_EQ(world.turning, 0);
    EXPECT_FLOAT_EQ(world.targetYaw, 0.0f);
    EXPECT_FLOAT_EQ(world.targetPitch, 0.0f);
    world.OnMouseUp(450, 590, 0);
    EXPECT_EQ(world.cameraDragging, 0);
    // Just outside the ball: no drag.
    world.OnMouseDown(400, 543 - 56, 0);
    EXPECT_EQ(world.cameraDragging, 0);
}

TEST_F(PlayTest, ViewButtonsTurnTheCameraToTheirViewAndLightTheirLabels) {
    OpenHall();
    // All three view buttons share one 80 × 60 picture, which fixes their size; on 800 × 600 the
    // second spans x 92..171 and y 519..578.
    WritePng("views/view.png", texfix::Picture(80, 60, 0xFF336699u));
    TextureManager& textures = g_Application->GetTextureManager();
    const int32_t picture = textures.AddTexture("views/view.png", 0, 0, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
    ASSERT_EQ(textures.GetTexture(picture)->CreateDeviceTexture(), kStatusOk);
    const float angles[3][2] = {{20, -30}, {40, 60}, {50, 90}};
    for (const auto& pair : angles) {
        Hall().Screens.push_back(std::make_unique<LevelScreen>());
        Hall().Screens.back()->Texture = picture;
        Hall().Screens.back()->Pitch = pair[0] * kDegrees;
        Hall().Screens.back()->Yaw = pair[1] * kDegrees;
    }
    world.SetCameraAngles(30.0f * kDegrees, 0.0f);
    struct Case {
        const char* what;
        int32_t width, height;
        int32_t x, y;
        int32_t status;
        float transition;
        int32_t view;  // -1: no view button takes the press
    };
    // On 1024 × 768 the point (154, 717) hits the first button. The same x with y lowered by 168
    // (768 - 600) hits the second on 800 × 600. While the scene is still opening at transition 0.5
    // no button takes the press; at 1.0 one does.
    const Case cases[] = {
        {"second button, its top-left pixel", 800, 600, 92, 519, kLevelOpen3D, 1.0f, 1},
        {"second button, its last pixel", 800, 600, 171, 578, kLevelOpen3D, 1.0f, 1},
        {"between the buttons", 800, 600, 172, 530, kLevelOpen3D, 1.0f, -1},
        {"first button on a wide screen", 1024, 768, 112 + 2 + 40, 687 + 30, kLevelOpen3D, 1.0f, 0},
        {"the same point on 800 x 600", 800, 600, 112 + 2 + 40, 687 - 168 + 30, kLevelOpen3D, 1.0f, 1},
        {"while the scene opens", 800, 600, 100, 530, kLevelOpening3D, 0.5f, -1},
        {"once the opening turned", 800, 600, 100, 530, kLevelOpening3D, 1.0f, 1},
    };
    for (const Case& c : cases) {
        UseScreen(c.width, c.height);
        Hall().Status = c.status;
        Hall().Transition = c.transition;
        world.turning = 0;
        world.targetYaw = 0.0f;
        world.log.clear();
        // Hover flags are cleared per case so the check on marker 5 + view sees only this press.
        for (const auto& marker : world.hudMarkers) marker->hovered = 0;
        world.OnMouseDown(c.x, c.y, 0);
        if (c.view < 0) {
            EXPECT_FLOAT_EQ(world.targetYaw, 0.0f) << c.what;
            continue;
        }
        EXPECT_EQ(world.turning, 1) << c.what;
        EXPECT_FLOAT_EQ(world.targetYaw, angles[c.view][1] * kDegrees) << c.what;
        // The view labels start at HUD marker 5, so view 1 lights marker 6.
        EXPECT_EQ(world.hudMarkers[5 + static_cast<size_t>(c.view)]->hovered, 1) << c.what;
        EXPECT_EQ(Sounds().front(), "menu_click_misc") << c.what;
    }
    // Moving onto a button plays its sound once, not again while the pointer stays.
    UseScreen(800, 600);
    Hall().Status = kLevelOpen3D;
    world.log.clear();
    // Moving onto the first button plays "menu_toggle_misc" once; the second move stays on it and
    // adds nothing. Moving away clears the hover.
    world.OnMouseMove(10, 530, 0, 0);
    world.OnMouseMove(11, 530, 1, 0);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"menu_toggle_misc"});
    EXPECT_EQ(world.hudMarkers[5]->hovered, 1);
    world.OnMouseMove(300, 300, 0, 0);
    EXPECT_EQ(world.hudMarkers[5]->hovered, 0);
    Hall().Screens.clear();
}

TEST_F(PlayTest, EscapeOpensThePauseTheTutorialMenuOrTheMinigameList) {
    OpenHall();
    const int32_t counter = AddModelObject("СчетчикДляХинтов"_cp1251.str(), {{"Idle01", -1}, {"Idle05", -1}});
    struct Case {
        const char* what;
        const char* counterState;
        int32_t processes;
        int32_t replay;
        int32_t expected;
    };
    // With the counter in Idle01 Escape opens the tutorial menu. It opens the pause screen once
    // the counter reaches Idle05, while a process runs, or when no object has the counter's name.
    // In replay it opens the mini-game list.
    const Case cases[] = {
        {"tutorial counter running", "Idle01", 0, 0, kWorldScreenTutorialMenu},
        {"tutorial counter ended", "Idle05", 0, 0, kWorldScreenPause},
        {"a process runs", "Idle01", 1, 0, kWorldScreenPause},
        {"no counter", nullptr, 0, 0, kWorldScreenPause},
        {"replay", "Idle01", 0, 1, kWorldScreenMinigameList},
    };
    for (const Case& c : cases) {
        flow.pushed.clear();
        flow.processes = c.processes;
        world.minigameReplay = c.replay;
        SceneObject& object = *CurrentLevel().Objects[static_cast<size_t>(counter)];
        // The counter object is renamed per case, and SortObjects runs after the rename before its
        // state is set.
        object.Name = c.counterState != nullptr ? "СчетчикДляХинтов"_cp1251.str() : "other";
        CurrentLevel().SortObjects();
        if (c.counterState != nullptr) object.SetState(c.counterState, 0);
        EXPECT_EQ(world.OnKeyDown(27), 0) << c.what;
        EXPECT_EQ(flow.pushed, std::vector<int32_t>{c.expected}) << c.what;
        // Enter (13) is pressed after Escape to check that only Escape pushes a screen.
        world.OnKeyDown(13);
        EXPECT_EQ(flow.pushed.size(), 1u) << "only Escape acts";
    }
    world.minigameReplay = 0;
    flow.screens = 1;
    flow.pushed.clear();
    world.OnKeyDown(27);
    EXPECT_TRUE(flow.pushed.empty()) << "not under a screen";
}

// ---- Camera -------------------------------------------------------------------------------------

TEST_F(PlayTest, TheOrbitShortensOnTallerScreens) {
    const struct {
        int32_t height;
        float factor;
    } cases[] = {{600, 0.955f}, {720, 0.9228571f}, {768, 0.91f}};
    for (const auto& c : cases) {
        UseScreen(1024, c.height);
        EXPECT_NEAR(world.GetCameraDistanceFactor(), c.factor, 1e-6f) << c.height;
        // An orbit of 10 about (1, 2, 3) puts the eye 10 × factor from that point and the look-at
        // on it.
        world.SetCameraOrbit(10.0f, 1.0f, 2.0f, 3.0f);
        EXPECT_NEAR(VectorLength(world.GetCameraEye() - Vector3(1, 2, 3)), 10.0f * c.factor, 1e-4f);
        EXPECT_NEAR(VectorLength(world.GetCameraLookAt() - Vector3(1, 2, 3)), 0.0f, 1e-4f);
    }
    UseScreen(800, 600);
    // The defaults look down on the centre at 40 degrees.
    world.Clear();
    EXPECT_NEAR(world.GetCameraDirection().z, -std::sin(40.0f * kDegrees), 1e-6f);
    EXPECT_FLOAT_EQ(world.GetCameraUp().z, 1.0f);
}

TEST_F(PlayTest, ScriptTurnsRunAtTheirSpeedClampTheirTargetsAndSoundOnlyForANewTarget) {
    OpenHall();
    struct Case {
        const char* what;
        float fromPitch, fromYaw, toPitch, toYaw;
        float speed;
        float duration;
        const char* sound;
    };
    // The speeds fit pi × sqrt(turn / 90 degrees) with a floor of pi / 10. A quarter turn runs at
    // pi and takes 0.5 s. A half-degree turn would give about 0.234, so it runs at the floor. The
    // turn to 170 is cut to 110, a 10-degree turn at pi × sqrt(10/90).
    const Case cases[] = {
        {"quarter turn right", 30, -45, 30, 45, 3.1415927f, 0.5f, "camera_turn2"},
        {"quarter turn left", 30, 45, 30, -45, 3.1415927f, 0.5f, "camera_turn1"},
        {"short turn", 30, 0, 30.5f, 0, 0.3141593f, 0.5f * kDegrees / 0.3141593f, "camera_turn2"},
        {"clamped target", 30, 100, 30, 170, 3.1415927f * std::sqrt(10.0f / 90.0f), 10.0f * kDegrees /
                                                     (3.1415927f * std::sqrt(10.0f / 90.0f)), "camera_turn2"},
    };
    for (const Case& c : cases) {
        world.SetCameraAngles(c.fromPitch * kDegrees, c.fromYaw * kDegrees);
        // Targets are set to -9 so the first RotateCameraTo in each case counts as a new target
        // and plays its sound.
        world.targetPitch = world.targetYaw = -9.0f;
        world.log.clear();
        world.RotateCameraTo(c.toPitch * kDegrees, c.toYaw * kDegrees);
        EXPECT_EQ(world.turning, 1) << c.what;
        EXPECT_NEAR(world.turnSpeed, c.speed, 1e-4f) << c.what;
        EXPECT_EQ(Sounds(), std::vector<std::string>{c.sound}) << c.what;
        // The same target again restarts silently.
        world.log.clear();
        world.RotateCameraTo(c.toPitch * kDegrees, c.toYaw * kDegrees);
        EXPECT_TRUE(Sounds().empty()) << c.what;
        // At 0.9 of the expected duration the turn still runs; after 0.2 more it has ended on the
        // target yaw. The open 3D hall's start yaw follows the camera.
        world.Update(c.duration * 0.9f);
        EXPECT_EQ(world.turning, 1) << c.what;
        world.Update(c.duration * 0.2f);
        EXPECT_EQ(world.turning, 0) << c.what;
        EXPECT_FLOAT_EQ(world.yaw, std::min(c.toYaw, 110.0f) * kDegrees) << c.what;
        EXPECT_FLOAT_EQ(Hall().StartYaw, world.yaw) << "an open 3D scene keeps the view";
    }
    // A turn to where the camera is ends at once without a sound.
    world.log.clear();
    // A target a millionth of a radian away counts as reached: the turn ends at once, silently.
    world.RotateCameraTo(world.pitch, world.yaw + 1e-6f);
    EXPECT_EQ(world.turning, 0);
    EXPECT_TRUE(Sounds().empty());
    // A transition turn while another runs is ignored; otherwise it runs at 30 degrees a second.
    world.SetCameraAngles(30.0f * kDegrees, 0.0f);
    world.RotateCameraTo(30.0f * kDegrees, 90.0f * kDegrees);
    // Ignored because the script turn to 90 degrees still runs. On a camera at rest the transition
    // turn runs at 30 degrees a second and plays no sound.
    world.TurnCameraTo(50.0f * kDegrees, -90.0f * kDegrees, 1.0f);
    EXPECT_FLOAT_EQ(world.targetYaw, 90.0f * kDegrees);
    world.log.clear();
    world.SetCameraAngles(30.0f * kDegrees, 0.0f);
    world.TurnCameraTo(30.0f * kDegrees, 90.0f * kDegrees, 1.0f);
    EXPECT_NEAR(world.turnSpeed, 30.0f * kDegrees, 1e-5f);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(PlayTest, WithoutACurrentLevelTheAnglesStayAndABalloonHoldsATurn) {
    OpenHall();
    world.SetCameraAngles(30.0f * kDegrees, 0.0f);
    world.RotateCameraTo(30.0f * kDegrees, 90.0f * kDegrees);
    // A balloon holds the running turn: the yaw doesn't move over 0.2 s and turning stays on.
    world.SetHeroText("Wait");
    const float yaw = world.yaw;
    world.Update(0.2f);
    EXPECT_FLOAT_EQ(world.yaw, yaw);
    EXPECT_EQ(world.turning, 1);
    world.ClearTextBalloons();
    world.currentLevel = -1;
    // With no current level the new angles and the new target are not taken, so the pitch stays at
    // 30 degrees and the target yaw at 90.
    world.SetCameraAngles(10.0f, 10.0f);
    world.RotateCameraTo(1.0f, 1.0f);
    world.ClampCameraAngles();
    EXPECT_FLOAT_EQ(world.pitch, 30.0f * kDegrees);
    EXPECT_FLOAT_EQ(world.targetYaw, 90.0f * kDegrees);
}

TEST_F(PlayTest, TheMagnifierCameraLooksAlongTheCursorRayAndNeverBelowMinusOne) {
    OpenHall();
    // The camera straight above the origin looking down: every cursor ray points steeply down.
    PlaceCamera(Vector3(0.0f, -0.1f, 20.0f), Vector3(0.0f, 0.0f, 0.0f));
    PointAt(400, 300);
    world.magnifierFocus = 100.0f;
    world.orbitDistance = 100.0f;
    world.Update(0.01f);
    EXPECT_NEAR(world.magnifierTarget.z, -1.0f, 1e-3f);
    EXPECT_NEAR(VectorLength(world.magnifierDirection), 1.0f, 1e-5f);
    EXPECT_NEAR(world.GetMagnifierCameraUp().z, 0.0f, 0.2f);
    // The focus eases toward the goal (the orbit distance times the factor).
    EXPECT_LT(world.magnifierFocus, 100.0f);
    EXPECT_GT(world.magnifierFocus, world.orbitDistance * world.GetCameraDistanceFactor());
}

// ---- Mini-game replay ------------------------------------------------------------------------------

TEST_F(PlayTest, ReplayingTheSameTitleReusesItsMinigameAndAnotherReplacesIt) {
    g_Deletions = 0;
    // Null and empty titles fail. A successful start resets the hint recharge to 0.
    EXPECT_EQ(world.StartMinigameReplay(nullptr), kStatusFail);
    EXPECT_EQ(world.StartMinigameReplay(""), kStatusFail);
    world.hintRechargeTime = 12.0f;
    ASSERT_EQ(world.StartMinigameReplay("Gears"), kStatusOk);
    auto* first = static_cast<CountingMinigame*>(world.replayMinigame.get());
    first->hintCooldown = 5.0f;
    EXPECT_EQ(world.IsMinigameReplay(), 1);
    EXPECT_FLOAT_EQ(world.hintRechargeTime, 0.0f);
    // The same title again keeps the one mini-game (one creation) and restarts and opens it a
    // second time, zeroing its hint cooldown. "ACTIVE_MINIGAME" finds it too.
    ASSERT_EQ(world.StartMinigameReplay("Gears"), kStatusOk);
    EXPECT_EQ(world.replayMinigame.get(), first);
    EXPECT_EQ(flow.made, 1);
    EXPECT_EQ(first->restarts, 2);
    EXPECT_EQ(first->opens, 2);
    EXPECT_FLOAT_EQ(first->hintCooldown, 0.0f);
    EXPECT_EQ(world.GetActiveMinigame(), first);
    EXPECT_EQ(world.FindMinigame("ACTIVE_MINIGAME"), first);

    // A new title destroys the old mini-game, as the deletion count of 1 shows, and creates one
    // for "Course".
    ASSERT_EQ(world.StartMinigameReplay("Course"), kStatusOk);
    EXPECT_EQ(g_Deletions, 1);
    EXPECT_EQ(world.replayMinigame->title, "Course");
    EXPECT_EQ(flow.made, 2);

    // Leaving replay keeps the mini-game; a creation that yields nothing leaves replay off.
    world.SetMinigameReplay(0);
    EXPECT_NE(world.replayMinigame, nullptr);
    flow.makesNone = 1;
    // When creation yields nothing the start fails, replay is off and the kept mini-game is
    // destroyed as well (second deletion).
    EXPECT_EQ(world.StartMinigameReplay("Tubes"), kStatusFail);
    EXPECT_EQ(world.IsMinigameReplay(), 0);
    EXPECT_EQ(world.replayMinigame, nullptr);
    EXPECT_EQ(g_Deletions, 2);
}

// ---- Level list and working copy ----------------------------------------------------------------------

TEST_F(PlayTest, TheLevelListIsFoundByBisectionAndSortedWithItsIndices) {
    world.levels.clear();
    for (const char* name : {"C", "A", "B", ""}) world.levels.push_back(std::make_unique<Level>(name));
    world.levels[3]->Name.clear();
    world.currentLevel = 0;
    world.requestedLevel = 1;
    // Sorting gives A, B, C with the empty name last. The indices follow their levels: current C
    // moves from 0 to 2 and requested A from 1 to 0.
    world.SortLevels();
    std::vector<std::string> names;
    for (const auto& level : world.levels) names.push_back(level->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", ""}));
    EXPECT_EQ(world.currentLevel, 2);
    EXPECT_EQ(world.requestedLevel, 0);
    world.levels.pop_back();
    const struct {
        const char* name;
        int32_t index;
    } cases[] = {{"A", 0}, {"B", 1}, {"C", 2}, {"D", -1}, {"0", -1}, {"", -1}, {nullptr, -1}};
    for (const auto& c : cases) EXPECT_EQ(world.FindLevelIndex(c.name), c.index) << (c.name ? c.name : "null");
    // Removing B shifts the current C from 2 to 1. Removing C itself then leaves no current level.
    world.RemoveLevel(world.levels[1].get());
    EXPECT_EQ(world.currentLevel, 1);
    world.RemoveLevel(world.levels[1].get());
    EXPECT_EQ(world.currentLevel, -1);
    EXPECT_EQ(world.FindLevelIndex("A"), 0) << "a list of one level";
}

TEST_F(PlayTest, TheWorkingCopyIsDeepAndHoldsNoEffectsPanelsOrHeldItem) {
    Carry({"Key"});
    world.SetHeldItem("Key");
    world.panelIds.push_back(3);
    int32_t updates = 0;
    world.AddEffect(std::make_unique<DyingEffect>(&updates, false));
    world.SetHeroText("Saved");
    world.bookInPlay = 1;
    world.hintType = "SET_HINT_TYPE_DONE";
    // The copy is deep: new levels and a new inventory, with balloons, book state and hint type
    // carried over. Effects, panel ids and the held item are not. g_GameWorld still points at the
    // live world.
    world.StoreSnapshot();
    ASSERT_NE(world.workingCopy, nullptr);
    const GameWorld& copy = *world.workingCopy;
    EXPECT_EQ(g_GameWorld, &world);
    EXPECT_EQ(copy.levels.size(), 1u);
    EXPECT_NE(copy.levels[0].get(), world.levels[0].get());
    EXPECT_EQ(copy.textBalloons.size(), 1u);
    EXPECT_TRUE(copy.panelIds.empty());
    EXPECT_TRUE(copy.Effects().empty());
    EXPECT_EQ(copy.heldItem, nullptr);
    EXPECT_EQ(copy.hudMarkers.size(), 11u);
    EXPECT_EQ(copy.bookInPlay, 1);
    EXPECT_EQ(copy.hintType, "SET_HINT_TYPE_DONE");
    ASSERT_NE(copy.inventory, nullptr);
    EXPECT_NE(copy.inventory.get(), world.inventory.get());

    world.levels.clear();
    world.levels.push_back(std::make_unique<Level>("changed"));
    EXPECT_EQ(copy.levels[0]->Name, "hall");
    // Restoring brings back "hall" but neither the held item nor the effect, and the working copy
    // is kept for later restores.
    world.RestoreSnapshot();
    EXPECT_EQ(world.levels[0]->Name, "hall");
    EXPECT_EQ(world.heldItem, nullptr);
    EXPECT_TRUE(world.Effects().empty());
    EXPECT_NE(world.workingCopy, nullptr) << "the working copy stays";

    // Clear leaves the markers and no inventory, twice over.
    world.Clear();
    world.Clear();
    EXPECT_EQ(world.hudMarkers.size(), 11u);
    EXPECT_EQ(world.inventory, nullptr);
    EXPECT_EQ(world.workingCopy, nullptr);
    EXPECT_FLOAT_EQ(world.pitch, 40.0f * kDegrees);
    EXPECT_FLOAT_EQ(world.yaw, 130.0f * kDegrees);
}

TEST_F(PlayTest, ChangingLevelRequestsTheSceneAndClosesTheOpenOne) {
    world.levels.push_back(std::make_unique<Level>("kitchen"));
    OpenHall();
    world.levels[1]->Status = kLevelOpen3D;
    world.levels[1]->Fade = world.levels[1]->Transition = 1.0f;
    // Naming the scene already open requests nothing, and an unknown name also succeeds without a
    // request. Naming the kitchen requests index 1, starts closing the hall and resets the kitchen
    // to idle with transition 0.
    EXPECT_EQ(world.ChangeLevel("hall"), kStatusOk);
    EXPECT_EQ(world.requestedLevel, -1) << "the open scene is not requested";
    EXPECT_EQ(world.ChangeLevel("cellar"), kStatusOk);
    EXPECT_EQ(world.requestedLevel, -1);
    EXPECT_EQ(world.ChangeLevel("kitchen"), kStatusOk);
    EXPECT_EQ(world.requestedLevel, 1);
    EXPECT_EQ(Hall().Status, kLevelClosing3D);
    EXPECT_EQ(world.levels[1]->Status, kLevelIdle3D);
    EXPECT_FLOAT_EQ(world.levels[1]->Transition, 0.0f);
    world.CloseCurrentLevel();
    EXPECT_EQ(world.requestedLevel, -1);
    // "MOUSE_GEAR" sets cursor kind 1, but only while no item is held.
    world.SetCursorKind("MOUSE_GEAR");
    EXPECT_EQ(world.cursorKind, 1);
    Carry({"Key"});
    world.SetHeldItem("Key");
    world.SetCursorKind("MOUSE_GEAR");
    EXPECT_EQ(world.cursorKind, 0) << "not while an item is held";
}

}  // namespace
