// frame_grab: a library preloaded into the game (LD_PRELOAD) that reads the back buffer just
// before each SDL_GL_SwapWindow and writes it as a binary PPM to $FRAME_GRAB_FILE, at most once
// per $FRAME_GRAB_INTERVAL_MS (500 by default). Each picture goes to a temporary file renamed
// over the last one, so a reader never sees half a picture. The game itself is not changed:
// this lets scripts and tests see what a game on the offscreen driver shows. SDL is looked up
// in the process at run time, so other programs the library is preloaded into are not burdened.
// With $FRAME_GRAB_MAX_SAMPLES set, the GL reports at most that many samples (GL_MAX_SAMPLES),
// as a driver without multisampling would: tests that start the game many times on a software
// rasteriser spare it drawing every pixel four times over.

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct SDL_Window;

namespace {

using SwapFn = void (*)(SDL_Window*);
using GetProcAddressFn = void* (*)(const char*);
using GetDrawableSizeFn = void (*)(SDL_Window*, int*, int*);
using GetIntegervFn = void (*)(GLenum, GLint*);
using BindFn = void (*)(GLenum, GLuint);
using ReadBufferFn = void (*)(GLenum);
using PixelStoreiFn = void (*)(GLenum, GLint);
using ReadPixelsFn = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

// A whole number >= 0 from the environment, or `fallback` when unset or not one.
long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= 0 ? value : fallback;
}

template <typename Fn>
Fn Gl(const char* name) {
    static const auto getProcAddress = reinterpret_cast<GetProcAddressFn>(dlsym(RTLD_DEFAULT, "SDL_GL_GetProcAddress"));
    return getProcAddress != nullptr ? reinterpret_cast<Fn>(getProcAddress(name)) : nullptr;
}

// Reads the window's back buffer (bottom row first) and writes it, top row first, as a PPM.
void Grab(SDL_Window* window, const std::string& file) {
    const auto getIntegerv = Gl<GetIntegervFn>("glGetIntegerv");
    const auto bindFramebuffer = Gl<BindFn>("glBindFramebuffer");
    const auto readBuffer = Gl<ReadBufferFn>("glReadBuffer");
    const auto pixelStorei = Gl<PixelStoreiFn>("glPixelStorei");
    const auto readPixels = Gl<ReadPixelsFn>("glReadPixels");
    const auto bindBuffer = Gl<BindFn>("glBindBuffer");
    static const auto getDrawableSize =
        reinterpret_cast<GetDrawableSizeFn>(dlsym(RTLD_DEFAULT, "SDL_GL_GetDrawableSize"));
    if (!getIntegerv || !bindFramebuffer || !readBuffer || !pixelStorei || !readPixels || !getDrawableSize) return;
    int width = 0;
    int height = 0;
    getDrawableSize(window, &width, &height);
    if (width <= 0 || height <= 0) return;

    GLint readFbo = 0;
    GLint readBuf = GL_BACK;
    GLint packAlignment = 4;
    GLint packBuffer = 0;
    getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    getIntegerv(GL_READ_BUFFER, &readBuf);
    getIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    getIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    if (packBuffer != 0 && bindBuffer) bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    readBuffer(GL_BACK);
    pixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    readPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    pixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    readBuffer(static_cast<GLenum>(readBuf));
    bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
    if (packBuffer != 0 && bindBuffer) bindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));

    const std::string temporary = file + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) return;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    bool written = true;
    for (int row = height - 1; row >= 0 && written; --row)
        written = std::fwrite(rgb.data() + static_cast<size_t>(row) * rowBytes, 1, rowBytes, out) == rowBytes;
    written = std::fclose(out) == 0 && written;
    if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) std::remove(temporary.c_str());
}

}  // namespace

extern "C" void glGetIntegerv(GLenum name, GLint* data) {
    static const auto real = reinterpret_cast<GetIntegervFn>(dlsym(RTLD_NEXT, "glGetIntegerv"));
    if (real == nullptr) return;
    real(name, data);
    if (name != GL_MAX_SAMPLES || data == nullptr) return;
    static const long cap = EnvNumber("FRAME_GRAB_MAX_SAMPLES", -1);
    if (cap >= 0 && *data > cap) *data = static_cast<GLint>(cap);
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    static const auto real = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    const char* file = std::getenv("FRAME_GRAB_FILE");
    if (file != nullptr && *file != '\0' && window != nullptr) {
        static const std::chrono::milliseconds interval(EnvNumber("FRAME_GRAB_INTERVAL_MS", 500));
        static std::chrono::steady_clock::time_point next;
        const auto now = std::chrono::steady_clock::now();
        if (now >= next) {
            Grab(window, file);
            next = now + interval;
        }
    }
    if (real != nullptr) real(window);
}
