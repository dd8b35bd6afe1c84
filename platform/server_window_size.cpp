// Kept apart from the window system: Xlib's headers define macros (None, Bool, Status) that
// clash with our names.
#include "platform/server_window_size.h"

#include "platform/xlib_loaded.h"

namespace platform {

bool ServerWindowGeometry(void* sdlWindow, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    if (x == nullptr || y == nullptr || width == nullptr || height == nullptr) return false;
    const xlib::Target target = xlib::TargetOf(sdlWindow);
    if (!target) return false;
    const xlib::Functions& x11 = xlib::Loaded();
    x11.sync(target.display, False);
    XWindowAttributes attrs{};
    if (x11.getAttributes(target.display, target.window, &attrs) == 0) return false;
    int rootX = 0;
    int rootY = 0;
    ::Window child = 0;
    if (x11.translateCoordinates(target.display, target.window, attrs.root, 0, 0, &rootX, &rootY, &child) == 0)
        return false;
    *x = rootX;
    *y = rootY;
    *width = attrs.width;
    *height = attrs.height;
    return true;
}

}  // namespace platform
