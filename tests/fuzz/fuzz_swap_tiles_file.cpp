// The swap-tile data file: built, opened and played from the fuzzer's bytes, with presses on
// the cells in turn (and beside the grid).
#include "fuzz_holmes_game.h"
#include "minigames/swap_tiles_minigame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return RunHolmesGame<SwapTilesMinigame>(data, size, [](Minigame& base, int32_t step, int32_t* x, int32_t* y) {
        auto& game = static_cast<SwapTilesMinigame&>(base);
        const int32_t cells = game.CellCount();
        const int32_t cell = cells > 0 ? (step * 5) % (cells + 1) : step;
        const Vector3 at = game.GetCellPosition(cell);
        *x = Minigame::BoardOriginX() + static_cast<int32_t>(at.x) + 3;
        *y = Minigame::BoardOriginY() + static_cast<int32_t>(at.y) + 3;
    });
}
