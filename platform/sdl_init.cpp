#include "platform/sdl_init.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <link.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/display_connection.h"

namespace platform {
namespace {

// The reason the last video start failed.
std::string& VideoStartError() {
    static std::string error;
    return error;
}

// A closed terminal ends the game as SIGTERM does (SDL turns that one into its quit event).
void HandleHangUp(int) {
    ::raise(SIGTERM);
}

void TreatHangUpAsTerminate() {
    struct sigaction current {};
    if (::sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;  // nohup
    struct sigaction action {};
    action.sa_handler = HandleHangUp;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGHUP, &action, nullptr);
}

// Drivers that draw where nobody sees it; SDL falls back to the offscreen one when no display
// answers.
bool IsUnseenDriver(const char* name) {
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
           std::strcmp(name, "evdev") == 0;
}

// Wayland finds its display through XDG_RUNTIME_DIR; without it the client library only
// complains on stderr.
bool WaylandReachable() {
    const char* socket = std::getenv("WAYLAND_SOCKET");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return (socket != nullptr && socket[0] != '\0') || (display != nullptr && display[0] == '/') ||
           (runtime != nullptr && runtime[0] != '\0');
}

// Unless the environment names a video driver, SDL may only pick one that shows the window to
// a person: without a display the game then fails to start instead of running unseen.
void LimitToVisibleDrivers() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && chosen[0] != '\0') return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name == nullptr || IsUnseenDriver(name)) continue;
        if (std::strcmp(name, "wayland") == 0 && !WaylandReachable()) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    // No driver left: a name no driver has, so that video fails to start.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "none" : drivers.c_str());
}

// Shuts SDL down after every static object that started it has been destroyed: it is itself a
// static built during the first use, so it is destroyed after the objects built before that use
// finished.
class SdlLifetime {
public:
    SdlLifetime() {
        // Set before the first SDL_Init so that they hold for the video subsystem too.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");  // closing a window is not a quit
        SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");          // no messages from outside the window
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");    // the activating click counts
        // A full-screen window stays when another window takes the focus (by default SDL
        // minimises it, and a window that starts beside another never shows).
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // Window surfaces (the message box) are the display's own: otherwise SDL tries a GL context
        // of its own for the first one, which leaves the game's context no longer current.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        LimitToVisibleDrivers();
        ok = SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0;
        if (ok) TreatHangUpAsTerminate();
    }
    ~SdlLifetime() {
        if (ok) SDL_Quit();
    }
    SdlLifetime(const SdlLifetime&) = delete;
    SdlLifetime& operator=(const SdlLifetime&) = delete;

    bool ok = false;
};

}  // namespace

bool EnsureSdl() {
    static SdlLifetime lifetime;
    return lifetime.ok;
}

bool EnsureVideo() {
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    if (!EnsureSdl()) return false;
    // Never quit here: SDL_Quit at process exit ends it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver != nullptr && std::strcmp(driver, "x11") == 0) WatchDisplayConnection();
        return true;
    }
    VideoStartError() = SDL_GetError();
    return false;
}

bool IsVideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

std::string VideoUnavailableReason() {
    const std::string& error = VideoStartError();
    return error.empty() ? std::string("the video subsystem did not start") : error;
}

const char* VideoDriverName() {
    if (!EnsureVideo()) return "";
    const char* name = SDL_GetCurrentVideoDriver();
    return name != nullptr ? name : "";
}

void KeepGlLibrariesLoaded() {
    // The GL dispatch libraries, the vendor libraries behind them and the driver with its code
    // generator, whatever their version suffixes.
    static constexpr const char* kParts[] = {"libEGL", "libGL", "libGLX", "libOpenGL", "libglapi",
                                             "libgallium", "_dri.so", "/dri/", "libLLVM"};
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            const char* name = info->dlpi_name;
            if (name == nullptr || name[0] == '\0') return 0;
            for (const char* part : kParts) {
                if (std::strstr(name, part) != nullptr) {
                    static_cast<std::vector<std::string>*>(data)->emplace_back(name);
                    break;
                }
            }
            return 0;
        },
        &names);
    // Taken after the walk: the walk holds the loader's lock. The references are never released.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

bool HasVisibleDisplay() {
    const char* name = VideoDriverName();
    return name[0] != '\0' && std::strcmp(name, "offscreen") != 0 && std::strcmp(name, "dummy") != 0;
}

}  // namespace platform
