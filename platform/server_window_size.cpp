// Kept apart from the window system: Xlib's headers define macros (None, Bool, Status) that
// clash with our names.
#include "platform/server_window_size.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

namespace platform {

bool ServerWindowGeometry(void* sdlWindow, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    if (window == nullptr || x == nullptr || y == nullptr || width == nullptr || height == nullptr) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL loads Xlib itself; use the copy it loaded.
    static void* const xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return false;
    static const auto sync = reinterpret_cast<decltype(&XSync)>(::dlsym(xlib, "XSync"));
    static const auto attributes =
        reinterpret_cast<decltype(&XGetWindowAttributes)>(::dlsym(xlib, "XGetWindowAttributes"));
    static const auto translate =
        reinterpret_cast<decltype(&XTranslateCoordinates)>(::dlsym(xlib, "XTranslateCoordinates"));
    if (sync == nullptr || attributes == nullptr || translate == nullptr) return false;
    Display* display = info.info.x11.display;
    sync(display, False);
    XWindowAttributes attrs{};
    if (attributes(display, info.info.x11.window, &attrs) == 0) return false;
    int rootX = 0;
    int rootY = 0;
    ::Window child = 0;
    if (translate(display, info.info.x11.window, attrs.root, 0, 0, &rootX, &rootY, &child) == 0) return false;
    *x = rootX;
    *y = rootY;
    *width = attrs.width;
    *height = attrs.height;
    return true;
}

}  // namespace platform
