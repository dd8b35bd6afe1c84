/*
 * Answers adapter, mode, capability and format queries from a list of AdapterInfo that is built
 * once when a DisplaySystem is constructed, and creates devices through a factory that can be
 * replaced. The constructor takes a test list from the process-wide hooks if one is set. Otherwise
 * it asks SDL about each display and wraps that display's desktop mode in StandardAdapter. Every
 * query first resolves the adapter index through Adapter and the device type through FindType: a
 * bad index gives kErrInvalidCall and a missing type gives kErrNotAvailable. CreateDevice checks
 * and completes the present parameters, then passes a DeviceCreateInfo to the hooked factory or to
 * CreateGlDevice.
 */
#include "platform/gfx_display.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/gl_device.h"
#include "platform/sdl_init.h"

namespace gfx {
namespace {

// Process-wide state shared by every DisplaySystem. The setters write it under the mutex, and the
// constructor and CreateDevice copy values out under the same lock.
struct DisplayHooks {
    std::mutex mutex;
    // An empty optional means use SDL. An engaged but empty vector gives a system with no adapters
    // and an empty reason.
    std::optional<std::vector<AdapterInfo>> adapters;
    // When this is null, CreateDevice falls back to CreateGlDevice.
    DeviceFactory factory;
};

DisplayHooks& Hooks() {
    static DisplayHooks hooks;
    return hooks;
}

bool Contains(const std::vector<Format>& formats, Format format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Only the bit depth is examined: 16-bit SDL formats map to R5G6B5, and every other depth maps to
// X8R8G8B8.
Format FormatOfSdlPixels(uint32_t sdlFormat) {
    return SDL_BITSPERPIXEL(sdlFormat) == 16 ? Format::R5G6B5 : Format::X8R8G8B8;
}

// Window sizes offered besides the display's own modes; a window of any of them fits on the
// desktop, and full-screen drawing is scaled to the display.
constexpr std::pair<uint32_t, uint32_t> kUsualSizes[] = {
    {640, 480},   {800, 600},   {1024, 600},  {1024, 768},  {1152, 864},  {1280, 720},
    {1280, 768},  {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},
    {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200},
    {2560, 1440},
};

// The displays SDL knows; with none, `reason` tells why.
std::vector<AdapterInfo> SdlAdapters(std::string* reason) {
    std::vector<AdapterInfo> result;
    // A negative count means SDL failed; in that case the loop below runs zero times and SDL's
    // error becomes the reason.
    const int displays = SDL_GetNumVideoDisplays();
    if (displays < 0) *reason = SDL_GetError();
    if (displays == 0) *reason = "no display";
    for (int display = 0; display < displays; ++display) {
        SDL_DisplayMode desktop{};
        // A display whose desktop mode can't be read is skipped. Its error survives only if no
        // other display succeeds, because a non-empty result clears reason at the end.
        if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) {
            *reason = SDL_GetError();
            continue;
        }
        DisplayMode desk;
        desk.width = static_cast<uint32_t>(desktop.w);
        desk.height = static_cast<uint32_t>(desktop.h);
        // Negative refresh rates are clamped to 0 before the unsigned cast so they can't wrap to a
        // huge value.
        desk.refreshRate = static_cast<uint32_t>(std::max(desktop.refresh_rate, 0));
        desk.format = FormatOfSdlPixels(desktop.format);
        // StandardAdapter supplies the usual sizes, the desktop mode, the HAL and REF types and
        // the format lists. After that, only the identifier changes and SDL's modes are appended.
        AdapterInfo adapter = DisplaySystem::StandardAdapter(desk);
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* name = SDL_GetDisplayName(display);
        adapter.identifier.driver = std::string("OpenGL on SDL ") + (driver ? driver : "video");
        adapter.identifier.description = name ? name : "Display";
        // SDL's modes come after the standard ones, so a size can appear twice. For example,
        // 1280x720 comes from kUsualSizes and may come again from SDL.
        const int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode{};
            // A mode that can't be read is dropped without setting reason.
            if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
            DisplayMode m;
            m.width = static_cast<uint32_t>(mode.w);
            m.height = static_cast<uint32_t>(mode.h);
            m.refreshRate = static_cast<uint32_t>(std::max(mode.refresh_rate, 0));
            m.format = FormatOfSdlPixels(mode.format);
            adapter.modes.push_back(m);
        }
        result.push_back(std::move(adapter));
    }
    // Finding any adapter wipes errors from skipped displays, so reason is non-empty only when the
    // list is empty.
    if (!result.empty()) reason->clear();
    return result;
}

}  // namespace

