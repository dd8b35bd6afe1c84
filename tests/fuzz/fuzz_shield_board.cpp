// Builds a shield board from the fuzzer's bytes, opens it, runs it and clicks it: the lists
// never outgrow the data, every colour a click or hint sets is a pot index or a target, and the
// clone carries the same board.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "minigames/minigame_data_file.h"
#include "minigames/shield_minigame.h"

namespace {

// A screen coordinate near a board position (positions come from the data as any int32).
int32_t Near(float position) {
    return static_cast<int32_t>(std::clamp(position, -1.0e6f, 1.0e6f));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ShieldMinigame game("shield", nullptr);
    MinigameDataFile file(data, size);
    game.ReadBoard(file);
    // Each element after the first of its list took at least one byte of the data.
    if (game.paints.size() > size + 1 || game.regions.size() > size + 1) __builtin_trap();
    game.Open();
    game.Update(0.6f, nullptr, nullptr);
    if (game.state != 2) __builtin_trap();
    for (int32_t button = 0; button < 3; ++button) {
        for (const auto& paint : game.paints) {
            game.OnMouseDown(Near(paint->position.x), Near(paint->position.y), button, nullptr, nullptr);
        }
        for (const auto& region : game.regions) {
            game.OnMouseDown(Near(region->position.x), Near(region->position.y), button, nullptr, nullptr);
        }
    }
    game.UseHint();
    for (const auto& region : game.regions) {
        if (region->colour != -1 && region->colour != region->targetColour &&
            (region->colour < 0 || static_cast<size_t>(region->colour) >= game.paints.size()))
            __builtin_trap();
    }
    game.Update(0.1f, nullptr, nullptr);
    if (game.Draw(1.0f, nullptr) == 0) __builtin_trap();
    auto copy = game.Clone();
    const auto& clone = static_cast<const ShieldMinigame&>(*copy);
    if (clone.regions.size() != game.regions.size() || clone.paints.size() != game.paints.size()) __builtin_trap();
    game.ArrangeSolution();
    if (game.WrongRegionCount() != 0) __builtin_trap();
    return 0;
}
