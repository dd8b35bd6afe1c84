// Reads the match-three data file made from the fuzzer's bytes (with an even first byte, as the
// file's text; else as the records, one small signed number a byte, behind an image prefix),
// then opens the game, runs it, presses and drags on the cells and beside the grid, asks for
// the hint and draws it on a recording device. The board's images are not there, and every draw
// looks each missing image up on disk again (a case-insensitive scan of its folders), so the
// draws of an input are bounded by the cells they draw: a board of 8 x 8 is drawn 4 times, one
// of more than 300 cells not at all.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "core/application.h"
#include "core/random.h"
#include "fixtures/game_folders.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"
#include "minigames/match_three_minigame.h"
#include "platform/recording_device.h"
#include "render/sprite_renderer.h"

namespace {

// The recording device and a screen renderer for the whole run.
struct Drawing {
    Drawing() {
        g_Application->SetFrameForTesting(800, 600, 6);
        device = gfx::CreateRecordingDevice();
        g_Application->SetDevice(device.get());
        renderer.CreateLayers();
        g_Application->SetScreenRenderer(&renderer);
    }
    std::unique_ptr<gfx::Device> device;
    SpriteRenderer renderer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameFolders folders;  // a fresh executable and per-user folder for the run
    static Drawing drawing;
    if (size > 1 << 12) return 0;
    if (size == 0) return 0;
    std::string text;
    if (data[0] % 2 == 0) {
        text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        text = "p\n";
        for (size_t i = 1; i + 1 < size; i += 2) {
            text += std::to_string(static_cast<int8_t>(data[i])) + ";" +
                    std::to_string(static_cast<int8_t>(data[i + 1])) + ";\n";
        }
    }
    folders.WriteExe("DATA/m3.txt", text);
    SeedRandom(static_cast<uint32_t>(size));
    {
        MatchThreeMinigame game(size % 2 == 0 ? "soup" : "alchemy", "data\\m3.txt");
        game.Open();
        for (int32_t frame = 0; frame < 12; ++frame) game.Update(0.05f, nullptr, nullptr);
        const Vector3 origin = MatchThreeMinigame::BoardOrigin();
        const int32_t cells = game.columns * game.rows;
        constexpr int32_t kCellDraws = 300;
        const int32_t draws = kCellDraws / std::max(cells, 1);
        const int32_t drawEvery = draws > 0 ? std::max(1, 40 / draws) : 0;
        for (int32_t step = 0; step < 40; ++step) {
            // Presses walk over the cells (and one past them), with drags to each side.
            const int32_t cell = cells > 0 ? (step * 7) % (cells + 1) : step;
            const Vector3 at = origin + game.CellPositionOfIndex(cell) +
                               Vector3(game.cellWidth / 2.0f, game.cellHeight / 2.0f, 0.0f);
            const auto x = static_cast<int32_t>(at.x);
            const auto y = static_cast<int32_t>(at.y);
            game.OnMouseMove(x, y);
            game.OnMouseDown(x, y, step % 5 == 4 ? 2 : 0, nullptr, nullptr);
            const int32_t reach = static_cast<int32_t>(game.cellWidth + game.cellHeight);
            game.OnMouseMove(x + ((step & 1) != 0 ? reach : -reach), y + ((step & 2) != 0 ? reach : 0));
            game.OnMouseUp(x, y, 0);
            if (step % 9 == 0) game.UseHint();
            for (int32_t frame = 0; frame < 5; ++frame) game.Update(0.1f, nullptr, nullptr);
            if (drawEvery > 0 && step % drawEvery == 0) game.Draw(1.0f, drawing.device.get());
        }
        game.ArrangeSolution();
        const auto copy = game.Clone();
        for (int32_t frame = 0; frame < 45; ++frame) game.Update(0.05f, nullptr, nullptr);
        copy->Update(0.05f, nullptr, nullptr);
        if (drawEvery > 0) copy->Draw(1.0f, drawing.device.get());
        game.Reset();
    }
    g_Application->GetAnimationManager().DeleteAll();
    g_Application->GetTextureManager().DeleteAll();
    return 0;
}
