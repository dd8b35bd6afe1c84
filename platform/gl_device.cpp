// GlDevice: creation, the context, reset and gamma.
#include "platform/gl_device_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/window.h"

namespace gfx::gl_detail {

// Takes ownership of glContext, which the destructor deletes. Gamma starts out written to the SDL
// window itself until UseGammaOutput replaces it.
GlDevice::GlDevice(const DeviceCreateInfo& info, SDL_Window* sdlWindow, SDL_GLContext glContext)
    : ShadowDevice(info),
      window(sdlWindow),
      context(glContext),
      windowGamma(std::make_unique<platform::WindowGamma>(sdlWindow)) {}

// The context is made current first because every glDelete call below acts on the current context.
// All device resources go before the context itself is deleted.
GlDevice::~GlDevice() {
    MakeCurrent();
    DestroyAllResourcesBackend();
    // Names stay zero when Init failed before generating them, so each is checked before it is
    // deleted.
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
    if (streamBuffer) glDeleteBuffers(1, &streamBuffer);
    if (scratchFbo) glDeleteFramebuffers(1, &scratchFbo);
    // The context is detached from the window before deletion only when it is the current one.
    if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
}

int32_t GlDevice::Init() {
    MakeCurrent();
    int major = 0;
    int minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The leading "major.minor" of the version string is parsed, so "2.1 Mesa" gives 2 and 1. A
    // missing string or unparsable text refuses the device.
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return kErrNotAvailable;
    // Folds the version into two digits, so 3.3 becomes 33 and 2.1 becomes 21.
    const int glVersion = major * 10 + minor;
    // Below 3.0, framebuffer objects are needed as an extension, since every draw goes to an
    // offscreen framebuffer.
    if (glVersion < 30 && !HasExtension("GL_ARB_framebuffer_object")) return kErrNotAvailable;
    // First-vertex provoking is core from 3.2; otherwise either extension provides it.
    provokingFirst = glVersion >= 32 || HasExtension("GL_ARB_provoking_vertex") ||
                     HasExtension("GL_EXT_provoking_vertex");
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    // A reported size below 64, including a failed query that leaves 0, is raised to 64. The caps
    // are only ever lowered to it, never raised.
    maxTextureSize = static_cast<uint32_t>(std::max(value, 64));
    caps.maxTextureWidth = std::min(caps.maxTextureWidth, maxTextureSize);
    caps.maxTextureHeight = std::min(caps.maxTextureHeight, maxTextureSize);
    value = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &value);
    maxSamples = std::max(value, 0);
    value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
    // Fixed-function units are kept within 1..kMaxTextureStages, so a report of 0 gives 1 and a
    // report of 32 gives kMaxTextureStages.
    textureUnits = std::clamp<uint32_t>(static_cast<uint32_t>(std::max(value, 1)), 1, kMaxTextureStages);
    value = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &value);
    // At most 8 lights, matching the eight lightEnabled slots of GlStateSnapshot.
    lightSlots = std::clamp<uint32_t>(static_cast<uint32_t>(std::max(value, 1)), 1, 8);
    caps.maxActiveLights = std::min(caps.maxActiveLights, lightSlots);
    caps.maxSimultaneousTextures = std::min(caps.maxSimultaneousTextures, textureUnits);

    // An alignment of 1 lets rows of any width be uploaded and read back tightly packed, with no
    // padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFrontFace(GL_CCW);
    glDisable(GL_SCISSOR_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    if (provokingFirst) glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Every unit uses GL_COMBINE so texture stage operations can be mapped onto combiner
    // arguments.
    for (uint32_t unit = 0; unit < textureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    }
    glActiveTexture(GL_TEXTURE0);

    // A 1x1 opaque white texel with a single level and no mipmaps.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenBuffers(1, &streamBuffer);
    glGenFramebuffers(1, &scratchFbo);

    // If this fails, the names generated above are released by the destructor when the caller
    // drops the device.
    const int32_t result = CreateBackBuffer();
    if (result < 0) return result;
    ApplySwapInterval();
    DescribePresentation();
    BackendGammaChanged();
    // The direct GL calls above bypassed the mirror, so its cached state must not be trusted.
    ForgetGlState();
    // Drains every pending error flag so setup errors are not later reported as firstGlError.
    while (glGetError() != GL_NO_ERROR) {
    }
    return kOk;
}

int32_t GlDevice::BackendReset() {
    MakeCurrent();
    // Pending screen vertices are discarded, not drawn, because they refer to the old back buffer.
    batchVertices = 0;
    batchBytes.clear();
    const int32_t result = CreateBackBuffer();
    ApplySwapInterval();
    DescribePresentation();
    ForgetGlState();
    // Leaving full screen puts the desktop's ramp back; entering it shows the game's.
    BackendGammaChanged();
    // Even when CreateBackBuffer fails, the swap interval, presentation and gamma are still
    // reapplied before its result is returned.
    return result;
}

