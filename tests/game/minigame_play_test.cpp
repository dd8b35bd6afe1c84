// Mini-games played through window messages handed to the application in the game state: the
// screen manager passes the frames and the mouse to a world host that drives a level read from a
// level file; the level makes its mini-games through the process's world, flow and factory. A
// script opens the test mini-game, a click on the skip bar's area solves it (no skip) and its
// "IS_DONE" trigger shows its text; the close button closes another one unsolved; a chest fades
// its 2D scene with its alpha squared, keeps its close button and hands other clicks' hovered
// object to the level. Through the game world itself, a replay ends on Escape with the mini-game
// list back on the replayed game's page.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "minigame_play_env.h"
#include "core/game_options.h"
#include "fixtures/texture_files.h"
#include "image/texture_manager.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "flow/minigame_list_screen.h"
#include "flow/screen_world.h"
#include "fixtures/chest_scene.h"
#include "fixtures/stand_ins.h"
#include "minigames/chest_minigame.h"
#include "platform/cp1251.h"
#include "leveldata/minigame_hud_assets.h"
#include "leveldata/screen_queries.h"
#include "minigames/minigame.h"
#include "minigames/test_minigame.h"
#include "platform/recording_device.h"
#include "platform/window.h"
#include "scene/game_world.h"
#include "scene/level.h"

namespace {

using platform::MessageKind;

TEST_F(MinigamePlayThroughMessagesTest, AScriptOpensTheTestMiniGameAClickSolvesItAndItsConditionFires) {
    Level& level = LoadLevel("TestMinigame");
    ASSERT_EQ(level.Minigames.size(), 1u);
    auto* game = dynamic_cast<TestMinigame*>(level.Minigames[0].get());
    ASSERT_NE(game, nullptr);
    RunFrames(20);
    ASSERT_EQ(game->state, 2);
    EXPECT_TRUE(Balloons().empty());

    // A click on the skip bar's area counts as a click on the board.
    Click(Minigame::LayoutX() + 34 + 5, Minigame::LayoutY() + 81 + 5);
    EXPECT_EQ(game->solved, 1);
    EXPECT_EQ(game->skipBarActive, 0);
    RunFrames(20);
    EXPECT_EQ(game->state, 0);
    EXPECT_EQ(level.GetActiveMinigame(), nullptr);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Done!"});
}

TEST_F(MinigamePlayThroughMessagesTest, TheCloseButtonClosesItUnsolved) {
    Level& level = LoadLevel("Unknown mini-game");
    ASSERT_EQ(level.Minigames.size(), 1u);
    auto& game = static_cast<Minigame&>(*level.Minigames[0]);
    RunFrames(20);
    ASSERT_EQ(game.state, 2);
    Click(Minigame::LayoutX() + 752 + 20, Minigame::LayoutY() + 83 + 20);
    EXPECT_EQ(game.state, 3);
    RunFrames(20);
    EXPECT_EQ(game.state, 0);
    EXPECT_EQ(game.solved, 0);
    EXPECT_TRUE(Balloons().empty());
    EXPECT_EQ(app->GetProfile(app->GetCurrentProfileIndex())->MinigameSolved[0], 0);
}

TEST_F(MinigamePlayThroughMessagesTest, AChestFadesItsSceneAndHandsItsClicksToTheLevel) {
    static constexpr const auto& title = "Холмс. Сундук Холмса"_cp1251;
    static constexpr const auto& sceneName = "Холмс. 2D Сундук Холмса"_cp1251;
    Level& level = LoadLevel(title.str());
    level.Name = "Hall";
    int marker = 0;
    const ChestScene added = AddChestScene(*g_GameWorld, sceneName, reinterpret_cast<SceneObject*>(&marker));
    StandInLevelMinigame& innerRef = *added.inner;
    Level& sceneRef = *added.level;
    auto* chest = dynamic_cast<ChestMinigame*>(level.FindMinigame(title));
    ASSERT_NE(chest, nullptr);

    RunFrames(3);  // opened by the script; 0.08 s into the fade
    ASSERT_EQ(chest->state, 1);
    EXPECT_GT(chest->alpha, 0.0f);
    EXPECT_FLOAT_EQ(sceneRef.Fade, chest->alpha * chest->alpha);
    EXPECT_EQ(sceneRef.Running, 1);
    RunFrames(20);
    ASSERT_EQ(chest->state, 2);
    EXPECT_FLOAT_EQ(sceneRef.Fade, 1.0f);

    Click(400, 300);
    EXPECT_EQ(innerRef.presses, 1);
    EXPECT_EQ(level.ClickObject, reinterpret_cast<SceneObject*>(&marker));
    Click(Minigame::LayoutX() + 752 + 20, Minigame::LayoutY() + 83 + 20);
    EXPECT_EQ(innerRef.presses, 1);
    EXPECT_EQ(chest->state, 3);
    EXPECT_LT(chest->UseHint(), 0);  // the world gives the scene hint
    RunFrames(20);
    EXPECT_EQ(sceneRef.Running, 0);
    EXPECT_EQ(chest->solved, 0);
}

TEST_F(MinigamePlayThroughMessagesTest, AReplayEndsOnEscapeWithTheListOnTheGamesPage) {
    static constexpr const auto& title = "Холмс. Соединить провода"_cp1251;  // replay index 27
    screens->SetWorld(nullptr);  // the screen manager's own world: the game world
    ASSERT_EQ(g_GameWorld->StartMinigameReplay(title), 0);
    ASSERT_NE(g_GameWorld->replayMinigame, nullptr);
    EXPECT_EQ(g_GameWorld->replayMinigame->title, title.view());
    app->HandleMessage(nullptr, MessageKind::KeyDown, 27, 0);
    ASSERT_EQ(screens->GetScreenCount(), 1);
    auto* list = dynamic_cast<MiniGameListScreen*>(screens->GetScreen(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->page, 27 / MiniGameListScreen::kEntriesPerPage);
    screens->Reset();
    g_GameWorld->SetMinigameReplay(0);
    g_GameWorld->replayMinigame.reset();
}

}  // namespace
