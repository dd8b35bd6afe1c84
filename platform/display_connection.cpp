// Kept apart from the window system: Xlib's headers define macros (None, Bool, Status) that
// clash with our names.
#include "platform/display_connection.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/xlib_loaded.h"

namespace platform {
namespace {

std::atomic<DisplayLostHandler> g_LostHandler{nullptr};
std::atomic<bool> g_DisplayLost{false};

// Seconds the handler has to save and close before the process ends regardless: a library call
// that still waits on the dead connection does not keep it running.
constexpr unsigned kLastWordsSeconds = 20;

// Xlib's I/O error handler: called when the connection fails, it must not return (Xlib would
// exit() then). A second failure found while the handler runs ends the process at once.
int OnConnectionLost(Display*) {
    if (g_DisplayLost.exchange(true)) std::_Exit(1);
    std::fputs("The connection to the X display was lost: the game saves what it can and ends.\n", stderr);
    ::alarm(kLastWordsSeconds);  // SIGALRM ends the process if the handler hangs
    if (const DisplayLostHandler handler = g_LostHandler.load(); handler != nullptr) handler();
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

void SetDisplayLostHandler(DisplayLostHandler handler) { g_LostHandler.store(handler); }

void WatchDisplayConnection() {
    if (const xlib::Functions& x11 = xlib::Loaded(); x11.loaded) x11.setIOErrorHandler(OnConnectionLost);
}

bool IsDisplayLost() { return g_DisplayLost.load(); }

}  // namespace platform
