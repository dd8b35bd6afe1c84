#pragma once
// The size of a window as the display server has it, apart from SDL's own record.

#include <cstdint>

namespace platform {

// The client size the X server gives the SDL window (SDL_Window*); false when the window is not
// on X11, where SDL's own figure is the truth. SDL takes a full-screen request as granted and
// reports the mode's size even when no window manager acted on it.
bool ServerWindowSize(void* sdlWindow, int32_t* width, int32_t* height);

}  // namespace platform