Caps DisplaySystem::StandardCaps(DeviceType type) {
    Caps caps;
    caps.deviceType = type;
    // Only HAL gets hardware transform and lighting and windowed rendering. As a result,
    // CheckDeviceType refuses windowed REF and CreateDevice refuses hardware or mixed vertex
    // processing on REF.
    caps.devCaps = type == DeviceType::Hal ? (kDevCapsHwTransformAndLight | kDevCapsPureDevice) : 0;
    caps.caps2 = type == DeviceType::Hal ? (kCaps2CanRenderWindowed | kCaps2FullScreenGamma) : 0;
    caps.textureCaps = kTextureCapsPow2 | kTextureCapsNonPow2Conditional;
    caps.maxTextureWidth = 4096;
    caps.maxTextureHeight = 4096;
    caps.maxActiveLights = 8;
    caps.maxSimultaneousTextures = kMaxTextureStages;
    caps.maxTextureBlendStages = kMaxTextureStages;
    caps.maxStreams = 1;
    caps.maxPrimitiveCount = 0xFFFFFF;
    caps.maxVertexIndex = 0xFFFFFF;
    return caps;
}

AdapterInfo DisplaySystem::StandardAdapter(const DisplayMode& desktop) {
    AdapterInfo adapter;
    adapter.identifier.driver = "OpenGL";
    adapter.identifier.description = "Display";
    adapter.desktopMode = desktop;
    // An unknown desktop format becomes X8R8G8B8; the refresh rate is kept as given.
    if (adapter.desktopMode.format == Format::Unknown) adapter.desktopMode.format = Format::X8R8G8B8;
    for (const auto& [w, h] : kUsualSizes) {
        // A size larger than the desktop in either dimension is skipped. For a 1366x768 desktop,
        // 1152x864 is dropped for its height and 1280x800 and every later size except 1360x768 are
        // dropped too.
        if (w > desktop.width || h > desktop.height) continue;
        // An exact match is skipped because the desktop mode itself is appended after the loop,
        // with its own format.
        if (w == desktop.width && h == desktop.height) continue;
        // Listed sizes take the desktop refresh rate but always use X8R8G8B8, even on a 16-bit
        // desktop.
        adapter.modes.push_back(DisplayMode{w, h, desktop.refreshRate, Format::X8R8G8B8});
    }
    adapter.modes.push_back(adapter.desktopMode);
    for (DeviceType type : {DeviceType::Hal, DeviceType::Ref}) {
        DeviceTypeInfo info;
        info.type = type;
        info.caps = StandardCaps(type);
        adapter.deviceTypes.push_back(info);
    }
    adapter.textureFormats = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R8G8B8,
                              Format::R5G6B5,   Format::X1R5G5B5, Format::A1R5G5B5,
                              Format::A4R4G4B4, Format::X4R4G4B4};
    adapter.renderTargetFormats = {Format::A8R8G8B8, Format::X8R8G8B8};
    adapter.depthFormats = {Format::D32, Format::D16};
    adapter.indexFormats = {Format::Index16, Format::Index32};
    adapter.maxMultiSampleType = 4;
    return adapter;
}

