/*
 * Finds Xlib's entry points in the copy of libX11 already mapped into the process, and gives the X
 * display, window and root window of an SDL window. Load opens the library with RTLD_NOLOAD, so it
 * never loads Xlib itself. Loaded keeps the table in a static and repeats the lookup on each call
 * until every symbol is found. TargetOf answers empty until then.
 */
#include "platform/xlib_loaded.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <type_traits>

namespace platform::xlib {
namespace {

Functions Load() {
    Functions x;
    void* const library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return x;
    // Casts dlsym's void* to the member's own pointer type, which it takes from the reference the
    // lambda receives.
    const auto load = [library](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        return function != nullptr;
    };
    // The && chain stops at the first symbol not found. loaded then stays false, so the next
    // Loaded call looks everything up again.
    x.loaded = load(x.sync, "XSync") && load(x.setErrorHandler, "XSetErrorHandler") &&
               load(x.setIOErrorHandler, "XSetIOErrorHandler") && load(x.getInputFocus, "XGetInputFocus") &&
               load(x.setInputFocus, "XSetInputFocus") && load(x.getAttributes, "XGetWindowAttributes") &&
               load(x.translateCoordinates, "XTranslateCoordinates") && load(x.queryTree, "XQueryTree") &&
               load(x.free, "XFree") && load(x.internAtom, "XInternAtom") &&
               load(x.changeProperty, "XChangeProperty") && load(x.getProperty, "XGetWindowProperty");
    return x;
}

}  // namespace

const Functions& Loaded() {
    static Functions functions;
    if (!functions.loaded) functions = Load();
    return functions;
}

Target TargetOf(void* sdlWindow) {
    if (sdlWindow == nullptr) return {};
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo requires the caller's SDL version to be filled in before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || !Loaded().loaded)
        return {};
    Display* display = info.info.x11.display;
    return {display, info.info.x11.window, DefaultRootWindow(display)};
}

}  // namespace platform::xlib
