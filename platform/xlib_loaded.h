#pragma once
// Xlib as SDL loaded it, for the few requests to the X server that SDL does not make. This header
// brings in Xlib's own, whose macros (None, Bool, Status) clash with our names: only the files
// kept apart for them include it.

#include <X11/Xlib.h>

namespace platform::xlib {

struct Functions {
    decltype(&XSync) sync = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XSetIOErrorHandler) setIOErrorHandler = nullptr;
    decltype(&XGetInputFocus) getInputFocus = nullptr;
    decltype(&XSetInputFocus) setInputFocus = nullptr;
    decltype(&XGetWindowAttributes) getAttributes = nullptr;
    decltype(&XTranslateCoordinates) translateCoordinates = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XChangeProperty) changeProperty = nullptr;
    decltype(&XGetWindowProperty) getProperty = nullptr;
    bool loaded = false;  // every one of them found
};

// Xlib's functions once SDL has loaded the library (looked up again until then).
const Functions& Loaded();

// The display and X window of an SDL window (SDL_Window*) on X11.
struct Target {
    Display* display = nullptr;
    ::Window window = 0;
    ::Window root = 0;
    explicit operator bool() const { return display != nullptr && window != 0; }
};

// The window's target; empty off X11 or without Xlib.
Target TargetOf(void* sdlWindow);

}  // namespace platform::xlib