DisplaySystem::DisplaySystem() {
    // The hook is copied under the lock, so a later SetTestAdapters call affects only systems
    // constructed after it.
    std::optional<std::vector<AdapterInfo>> replaced;
    {
        std::lock_guard<std::mutex> lock(Hooks().mutex);
        replaced = Hooks().adapters;
    }
    // A test list bypasses SDL entirely and leaves unavailableReason empty.
    if (replaced) {
        adapters = std::move(*replaced);
        return;
    }
    // If SDL video can't be brought up, adapters stays empty and the reason comes from the init
    // layer.
    if (platform::EnsureVideo()) {
        adapters = SdlAdapters(&unavailableReason);
    } else {
        unavailableReason = platform::VideoUnavailableReason();
    }
}

DisplaySystem::~DisplaySystem() = default;

void DisplaySystem::SetTestAdapters(std::optional<std::vector<AdapterInfo>> replacement) {
    std::lock_guard<std::mutex> lock(Hooks().mutex);
    Hooks().adapters = std::move(replacement);
}

void DisplaySystem::SetDeviceFactory(DeviceFactory factory) {
    std::lock_guard<std::mutex> lock(Hooks().mutex);
    Hooks().factory = std::move(factory);
}

// Every query goes through this bounds check. The pointer stays valid because adapters is written
// only in the constructor.
const AdapterInfo* DisplaySystem::Adapter(uint32_t adapter) const {
    return adapter < adapters.size() ? &adapters[adapter] : nullptr;
}

// Linear search that returns the first entry of the requested type.
const DeviceTypeInfo* DisplaySystem::FindType(uint32_t adapter, DeviceType type) const {
    const AdapterInfo* info = Adapter(adapter);
    if (!info) return nullptr;
    for (const DeviceTypeInfo& t : info->deviceTypes) {
        if (t.type == type) return &t;
    }
    return nullptr;
}

uint32_t DisplaySystem::GetAdapterCount() const { return static_cast<uint32_t>(adapters.size()); }

// The unnamed flags argument is ignored.
int32_t DisplaySystem::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* id) const {
    const AdapterInfo* info = Adapter(adapter);
    if (!info || !id) return kErrInvalidCall;
    *id = info->identifier;
    return kOk;
}

uint32_t DisplaySystem::GetAdapterModeCount(uint32_t adapter) const {
    const AdapterInfo* info = Adapter(adapter);
    return info ? static_cast<uint32_t>(info->modes.size()) : 0;
}

int32_t DisplaySystem::EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* displayMode) const {
    const AdapterInfo* info = Adapter(adapter);
    if (!info || !displayMode || mode >= info->modes.size()) return kErrInvalidCall;
    *displayMode = info->modes[mode];
    return kOk;
}

// Returns the desktop mode captured at construction, not a fresh query to SDL.
int32_t DisplaySystem::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* displayMode) const {
    const AdapterInfo* info = Adapter(adapter);
    if (!info || !displayMode) return kErrInvalidCall;
    *displayMode = info->desktopMode;
    return kOk;
}

int32_t DisplaySystem::GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) const {
    // The adapter is checked before the type, so a bad index gives kErrInvalidCall rather than
    // kErrNotAvailable.
    if (!caps || !Adapter(adapter)) return kErrInvalidCall;
    const DeviceTypeInfo* info = FindType(adapter, type);
    if (!info) return kErrNotAvailable;
    *caps = info->caps;
    // These are stamped from the request because StandardCaps never sets adapterOrdinal.
    caps->deviceType = type;
    caps->adapterOrdinal = adapter;
    return kOk;
}

