#pragma once
// The keyboard focus and the stacking of windows among the X server's other clients, where SDL
// does not reach: what a window manager does for its windows, done by hand when none runs.
// Every function takes an SDL window (SDL_Window*) for its display and does nothing off X11.

#include <cstdint>

namespace platform {

// True on an X server where no window manager runs (no client redirects the root window's
// structure requests): nobody there hands the keyboard focus on but the clients themselves.
bool IsUnmanagedX11Display(void* sdlWindow);

// The X window that holds the keyboard focus; 0 for none, the root or the pointer's window.
uint64_t KeyboardFocusHolder(void* sdlWindow);

// The window's own X id; 0 off X11.
uint64_t X11WindowId(void* sdlWindow);

// Gives the keyboard focus to the X window `holder` when it still exists and shows; false when
// it does not.
bool GiveKeyboardFocus(void* sdlWindow, uint64_t holder);

// Marks a window that has not been shown yet as a dialog, as the desktop's conventions name a
// message box.
void MarkAsDialog(void* sdlWindow);

// True when a shown window of this program (the same WM_CLASS, any process), other than a
// dialog, lies over part of the window.
bool CoveredByThisProgram(void* sdlWindow);

}  // namespace platform
