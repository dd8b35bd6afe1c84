#pragma once
// Shared body of the tray puzzles' data-file targets: the fuzzer's bytes are the data file; the
// mini-game is built from it, opened, and played for a few frames with presses over the tray and
// the board, a hint, the solved arrangement, a clone and drawing on a recording device. Pieces of
// the prefix "p" have pictures (two of them with transparent cells), so short inputs reach the
// hit tests, masks and snapping.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/application.h"
#include "flow/screen_manager.h"
#include "fixtures/game_folders.h"
#include "fixtures/texture_files.h"
#include "image/texture_manager.h"
#include "minigames/minigame.h"
#include "platform/gfx_device.h"
#include "platform/recording_device.h"
#include "scene/game_world.h"

template <typename Game>
int RunTrayGame(const uint8_t* data, size_t size) {
    static GameFolders folders;  // a fresh executable and per-user folder for the run
    static std::unique_ptr<gfx::Device> device = [] {
        for (int32_t i = 1; i <= 9; ++i) {
            texfix::Picture picture(20 + 10 * (i % 3), 20 + 20 * (i % 2), 0xFF8060C0u);
            picture.FillRect(0, 0, 10, 10, 0u);
            char name[32];
            std::snprintf(name, sizeof(name), "DATA/p%02i_mm00.png", i);
            texfix::WriteWithMagick(folders.ExeFolder() / name, picture, true);
        }
        return gfx::CreateRecordingDevice();
    }();
    if (size > 1 << 14) return 0;
    g_Application->SetDevice(device.get());
    g_Application->SetFrameForTesting(800, 600, 6);
    // The boards draw through the screen manager, as in the game.
    static const bool layers = g_ScreenManager != nullptr && g_ScreenManager->CreateLayers() == 0;
    g_Application->SetScreenRenderer(layers ? g_ScreenManager : nullptr);
    folders.WriteExe("DATA/fuzz/tray.txt", std::string(reinterpret_cast<const char*>(data), size));
    {
        Game game("fuzz", "data\\fuzz\\tray.txt");
        game.LoadResources();
        game.Open();
        for (int i = 0; i < 3; ++i) game.Update(0.25f, nullptr, nullptr);
        const int32_t points[][3] = {{40, 110, 0},  {100, 200, 0}, {300, 180, 0}, {150, 300, 2},
                                     {420, 180, 0}, {60, 520, 0},  {120, 140, 0}, {460, 190, 0}};
        for (int round = 0; round < 3; ++round) {
            for (const auto& p : points) {
                game.OnMouseMove(p[0], p[1]);
                game.OnMouseDown(p[0], p[1], p[2], nullptr, nullptr);
                game.Update(0.05f, nullptr, nullptr);
            }
            for (const auto& piece : game.Pieces()) {
                const int32_t x = static_cast<int32_t>(piece->position.x) + Minigame::BoardOriginX();
                const int32_t y = static_cast<int32_t>(piece->position.y) + Minigame::BoardOriginY();
                game.OnMouseDown(x, y, 0, nullptr, nullptr);
                game.OnMouseDown(x + 300, y, 0, nullptr, nullptr);
                break;
            }
            game.hintCooldown = 0.0f;
            game.UseHint();
            game.Draw(1.0f, device.get());
            game.Update(0.3f, nullptr, nullptr);
        }
        std::unique_ptr<LevelMinigame> copy = game.Clone();
        game.ArrangeSolution();
        for (int i = 0; i < 8; ++i) {
            game.Update(0.25f, nullptr, nullptr);
            game.Draw(1.0f, device.get());
        }
        game.ReleaseResources();
    }
    if (g_GameWorld != nullptr) {
        g_GameWorld->ClearEffects();
        g_GameWorld->ClearTextBalloons();
    }
    g_Application->GetTextureManager().DeleteAll();
    device->ClearCallLog();
    g_Application->SetScreenRenderer(nullptr);
    g_Application->SetDevice(nullptr);
    return 0;
}
