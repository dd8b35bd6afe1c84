// The screen manager's answers to the game code below the screens.
#include <gtest/gtest.h>

#include <memory>

#include "flow/screen_manager.h"
#include "flow/screen_world.h"
#include "scene/game_world.h"
#include "scene/screen_transition.h"

namespace {

// With two loading screens on the stack, the upper one answers: its phase is 2, and loading counts
// as done only once its own flag is set. The lower screen's flag has no effect.
TEST(ScreenQueriesTest, TheTopmostScreenOfAnIdGivesThePhaseTheLoadingItsDoneFlagAndTheComicsTheirEnding) {
    ScreenManager screens;
    const ScreenQueries& queries = screens;
    EXPECT_EQ(queries.GetScreenCount(), 0);
    EXPECT_EQ(queries.HasScreen(kScreenLoading), 0);
    EXPECT_EQ(queries.GetScreenPhase(kScreenLoading), -1);
    EXPECT_EQ(queries.IsLoadingDone(), 0);
    EXPECT_EQ(queries.IsComicsEndingSequence(), 0);

    Screen* lower = screens.AddScreen(std::make_unique<LoadingScreen>());
    lower->phase = 1;
    Screen* upper = screens.AddScreen(std::make_unique<LoadingScreen>());
    upper->phase = 2;
    EXPECT_EQ(queries.GetScreenCount(), 2);
    EXPECT_EQ(queries.HasScreen(kScreenLoading), 1);
    EXPECT_EQ(queries.HasScreen(kScreenMainMenu), 0);
    EXPECT_EQ(queries.GetScreenPhase(kScreenLoading), 2);
    EXPECT_EQ(queries.IsLoadingDone(), 0);
    static_cast<LoadingScreen*>(lower)->done = 1;
    EXPECT_EQ(queries.IsLoadingDone(), 0) << "the topmost loading screen answers";
    static_cast<LoadingScreen*>(upper)->done = 1;
    EXPECT_EQ(queries.IsLoadingDone(), 1);

    // A plain screen under the comics id is no comics screen.
    screens.AddScreen(std::make_unique<Screen>(kScreenComics));
    EXPECT_EQ(queries.IsComicsEndingSequence(), 0);
    auto comics = std::make_unique<ComicsScreen>();
    comics->endingSequence = 1;
    Screen* shown = screens.AddScreen(std::move(comics));
    EXPECT_EQ(queries.IsComicsEndingSequence(), 1);
    screens.RemoveScreen(shown);
    EXPECT_EQ(queries.IsComicsEndingSequence(), 0);
}

// Only the first manager registers itself: the second, created while the first exists, leaves
// g_ScreenQueries alone. When both have gone out of scope, the pointer is null again. The saved
// value is restored at the end.
TEST(ScreenQueriesTest, TheFirstScreenManagerRegistersItsQueriesUntilItGoes) {
    ScreenQueries* saved = g_ScreenQueries;
    g_ScreenQueries = nullptr;
    {
        ScreenManager screens;
        EXPECT_EQ(g_ScreenQueries, &screens);
        ScreenManager second;
        EXPECT_EQ(g_ScreenQueries, &screens);
    }
    EXPECT_EQ(g_ScreenQueries, nullptr);
    g_ScreenQueries = saved;
}

}  // namespace

namespace {

// The screens burn their pictures in and out through the world's one grid.
TEST(ScreenWorldTest, TheTransitionOperationsReachTheWorldsGrid) {
    // Every ScreenWorld call here goes to the global game world, which must exist.
    ASSERT_NE(g_GameWorld, nullptr);
    ScreenWorld world;
    world.StartScreenTransition();
    EXPECT_EQ(world.IsTransitionRunning(), 1);
    EXPECT_EQ(world.WasTransitionDrawn(), 1);
    world.ClearTransitionDrawn();
    EXPECT_EQ(g_GameWorld->transitionDrawn, 0);
    for (int i = 0; i < 10; ++i) world.UpdateScreenTransition(0.1f);
    EXPECT_GT(world.GetTransitionProgress(), 0.0f);
    EXPECT_EQ(world.GetTransitionProgress(), g_GameWorld->transitionProgress);
    world.SetTransitionRunning(0);
    EXPECT_EQ(g_GameWorld->transitionActive, 0);
    world.StopTransitionSound();
    EXPECT_EQ(g_GameWorld->transitionSoundVoice, -1);
    // The transition leaves cells in the global world; clearing them means later tests do not
    // start with them.
    g_GameWorld->transitionCells.clear();
}

}  // namespace
