#pragma once
// The gamma ramp the display shows for the game's window: the game's own while it is full
// screen, the desktop's otherwise. The desktop's ramp is read before the window's first own
// ramp and put back when the window leaves full screen and when this object goes. While the
// window is full screen, SDL itself shows the desktop's ramp whenever the window loses the
// input focus and the window's ramp again when it regains it.

#include <functional>

#include "platform/gfx_types.h"

struct SDL_Window;

namespace platform {

class WindowGamma {
public:
    // Reading and writing the ramp the display shows for the window; false on failure.
    using Read = std::function<bool(gfx::GammaRamp*)>;
    using Write = std::function<bool(const gfx::GammaRamp&)>;

    // Through SDL_GetWindowGammaRamp and SDL_SetWindowGammaRamp on the window.
    explicit WindowGamma(SDL_Window* window);
    WindowGamma(Read read, Write write);
    ~WindowGamma();
    WindowGamma(const WindowGamma&) = delete;
    WindowGamma& operator=(const WindowGamma&) = delete;

    // The game's ramp when `fullScreen`; otherwise the desktop's ramp goes back (when the
    // window's was changed). When the desktop's ramp cannot be read, nothing is changed.
    void Show(const gfx::GammaRamp& ramp, bool fullScreen);
    // Puts the desktop's ramp back when the window's was changed.
    void Restore();
    // The window's ramp was changed from the desktop's and not put back yet.
    bool Changed() const { return changed; }

private:
    Read read;
    Write write;
    gfx::GammaRamp desktop;
    bool desktopKnown = false;
    bool changed = false;
};

}  // namespace platform
