// ShadowDevice: device life, reset, call failures and the call log.
#include "platform/gfx_shadow_device_internal.h"

#include <algorithm>
#include <utility>

namespace gfx {

using namespace shadow_detail;

// ==== Device life ==============================================================================

ShadowDevice::ShadowDevice(const DeviceCreateInfo& info)
    : createInfo(info), params(info.params), caps(info.caps), displayMode(info.displayMode) {
    // These defaults cover create info that was not completed by DisplaySystem::CreateDevice. An
    // unknown format becomes X8R8G8B8, a zero size becomes 640x480 and a zero count becomes 1.
    if (params.backBufferFormat == Format::Unknown) params.backBufferFormat = Format::X8R8G8B8;
    if (params.backBufferWidth == 0) params.backBufferWidth = 640;
    if (params.backBufferHeight == 0) params.backBufferHeight = 480;
    if (params.backBufferCount == 0) params.backBufferCount = 1;
    // Starts with an identity ramp: i*257 spreads 0..255 over the full 16-bit range, so entry 1 is
    // 257 and entry 255 is 65535.
    for (uint32_t i = 0; i < 256; ++i) {
        const auto v = static_cast<uint16_t>(i * 257);
        gamma.red[i] = v;
        gamma.green[i] = v;
        gamma.blue[i] = v;
    }
    // The targets must exist before ResetState, which points renderTarget at the back buffer and
    // enables depth only if a depth surface exists.
    CreateTargets();
    ResetState();
}

ShadowDevice::~ShadowDevice() {
    destroying = true;
    // Resources that outlive the device keep their CPU data and lose their device part.
    for (ResourceCore* resource : resources) {
        // Each tracked resource, and each surface in a texture's levels, loses its owner link and
        // backend. A resource still held elsewhere therefore no longer refers to this device.
        resource->owner = nullptr;
        resource->backend.reset();
        if (auto* texture = dynamic_cast<TextureImpl*>(resource)) {
            for (TextureLevel& lv : texture->levels) {
                if (lv.surface) {
                    lv.surface->owner = nullptr;
                    lv.surface->backend.reset();
                }
            }
        }
    }
    resources.clear();
    // The targets are freed along with their unique_ptr members, so only their owner link needs
    // clearing here.
    if (backBuffer) backBuffer->owner = nullptr;
    if (depthSurface) depthSurface->owner = nullptr;
}

// Releases the backend part of every tracked resource and of both targets, level surfaces before
// their texture. Unlike the destructor, it keeps owner links and the resource list.
void ShadowDevice::DestroyAllResourcesBackend() {
    for (ResourceCore* resource : resources) {
        if (auto* texture = dynamic_cast<TextureImpl*>(resource)) {
            for (TextureLevel& lv : texture->levels) {
                if (lv.surface) {
                    BackendDestroy(lv.surface.get());
                    lv.surface->backend.reset();
                }
            }
        }
        BackendDestroy(resource);
        resource->backend.reset();
    }
    if (backBuffer) {
        BackendDestroy(backBuffer.get());
        backBuffer->backend.reset();
    }
    if (depthSurface) {
        BackendDestroy(depthSurface.get());
        depthSurface->backend.reset();
    }
}

void ShadowDevice::CreateTargets() {
    SurfaceDesc desc;
    desc.format = params.backBufferFormat;
    desc.type = ResourceType::Surface;
    desc.usage = kUsageRenderTarget;
    desc.pool = Pool::Default;
    desc.width = params.backBufferWidth;
    desc.height = params.backBufferHeight;
    // Size is width × height × bytes per pixel. For example, 640x480 at 4 bytes gives 1228800.
    desc.size = desc.width * desc.height * FormatBytes(desc.format);
    desc.multiSampleType = params.multiSampleType;
    const bool lockable = (params.flags & 1) != 0;  // lockable back buffer
    // Old targets lose their owner link before the reassignments below replace and free them.
    if (backBuffer) backBuffer->owner = nullptr;
    if (depthSurface) depthSurface->owner = nullptr;
    backBuffer = std::make_unique<SurfaceImpl>(this, SurfaceKind::BackBuffer, desc, lockable);
    // The depth surface is rebuilt only when auto depth-stencil is on. It copies the back buffer's
    // size and multisample type.
    depthSurface.reset();
    if (params.enableAutoDepthStencil) {
        SurfaceDesc depth = desc;
        depth.format = params.autoDepthStencilFormat;
        depth.usage = kUsageDepthStencil;
        depth.size = desc.width * desc.height * FormatBytes(depth.format);
        depthSurface = std::make_unique<SurfaceImpl>(this, SurfaceKind::DepthStencil, depth, false);
    }
}

void ShadowDevice::ResetState() {
    // Default render states depend on whether auto depth-stencil is on, so that flag is passed to
    // each one.
    const bool autoDepth = params.enableAutoDepthStencil != 0;
    for (uint32_t i = 0; i < kRenderStateCount; ++i) {
        state.render[i] = DefaultRenderState(static_cast<RenderState>(i), autoDepth);
    }
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        for (uint32_t i = 0; i < kStageStateCount; ++i) {
            state.stage[s][i] = DefaultStageState(s, static_cast<StageState>(i));
        }
        state.textures[s] = nullptr;
    }
    for (Matrix& m : state.transforms) m = Matrix::Identity();
    state.material = Material{};
    state.lights.clear();
    state.fvf = 0;
    state.stream = nullptr;
    state.stride = 0;
    state.indices = nullptr;
    state.baseVertex = 0;
    renderTarget = backBuffer.get();
    depthEnabled = depthSurface != nullptr;
    inScene = false;
    // Recorded state blocks and any recording in progress are discarded along with the rest of the
    // state.
    stateBlocks.clear();
    recording.reset();
}