int32_t DisplaySystem::CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat,
                                       Format backBufferFormat, bool windowed) const {
    const AdapterInfo* info = Adapter(adapter);
    if (!info) return kErrInvalidCall;
    const DeviceTypeInfo* typeInfo = FindType(adapter, type);
    if (!typeInfo) return kErrNotAvailable;
    if (windowed && !(typeInfo->caps.caps2 & kCaps2CanRenderWindowed)) return kErrNotAvailable;
    // The display format counts as known if it is the desktop format or any listed mode's format.
    bool displayKnown = displayFormat == info->desktopMode.format;
    for (const DisplayMode& mode : info->modes) displayKnown = displayKnown || mode.format == displayFormat;
    if (!displayKnown) return kErrNotAvailable;
    // An unknown back-buffer format, or one equal to the display format, passes. Any other format
    // must be a render-target format: for example, the standard adapter refuses R5G6B5 on an
    // X8R8G8B8 display.
    if (backBufferFormat != Format::Unknown && backBufferFormat != displayFormat &&
        !Contains(info->renderTargetFormats, backBufferFormat)) {
        return kErrNotAvailable;
    }
    return kOk;
}

int32_t DisplaySystem::CheckDeviceFormat(uint32_t adapter, DeviceType type, Format, uint32_t usage,
                                         ResourceType resourceType, Format format) const {
    const AdapterInfo* info = Adapter(adapter);
    if (!info) return kErrInvalidCall;
    if (!FindType(adapter, type)) return kErrNotAvailable;
    // The branches are tried in order, so depth-stencil usage takes precedence over resource type.
    // The adapter format argument plays no part.
    bool ok = false;
    if (usage & kUsageDepthStencil) {
        // Depth-stencil formats are allowed on surfaces only, never on textures.
        ok = resourceType == ResourceType::Surface && Contains(info->depthFormats, format);
    } else if (resourceType == ResourceType::IndexBuffer) {
        ok = Contains(info->indexFormats, format);
    } else if (resourceType == ResourceType::VertexBuffer) {
        // Vertex buffers accept any format.
        ok = true;
    } else if (usage & kUsageRenderTarget) {
        // Render-target usage is accepted only on surfaces and textures, and only with a
        // render-target format.
        ok = (resourceType == ResourceType::Surface || resourceType == ResourceType::Texture) &&
             Contains(info->renderTargetFormats, format);
    } else if (resourceType == ResourceType::Texture || resourceType == ResourceType::Surface) {
        ok = Contains(info->textureFormats, format);
    }
    return ok ? kOk : kErrNotAvailable;
}

int32_t DisplaySystem::CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format,
                                              Format renderTargetFormat, Format depthStencilFormat) const {
    const AdapterInfo* info = Adapter(adapter);
    if (!info) return kErrInvalidCall;
    if (!FindType(adapter, type)) return kErrNotAvailable;
    if (!Contains(info->depthFormats, depthStencilFormat)) return kErrNotAvailable;
    // The colour format passes if it is a render-target format, the desktop format or any listed
    // mode's format.
    bool colourKnown = Contains(info->renderTargetFormats, renderTargetFormat) ||
                       renderTargetFormat == info->desktopMode.format;
    for (const DisplayMode& mode : info->modes) colourKnown = colourKnown || mode.format == renderTargetFormat;
    return colourKnown ? kOk : kErrNotAvailable;
}

int32_t DisplaySystem::CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format,
                                                  bool, uint32_t multiSampleType) const {
    const AdapterInfo* info = Adapter(adapter);
    if (!info) return kErrInvalidCall;
    if (!FindType(adapter, type)) return kErrNotAvailable;
    // Values outside 2..16, such as 17, are an invalid call. Values in range are compared with
    // maxMultiSampleType, so 8 on the standard adapter's 4 gives kErrNotAvailable.
    if (multiSampleType == kMultiSampleNone) return kOk;
    if (multiSampleType < 2 || multiSampleType > 16) return kErrInvalidCall;
    return multiSampleType <= info->maxMultiSampleType ? kOk : kErrNotAvailable;
}

