// The chemistry data file: built, opened and played from the fuzzer's bytes, with presses on the
// element positions the file gave (and one past them).
#include "fuzz_holmes_game.h"
#include "minigames/chemistry_minigame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return RunHolmesGame<ChemistryMinigame>(data, size, [](Minigame& base, int32_t step, int32_t* x, int32_t* y) {
        auto& game = static_cast<ChemistryMinigame&>(base);
        const size_t count = game.elementPositions.size();
        const size_t e = static_cast<size_t>(step) % (count + 1);
        const Vector3 at = e < count ? game.elementPositions[e] + Vector3(12.0f, 12.0f, 0.0f) : Vector3(400, 300, 0);
        *x = Minigame::BoardOriginX() + static_cast<int32_t>(at.x);
        *y = Minigame::BoardOriginY() + static_cast<int32_t>(at.y);
    });
}