// The client size is taken to be the current back buffer. A windowed Reset with a zero dimension
// therefore keeps that dimension.
void ShadowDevice::WindowClientSize(uint32_t* width, uint32_t* height) {
    *width = params.backBufferWidth;
    *height = params.backBufferHeight;
}

// ==== Bookkeeping ==============================================================================

bool ShadowDevice::ShouldFail(const char* name, int32_t* result) {
    if (failRules.empty()) return false;
    auto it = failRules.find(name);
    if (it == failRules.end()) return false;
    *result = it->second.result;
    // A positive count fails that many calls and then drops the rule: with count 2, the third call
    // succeeds. A negative count keeps failing until FailCalls with count 0 removes the rule.
    if (it->second.count > 0 && --it->second.count == 0) failRules.erase(it);
    return true;
}

void ShadowDevice::FailCalls(std::string_view name, int32_t count, int32_t result) {
    if (count == 0) {
        failRules.erase(std::string(name));
        return;
    }
    // A new rule replaces any earlier rule for the same name.
    failRules[std::string(name)] = FailRule{count, result};
}

void ShadowDevice::Log(const char* name, std::string args) {
    callLog.push_back(CallRecord{name, std::move(args)});
}

// ==== Frame ====================================================================================

int32_t ShadowDevice::TestCooperativeLevel() {
    // The call is logged before the failure check, so forced failures still appear in the log.
    if (logging) Log("TestCooperativeLevel", "");
    int32_t fail;
    if (ShouldFail("TestCooperativeLevel", &fail)) return fail;
    // A forced failure takes precedence over the simulated condition.
    switch (condition) {
        case DeviceCondition::Ok: return kOk;
        case DeviceCondition::Lost: return kErrDeviceLost;
        case DeviceCondition::NeedsReset: return kErrDeviceNotReset;
    }
    return kOk;
}

void ShadowDevice::ForceCondition(DeviceCondition newCondition) {
    if (logging) Log("ForceCondition", Args(static_cast<uint32_t>(newCondition)));
    condition = newCondition;
}

