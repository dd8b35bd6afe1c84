#pragma once
// The fades of the full screens that cover a scene: they burn in and away through the world's
// page-burn transition, whose progress drives the screen's alpha up to 0.7; beyond it the alpha
// moves at 1.0 per second.

#include <cstdint>

namespace gfx {
class Device;
}
class Screen;
class ScreenWorld;

enum BurnOpening : int32_t {
    kBurnRunning = 0,
    // The burn-in finished this frame: the alpha stands at 0.7.
    kBurnBurntIn = 1,
    // The alpha reached 1 this frame: the caller makes the screen active.
    kBurnShown = 2,
};

int32_t UpdateBurnOpening(Screen& screen, ScreenWorld* world, float step);
// True in the frame the screen closes (alpha 0, closed flag set).
bool UpdateBurnClosing(Screen& screen, ScreenWorld* world, float step);
// The burning picture of the first render pass while opening or closing.
void DrawBurnTransition(const Screen& screen, ScreenWorld* world, int32_t texture, gfx::Device* device);
