// Builds the pipes board from the fuzzer's bytes as its data file, opens it and plays it: frames,
// moves and presses of every button over a grid of points taken from the input, a hint, a
// drawing on a recording device and a clone. The board never holds more cells than the file has
// pairs, and the hovered cell is a place of the grid or none: a grid with fewer cells than
// places hovers places without a cell, which the game shows and presses as no cell.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/application.h"
#include "fixtures/game_folders.h"
#include "minigames/pipes_minigame.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/recording_device.h"

namespace {

void CheckHover(const PipesMinigame& game) {
    const int64_t places = static_cast<int64_t>(game.columns) * game.rows;
    if (game.hoverCell < -1 || (game.hoverCell >= 0 && game.hoverCell >= places)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameFolders folders;
    static std::unique_ptr<gfx::Device> device =
        gfx::CreateRecordingDevice(gfx::PresentParameters{}, gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal));
    if (size > 1 << 14) return 0;
    g_Application->SetDevice(device.get());
    folders.WriteExe("DATA/romeo_minigame/romeo_pipe.txt", std::string(reinterpret_cast<const char*>(data), size));

    PipesMinigame game("pipes", "data\\romeo_minigame\\romeo_pipe.txt");
    game.Open();
    // Every cell comes from a pair, and a pair may be its first number alone with the blank after
    // it ("1\n"): at least two bytes, the last pair one.
    if (game.cells.size() > size / 2 + 1) __builtin_trap();
    const auto byte = [&](size_t i) { return size > i ? data[i] : uint8_t{0}; };
    const int32_t stepX = 5 + byte(0) % 60;
    const int32_t stepY = 5 + byte(1) % 60;
    for (int32_t frame = 0; frame < 3; ++frame) game.Update(0.3f, nullptr, nullptr);
    int32_t n = 0;
    for (int32_t y = -10; y < 620; y += stepY) {
        for (int32_t x = -10; x < 820; x += stepX) {
            game.OnMouseMove(x, y);
            CheckHover(game);
            game.OnMouseDown(x, y, n % 3, nullptr, nullptr);
            CheckHover(game);
            if (++n % 7 == 0) game.Update(0.1f, nullptr, nullptr);
        }
    }
    game.hintCooldown = 0.0f;
    game.UseHint();
    game.Update(0.3f, nullptr, nullptr);
    game.Draw(1.0f, device.get());
    auto copy = game.Clone();
    if (copy == nullptr) __builtin_trap();
    game.ArrangeSolution();
    game.Update(0.1f, nullptr, nullptr);
    game.Reset();
    if (!game.cells.empty()) __builtin_trap();
    g_Application->SetDevice(nullptr);
    return 0;
}