int32_t ShadowDevice::Reset(const PresentParameters& newParams) {
    if (logging) {
        Log("Reset", Args(newParams.backBufferWidth, newParams.backBufferHeight, newParams.backBufferFormat,
                          newParams.multiSampleType, newParams.windowed));
    }
    int32_t fail;
    if (ShouldFail("Reset", &fail)) return fail;
    // A lost device can't be reset, though one that needs a reset can be. Default-pool resources
    // must be released first.
    if (condition == DeviceCondition::Lost) return kErrDeviceLost;
    if (HasDefaultPoolResources()) return kErrInvalidCall;
    PresentParameters next = newParams;
    // An unknown format keeps the current back-buffer format, whereas creation uses the desktop
    // format instead.
    if (next.backBufferFormat == Format::Unknown) next.backBufferFormat = params.backBufferFormat;
    if (next.windowed && (next.backBufferWidth == 0 || next.backBufferHeight == 0)) {
        uint32_t w = 0;
        uint32_t h = 0;
        WindowClientSize(&w, &h);
        if (next.backBufferWidth == 0) next.backBufferWidth = w;
        if (next.backBufferHeight == 0) next.backBufferHeight = h;
    }
    if (next.backBufferWidth == 0 || next.backBufferHeight == 0) return kErrInvalidCall;
    if (next.enableAutoDepthStencil && !IsDepthFormat(next.autoDepthStencilFormat)) return kErrInvalidCall;
    if (next.multiSampleType != kMultiSampleNone &&
        (next.multiSampleType < 2 || next.multiSampleType > createInfo.maxMultiSampleType)) {
        return kErrInvalidCall;
    }
    if (!next.deviceWindow) next.deviceWindow = params.deviceWindow;
    // All checks finish before the old targets' backends are destroyed, so a rejected Reset leaves
    // the device unchanged.
    if (backBuffer) BackendDestroy(backBuffer.get());
    if (depthSurface) BackendDestroy(depthSurface.get());
    params = next;
    CreateTargets();
    ResetState();
    // The condition becomes Ok before the backend reset. The backend's result is returned even
    // though the state has already been replaced.
    condition = DeviceCondition::Ok;
    const int32_t result = BackendReset();
    OnStateChanged(StateGroup::RenderTarget, 0);
    return result;
}

void ShadowDevice::SetGammaRamp(uint32_t flags, const GammaRamp& ramp) {
    if (logging) {
        // Only three sample entries of the red channel are logged.
        Log("SetGammaRamp", Args(flags, static_cast<uint32_t>(ramp.red[0]), static_cast<uint32_t>(ramp.red[128]),
                                 static_cast<uint32_t>(ramp.red[255])));
    }
    gamma = ramp;
    gammaFlags = flags;
    BackendGammaChanged();
}

void ShadowDevice::GetGammaRamp(GammaRamp* ramp) {
    if (logging) Log("GetGammaRamp", "");
    // A null pointer is ignored silently.
    if (ramp) *ramp = gamma;
}

int32_t ShadowDevice::GetDeviceCaps(Caps* out) {
    if (logging) Log("GetDeviceCaps", "");
    if (!out) return kErrInvalidCall;
    *out = caps;
    return kOk;
}

int32_t ShadowDevice::GetDisplayMode(DisplayMode* mode) {
    if (logging) Log("GetDisplayMode", "");
    if (!mode) return kErrInvalidCall;
    *mode = displayMode;
    return kOk;
}

int32_t ShadowDevice::GetBackBuffer(uint32_t index, Surface** surface) {
    if (logging) Log("GetBackBuffer", Args(index));
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    int32_t fail;
    if (ShouldFail("GetBackBuffer", &fail)) return fail;
    if (index != 0) return kErrInvalidCall;
    *surface = backBuffer.get();
    return kOk;
}

}  // namespace gfx
