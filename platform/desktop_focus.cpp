// Kept apart from the window system: Xlib's headers define macros (None, Bool, Status) that
// clash with our names.
#include "platform/desktop_focus.h"

#include <X11/Xatom.h>

#include <string>
#include <vector>

#include "platform/xlib_loaded.h"

namespace platform {
namespace {

using xlib::Target;
using xlib::TargetOf;

const xlib::Functions& Functions() { return xlib::Loaded(); }

// Set by the error handler below while a trap is set.
bool g_RequestFailed = false;

int NoteFailedRequest(Display*, XErrorEvent*) {
    g_RequestFailed = true;
    return 0;
}

// Requests about other clients' windows, which may go at any moment: their errors are noted
// rather than fatal (the handler SDL installs ends the process).
class ErrorTrap {
public:
    explicit ErrorTrap(Display* trapped) : display(trapped) {
        Functions().sync(display, False);
        g_RequestFailed = false;
        previous = Functions().setErrorHandler(NoteFailedRequest);
    }
    ~ErrorTrap() {
        Functions().sync(display, False);
        Functions().setErrorHandler(previous);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // True when a request made so far failed.
    bool Failed() const {
        Functions().sync(display, False);
        return g_RequestFailed;
    }

private:
    Display* display = nullptr;
    XErrorHandler previous = nullptr;
};

// A window's property as bytes; empty when it has none.
std::string Property(Display* display, ::Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (Functions().getProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                                &left, &data) != Success ||
        data == nullptr) {
        return {};
    }
    const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    std::string bytes(reinterpret_cast<const char*>(data), count * unit);
    Functions().free(data);
    return bytes;
}

bool IsDialog(Display* display, ::Window window) {
    const Atom dialog = Functions().internAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    const std::string types = Property(display, window, Functions().internAtom(display, "_NET_WM_WINDOW_TYPE", False));
    for (size_t at = 0; at + sizeof(long) <= types.size(); at += sizeof(long)) {
        unsigned long type = 0;
        types.copy(reinterpret_cast<char*>(&type), sizeof type, at);
        if (type == dialog) return true;
    }
    return false;
}

// The children of a window, bottom of the stack first.
std::vector<::Window> Children(Display* display, ::Window window, ::Window* parent = nullptr) {
    ::Window root = 0;
    ::Window up = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    std::vector<::Window> list;
    if (Functions().queryTree(display, window, &root, &up, &children, &count) == 0) return list;
    if (children != nullptr) {
        list.assign(children, children + count);
        Functions().free(children);
    }
    if (parent != nullptr) *parent = up;
    return list;
}

// The root's child that holds the window: a window manager's frame around it, or itself.
::Window TopLevel(Display* display, ::Window window, ::Window root) {
    for (int depth = 0; depth < 16; ++depth) {
        ::Window parent = 0;
        Children(display, window, &parent);
        if (parent == 0) return 0;
        if (parent == root) return window;
        window = parent;
    }
    return 0;
}

// A program's window and its WM_CLASS.
struct Client {
    ::Window window = 0;
    std::string program;
};

// The client window in a top-level window: itself, or the window a manager's frame holds (the
// first one down with a WM_CLASS); none when there is no such window.
Client ClientIn(Display* display, ::Window window, int depth) {
    if (std::string program = Property(display, window, XA_WM_CLASS); !program.empty()) return {window, program};
    if (depth == 0) return {};
    for (const ::Window child : Children(display, window)) {
        if (Client client = ClientIn(display, child, depth - 1); client.window != 0) return client;
    }
    return {};
}

bool Overlap(const XWindowAttributes& a, const XWindowAttributes& b) {
    const int aRight = a.x + a.width + 2 * a.border_width;
    const int aBottom = a.y + a.height + 2 * a.border_width;
    const int bRight = b.x + b.width + 2 * b.border_width;
    const int bBottom = b.y + b.height + 2 * b.border_width;
    return a.x < bRight && b.x < aRight && a.y < bBottom && b.y < aBottom;
}

}  // namespace

bool IsUnmanagedX11Display(void* sdlWindow) {
    const Target target = TargetOf(sdlWindow);
    if (!target) return false;
    XWindowAttributes root{};
    if (Functions().getAttributes(target.display, target.root, &root) == 0) return false;
    return (root.all_event_masks & SubstructureRedirectMask) == 0;
}

uint64_t KeyboardFocusHolder(void* sdlWindow) {
    const Target target = TargetOf(sdlWindow);
    if (!target) return 0;
    ::Window focus = 0;
    int revert = 0;
    Functions().getInputFocus(target.display, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == target.root) return 0;
    return focus;
}

uint64_t X11WindowId(void* sdlWindow) { return TargetOf(sdlWindow).window; }

bool GiveKeyboardFocus(void* sdlWindow, uint64_t holder) {
    const Target target = TargetOf(sdlWindow);
    if (!target || holder == 0) return false;
    const ErrorTrap trap(target.display);
    XWindowAttributes attributes{};
    if (Functions().getAttributes(target.display, holder, &attributes) == 0 || trap.Failed() ||
        attributes.map_state != IsViewable) {
        return false;
    }
    Functions().setInputFocus(target.display, holder, RevertToParent, CurrentTime);
    return !trap.Failed();
}

void MarkAsDialog(void* sdlWindow) {
    const Target target = TargetOf(sdlWindow);
    if (!target) return;
    const Atom type = Functions().internAtom(target.display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = Functions().internAtom(target.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Functions().changeProperty(target.display, target.window, type, XA_ATOM, 32, PropModeReplace,
                               reinterpret_cast<const unsigned char*>(&dialog), 1);
    Functions().sync(target.display, False);
}

bool CoveredByThisProgram(void* sdlWindow) {
    const Target target = TargetOf(sdlWindow);
    if (!target) return false;
    const ErrorTrap trap(target.display);
    const std::string program = Property(target.display, target.window, XA_WM_CLASS);
    const ::Window top = TopLevel(target.display, target.window, target.root);
    XWindowAttributes ours{};
    if (program.empty() || top == 0 || Functions().getAttributes(target.display, top, &ours) == 0) return false;
    bool above = false;
    for (const ::Window window : Children(target.display, target.root)) {
        if (!above) {
            above = window == top;
            continue;
        }
        XWindowAttributes theirs{};
        if (Functions().getAttributes(target.display, window, &theirs) == 0 || theirs.map_state != IsViewable ||
            theirs.override_redirect || !Overlap(ours, theirs)) {
            continue;
        }
        const Client client = ClientIn(target.display, window, 3);
        if (client.program == program && !IsDialog(target.display, client.window)) return true;
    }
    return false;
}

}  // namespace platform
