#include "platform/sdl_init.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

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
        ok = SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0;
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

VideoSubsystem::VideoSubsystem() {
    if (!EnsureSdl()) return;
    held = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

VideoSubsystem::~VideoSubsystem() {
    if (held) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

VideoSubsystem::VideoSubsystem(VideoSubsystem&& other) noexcept : held(std::exchange(other.held, false)) {}

VideoSubsystem& VideoSubsystem::operator=(VideoSubsystem&& other) noexcept {
    if (this != &other) {
        if (held) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        held = std::exchange(other.held, false);
    }
    return *this;
}

bool IsVideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

const char* VideoDriverName() {
    VideoSubsystem video;
    if (!video.Ok()) return "";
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
