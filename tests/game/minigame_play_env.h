#pragma once
// Mini-games played through window messages handed to the application in the game state: the
// screen manager passes the frames and the mouse to a world host that drives a level read from a
// level file; the level makes its mini-games through the process's world, flow and factory.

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

class MinigamePlayEnv : public AppTest {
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
        Move(x, y);
        LeftDown(x, y);
        LeftUp(x, y);
    }
    // One message of the mouse at (x, y).
    void Move(int32_t x, int32_t y) {
        app->HandleMessage(nullptr, platform::MessageKind::MouseMove, 0, platform::MakePointParam(x, y));
    }
    void LeftDown(int32_t x, int32_t y) {
        app->HandleMessage(nullptr, platform::MessageKind::LeftButtonDown, platform::kMouseFlagLeft,
                           platform::MakePointParam(x, y));
    }
    void LeftUp(int32_t x, int32_t y) {
        app->HandleMessage(nullptr, platform::MessageKind::LeftButtonUp, 0, platform::MakePointParam(x, y));
    }
    void RunFrames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            Advance(40);
            app->Update(tick, nullptr);
        }
    }
    static std::vector<std::string> Balloons() {
        std::vector<std::string> texts;
        for (const auto& balloon : g_GameWorld->textBalloons) texts.push_back(balloon->Text);
        return texts;
    }

    LevelHost host;
    std::unique_ptr<ScreenManager> screens;
    std::unique_ptr<gfx::Device> device;
    ScreenManager* savedScreens = nullptr;
    ScreenQueries* savedQueries = nullptr;
};

