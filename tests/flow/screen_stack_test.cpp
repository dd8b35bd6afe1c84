// The screen stack: its clock, what the world, the screens and the processes receive each
// frame, the game events of closing screens, and the pause counter.

#include <gtest/gtest.h>

#include <algorithm>

#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "screen_probes.h"

namespace {

bool Has(const Log& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Returns log.size() when the line is missing, so an EXPECT_LT comparing against a missing line
// fails.
size_t IndexOf(const Log& log, const std::string& line) {
    return static_cast<size_t>(std::find(log.begin(), log.end(), line) - log.begin());
}

TEST_F(ScreenTest, TheTimeStepIsTheElapsedTimeCappedAtOneTwentiethOfASecond) {
    struct Case {
        uint32_t now;
        float step;
        const char* what;
    };
    // The cases run in order, and each step is measured from the time of the case before. Going
    // from 10230 back to 10100 is treated like a long step and capped at 0.05.
    const Case cases[] = {
        {10000, 0.0f, "the first update measures nothing"},
        {10200, 0.05f, "200 ms are capped"},
        {10200, 0.0f, "the same time gives 0"},
        {10230, 0.03f, "30 ms"},
        {10100, 0.05f, "a clock that went back counts as a long step"},
    };
    for (const Case& c : cases) {
        screens->Update(c.now, nullptr);
        EXPECT_FLOAT_EQ(screens->GetTimeFactor(), c.step) << c.what;
    }
}

TEST_F(ScreenTest, AScreenClosingInTheUpdateIsHandledRemovedAndTheOneBelowRefreshed) {
    // The stack is a, b, c from bottom to top. b closes during its update with game event 5, which
    // pushes the main menu (id 1). The final stack is 5, 8, 1.
    screens->probes = {{5, {"a", 0}}, {7, {"b", 0}}, {8, {"c", 0}}, {1, {"menu", 1}}};
    screens->Push(5);
    ProbeScreen* middle = screens->Push(7);
    screens->Push(8);
    middle->closeOnUpdate = 1;
    middle->gameEvent = 5;
    log.clear();
    screens->Update(1000, nullptr);
    // The menu pushed by event 5 is updated in the same pass; "c" keeps its turn.
    EXPECT_TRUE(Has(log, "b update 0.000"));
    EXPECT_TRUE(Has(log, "c update 0.000"));
    EXPECT_TRUE(Has(log, "menu update 0.000"));
    // Between b's update and c's, the screen below b, "a", is sent a move to (-1,-1) with no
    // delta, which refreshes its hover.
    EXPECT_LT(IndexOf(log, "b update 0.000"), IndexOf(log, "a move -1,-1 0,0"));
    EXPECT_LT(IndexOf(log, "a move -1,-1 0,0"), IndexOf(log, "c update 0.000"));
    ASSERT_EQ(screens->GetScreenCount(), 3);
    EXPECT_EQ(screens->GetScreen(0)->GetId(), 5);
    EXPECT_EQ(screens->GetScreen(1)->GetId(), 8);
    EXPECT_EQ(screens->GetScreen(2)->GetId(), 1);
}

TEST_F(ScreenTest, TheBottomScreenClosingRefreshesTheHoverThroughTheManager) {
    screens->probes = {{5, {"a", 0}}};
    ProbeScreen* only = screens->Push(5);
    only->closeOnUpdate = 1;
    log.clear();
    screens->Update(1000, nullptr);
    EXPECT_EQ(screens->GetScreenCount(), 0);
    // With no screen left, the hover refresh goes to the world. Its delta is also -1,-1, unlike
    // the 0,0 a screen receives.
    EXPECT_TRUE(Has(log, "world move -1,-1 -1,-1")) << "the empty stack hands the cursor's move to the world";
}

TEST_F(ScreenTest, GameEventsPushTheirScreens) {
    screens->probes = {{1, {"menu", 1}}, {3, {"loading", 1}}, {4, {"comics", 1}}, {6, {"chapter", 1}}};
    struct Case {
        int32_t event;
        int32_t levelsDone;
        int32_t chapter;
        int32_t comicPending;
        int32_t top;
        const char* what;
    };
    const Case cases[] = {
        {2, 0, 0, 1, -1, "event 2 does nothing"},
        {3, 0, 0, 1, -1, "event 3 does nothing"},
        {7, 0, 0, 1, -1, "events beyond 6 do nothing"},
        {4, 0, 0, 1, 6, "levels not all done: the chapter screen"},
        {4, 1, 0, 1, 3, "levels done: the next book loads"},
        {4, 1, 6, 1, 4, "the last book done with its comic pending: the ending comics"},
        {5, 0, 0, 1, 1, "event 5: the main menu"},
        {6, 0, 0, 1, 1, "event 6: the main menu"},
    };
    // Each case starts from an empty stack and a new profile "Ann". Only events 4, 5 and 6 push a
    // screen. For event 4, the world's levelsDone and the chapter choose between the chapter
    // screen, the next book loading and the ending comics.
    for (const Case& c : cases) {
        screens->Reset();
        g_Application->Profiles().clear();
        g_Application->SelectProfile(g_Application->AddProfile("Ann"));
        PlayerProfile* profile = g_Application->GetProfile(0);
        profile->Chapter = c.chapter;
        profile->ComicPending = c.comicPending;
        world.levelsDone = c.levelsDone;
        screens->HandleGameEvent(c.event, nullptr);
        const Screen* top =
            screens->GetScreenCount() > 0 ? screens->GetScreen(screens->GetScreenCount() - 1) : nullptr;
        EXPECT_EQ(top != nullptr ? top->GetId() : -1, c.top) << c.what;
        // Moving to the next chapter stops at 6: chapter 0 becomes 1, and chapter 6 stays 6.
        if (c.event == 4 && c.levelsDone != 0) {
            EXPECT_EQ(profile->ChapterComplete, 0) << c.what << ": the chapter moved on";
            EXPECT_EQ(profile->Chapter, c.chapter == 6 ? 6 : c.chapter + 1) << c.what;
        }
    }
}

TEST_F(ScreenTest, TheRestartEventNeedsTheMainMenuAndStartsTheProfileAgain) {
    screens->probes = {{1, {"menu", 1}}};
    g_Application->SelectProfile(g_Application->AddProfile("Ann"));
    PlayerProfile* profile = g_Application->GetProfile(0);
    profile->Chapter = 3;
    profile->Finished = 1;
    profile->ComicPending = 0;
    profile->TutorialNextStep = -1;
    profile->TutorialLastStep = 13;
    g_CurrentBook = 3;
    // Without the main menu on the stack, event 1 leaves the profile and the reload flag as they
    // were.
    screens->HandleGameEvent(1, nullptr);
    EXPECT_EQ(profile->Chapter, 3) << "nothing without a main menu";
    EXPECT_EQ(g_BookReloadFlag, 0);

    screens->Push(1);
    log.clear();
    // With the menu present, the profile starts over: chapter 0, comic pending, tutorial from step
    // 0. Both save files for the profile's name are deleted, and the world's progress is cleared.
    screens->HandleGameEvent(1, nullptr);
    EXPECT_EQ(profile->Chapter, 0);
    EXPECT_EQ(profile->Finished, 0);
    EXPECT_EQ(profile->ComicPending, 1);
    EXPECT_EQ(profile->TutorialNextStep, 0);
    EXPECT_EQ(profile->TutorialLastStep, -1);
    EXPECT_EQ(g_CurrentBook, 0);
    EXPECT_EQ(g_BookReloadFlag, 1);
    EXPECT_TRUE(Has(log, "delete nemo.tsf Ann"));
    EXPECT_TRUE(Has(log, "delete holmes.tsf Ann"));
    EXPECT_TRUE(Has(log, "world progress cleared"));
}

TEST_F(ScreenTest, AnOpaqueScreenHidesTheWorldAndTheScreensBelowOnlyOnceFullyShown) {
    screens->probes = {{7, {"panel", 0}}, {4, {"full", 1}}};
    screens->Push(7);
    Screen* full = screens->Push(4);
    // The first update only sets the clock, with a step of 0. The update at 1040 gives 0.040.
    screens->Update(1000, nullptr);
    log.clear();
    screens->Update(1040, nullptr);
    screens->RenderWorldPrePass(0, nullptr);
    screens->RenderFirstPass(0, nullptr);
    screens->RenderSecondPass(0, nullptr);
    EXPECT_EQ(log, (Log{"panel update 0.040", "full update 0.040", "world update 0.040", "world hud",
                        "world prepass", "world render", "panel first", "full first", "world overlay",
                        "panel second", "full second"}))
        << "fading in, the opaque screen hides nothing";

    // Opacity is pushed close to 1, so that one update (50 ms, exactly the cap) brings the full
    // screen to the active phase.
    full->opacity = 0.99f;
    screens->Update(1090, nullptr);
    ASSERT_EQ(full->phase, kPhaseActive);
    log.clear();
    screens->Update(1130, nullptr);
    screens->RenderWorldPrePass(0, nullptr);
    screens->RenderFirstPass(0, nullptr);
    screens->RenderSecondPass(0, nullptr);
    // Once the opaque screen is active, the world still gets its HUD update but is not drawn. The
    // panel under it is still updated but is not drawn.
    EXPECT_EQ(log,
              (Log{"panel update 0.040", "full update 0.040", "world hud", "full first", "full second"}));

    full->phase = kPhaseFadingOut;
    log.clear();
    screens->Update(1170, nullptr);
    EXPECT_TRUE(Has(log, "world update 0.040")) << "fading out, the world runs again";
}

TEST_F(ScreenTest, TheLowDetailPanelIsDrawnLastAndAloneTakesInput) {
    // Id 13 is pushed at the bottom, yet it is drawn after the world, the panel and the tutorial.
    // Input reaches only this screen, even though the panel is above it.
    screens->probes = {{13, {"low", 0}}, {7, {"panel", 0}}};
    screens->Push(13);
    screens->Push(7);
    screens->OpenTutorial("tut");
    log.clear();
    screens->RenderFirstPass(0, nullptr);
    EXPECT_EQ(log, (Log{"world render", "panel first", "tut first", "low first"}));
    log.clear();
    screens->OnKeyDown(65);
    screens->OnMouseDown(3, 4, 0);
    screens->OnMouseMove(10, 12);
    // The move delta is measured from the last mouse down: (10 - 3, 12 - 4) = (7, 8).
    EXPECT_EQ(log, (Log{"low key 65", "low down", "low move 10,12 7,8"}));
}

TEST_F(ScreenTest, InputGoesToTheTopProcessThenTheTopScreenOrTheWorld) {
    struct Case {
        bool process;
        int32_t processResult;
        bool screen;
        int32_t block;
        Log key;
        Log click;
        Log move;
    };
    // A process sees input first. Returning kStatusFail stops keys and clicks there, but moves
    // always go on. Next comes the top screen, never the one below it, or the world if no screen
    // is open. Block-on-click with nothing open drops keys and clicks, but moves still reach the
    // world. A move to (5,5) after a click at (3,4) gives a delta of (2,1), even when the click
    // itself was dropped.
    const Case cases[] = {
        {false, 0, false, 0, {"world key 65"}, {"world down 3,4"}, {"world move 5,5 2,1"}},
        {false, 0, false, 1, {}, {}, {"world move 5,5 2,1"}},
        {true,
         0,
         false,
         1,
         {"tut key 65", "world key 65"},
         {"tut down", "world down 3,4"},
         {"tut move 5,5", "world move 5,5 2,1"}},
        {true, kStatusFail, false, 0, {"tut key 65"}, {"tut down"}, {"tut move 5,5", "world move 5,5 2,1"}},
        {true,
         0,
         true,
         0,
         {"tut key 65", "top key 65"},
         {"tut down", "top down"},
         {"tut move 5,5", "top move 5,5 2,1"}},
        {true, kStatusFail, true, 0, {"tut key 65"}, {"tut down"}, {"tut move 5,5", "top move 5,5 2,1"}},
        {false, 0, true, 1, {"top key 65"}, {"top down"}, {"top move 5,5 2,1"}},
    };
    screens->probes = {{7, {"below", 0}}, {8, {"top", 0}}};
    for (const Case& c : cases) {
        screens->Reset();
        screens->SetBlockOnClick(c.block);
        if (c.process) {
            screens->OpenTutorial("tut");
            factory.made.back()->result = c.processResult;
        }
        if (c.screen) {
            screens->Push(7);
            screens->Push(8);
        }
        log.clear();
        screens->OnKeyDown(65);
        EXPECT_EQ(log, c.key);
        log.clear();
        screens->OnMouseDown(3, 4, 0);
        EXPECT_EQ(log, c.click);
        log.clear();
        screens->OnMouseMove(5, 5);
        EXPECT_EQ(log, c.move);
    }
}

// The process that finishes during its update is finished right away. The process below it then
// gets a hover refresh at (-1,-1). Only the remaining process is drawn.
TEST_F(ScreenTest, AProcessThatFinishesInItsUpdateIsFinishedAndNotDrawn) {
    screens->OpenTutorial("one");
    screens->OpenTutorial("two");
    factory.made[1]->finishOnUpdate = 1;
    log.clear();
    screens->Update(1000, nullptr);
    screens->RenderFirstPass(0, nullptr);
    EXPECT_EQ(log, (Log{"one update 0.000", "two update 0.000", "two finish", "one move -1,-1",
                        "world update 0.000", "world hud", "world render", "one first"}));
    EXPECT_EQ(screens->GetProcessCount(), 1);
}

TEST_F(ScreenTest, TutorialsAreOpenedClosedAndFoundByExactName) {
    // The factory returns "seen" already finished, so opening it fails and nothing is added.
    factory.finishedAtOnce = "seen";
    EXPECT_EQ(screens->OpenTutorial("seen"), kStatusFail) << "a step already seen does not run";
    EXPECT_EQ(screens->GetProcessCount(), 0);
    EXPECT_EQ(screens->OpenTutorial("Step"), kStatusOk);
    EXPECT_EQ(screens->OpenTutorialByNumber(3), kStatusOk);
    // Names must match exactly, including case. The process opened by number has the name "step3".
    EXPECT_EQ(screens->HasTutorial("Step"), 1);
    EXPECT_EQ(screens->HasTutorial("step"), 0);
    EXPECT_EQ(screens->HasTutorial(""), 0);
    EXPECT_EQ(screens->IsTutorialActive("step3"), 1);
    EXPECT_EQ(screens->IsTutorialDone("Step"), 0);
    EXPECT_EQ(screens->CloseTutorial("missing"), kStatusFail);
    EXPECT_EQ(screens->CloseTutorial(""), kStatusOk);
    log.clear();
    // Closing runs only the process's save, and marks it done. The process stays in the list until
    // it finishes itself, so the count is still 2.
    EXPECT_EQ(screens->CloseTutorial("Step"), kStatusOk);
    EXPECT_EQ(log, (Log{"Step save"}));
    EXPECT_EQ(screens->IsTutorialDone("Step"), 1);
    EXPECT_EQ(screens->GetProcessCount(), 2) << "it stays until it finishes itself";

    screens->SetTutorialFactory(nullptr);
    EXPECT_EQ(screens->OpenTutorial("Step"), kStatusFail);
}

// Only the outermost pause and resume count: the paused time is 2000 - 1000 = 1000 ms. The inner
// span from 1500 to 1700 is inside it and not added again, and a resume with no pause returns 0.
TEST_F(ScreenTest, NestedPausesAddOneSpanFromTheOutermost) {
    EXPECT_EQ(screens->ResumeClock(), 0);
    EXPECT_EQ(screens->GetPausedTotal(), 0u);
    app->SetTime(1000);
    EXPECT_EQ(screens->PauseClock(), 1);
    app->SetTime(1500);
    EXPECT_EQ(screens->PauseClock(), 2);
    app->SetTime(1700);
    EXPECT_EQ(screens->ResumeClock(), 1);
    EXPECT_EQ(screens->GetPausedTotal(), 0u);
    app->SetTime(2000);
    EXPECT_EQ(screens->ResumeClock(), 0);
    EXPECT_EQ(screens->GetPausedTotal(), 1000u);
}

TEST_F(ScreenTest, InsertScreenPlacesBelowTheIndexOrOnTop) {
    screens->probes = {{7, {"a", 0}}, {8, {"b", 0}}, {9, {"c", 0}}};
    screens->Push(7);
    screens->Push(8);
    // Inserting at index 1 puts the new screen below the one at that index, giving 7, 9, 8. An
    // index of -1, or one past the top, puts it on top instead.
    screens->InsertScreen(1, 9, nullptr);
    EXPECT_EQ(screens->GetScreen(1)->GetId(), 9);
    screens->InsertScreen(-1, 9, nullptr);
    screens->InsertScreen(4, 9, nullptr);
    EXPECT_EQ(screens->GetScreen(3)->GetId(), 9);
    EXPECT_EQ(screens->GetScreen(4)->GetId(), 9);
    // Id 2 gives no screen, so nothing is inserted and the count stays 5.
    EXPECT_EQ(screens->InsertScreen(0, 2, nullptr), nullptr);
    EXPECT_EQ(screens->GetScreenCount(), 5);
}

TEST_F(ScreenTest, RelayoutRunsScreensThenProcessesThenTheWorld) {
    screens->OpenTutorial("tut");
    log.clear();
    screens->Relayout();
    EXPECT_EQ(log, (Log{"tut layout", "world layout"}));
}

TEST(FormatNumberTest, GroupsThreeDigitsFromTheRight) {
    struct Case {
        int32_t mode;
        const char* digits;
        const char* expected;
    };
    // Mode 0 leaves the digits ungrouped. Modes 1, 2 and 3 put a dot, a comma or a space between
    // groups of three, counted from the right. Three digits or fewer, and the empty string, come
    // back unchanged.
    const Case cases[] = {
        {0, "1234567", "1234567"}, {1, "1234567", "1.234.567"}, {2, "123456", "123,456"},
        {3, "1234", "1 234"},      {1, "999", "999"},           {2, "", ""},
    };
    for (const Case& c : cases) {
        g_NumberPresentation = c.mode;
        EXPECT_EQ(ScreenManager::FormatNumber(c.digits), c.expected) << c.mode << " " << c.digits;
    }
    // The global is reset afterwards, so other tests see presentation 0.
    g_NumberPresentation = 0;
}

}  // namespace
