#pragma once
// Shared part of the swap-tile and chemistry data-file targets: the fuzzer's bytes are the data
// file; the game is built from it, opened and run, pressed and hovered where its board says,
// hinted, drawn on a recording device, arranged, cloned and run to its end. Element pictures of
// the prefix "p" exist (20 x 20, a transparent corner), so short inputs reach the hit tests. An
// input with an odd first byte is read as the pairs, one small signed number a byte, behind
// the prefix "p", so that short inputs make real boards.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "core/application.h"
#include "core/random.h"
#include "fixtures/game_folders.h"
#include "fixtures/texture_files.h"
#include "image/texture_manager.h"
#include "minigames/minigame.h"
#include "platform/recording_device.h"
#include "render/sprite_renderer.h"
#include "scene/game_world.h"

// A screen point of the board for the step; the game's own points come first.
using BoardPoints = std::function<void(Minigame& game, int32_t step, int32_t* x, int32_t* y)>;

template <typename Game>
int RunHolmesGame(const uint8_t* data, size_t size, const BoardPoints& points) {
    static GameFolders folders;  // a fresh executable and per-user folder for the run
    static SpriteRenderer renderer;
    static std::unique_ptr<gfx::Device> device = [] {
        for (int32_t i = 1; i <= 15; ++i) {
            texfix::Picture picture(20, 20, 0xFF8060C0u);
            picture.FillRect(0, 0, 5, 5, 0u);
            char name[48];
            std::snprintf(name, sizeof(name), i <= 14 ? "DATA/p_elements%02i_mm00.png" : "DATA/p_water01_mm00.png", i);
            texfix::WriteWithMagick(folders.ExeFolder() / name, picture, true);
            std::snprintf(name, sizeof(name), "DATA/p%02i_mm00.png", i - 1);
            texfix::WriteWithMagick(folders.ExeFolder() / name, picture, true);
        }
        return gfx::CreateRecordingDevice();
    }();
    if (size > 1 << 12) return 0;
    g_Application->SetDevice(device.get());
    g_Application->SetFrameForTesting(800, 600, 6);
    renderer.CreateLayers();
    g_Application->SetScreenRenderer(&renderer);
    SeedRandom(static_cast<uint32_t>(size));
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] % 2 == 1) {
        text = "p\n";
        for (size_t i = 1; i + 1 < size; i += 2) {
            text += std::to_string(static_cast<int8_t>(data[i])) + ";" + std::to_string(static_cast<int8_t>(data[i + 1])) +
                    ";\n";
        }
    }
    folders.WriteExe("DATA/fuzz/game.txt", text);
    {
        Game game("fuzz", "data\\fuzz\\game.txt");
        game.LoadResources();
        game.Open();
        for (int i = 0; i < 3; ++i) game.Update(0.25f, nullptr, nullptr);
        for (int32_t step = 0; step < 24; ++step) {
            int32_t x = 0;
            int32_t y = 0;
            points(game, step, &x, &y);
            game.OnMouseMove(x, y);
            game.OnMouseDown(x, y, step % 7 == 6 ? 2 : 0, nullptr, nullptr);
            game.OnMouseUp(x, y, 0);
            if (step % 5 == 0) {
                game.hintCooldown = 0.0f;
                game.UseHint();
            }
            for (int frame = 0; frame < 3; ++frame) game.Update(0.1f, nullptr, nullptr);
            game.Draw(1.0f, device.get());
        }
        std::unique_ptr<LevelMinigame> copy = game.Clone();
        game.ArrangeSolution();
        for (int i = 0; i < 12; ++i) {
            game.Update(0.25f, nullptr, nullptr);
            game.Draw(1.0f, device.get());
        }
        copy->Update(0.1f, nullptr, nullptr);
        copy->Draw(1.0f, device.get());
        game.Reset();
        game.ArrangeSolution();
        game.UseHint();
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
