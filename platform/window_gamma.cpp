#include "platform/window_gamma.h"

#include <SDL.h>

#include <utility>

namespace platform {

WindowGamma::WindowGamma(SDL_Window* window)
    : WindowGamma(
          [window](gfx::GammaRamp* ramp) {
              return SDL_GetWindowGammaRamp(window, ramp->red.data(), ramp->green.data(), ramp->blue.data()) == 0;
          },
          [window](const gfx::GammaRamp& ramp) {
              return SDL_SetWindowGammaRamp(window, ramp.red.data(), ramp.green.data(), ramp.blue.data()) == 0;
          }) {}

WindowGamma::WindowGamma(Read readRamp, Write writeRamp) : read(std::move(readRamp)), write(std::move(writeRamp)) {}

WindowGamma::~WindowGamma() {
    Restore();
}

void WindowGamma::Show(const gfx::GammaRamp& ramp, bool fullScreen) {
    if (!fullScreen) {
        Restore();
        return;
    }
    if (!desktopKnown) desktopKnown = read(&desktop);
    if (!desktopKnown) return;
    // A write that fails may still have reached the display in part: the desktop's ramp goes
    // back all the same.
    changed = true;
    write(ramp);
}

void WindowGamma::Restore() {
    if (!changed) return;
    changed = false;
    write(desktop);
}

}  // namespace platform
