/*
 * Drives a screen's alpha through its opening and closing fades: below 0.7 the world's transition
 * progress sets the alpha, above 0.7 the alpha moves by the frame step, and without a world the
 * burn part is skipped at once.
 */
#include "flow/page_burn.h"

#include <algorithm>

#include "flow/screen.h"
#include "flow/screen_world.h"

int32_t UpdateBurnOpening(Screen& screen, ScreenWorld* world, float step) {
    if (screen.opacity < 0.7f) {
        if (world != nullptr) {
            world->UpdateScreenTransition(step);
            screen.opacity = 0.7f * world->GetTransitionProgress();
        }
        if (world == nullptr || world->IsTransitionRunning() == 0) {
            screen.opacity = 0.7f;
            // The burnt-in page stays whole until the screen is active.
            if (world != nullptr) world->SetTransitionRunning(1);
            return kBurnBurntIn;
        }
        return kBurnRunning;
    }
    // Past 0.7 the step is added directly: from 0.7 with steps of 0.2 the alpha goes to 0.9, then
    // 1.1 clamped to 1, and kBurnShown is returned.
    screen.opacity += step;
    if (screen.opacity < 1.0f) return kBurnRunning;
    screen.opacity = 1.0f;
    return kBurnShown;
}

bool UpdateBurnClosing(Screen& screen, ScreenWorld* world, float step) {
    if (screen.opacity > 0.7f) {
        screen.opacity = std::max(0.7f, screen.opacity - step);
        return false;
    }
    if (world != nullptr) {
        world->UpdateScreenTransition(step);
        // Progress 0 gives 0.7 and progress 1 gives 0; the close ends once the alpha reaches 0 or
        // the transition stops running.
        screen.opacity = 0.7f - 0.7f * world->GetTransitionProgress();
    }
    if (screen.opacity > 0.0f && world != nullptr && world->IsTransitionRunning() != 0) return false;
    screen.opacity = 0.0f;
    screen.closed = 1;
    return true;
}

void DrawBurnTransition(const Screen& screen, ScreenWorld* world, int32_t texture, gfx::Device* device) {
    if (world == nullptr) return;
    if (screen.phase == kPhaseFadingIn) world->DrawTransitionOpening(texture, 1.0f, device);
    if (screen.phase == kPhaseFadingOut) world->DrawTransitionClosing(texture, 1.0f, device);
}