int32_t DisplaySystem::CreateDevice(uint32_t adapter, DeviceType type, void* focusWindow,
                                    uint32_t behaviorFlags, PresentParameters* params,
                                    std::unique_ptr<Device>* device) {
    if (!params || !device) return kErrInvalidCall;
    // The output is cleared before any later check, so a failure never leaves an old device in it.
    device->reset();
    const AdapterInfo* info = Adapter(adapter);
    if (!info) return kErrInvalidCall;
    const DeviceTypeInfo* typeInfo = FindType(adapter, type);
    if (!typeInfo) return kErrNotAvailable;
    // Exactly one vertex-processing flag must be set; none, or software together with hardware, is
    // an invalid call.
    const uint32_t vertexProcessing = behaviorFlags & (kCreateSoftwareVertexProcessing |
                                                       kCreateHardwareVertexProcessing |
                                                       kCreateMixedVertexProcessing);
    if (vertexProcessing != kCreateSoftwareVertexProcessing &&
        vertexProcessing != kCreateHardwareVertexProcessing &&
        vertexProcessing != kCreateMixedVertexProcessing) {
        return kErrInvalidCall;
    }
    // Hardware or mixed processing needs hardware transform and lighting, which StandardCaps
    // grants only to HAL.
    if (vertexProcessing != kCreateSoftwareVertexProcessing &&
        !(typeInfo->caps.devCaps & kDevCapsHwTransformAndLight)) {
        return kErrInvalidCall;
    }
    if (params->windowed && !(typeInfo->caps.caps2 & kCaps2CanRenderWindowed)) return kErrNotAvailable;
    // A multisample failure of either kind is reported here as kErrInvalidCall.
    if (params->multiSampleType != kMultiSampleNone &&
        CheckDeviceMultiSampleType(adapter, type, params->backBufferFormat, params->windowed != 0,
                                   params->multiSampleType) != kOk) {
        return kErrInvalidCall;
    }
    if (params->enableAutoDepthStencil && !Contains(info->depthFormats, params->autoDepthStencilFormat)) {
        return kErrInvalidCall;
    }
    // From here on params is written back, so the caller sees the filled-in window, format and
    // size.
    if (!params->deviceWindow) params->deviceWindow = focusWindow;
    if (params->backBufferFormat == Format::Unknown) params->backBufferFormat = info->desktopMode.format;
    // Only windowed requests take the window's size; a full-screen request with a zero dimension
    // fails below. For example, 1024x0 on an 800x600 window becomes 1024x600, and a missing window
    // gives 640x480.
    if (params->windowed && (params->backBufferWidth == 0 || params->backBufferHeight == 0)) {
        int w = 0;
        int h = 0;
        if (params->deviceWindow) {
            SDL_GetWindowSize(static_cast<SDL_Window*>(params->deviceWindow), &w, &h);
        }
        if (params->backBufferWidth == 0) params->backBufferWidth = w > 0 ? static_cast<uint32_t>(w) : 640;
        if (params->backBufferHeight == 0) params->backBufferHeight = h > 0 ? static_cast<uint32_t>(h) : 480;
    }
    if (params->backBufferWidth == 0 || params->backBufferHeight == 0) return kErrInvalidCall;

    DeviceCreateInfo create;
    create.adapter = adapter;
    create.type = type;
    create.focusWindow = focusWindow;
    create.behaviorFlags = behaviorFlags;
    create.params = *params;
    // The result is ignored because the adapter and type were already checked above.
    GetDeviceCaps(adapter, type, &create.caps);
    create.displayMode = info->desktopMode;
    create.maxMultiSampleType = info->maxMultiSampleType;
    // A full-screen device reports the back-buffer size and format as its display mode; a windowed
    // one keeps the desktop mode.
    if (!params->windowed) {
        create.displayMode.width = params->backBufferWidth;
        create.displayMode.height = params->backBufferHeight;
        create.displayMode.format = params->backBufferFormat;
    }

    // The factory is copied under the lock and called outside it, so the factory itself may call
    // SetDeviceFactory without deadlocking.
    DeviceFactory factory;
    {
        std::lock_guard<std::mutex> lock(Hooks().mutex);
        factory = Hooks().factory;
    }
    return factory ? factory(create, device) : CreateGlDevice(create, device);
}

}  // namespace gfx
