#pragma once
// The place of a window as the display server has it, apart from SDL's own record.

#include <cstdint>

namespace platform {

// The client area of an SDL window (SDL_Window*) as the X server has it: its top left corner on
// the root window and its size. False when the window is not on X11, where SDL's own figures
// are the truth. SDL takes a full-screen request as granted and reports the mode's size even
// when no window manager acted on it.
bool ServerWindowGeometry(void* sdlWindow, int32_t* x, int32_t* y, int32_t* width, int32_t* height);

}  // namespace platform
