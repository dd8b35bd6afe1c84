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
#include "core/game_options.h"
#include "fixtures/app_fixture.h"
#include "fixtures/level_file.h"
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

// The screen manager's world: one level, updated with its trigger pass every frame and given
// the mouse.
class LevelHost : public ScreenWorld {
  public:
    int32_t Update(float step) override {
        if (level == nullptr) return 0;
        level->Update(step);
        level->RunTriggerPass();
        return 0;
    }
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button) override {
        return level != nullptr ? level->OnMouseDown(x, y, button) : 0;
    }
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override {
        return level != nullptr ? level->OnMouseUp(x, y, button) : 0;
    }
    int32_t OnMouseMove(int32_t x, int32_t y, int32_t /*dx*/, int32_t /*dy*/) override {
        return level != nullptr ? level->OnMouseMove(x, y) : 0;
    }
    Level* level = nullptr;
};

class MinigamePlayThroughMessagesTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        savedScreens = g_ScreenManager;
        savedQueries = g_ScreenQueries;
        g_ScreenManager = nullptr;
        screens = std::make_unique<ScreenManager>();
        screens->SetWorld(&host);
        MakeApp();
        g_GameOptions.lowDetail = 1;  // no frame-rate prompt over the world
        device = gfx::CreateRecordingDevice();
        app->SetDevice(device.get());
        app->SwitchState(kStateGame);
        app->SelectProfile(app->AddProfile("Ann"));
        WriteHud();
    }
    void TearDown() override {
        g_GameWorld->levels.clear();
        g_GameWorld->currentLevel = -1;
        g_GameWorld->ClearTextBalloons();
        for (int32_t& id : g_MinigameHudTextures) id = -1;
        g_HintRechargeAnimation = g_SolvedEffectAnimation = g_BlackOverlayTexture = -1;
        app->GetTextureManager().DeleteAll();
        app->SetDevice(nullptr);
        app.reset();
        device.reset();
        screens.reset();
        g_ScreenManager = savedScreens;
        g_ScreenQueries = savedQueries;
        AppTest::TearDown();
    }

    // The close button's picture, opaque; registered with the other HUD ids.
    void WriteHud() {
        const auto path = folders.ExeFolder() / "DATA" / "Interface_Test_1" / "back_mm00.png";
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(texfix::WriteWithMagick(path, texfix::Picture(40, 40, 0xFFC0C0C0u), true));
        RegisterMinigameHudAssets();
    }

    // The world's current level, read from a 2D level file whose triggers open `title` once and
    // show "Done!" once it is solved; open and shown.
    Level& LoadLevel(const std::string& title) {
        const std::string bytes = levelfix::LevelFile(levelfix::MinigameLevel(title, "Done!"));
        g_GameWorld->levels.clear();
        g_GameWorld->levels.push_back(std::make_unique<Level>());
        g_GameWorld->currentLevel = 0;
        Level& level = *g_GameWorld->levels[0];
        EXPECT_EQ(level.LoadFrom(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false), 0);
        level.Status = kLevelOpen2D;
        level.Running = 1;
        host.level = &level;
        return level;
    }

    void Click(int32_t x, int32_t y) {
        app->HandleMessage(nullptr, MessageKind::MouseMove, 0, platform::MakePointParam(x, y));
        app->HandleMessage(nullptr, MessageKind::LeftButtonDown, platform::kMouseFlagLeft,
                           platform::MakePointParam(x, y));
        app->HandleMessage(nullptr, MessageKind::LeftButtonUp, 0, platform::MakePointParam(x, y));
    }
    void RunFrames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            Advance(40);
            app->Update(tick, nullptr);
        }
    }
    static std::vector<std::string> Balloons() {
        std::vector<std::string> texts;
        for (const auto& balloon : g_GameWorld->textBalloons) texts.push_back(balloon->text);
        return texts;
    }

    LevelHost host;
    std::unique_ptr<ScreenManager> screens;
    std::unique_ptr<gfx::Device> device;
    ScreenManager* savedScreens = nullptr;
    ScreenQueries* savedQueries = nullptr;
};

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