// The game's ramp is shown only in full screen; in a window the desktop keeps its own.
void GlDevice::BackendGammaChanged() {
    windowGamma->Show(gamma, params.windowed == 0);
}

// Replacing the unique_ptr destroys the previous output. The current ramp then goes out through
// the new one.
void GlDevice::UseGammaOutput(platform::WindowGamma::Read read, platform::WindowGamma::Write write) {
    windowGamma = std::make_unique<platform::WindowGamma>(std::move(read), std::move(write));
    BackendGammaChanged();
}

// When SDL reports a non-positive size, the back-buffer size is used instead.
void GlDevice::WindowClientSize(uint32_t* width, uint32_t* height) {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    *width = w > 0 ? static_cast<uint32_t>(w) : params.backBufferWidth;
    *height = h > 0 ? static_cast<uint32_t>(h) : params.backBufferHeight;
}

void GlDevice::MakeCurrent() {
    // Switches only when another context is current, which avoids a redundant make-current call on
    // every entry point.
    if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
}

bool GlDevice::HasExtension(const char* name) const {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    // The indexed list is searched first. When GL_NUM_EXTENSIONS is unknown, count stays 0 and the
    // loop is skipped.
    for (GLint i = 0; i < count; ++i) {
        const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (ext && std::strcmp(ext, name) == 0) return true;
    }
    // Fallback: the name is searched anywhere in the space-separated string.
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return all && std::strstr(all, name) != nullptr;
}

void GlDevice::NoteGlError() {
    const GLenum error = glGetError();
    // Only the first error is kept; later ones are read and dropped. Each call reads a single
    // error flag.
    if (error != GL_NO_ERROR && firstGlError == 0) firstGlError = error;
}

void GlDevice::ApplySwapInterval() {
    // By default, full screen waits for vsync and a window does not. The One and Immediate
    // intervals override this; any other value keeps the default.
    int interval = params.windowed ? 0 : 1;
    if (params.presentationInterval == kPresentIntervalOne) interval = 1;
    if (params.presentationInterval == kPresentIntervalImmediate) interval = 0;
    SDL_GL_SetSwapInterval(interval);
}

void GlDevice::DescribePresentation() {
    if (platform::Window* shown = platform::WindowFromNativeHandle(window); shown != nullptr) {
        shown->SetPictureSize(static_cast<int32_t>(params.backBufferWidth), static_cast<int32_t>(params.backBufferHeight));
    }
    SDL_DisplayMode mode = {};
    const int display = SDL_GetWindowDisplayIndex(window);
    // A display or mode that cannot be read gives a refresh rate of 0.
    pacer.SetRefreshRate(display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0);
}

bool GlDevice::ReadWindowPixels(std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height) {
    if (argb == nullptr || width == nullptr || height == nullptr) return false;
    MakeCurrent();
    // Pending screen vertices are drawn first so the read sees them.
    FlushBatch();
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w <= 0 || h <= 0) return false;
    std::vector<uint32_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    // Binding framebuffer 0 changed state behind the mirror, so ~0u forces the next draw to rebind
    // its target.
    mirror.boundFbo = ~0u;
    dirty |= kDirtyTarget;
    // On an error, argb, width and height are left untouched.
    if (glGetError() != GL_NO_ERROR) return false;
    argb->resize(rows.size());
    const auto rowLength = static_cast<size_t>(w);
    // glReadPixels returns the bottom row first. With h = 3, output row 0 comes from source row 2,
    // giving top-first order.
    for (size_t y = 0; y < static_cast<size_t>(h); ++y) {
        std::memcpy(argb->data() + y * rowLength, rows.data() + (static_cast<size_t>(h) - 1 - y) * rowLength,
                    rowLength * sizeof(uint32_t));
    }
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return true;
}

}  // namespace gfx::gl_detail

namespace gfx {

int32_t CreateGlDevice(const DeviceCreateInfo& info, std::unique_ptr<Device>* device) {
    // The result is reset first, so every failure path leaves it null.
    if (!device) return kErrInvalidCall;
    device->reset();
    // The device window wins; the focus window is the fallback.
    auto* window = static_cast<SDL_Window*>(info.params.deviceWindow ? info.params.deviceWindow : info.focusWindow);
    if (!window) return kErrInvalidCall;
    if (!platform::EnsureVideo()) return kErrNotAvailable;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    // Requests a 2.1 compatibility context, since the fixed pipeline is used.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return kErrNotAvailable;
    platform::KeepGlLibrariesLoaded();
    DeviceCreateInfo created = info;
    // The copy records the window actually used.
    created.params.deviceWindow = window;
    // From here the device owns the context.
    auto gl = std::make_unique<gl_detail::GlDevice>(created, window, context);
    const int32_t result = gl->Init();
    // On failure the local unique_ptr destroys the device, which deletes the context.
    if (result < 0) return result;
    *device = std::move(gl);
    return kOk;
}

// Null for any device that is not a GlDevice.
GlDeviceHooks* GetGlDeviceHooks(Device* device) { return dynamic_cast<GlDeviceHooks*>(device); }

}  // namespace gfx
