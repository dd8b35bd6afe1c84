#include "platform/gfx_shadow_device.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

namespace gfx {
namespace {

std::atomic<uint32_t> g_nextResourceId{1};

// Largest resource a caller may ask for; anything bigger is refused as out of video memory.
constexpr uint64_t kMaxResourceBytes = 512ull * 1024 * 1024;
constexpr uint32_t kMaxLightIndex = 0xFFFF;

// ---- Call-log argument text ------------------------------------------------------------------

void Append(std::string& s, uint32_t v) { s += std::to_string(v); }
void Append(std::string& s, int32_t v) { s += std::to_string(v); }
void Append(std::string& s, bool v) { s += v ? "1" : "0"; }
void Append(std::string& s, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    s += buf;
}
void Append(std::string& s, RenderState v) { s += RenderStateName(v); }
void Append(std::string& s, StageState v) { s += StageStateName(v); }
void Append(std::string& s, TransformType v) { s += TransformTypeName(v); }
void Append(std::string& s, PrimitiveType v) { s += PrimitiveTypeName(v); }
void Append(std::string& s, Format v) { s += FormatName(v); }
void Append(std::string& s, Pool v) {
    s += v == Pool::Default ? "Default" : v == Pool::Managed ? "Managed" : "SystemMem";
}
void Append(std::string& s, StateBlockType v) {
    s += v == StateBlockType::All ? "All" : v == StateBlockType::PixelState ? "PixelState" : "VertexState";
}
void Append(std::string& s, const ColorValue& c) {
    s += "(";
    Append(s, c.r);
    s += ",";
    Append(s, c.g);
    s += ",";
    Append(s, c.b);
    s += ",";
    Append(s, c.a);
    s += ")";
}
void Append(std::string& s, const Vec3& v) {
    s += "(";
    Append(s, v.x);
    s += ",";
    Append(s, v.y);
    s += ",";
    Append(s, v.z);
    s += ")";
}
void Append(std::string& s, const Matrix& m) {
    s += "[";
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (r || c) s += c ? " " : " | ";
            Append(s, m.m[r][c]);
        }
    }
    s += "]";
}
void Append(std::string& s, const Material& m) {
    s += "diffuse";
    Append(s, m.diffuse);
    s += " ambient";
    Append(s, m.ambient);
    s += " specular";
    Append(s, m.specular);
    s += " emissive";
    Append(s, m.emissive);
    s += " power ";
    Append(s, m.power);
}
void Append(std::string& s, const Light& l) {
    s += l.type == LightType::Point ? "Point" : l.type == LightType::Spot ? "Spot" : "Directional";
    s += " diffuse";
    Append(s, l.diffuse);
    s += " position";
    Append(s, l.position);
    s += " direction";
    Append(s, l.direction);
    s += " range ";
    Append(s, l.range);
    s += " attenuation(";
    Append(s, l.attenuation0);
    s += ",";
    Append(s, l.attenuation1);
    s += ",";
    Append(s, l.attenuation2);
    s += ")";
}
struct Hex {
    uint32_t value;
};
void Append(std::string& s, Hex h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08" PRIX32, h.value);
    s += buf;
}
void Append(std::string& s, const Resource* r) {
    if (!r) {
        s += "null";
        return;
    }
    const auto* core = dynamic_cast<const ResourceCore*>(r);
    const char* prefix = "res";
    if (core) {
        switch (core->kind) {
            case ResourceKind::Texture: prefix = "tex"; break;
            case ResourceKind::Surface: prefix = "surf"; break;
            case ResourceKind::VertexBuffer: prefix = "vb"; break;
            case ResourceKind::IndexBuffer: prefix = "ib"; break;
        }
    }
    s += prefix;
    Append(s, r->Id());
}
void Append(std::string& s, Texture* r) { Append(s, static_cast<const Resource*>(r)); }
void Append(std::string& s, Surface* r) { Append(s, static_cast<const Resource*>(r)); }
void Append(std::string& s, VertexBuffer* r) { Append(s, static_cast<const Resource*>(r)); }
void Append(std::string& s, IndexBuffer* r) { Append(s, static_cast<const Resource*>(r)); }
void Append(std::string& s, const Rect* r) {
    if (!r) {
        s += "null";
        return;
    }
    s += "(";
    Append(s, r->left);
    s += ",";
    Append(s, r->top);
    s += ",";
    Append(s, r->right);
    s += ",";
    Append(s, r->bottom);
    s += ")";
}

template <typename... T>
std::string Args(const T&... args) {
    std::string s;
    bool first = true;
    ((s += first ? "" : ", ", first = false, Append(s, args)), ...);
    return s;
}

bool IsColorRenderState(RenderState state) {
    return state == RenderState::Ambient || state == RenderState::TextureFactor;
}

uint32_t FullChainLevels(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    uint32_t size = std::max(width, height);
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

bool ClipRect(const Rect& in, uint32_t width, uint32_t height, Rect* out) {
    Rect r;
    r.left = std::max(in.left, 0);
    r.top = std::max(in.top, 0);
    r.right = std::min<int64_t>(in.right, width) < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(in.right, width));
    r.bottom = std::min<int64_t>(in.bottom, height) < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(in.bottom, height));
    if (r.left >= r.right || r.top >= r.bottom) return false;
    *out = r;
    return true;
}

bool RectInside(const Rect& r, uint32_t width, uint32_t height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<uint32_t>(r.right) <= width && static_cast<uint32_t>(r.bottom) <= height;
}

}  // namespace

// ==== Resources ================================================================================

ResourceCore::ResourceCore(ShadowDevice* device, ResourceKind resourceKind, Pool resourcePool)
    : owner(device), id(g_nextResourceId.fetch_add(1)), kind(resourceKind), pool(resourcePool) {}

void ResourceCore::Detach() {
    if (owner) owner->ResourceDestroyed(this);
    owner = nullptr;
    backend.reset();
}

SurfaceImpl::SurfaceImpl(ShadowDevice* device, SurfaceKind kind, const SurfaceDesc& surfaceDesc,
                         bool isLockable, TextureImpl* owningTexture, uint32_t textureLevel)
    : ResourceCore(device, ResourceKind::Surface, surfaceDesc.pool),
      surfaceKind(kind),
      desc(surfaceDesc),
      lockable(isLockable),
      texture(owningTexture),
      level(textureLevel) {}

SurfaceImpl::~SurfaceImpl() { Detach(); }

Device* SurfaceImpl::GetDevice() const { return owner; }

int32_t SurfaceImpl::GetDesc(SurfaceDesc* out) const {
    if (!out) return kErrInvalidCall;
    *out = desc;
    return kOk;
}

int32_t SurfaceImpl::LockRect(LockedRect* lockedRect, const Rect* rect, uint32_t flags) {
    if (surfaceKind == SurfaceKind::TextureLevel) {
        return texture ? texture->LockRect(level, lockedRect, rect, flags) : kErrInvalidCall;
    }
    if (!owner) return kErrInvalidCall;
    return owner->LockSurface(this, lockedRect, rect, flags);
}

int32_t SurfaceImpl::UnlockRect() {
    if (surfaceKind == SurfaceKind::TextureLevel) {
        return texture ? texture->UnlockRect(level) : kErrInvalidCall;
    }
    if (!owner) return kErrInvalidCall;
    return owner->UnlockSurface(this);
}

bool SurfaceImpl::IsColorTarget() const {
    if (surfaceKind == SurfaceKind::TextureLevel) return texture && texture->IsRenderTarget();
    return surfaceKind == SurfaceKind::RenderTarget || surfaceKind == SurfaceKind::BackBuffer;
}

uint8_t* SurfaceImpl::CpuBytes() {
    if (surfaceKind == SurfaceKind::TextureLevel) {
        return texture ? texture->levels[level].bytes.data() : nullptr;
    }
    EnsureCpuBytes();
    return bytes.data();
}

uint32_t SurfaceImpl::CpuPitch() const {
    if (surfaceKind == SurfaceKind::TextureLevel) return texture ? texture->levels[level].pitch : 0;
    return desc.width * std::max<uint32_t>(FormatBytes(desc.format), 1);
}

void SurfaceImpl::EnsureCpuBytes() {
    if (surfaceKind == SurfaceKind::TextureLevel) return;
    const size_t size = static_cast<size_t>(CpuPitch()) * desc.height;
    if (bytes.size() != size) bytes.assign(size, 0);
}

TextureImpl::TextureImpl(ShadowDevice* device, uint32_t w, uint32_t h, uint32_t levelCount,
                         uint32_t textureUsage, Format textureFormat, Pool texturePool)
    : ResourceCore(device, ResourceKind::Texture, texturePool),
      width(w),
      height(h),
      usage(textureUsage),
      format(textureFormat) {
    levels.resize(levelCount);
    const uint32_t bytesPerTexel = FormatBytes(format);
    for (uint32_t i = 0; i < levelCount; ++i) {
        TextureLevel& lv = levels[i];
        lv.width = std::max<uint32_t>(w >> i, 1);
        lv.height = std::max<uint32_t>(h >> i, 1);
        lv.pitch = lv.width * bytesPerTexel;
        lv.bytes.assign(static_cast<size_t>(lv.pitch) * lv.height, 0);
    }
}

TextureImpl::~TextureImpl() {
    for (TextureLevel& lv : levels) lv.surface.reset();
    Detach();
}

Device* TextureImpl::GetDevice() const { return owner; }

int32_t TextureImpl::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
    if (!desc || level >= levels.size()) return kErrInvalidCall;
    const TextureLevel& lv = levels[level];
    desc->format = format;
    desc->type = ResourceType::Surface;
    desc->usage = usage;
    desc->pool = pool;
    desc->size = lv.pitch * lv.height;
    desc->multiSampleType = kMultiSampleNone;
    desc->width = lv.width;
    desc->height = lv.height;
    return kOk;
}

int32_t TextureImpl::GetSurfaceLevel(uint32_t level, Surface** surface) {
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    if (level >= levels.size()) return kErrInvalidCall;
    TextureLevel& lv = levels[level];
    if (!lv.surface) {
        SurfaceDesc desc;
        GetLevelDesc(level, &desc);
        lv.surface = std::make_unique<SurfaceImpl>(owner, SurfaceKind::TextureLevel, desc, !IsRenderTarget(),
                                                   this, level);
    }
    *surface = lv.surface.get();
    return kOk;
}

int32_t TextureImpl::LockRect(uint32_t level, LockedRect* lockedRect, const Rect* rect, uint32_t flags) {
    if (owner) return owner->LockTextureLevel(this, level, lockedRect, rect, flags);
    // Without a device the CPU copy still works.
    if (!lockedRect || level >= levels.size() || levels[level].locked) return kErrInvalidCall;
    TextureLevel& lv = levels[level];
    Rect r{0, 0, static_cast<int32_t>(lv.width), static_cast<int32_t>(lv.height)};
    if (rect) {
        if (!RectInside(*rect, lv.width, lv.height)) return kErrInvalidCall;
        r = *rect;
    }
    lv.locked = true;
    lockedRect->pitch = static_cast<int32_t>(lv.pitch);
    lockedRect->bits = lv.bytes.data() + static_cast<size_t>(r.top) * lv.pitch +
                       static_cast<size_t>(r.left) * FormatBytes(format);
    return kOk;
}

int32_t TextureImpl::UnlockRect(uint32_t level) {
    if (owner) return owner->UnlockTextureLevel(this, level);
    if (level >= levels.size() || !levels[level].locked) return kErrInvalidCall;
    levels[level].locked = false;
    levels[level].dirty = true;
    anyDirty = true;
    return kOk;
}

VertexBufferImpl::VertexBufferImpl(ShadowDevice* device, uint32_t length, uint32_t bufferUsage,
                                   uint32_t bufferFvf, Pool bufferPool)
    : ResourceCore(device, ResourceKind::VertexBuffer, bufferPool), usage(bufferUsage), fvf(bufferFvf) {
    bytes.assign(length, 0);
}

VertexBufferImpl::~VertexBufferImpl() { Detach(); }

Device* VertexBufferImpl::GetDevice() const { return owner; }

int32_t VertexBufferImpl::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
    if (owner) return owner->LockVertexBuffer(this, offset, size, data, flags);
    if (!data || offset > bytes.size() || (size && size > bytes.size() - offset)) return kErrInvalidCall;
    ++lockCount;
    *data = bytes.data() + offset;
    return kOk;
}

int32_t VertexBufferImpl::Unlock() {
    if (owner) return owner->UnlockVertexBuffer(this);
    if (lockCount == 0) return kErrInvalidCall;
    --lockCount;
    dirty = true;
    return kOk;
}

int32_t VertexBufferImpl::GetDesc(VertexBufferDesc* desc) const {
    if (!desc) return kErrInvalidCall;
    desc->format = Format::Unknown;
    desc->type = ResourceType::VertexBuffer;
    desc->usage = usage;
    desc->pool = pool;
    desc->size = static_cast<uint32_t>(bytes.size());
    desc->fvf = fvf;
    return kOk;
}

IndexBufferImpl::IndexBufferImpl(ShadowDevice* device, uint32_t length, uint32_t bufferUsage,
                                 Format bufferFormat, Pool bufferPool)
    : ResourceCore(device, ResourceKind::IndexBuffer, bufferPool), usage(bufferUsage), format(bufferFormat) {
    bytes.assign(length, 0);
}

IndexBufferImpl::~IndexBufferImpl() { Detach(); }

Device* IndexBufferImpl::GetDevice() const { return owner; }

int32_t IndexBufferImpl::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
    if (owner) return owner->LockIndexBuffer(this, offset, size, data, flags);
    if (!data || offset > bytes.size() || (size && size > bytes.size() - offset)) return kErrInvalidCall;
    ++lockCount;
    *data = bytes.data() + offset;
    return kOk;
}

int32_t IndexBufferImpl::Unlock() {
    if (owner) return owner->UnlockIndexBuffer(this);
    if (lockCount == 0) return kErrInvalidCall;
    --lockCount;
    dirty = true;
    maxKnown = false;
    return kOk;
}

int32_t IndexBufferImpl::GetDesc(IndexBufferDesc* desc) const {
    if (!desc) return kErrInvalidCall;
    desc->format = format;
    desc->type = ResourceType::IndexBuffer;
    desc->usage = usage;
    desc->pool = pool;
    desc->size = static_cast<uint32_t>(bytes.size());
    return kOk;
}

uint32_t IndexBufferImpl::IndexAt(uint32_t i) const {
    if (format == Format::Index32) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + static_cast<size_t>(i) * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, bytes.data() + static_cast<size_t>(i) * 2, 2);
    return v;
}

uint32_t IndexBufferImpl::MaxIndex() {
    if (!maxKnown) {
        maxIndex = 0;
        const uint32_t count = IndexCount();
        for (uint32_t i = 0; i < count; ++i) maxIndex = std::max(maxIndex, IndexAt(i));
        maxKnown = true;
    }
    return maxIndex;
}

// ==== Pixel helpers ============================================================================

bool ShadowDevice::IsTextureFormat(Format format) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::R8G8B8:
        case Format::R5G6B5:
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
        case Format::X4R4G4B4:
            return true;
        default:
            return false;
    }
}

bool ShadowDevice::IsRenderableFormat(Format format) {
    return IsTextureFormat(format) && format != Format::R8G8B8;
}

uint32_t ShadowDevice::PackArgb(Format format, uint32_t argb) {
    const uint32_t a = argb >> 24;
    const uint32_t r = (argb >> 16) & 0xFF;
    const uint32_t g = (argb >> 8) & 0xFF;
    const uint32_t b = argb & 0xFF;
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
            return argb;
        case Format::R8G8B8:
            return argb & 0xFFFFFF;
        case Format::R5G6B5:
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
            return (a >= 128 ? 0x8000u : 0u) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        case Format::A4R4G4B4:
        case Format::X4R4G4B4:
            return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        case Format::A8R3G3B2:
            return (a << 8) | ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6);
        default:
            return 0;
    }
}

uint32_t ShadowDevice::UnpackToArgb(Format format, const uint8_t* texel) {
    uint32_t v = 0;
    std::memcpy(&v, texel, std::min<uint32_t>(FormatBytes(format), 4));
    auto expand = [](uint32_t value, uint32_t bits) -> uint32_t {
        return bits == 0 ? 0 : (value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
    };
    auto argb = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; };
    switch (format) {
        case Format::A8R8G8B8: return v;
        case Format::X8R8G8B8: return v | 0xFF000000u;
        case Format::R8G8B8: return (v & 0xFFFFFF) | 0xFF000000u;
        case Format::R5G6B5:
            return argb(255, expand((v >> 11) & 31, 5), expand((v >> 5) & 63, 6), expand(v & 31, 5));
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
            return argb(format == Format::X1R5G5B5 || (v & 0x8000) ? 255 : 0, expand((v >> 10) & 31, 5),
                        expand((v >> 5) & 31, 5), expand(v & 31, 5));
        case Format::A4R4G4B4:
        case Format::X4R4G4B4:
            return argb(format == Format::X4R4G4B4 ? 255 : expand((v >> 12) & 15, 4), expand((v >> 8) & 15, 4),
                        expand((v >> 4) & 15, 4), expand(v & 15, 4));
        case Format::A8R3G3B2:
            return argb((v >> 8) & 255, expand((v >> 5) & 7, 3), expand((v >> 2) & 7, 3), expand(v & 3, 2));
        default:
            return 0;
    }
}

void ShadowDevice::StoreTexel(Format format, uint8_t* texel, uint32_t value) {
    std::memcpy(texel, &value, std::min<uint32_t>(FormatBytes(format), 4));
}

// ==== Device life ==============================================================================

ShadowDevice::ShadowDevice(const DeviceCreateInfo& info)
    : createInfo(info), params(info.params), caps(info.caps), displayMode(info.displayMode) {
    if (params.backBufferFormat == Format::Unknown) params.backBufferFormat = Format::X8R8G8B8;
    if (params.backBufferWidth == 0) params.backBufferWidth = 640;
    if (params.backBufferHeight == 0) params.backBufferHeight = 480;
    if (params.backBufferCount == 0) params.backBufferCount = 1;
    for (uint32_t i = 0; i < 256; ++i) {
        const auto v = static_cast<uint16_t>(i * 257);
        gamma.red[i] = v;
        gamma.green[i] = v;
        gamma.blue[i] = v;
    }
    CreateTargets();
    ResetState();
}

ShadowDevice::~ShadowDevice() {
    destroying = true;
    // Resources that outlive the device keep their CPU data and lose their device part.
    for (ResourceCore* resource : resources) {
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
    if (backBuffer) backBuffer->owner = nullptr;
    if (depthSurface) depthSurface->owner = nullptr;
}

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
    desc.size = desc.width * desc.height * FormatBytes(desc.format);
    desc.multiSampleType = params.multiSampleType;
    const bool lockable = (params.flags & 1) != 0;  // lockable back buffer
    if (backBuffer) backBuffer->owner = nullptr;
    if (depthSurface) depthSurface->owner = nullptr;
    backBuffer = std::make_unique<SurfaceImpl>(this, SurfaceKind::BackBuffer, desc, lockable);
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
    stateBlocks.clear();
    recording.reset();
}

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
    if (it->second.count > 0 && --it->second.count == 0) failRules.erase(it);
    return true;
}

void ShadowDevice::FailCalls(std::string_view name, int32_t count, int32_t result) {
    if (count == 0) {
        failRules.erase(std::string(name));
        return;
    }
    failRules[std::string(name)] = FailRule{count, result};
}

void ShadowDevice::Log(const char* name, std::string args) {
    callLog.push_back(CallRecord{name, std::move(args)});
}

bool ShadowDevice::OwnsResource(const Resource* resource) const {
    return resource && resource->GetDevice() == this;
}

void ShadowDevice::ResourceDestroyed(ResourceCore* resource) {
    if (destroying) return;
    ScrubResource(resource);
    BackendDestroy(resource);
    resources.erase(resource);
}

void ShadowDevice::ScrubResource(ResourceCore* resource) {
    auto scrub = [resource](DeviceState& s, StateBlockData* block) {
        for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
            if (s.textures[i] == resource) {
                s.textures[i] = nullptr;
                if (block) block->textureMask.reset(i);
            }
        }
        if (s.stream == resource) s.stream = nullptr;
        if (s.indices == resource) s.indices = nullptr;
    };
    for (uint32_t i = 0; i < kMaxTextureStages; ++i) {
        if (state.textures[i] == resource) {
            state.textures[i] = nullptr;
            OnStateChanged(StateGroup::Texture, i);
        }
    }
    if (state.stream == resource) {
        state.stream = nullptr;
        OnStateChanged(StateGroup::Stream, 0);
    }
    if (state.indices == resource) {
        state.indices = nullptr;
        OnStateChanged(StateGroup::Indices, 0);
    }
    for (auto& [token, block] : stateBlocks) scrub(block->values, block.get());
    if (recording) scrub(recording->values, recording.get());
    if (renderTarget == resource ||
        (resource->kind == ResourceKind::Texture && renderTarget && renderTarget->texture == resource)) {
        renderTarget = backBuffer.get();
        depthEnabled = depthSurface != nullptr;
        OnStateChanged(StateGroup::RenderTarget, 0);
    }
}

bool ShadowDevice::HasDefaultPoolResources() const {
    for (const ResourceCore* resource : resources) {
        if (resource->pool == Pool::Default) return true;
    }
    return false;
}

// ==== Frame ====================================================================================

int32_t ShadowDevice::TestCooperativeLevel() {
    if (logging) Log("TestCooperativeLevel", "");
    int32_t fail;
    if (ShouldFail("TestCooperativeLevel", &fail)) return fail;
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
    if (condition == DeviceCondition::Lost) return kErrDeviceLost;
    if (HasDefaultPoolResources()) return kErrInvalidCall;
    PresentParameters next = newParams;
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
    if (backBuffer) BackendDestroy(backBuffer.get());
    if (depthSurface) BackendDestroy(depthSurface.get());
    params = next;
    CreateTargets();
    ResetState();
    condition = DeviceCondition::Ok;
    const int32_t result = BackendReset();
    OnStateChanged(StateGroup::RenderTarget, 0);
    return result;
}

int32_t ShadowDevice::BeginScene() {
    if (logging) Log("BeginScene", "");
    int32_t fail;
    if (ShouldFail("BeginScene", &fail)) return fail;
    if (inScene) return kErrInvalidCall;
    inScene = true;
    return kOk;
}

int32_t ShadowDevice::EndScene() {
    if (logging) Log("EndScene", "");
    int32_t fail;
    if (ShouldFail("EndScene", &fail)) return fail;
    if (!inScene) return kErrInvalidCall;
    inScene = false;
    BackendSceneEnded();
    return kOk;
}

int32_t ShadowDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color,
                            float z, uint32_t stencil) {
    if (logging) Log("Clear", Args(rectCount, rects, flags, Hex{color}, z, stencil));
    int32_t fail;
    if (ShouldFail("Clear", &fail)) return fail;
    if (rectCount > 0 && !rects) return kErrInvalidCall;
    if (flags & ~(kClearTarget | kClearZBuffer | kClearStencil)) return kErrInvalidCall;
    if ((flags & (kClearZBuffer | kClearStencil)) && !depthEnabled) return kErrInvalidCall;
    if (flags & kClearStencil) return kErrInvalidCall;  // D16 and D32 hold no stencil
    if (condition != DeviceCondition::Ok) return kOk;
    std::vector<Rect> clipped;
    const uint32_t w = renderTarget->desc.width;
    const uint32_t h = renderTarget->desc.height;
    for (uint32_t i = 0; i < rectCount; ++i) {
        Rect r;
        if (ClipRect(rects[i], w, h, &r)) clipped.push_back(r);
    }
    if (rectCount > 0 && clipped.empty()) return kOk;
    return BackendClear(clipped, flags, color, std::clamp(z, 0.0f, 1.0f), stencil);
}

int32_t ShadowDevice::BackendClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color,
                                   float, uint32_t) {
    if (!(flags & kClearTarget)) return kOk;
    SurfaceImpl* target = renderTarget;
    uint8_t* bytes = target->CpuBytes();
    if (!bytes) return kOk;
    const Format format = target->desc.format;
    const uint32_t texel = PackArgb(format, color);
    const uint32_t bpp = FormatBytes(format);
    const uint32_t pitch = target->CpuPitch();
    std::vector<Rect> all = rects;
    if (all.empty()) {
        all.push_back(Rect{0, 0, static_cast<int32_t>(target->desc.width), static_cast<int32_t>(target->desc.height)});
    }
    for (const Rect& r : all) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            uint8_t* row = bytes + static_cast<size_t>(y) * pitch;
            for (int32_t x = r.left; x < r.right; ++x) StoreTexel(format, row + static_cast<size_t>(x) * bpp, texel);
        }
    }
    if (target->texture) {
        target->texture->levels[target->level].dirty = true;
        target->texture->anyDirty = true;
    }
    return kOk;
}

int32_t ShadowDevice::Present() {
    if (logging) Log("Present", "");
    int32_t fail;
    if (ShouldFail("Present", &fail)) return fail;
    if (condition != DeviceCondition::Ok) return kErrDeviceLost;
    return BackendPresent();
}

void ShadowDevice::SetGammaRamp(uint32_t flags, const GammaRamp& ramp) {
    if (logging) {
        Log("SetGammaRamp", Args(flags, static_cast<uint32_t>(ramp.red[0]), static_cast<uint32_t>(ramp.red[128]),
                                 static_cast<uint32_t>(ramp.red[255])));
    }
    gamma = ramp;
    gammaFlags = flags;
    BackendGammaChanged();
}

void ShadowDevice::GetGammaRamp(GammaRamp* ramp) {
    if (logging) Log("GetGammaRamp", "");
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

// ==== Resources ================================================================================

int32_t ShadowDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                    Format format, Pool pool, std::unique_ptr<Texture>* texture) {
    if (logging) Log("CreateTexture", Args(width, height, levels, usage, format, pool));
    if (!texture) return kErrInvalidCall;
    texture->reset();
    int32_t fail;
    if (ShouldFail("CreateTexture", &fail)) return fail;
    if (width == 0 || height == 0 || width > caps.maxTextureWidth || height > caps.maxTextureHeight) {
        return kErrInvalidCall;
    }
    if (!IsTextureFormat(format)) return kErrInvalidCall;
    if (usage & ~(kUsageRenderTarget | kUsageDynamic)) return kErrInvalidCall;
    if ((usage & kUsageRenderTarget) && (pool != Pool::Default || !IsRenderableFormat(format))) {
        return kErrInvalidCall;
    }
    const uint32_t fullChain = FullChainLevels(width, height);
    if (levels == 0) levels = fullChain;
    if (levels > fullChain) return kErrInvalidCall;
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        total += static_cast<uint64_t>(std::max<uint32_t>(width >> i, 1)) * std::max<uint32_t>(height >> i, 1) *
                 FormatBytes(format);
    }
    if (total > kMaxResourceBytes) return kErrOutOfVideoMemory;
    auto created = std::make_unique<TextureImpl>(this, width, height, levels, usage, format, pool);
    resources.insert(created.get());
    const int32_t result = BackendCreate(created.get());
    if (result < 0) {
        resources.erase(created.get());
        created->owner = nullptr;
        return result;
    }
    *texture = std::move(created);
    return kOk;
}

int32_t ShadowDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                         std::unique_ptr<VertexBuffer>* buffer) {
    if (logging) Log("CreateVertexBuffer", Args(length, usage, Hex{fvf}, pool));
    if (!buffer) return kErrInvalidCall;
    buffer->reset();
    int32_t fail;
    if (ShouldFail("CreateVertexBuffer", &fail)) return fail;
    if (length == 0) return kErrInvalidCall;
    if (fvf != 0 && length < FvfVertexSize(fvf)) return kErrInvalidCall;
    if (length > kMaxResourceBytes) return kErrOutOfVideoMemory;
    auto created = std::make_unique<VertexBufferImpl>(this, length, usage, fvf, pool);
    resources.insert(created.get());
    const int32_t result = BackendCreate(created.get());
    if (result < 0) {
        resources.erase(created.get());
        created->owner = nullptr;
        return result;
    }
    *buffer = std::move(created);
    return kOk;
}

int32_t ShadowDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                        std::unique_ptr<IndexBuffer>* buffer) {
    if (logging) Log("CreateIndexBuffer", Args(length, usage, format, pool));
    if (!buffer) return kErrInvalidCall;
    buffer->reset();
    int32_t fail;
    if (ShouldFail("CreateIndexBuffer", &fail)) return fail;
    if (format != Format::Index16 && format != Format::Index32) return kErrInvalidCall;
    if (length == 0) return kErrInvalidCall;
    if (length > kMaxResourceBytes) return kErrOutOfVideoMemory;
    auto created = std::make_unique<IndexBufferImpl>(this, length, usage, format, pool);
    resources.insert(created.get());
    const int32_t result = BackendCreate(created.get());
    if (result < 0) {
        resources.erase(created.get());
        created->owner = nullptr;
        return result;
    }
    *buffer = std::move(created);
    return kOk;
}

int32_t ShadowDevice::CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                         uint32_t multiSampleType, bool lockable,
                                         std::unique_ptr<Surface>* surface) {
    if (logging) Log("CreateRenderTarget", Args(width, height, format, multiSampleType, lockable));
    if (!surface) return kErrInvalidCall;
    surface->reset();
    int32_t fail;
    if (ShouldFail("CreateRenderTarget", &fail)) return fail;
    if (width == 0 || height == 0 || width > caps.maxTextureWidth || height > caps.maxTextureHeight) {
        return kErrInvalidCall;
    }
    if (!IsRenderableFormat(format)) return kErrInvalidCall;
    if (multiSampleType != kMultiSampleNone &&
        (multiSampleType < 2 || multiSampleType > createInfo.maxMultiSampleType)) {
        return kErrInvalidCall;
    }
    if (lockable && multiSampleType != kMultiSampleNone) return kErrInvalidCall;
    SurfaceDesc desc;
    desc.format = format;
    desc.type = ResourceType::Surface;
    desc.usage = kUsageRenderTarget;
    desc.pool = Pool::Default;
    desc.width = width;
    desc.height = height;
    desc.size = width * height * FormatBytes(format);
    desc.multiSampleType = multiSampleType;
    auto created = std::make_unique<SurfaceImpl>(this, SurfaceKind::RenderTarget, desc, lockable);
    resources.insert(created.get());
    const int32_t result = BackendCreate(created.get());
    if (result < 0) {
        resources.erase(created.get());
        created->owner = nullptr;
        return result;
    }
    *surface = std::move(created);
    return kOk;
}

int32_t ShadowDevice::LockTextureLevel(TextureImpl* texture, uint32_t level, LockedRect* lockedRect,
                                       const Rect* rect, uint32_t flags) {
    if (logging) Log("Texture::LockRect", Args(static_cast<Texture*>(texture), level, rect, flags));
    int32_t fail;
    if (ShouldFail("Texture::LockRect", &fail)) return fail;
    if (!lockedRect || level >= texture->levels.size()) return kErrInvalidCall;
    if (texture->IsRenderTarget()) return kErrInvalidCall;
    if (texture->pool == Pool::Default && !(texture->usage & kUsageDynamic)) return kErrInvalidCall;
    TextureLevel& lv = texture->levels[level];
    if (lv.locked) return kErrInvalidCall;
    Rect r{0, 0, static_cast<int32_t>(lv.width), static_cast<int32_t>(lv.height)};
    if (rect) {
        if (!RectInside(*rect, lv.width, lv.height)) return kErrInvalidCall;
        r = *rect;
    }
    lv.locked = true;
    lockedRect->pitch = static_cast<int32_t>(lv.pitch);
    lockedRect->bits = lv.bytes.data() + static_cast<size_t>(r.top) * lv.pitch +
                       static_cast<size_t>(r.left) * FormatBytes(texture->format);
    return kOk;
}

int32_t ShadowDevice::UnlockTextureLevel(TextureImpl* texture, uint32_t level) {
    if (logging) Log("Texture::UnlockRect", Args(static_cast<Texture*>(texture), level));
    int32_t fail;
    if (ShouldFail("Texture::UnlockRect", &fail)) return fail;
    if (level >= texture->levels.size() || !texture->levels[level].locked) return kErrInvalidCall;
    texture->levels[level].locked = false;
    texture->levels[level].dirty = true;
    texture->anyDirty = true;
    BackendTextureChanged(texture);
    return kOk;
}

int32_t ShadowDevice::LockSurface(SurfaceImpl* surface, LockedRect* lockedRect, const Rect* rect,
                                  uint32_t flags) {
    if (logging) Log("Surface::LockRect", Args(static_cast<Surface*>(surface), rect, flags));
    int32_t fail;
    if (ShouldFail("Surface::LockRect", &fail)) return fail;
    if (!lockedRect || !surface->lockable || surface->locked) return kErrInvalidCall;
    if (surface->surfaceKind == SurfaceKind::DepthStencil) return kErrInvalidCall;
    Rect r{0, 0, static_cast<int32_t>(surface->desc.width), static_cast<int32_t>(surface->desc.height)};
    if (rect) {
        if (!RectInside(*rect, surface->desc.width, surface->desc.height)) return kErrInvalidCall;
        r = *rect;
    }
    surface->EnsureCpuBytes();
    const int32_t result = BackendReadSurface(surface);
    if (result < 0) return result;
    surface->locked = true;
    lockedRect->pitch = static_cast<int32_t>(surface->CpuPitch());
    lockedRect->bits = surface->bytes.data() + static_cast<size_t>(r.top) * surface->CpuPitch() +
                       static_cast<size_t>(r.left) * FormatBytes(surface->desc.format);
    surface->lockedReadOnly = (flags & kLockReadOnly) != 0;
    return kOk;
}

int32_t ShadowDevice::UnlockSurface(SurfaceImpl* surface) {
    if (logging) Log("Surface::UnlockRect", Args(static_cast<Surface*>(surface)));
    if (!surface->locked) return kErrInvalidCall;
    surface->locked = false;
    if (surface->lockedReadOnly) return kOk;
    return BackendWriteSurface(surface);
}

int32_t ShadowDevice::LockVertexBuffer(VertexBufferImpl* buffer, uint32_t offset, uint32_t size,
                                       uint8_t** data, uint32_t flags) {
    if (logging) Log("VertexBuffer::Lock", Args(static_cast<VertexBuffer*>(buffer), offset, size, flags));
    int32_t fail;
    if (ShouldFail("VertexBuffer::Lock", &fail)) return fail;
    if (!data) return kErrInvalidCall;
    *data = nullptr;
    if (offset > buffer->bytes.size() || (size && size > buffer->bytes.size() - offset)) return kErrInvalidCall;
    ++buffer->lockCount;
    *data = buffer->bytes.data() + offset;
    return kOk;
}

int32_t ShadowDevice::UnlockVertexBuffer(VertexBufferImpl* buffer) {
    if (logging) Log("VertexBuffer::Unlock", Args(static_cast<VertexBuffer*>(buffer)));
    if (buffer->lockCount == 0) return kErrInvalidCall;
    --buffer->lockCount;
    buffer->dirty = true;
    BackendVertexBufferChanged(buffer);
    return kOk;
}

int32_t ShadowDevice::LockIndexBuffer(IndexBufferImpl* buffer, uint32_t offset, uint32_t size,
                                      uint8_t** data, uint32_t flags) {
    if (logging) Log("IndexBuffer::Lock", Args(static_cast<IndexBuffer*>(buffer), offset, size, flags));
    int32_t fail;
    if (ShouldFail("IndexBuffer::Lock", &fail)) return fail;
    if (!data) return kErrInvalidCall;
    *data = nullptr;
    if (offset > buffer->bytes.size() || (size && size > buffer->bytes.size() - offset)) return kErrInvalidCall;
    ++buffer->lockCount;
    *data = buffer->bytes.data() + offset;
    return kOk;
}

int32_t ShadowDevice::UnlockIndexBuffer(IndexBufferImpl* buffer) {
    if (logging) Log("IndexBuffer::Unlock", Args(static_cast<IndexBuffer*>(buffer)));
    if (buffer->lockCount == 0) return kErrInvalidCall;
    --buffer->lockCount;
    buffer->dirty = true;
    buffer->maxKnown = false;
    BackendIndexBufferChanged(buffer);
    return kOk;
}

// ==== Render targets ===========================================================================

int32_t ShadowDevice::SetRenderTarget(Surface* target, Surface* depthStencil) {
    if (logging) Log("SetRenderTarget", Args(target, depthStencil));
    int32_t fail;
    if (ShouldFail("SetRenderTarget", &fail)) return fail;
    SurfaceImpl* next = renderTarget;
    if (target) {
        if (!OwnsResource(target)) return kErrInvalidCall;
        next = static_cast<SurfaceImpl*>(target);
        if (!next->IsColorTarget()) return kErrInvalidCall;
    }
    if (depthStencil) {
        if (!OwnsResource(depthStencil)) return kErrInvalidCall;
        if (static_cast<SurfaceImpl*>(depthStencil)->surfaceKind != SurfaceKind::DepthStencil) {
            return kErrInvalidCall;
        }
    }
    const bool nextDepth = depthStencil != nullptr;
    if (next == renderTarget && nextDepth == depthEnabled) return kOk;
    renderTarget = next;
    depthEnabled = nextDepth;
    OnStateChanged(StateGroup::RenderTarget, 0);
    return kOk;
}

int32_t ShadowDevice::GetRenderTarget(Surface** surface) {
    if (logging) Log("GetRenderTarget", "");
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    int32_t fail;
    if (ShouldFail("GetRenderTarget", &fail)) return fail;
    *surface = renderTarget;
    return kOk;
}

int32_t ShadowDevice::GetDepthStencilSurface(Surface** surface) {
    if (logging) Log("GetDepthStencilSurface", "");
    if (!surface) return kErrInvalidCall;
    *surface = nullptr;
    int32_t fail;
    if (ShouldFail("GetDepthStencilSurface", &fail)) return fail;
    if (!depthSurface || !depthEnabled) return kErrNotFound;
    *surface = depthSurface.get();
    return kOk;
}

int32_t ShadowDevice::CopyRects(Surface* source, const Rect* sourceRects, uint32_t rectCount,
                                Surface* destination, const Point* destPoints) {
    if (logging) Log("CopyRects", Args(source, rectCount, destination));
    int32_t fail;
    if (ShouldFail("CopyRects", &fail)) return fail;
    if (!OwnsResource(source) || !OwnsResource(destination) || source == destination) return kErrInvalidCall;
    auto* src = static_cast<SurfaceImpl*>(source);
    auto* dst = static_cast<SurfaceImpl*>(destination);
    if (src->surfaceKind == SurfaceKind::DepthStencil || dst->surfaceKind == SurfaceKind::DepthStencil) {
        return kErrInvalidCall;
    }
    if (src->desc.format != dst->desc.format) return kErrInvalidCall;
    if (dst->desc.multiSampleType != kMultiSampleNone) return kErrInvalidCall;
    std::vector<Rect> rects;
    std::vector<Point> points;
    if (rectCount == 0 || !sourceRects) {
        rects.push_back(Rect{0, 0, static_cast<int32_t>(src->desc.width), static_cast<int32_t>(src->desc.height)});
        points.push_back(destPoints ? destPoints[0] : Point{});
    } else {
        for (uint32_t i = 0; i < rectCount; ++i) {
            rects.push_back(sourceRects[i]);
            points.push_back(destPoints ? destPoints[i] : Point{sourceRects[i].left, sourceRects[i].top});
        }
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        if (!RectInside(r, src->desc.width, src->desc.height)) return kErrInvalidCall;
        const Rect d{points[i].x, points[i].y, points[i].x + (r.right - r.left), points[i].y + (r.bottom - r.top)};
        if (!RectInside(d, dst->desc.width, dst->desc.height)) return kErrInvalidCall;
    }
    if (condition != DeviceCondition::Ok) return kOk;
    return BackendCopyRects(src, dst, rects, points);
}

int32_t ShadowDevice::BackendCopyRects(SurfaceImpl* src, SurfaceImpl* dst, const std::vector<Rect>& srcRects,
                                       const std::vector<Point>& dstPoints) {
    const uint8_t* from = src->CpuBytes();
    uint8_t* to = dst->CpuBytes();
    if (!from || !to) return kErrInvalidCall;
    const uint32_t bpp = FormatBytes(src->desc.format);
    for (size_t i = 0; i < srcRects.size(); ++i) {
        const Rect& r = srcRects[i];
        const size_t rowBytes = static_cast<size_t>(r.right - r.left) * bpp;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            std::memcpy(to + static_cast<size_t>(dstPoints[i].y + (y - r.top)) * dst->CpuPitch() +
                            static_cast<size_t>(dstPoints[i].x) * bpp,
                        from + static_cast<size_t>(y) * src->CpuPitch() + static_cast<size_t>(r.left) * bpp,
                        rowBytes);
        }
    }
    if (dst->texture) {
        dst->texture->levels[dst->level].dirty = true;
        dst->texture->anyDirty = true;
        BackendTextureChanged(dst->texture);
    }
    return kOk;
}

int32_t ShadowDevice::ReadBackBuffer(std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height) {
    if (!argb || !width || !height) return kErrInvalidCall;
    SurfaceImpl* surface = backBuffer.get();
    surface->EnsureCpuBytes();
    const int32_t result = BackendReadSurface(surface);
    if (result < 0) return result;
    *width = surface->desc.width;
    *height = surface->desc.height;
    argb->resize(static_cast<size_t>(*width) * *height);
    const Format format = surface->desc.format;
    const uint32_t bpp = FormatBytes(format);
    for (uint32_t y = 0; y < *height; ++y) {
        const uint8_t* row = surface->bytes.data() + static_cast<size_t>(y) * surface->CpuPitch();
        for (uint32_t x = 0; x < *width; ++x) {
            (*argb)[static_cast<size_t>(y) * *width + x] = UnpackToArgb(format, row + static_cast<size_t>(x) * bpp);
        }
    }
    return kOk;
}

// ==== States ===================================================================================

void ShadowDevice::SetRenderStateInternal(RenderState which, uint32_t value) {
    const auto i = static_cast<uint32_t>(which);
    if (recording) {
        recording->renderMask.set(i);
        recording->values.render[i] = value;
        return;
    }
    if (state.render[i] == value) return;
    state.render[i] = value;
    OnStateChanged(StateGroup::Render, i);
}

void ShadowDevice::SetStageStateInternal(uint32_t stage, StageState which, uint32_t value) {
    const auto i = static_cast<uint32_t>(which);
    if (recording) {
        recording->stageMask[stage].set(i);
        recording->values.stage[stage][i] = value;
        return;
    }
    if (state.stage[stage][i] == value) return;
    state.stage[stage][i] = value;
    OnStateChanged(StateGroup::Stage, stage * kStageStateCount + i);
}

void ShadowDevice::SetTextureInternal(uint32_t stage, TextureImpl* texture) {
    if (recording) {
        recording->textureMask.set(stage);
        recording->values.textures[stage] = texture;
        return;
    }
    if (state.textures[stage] == texture) return;
    state.textures[stage] = texture;
    OnStateChanged(StateGroup::Texture, stage);
}

void ShadowDevice::SetTransformInternal(TransformType type, const Matrix& matrix) {
    const auto i = static_cast<uint32_t>(type);
    if (recording) {
        recording->transformMask.set(i);
        recording->values.transforms[i] = matrix;
        return;
    }
    if (std::memcmp(&state.transforms[i], &matrix, sizeof(Matrix)) == 0) return;
    state.transforms[i] = matrix;
    OnStateChanged(StateGroup::Transform, i);
}

void ShadowDevice::SetMaterialInternal(const Material& material) {
    if (recording) {
        recording->hasMaterial = true;
        recording->values.material = material;
        return;
    }
    if (std::memcmp(&state.material, &material, sizeof(Material)) == 0) return;
    state.material = material;
    OnStateChanged(StateGroup::Material, 0);
}

void ShadowDevice::SetLightInternal(uint32_t index, const Light& light) {
    if (recording) {
        auto& entry = recording->lights[index];
        entry.light = light;
        entry.hasLight = true;
        return;
    }
    auto [it, inserted] = state.lights.try_emplace(index);
    if (!inserted && std::memcmp(&it->second.light, &light, sizeof(Light)) == 0) return;
    it->second.light = light;
    OnStateChanged(StateGroup::Light, index);
}

void ShadowDevice::LightEnableInternal(uint32_t index, bool enable) {
    if (recording) {
        auto& entry = recording->lights[index];
        entry.enabled = enable;
        entry.hasEnable = true;
        return;
    }
    auto [it, inserted] = state.lights.try_emplace(index);
    if (inserted) {
        Light light;  // the default light: white, directional along +z
        light.type = LightType::Directional;
        light.diffuse = ColorValue{1.0f, 1.0f, 1.0f, 0.0f};
        light.direction = Vec3{0.0f, 0.0f, 1.0f};
        it->second.light = light;
    } else if (it->second.enabled == enable) {
        return;
    }
    it->second.enabled = enable;
    OnStateChanged(StateGroup::Light, index);
}

void ShadowDevice::SetFvfInternal(uint32_t fvf) {
    if (recording) {
        recording->hasFvf = true;
        recording->values.fvf = fvf;
        return;
    }
    if (state.fvf == fvf) return;
    state.fvf = fvf;
    OnStateChanged(StateGroup::Fvf, 0);
}

void ShadowDevice::SetStreamInternal(VertexBufferImpl* buffer, uint32_t stride) {
    if (recording) {
        recording->hasStream = true;
        recording->values.stream = buffer;
        recording->values.stride = stride;
        return;
    }
    if (state.stream == buffer && state.stride == stride) return;
    state.stream = buffer;
    state.stride = stride;
    OnStateChanged(StateGroup::Stream, 0);
}

void ShadowDevice::SetIndicesInternal(IndexBufferImpl* buffer, uint32_t baseVertex) {
    if (recording) {
        recording->hasIndices = true;
        recording->values.indices = buffer;
        recording->values.baseVertex = baseVertex;
        return;
    }
    if (state.indices == buffer && state.baseVertex == baseVertex) return;
    state.indices = buffer;
    state.baseVertex = baseVertex;
    OnStateChanged(StateGroup::Indices, 0);
}

int32_t ShadowDevice::SetRenderState(RenderState which, uint32_t value) {
    if (logging) {
        if (IsColorRenderState(which)) {
            Log("SetRenderState", Args(which, Hex{value}));
        } else {
            Log("SetRenderState", Args(which, value));
        }
    }
    int32_t fail;
    if (ShouldFail("SetRenderState", &fail)) return fail;
    if (static_cast<uint32_t>(which) >= kRenderStateCount) return kErrInvalidCall;
    SetRenderStateInternal(which, value);
    return kOk;
}

int32_t ShadowDevice::GetRenderState(RenderState which, uint32_t* value) {
    if (logging) Log("GetRenderState", Args(which));
    if (!value || static_cast<uint32_t>(which) >= kRenderStateCount) return kErrInvalidCall;
    *value = state.render[static_cast<uint32_t>(which)];
    return kOk;
}

int32_t ShadowDevice::SetTextureStageState(uint32_t stage, StageState which, uint32_t value) {
    if (logging) {
        if (which == StageState::BorderColor) {
            Log("SetTextureStageState", Args(stage, which, Hex{value}));
        } else {
            Log("SetTextureStageState", Args(stage, which, value));
        }
    }
    int32_t fail;
    if (ShouldFail("SetTextureStageState", &fail)) return fail;
    if (stage >= kMaxTextureStages || static_cast<uint32_t>(which) >= kStageStateCount) return kErrInvalidCall;
    SetStageStateInternal(stage, which, value);
    return kOk;
}

int32_t ShadowDevice::GetTextureStageState(uint32_t stage, StageState which, uint32_t* value) {
    if (logging) Log("GetTextureStageState", Args(stage, which));
    if (!value || stage >= kMaxTextureStages || static_cast<uint32_t>(which) >= kStageStateCount) {
        return kErrInvalidCall;
    }
    *value = state.stage[stage][static_cast<uint32_t>(which)];
    return kOk;
}

int32_t ShadowDevice::SetTexture(uint32_t stage, Texture* texture) {
    if (logging) Log("SetTexture", Args(stage, texture));
    int32_t fail;
    if (ShouldFail("SetTexture", &fail)) return fail;
    if (stage >= kMaxTextureStages) return kErrInvalidCall;
    if (texture && !OwnsResource(texture)) return kErrInvalidCall;
    SetTextureInternal(stage, static_cast<TextureImpl*>(texture));
    return kOk;
}

int32_t ShadowDevice::GetTexture(uint32_t stage, Texture** texture) {
    if (logging) Log("GetTexture", Args(stage));
    if (!texture || stage >= kMaxTextureStages) return kErrInvalidCall;
    *texture = state.textures[stage];
    return kOk;
}

int32_t ShadowDevice::SetTransform(TransformType type, const Matrix& matrix) {
    if (logging) Log("SetTransform", Args(type, matrix));
    int32_t fail;
    if (ShouldFail("SetTransform", &fail)) return fail;
    if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(TransformType::Count)) return kErrInvalidCall;
    SetTransformInternal(type, matrix);
    return kOk;
}

int32_t ShadowDevice::GetTransform(TransformType type, Matrix* matrix) {
    if (logging) Log("GetTransform", Args(type));
    if (!matrix || static_cast<uint32_t>(type) >= static_cast<uint32_t>(TransformType::Count)) {
        return kErrInvalidCall;
    }
    int32_t fail;
    if (ShouldFail("GetTransform", &fail)) return fail;
    *matrix = state.transforms[static_cast<uint32_t>(type)];
    return kOk;
}

int32_t ShadowDevice::SetMaterial(const Material& material) {
    if (logging) Log("SetMaterial", Args(material));
    int32_t fail;
    if (ShouldFail("SetMaterial", &fail)) return fail;
    SetMaterialInternal(material);
    return kOk;
}

int32_t ShadowDevice::GetMaterial(Material* material) {
    if (logging) Log("GetMaterial", "");
    if (!material) return kErrInvalidCall;
    *material = state.material;
    return kOk;
}

int32_t ShadowDevice::SetLight(uint32_t index, const Light& light) {
    if (logging) Log("SetLight", Args(index, light));
    int32_t fail;
    if (ShouldFail("SetLight", &fail)) return fail;
    if (index > kMaxLightIndex) return kErrInvalidCall;
    if (light.type != LightType::Point && light.type != LightType::Spot && light.type != LightType::Directional) {
        return kErrInvalidCall;
    }
    SetLightInternal(index, light);
    return kOk;
}

int32_t ShadowDevice::GetLight(uint32_t index, Light* light) {
    if (logging) Log("GetLight", Args(index));
    if (!light) return kErrInvalidCall;
    auto it = state.lights.find(index);
    if (it == state.lights.end()) return kErrInvalidCall;
    *light = it->second.light;
    return kOk;
}

int32_t ShadowDevice::LightEnable(uint32_t index, bool enable) {
    if (logging) Log("LightEnable", Args(index, enable));
    int32_t fail;
    if (ShouldFail("LightEnable", &fail)) return fail;
    if (index > kMaxLightIndex) return kErrInvalidCall;
    LightEnableInternal(index, enable);
    return kOk;
}

int32_t ShadowDevice::GetLightEnable(uint32_t index, int32_t* enabled) {
    if (logging) Log("GetLightEnable", Args(index));
    if (!enabled) return kErrInvalidCall;
    auto it = state.lights.find(index);
    if (it == state.lights.end()) return kErrInvalidCall;
    *enabled = it->second.enabled ? 1 : 0;
    return kOk;
}

int32_t ShadowDevice::SetVertexShader(uint32_t fvf) {
    if (logging) Log("SetVertexShader", Args(Hex{fvf}));
    int32_t fail;
    if (ShouldFail("SetVertexShader", &fail)) return fail;
    SetFvfInternal(fvf);
    return kOk;
}

int32_t ShadowDevice::GetVertexShader(uint32_t* fvf) {
    if (logging) Log("GetVertexShader", "");
    if (!fvf) return kErrInvalidCall;
    *fvf = state.fvf;
    return kOk;
}

int32_t ShadowDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
    if (logging) Log("SetStreamSource", Args(stream, buffer, stride));
    int32_t fail;
    if (ShouldFail("SetStreamSource", &fail)) return fail;
    if (stream != 0) return kErrInvalidCall;
    if (buffer && (!OwnsResource(buffer) || stride == 0)) return kErrInvalidCall;
    SetStreamInternal(static_cast<VertexBufferImpl*>(buffer), buffer ? stride : 0);
    return kOk;
}

int32_t ShadowDevice::GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* stride) {
    if (logging) Log("GetStreamSource", Args(stream));
    if (!buffer || !stride || stream != 0) return kErrInvalidCall;
    *buffer = state.stream;
    *stride = state.stride;
    return kOk;
}

int32_t ShadowDevice::SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) {
    if (logging) Log("SetIndices", Args(buffer, baseVertexIndex));
    int32_t fail;
    if (ShouldFail("SetIndices", &fail)) return fail;
    if (buffer && !OwnsResource(buffer)) return kErrInvalidCall;
    SetIndicesInternal(static_cast<IndexBufferImpl*>(buffer), baseVertexIndex);
    return kOk;
}

int32_t ShadowDevice::GetIndices(IndexBuffer** buffer, uint32_t* baseVertexIndex) {
    if (logging) Log("GetIndices", "");
    if (!buffer || !baseVertexIndex) return kErrInvalidCall;
    *buffer = state.indices;
    *baseVertexIndex = state.baseVertex;
    return kOk;
}

// ==== Drawing ==================================================================================

int32_t ShadowDevice::CheckDrawStream(uint32_t* streamVertexCount) {
    if (!IsDrawableFvf(state.fvf)) return kErrInvalidCall;
    if (!state.stream) return kErrInvalidCall;
    if (state.stride < FvfVertexSize(state.fvf)) return kErrInvalidCall;
    const uint64_t length = state.stream->bytes.size();
    // The last vertex needs only its own size, not a whole stride.
    const uint32_t size = FvfVertexSize(state.fvf);
    *streamVertexCount = length < size ? 0 : static_cast<uint32_t>((length - size) / state.stride + 1);
    return kOk;
}

int32_t ShadowDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    if (logging) Log("DrawPrimitive", Args(type, startVertex, primitiveCount));
    int32_t fail;
    if (ShouldFail("DrawPrimitive", &fail)) return fail;
    const uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    if (count == 0) return kErrInvalidCall;
    uint32_t available = 0;
    if (const int32_t check = CheckDrawStream(&available); check < 0) return check;
    if (startVertex > available || count > available - startVertex) return kErrInvalidCall;
    if (condition != DeviceCondition::Ok) return kOk;
    DrawRequest request;
    request.type = type;
    request.primitiveCount = primitiveCount;
    request.fvf = state.fvf;
    request.stride = state.stride;
    request.vertices = state.stream;
    request.firstVertex = startVertex;
    request.vertexCount = count;
    return BackendDraw(request);
}

int32_t ShadowDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                           uint32_t startIndex, uint32_t primitiveCount) {
    if (logging) Log("DrawIndexedPrimitive", Args(type, minIndex, vertexCount, startIndex, primitiveCount));
    int32_t fail;
    if (ShouldFail("DrawIndexedPrimitive", &fail)) return fail;
    const uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    if (count == 0) return kErrInvalidCall;
    uint32_t available = 0;
    if (const int32_t check = CheckDrawStream(&available); check < 0) return check;
    IndexBufferImpl* ib = state.indices;
    if (!ib) return kErrInvalidCall;
    const uint32_t indexCount = ib->IndexCount();
    if (startIndex > indexCount || count > indexCount - startIndex) return kErrInvalidCall;
    if (condition != DeviceCondition::Ok) return kOk;

    DrawRequest request;
    request.type = type;
    request.primitiveCount = primitiveCount;
    request.fvf = state.fvf;
    request.stride = state.stride;
    request.vertices = state.stream;
    request.indices = ib;
    request.startIndex = startIndex;
    request.indexCount = count;
    request.baseVertex = state.baseVertex;

    const uint64_t base = state.baseVertex;
    if (base + ib->MaxIndex() >= available) {
        // Some index reaches past the vertices: keep only the primitives whose indices are all
        // in range, as a list.
        keptIndices.clear();
        auto inRange = [&](uint32_t i) { return base + ib->IndexAt(startIndex + i) < available; };
        auto index = [&](uint32_t i) { return ib->IndexAt(startIndex + i); };
        PrimitiveType listType = type;
        for (uint32_t p = 0; p < primitiveCount; ++p) {
            uint32_t a = 0;
            uint32_t b = 0;
            uint32_t c = 0;
            uint32_t corners = 3;
            switch (type) {
                case PrimitiveType::PointList: a = p; corners = 1; break;
                case PrimitiveType::LineList: a = 2 * p; b = a + 1; corners = 2; break;
                case PrimitiveType::LineStrip: a = p; b = p + 1; corners = 2; listType = PrimitiveType::LineList; break;
                case PrimitiveType::TriangleList: a = 3 * p; b = a + 1; c = a + 2; break;
                case PrimitiveType::TriangleStrip:
                    // Odd triangles of a strip turn the other way; keep their facing.
                    a = (p & 1) ? p + 1 : p;
                    b = (p & 1) ? p : p + 1;
                    c = p + 2;
                    listType = PrimitiveType::TriangleList;
                    break;
                case PrimitiveType::TriangleFan: a = 0; b = p + 1; c = p + 2; listType = PrimitiveType::TriangleList; break;
            }
            if (!inRange(a) || (corners > 1 && !inRange(b)) || (corners > 2 && !inRange(c))) continue;
            keptIndices.push_back(index(a));
            if (corners > 1) keptIndices.push_back(index(b));
            if (corners > 2) keptIndices.push_back(index(c));
        }
        if (keptIndices.empty()) return kOk;
        request.type = listType;
        request.keptIndices = &keptIndices;
    }
    return BackendDraw(request);
}

// ==== State blocks =============================================================================

void ShadowDevice::FillBlockMasks(StateBlockData& block, StateBlockType type) {
    const bool all = type == StateBlockType::All;
    const bool pixel = type == StateBlockType::PixelState;
    const bool vertex = type == StateBlockType::VertexState;
    for (uint32_t i = 0; i < kRenderStateCount; ++i) {
        const bool isPixel = IsPixelRenderState(static_cast<RenderState>(i));
        if (all || (pixel && isPixel) || (vertex && !isPixel)) block.renderMask.set(i);
    }
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        for (uint32_t i = 0; i < kStageStateCount; ++i) {
            const bool isVertex = IsVertexStageState(static_cast<StageState>(i));
            if (all || (pixel && !isVertex) || (vertex && isVertex)) block.stageMask[s].set(i);
        }
    }
    if (all) {
        block.textureMask.set();
        block.transformMask.set();
        block.hasMaterial = true;
        block.hasStream = true;
        block.hasIndices = true;
    }
    if (all || vertex) {
        block.hasFvf = true;
        for (const auto& [index, slot] : state.lights) {
            auto& entry = block.lights[index];
            entry.hasLight = true;
            entry.hasEnable = true;
        }
    }
}

void ShadowDevice::CaptureInto(StateBlockData& block) {
    for (uint32_t i = 0; i < kRenderStateCount; ++i) {
        if (block.renderMask.test(i)) block.values.render[i] = state.render[i];
    }
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        for (uint32_t i = 0; i < kStageStateCount; ++i) {
            if (block.stageMask[s].test(i)) block.values.stage[s][i] = state.stage[s][i];
        }
        if (block.textureMask.test(s)) block.values.textures[s] = state.textures[s];
    }
    for (uint32_t i = 0; i < block.transformMask.size(); ++i) {
        if (block.transformMask.test(i)) block.values.transforms[i] = state.transforms[i];
    }
    if (block.hasMaterial) block.values.material = state.material;
    if (block.hasFvf) block.values.fvf = state.fvf;
    if (block.hasStream) {
        block.values.stream = state.stream;
        block.values.stride = state.stride;
    }
    if (block.hasIndices) {
        block.values.indices = state.indices;
        block.values.baseVertex = state.baseVertex;
    }
    for (auto& [index, entry] : block.lights) {
        auto it = state.lights.find(index);
        if (it == state.lights.end()) continue;
        if (entry.hasLight) entry.light = it->second.light;
        if (entry.hasEnable) entry.enabled = it->second.enabled;
    }
}

void ShadowDevice::ApplyBlock(const StateBlockData& block) {
    for (uint32_t i = 0; i < kRenderStateCount; ++i) {
        if (block.renderMask.test(i)) SetRenderStateInternal(static_cast<RenderState>(i), block.values.render[i]);
    }
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        for (uint32_t i = 0; i < kStageStateCount; ++i) {
            if (block.stageMask[s].test(i)) {
                SetStageStateInternal(s, static_cast<StageState>(i), block.values.stage[s][i]);
            }
        }
        if (block.textureMask.test(s)) SetTextureInternal(s, block.values.textures[s]);
    }
    for (uint32_t i = 0; i < block.transformMask.size(); ++i) {
        if (block.transformMask.test(i)) SetTransformInternal(static_cast<TransformType>(i), block.values.transforms[i]);
    }
    if (block.hasMaterial) SetMaterialInternal(block.values.material);
    for (const auto& [index, entry] : block.lights) {
        if (entry.hasLight) SetLightInternal(index, entry.light);
        if (entry.hasEnable) LightEnableInternal(index, entry.enabled);
    }
    if (block.hasFvf) SetFvfInternal(block.values.fvf);
    if (block.hasStream) SetStreamInternal(block.values.stream, block.values.stride);
    if (block.hasIndices) SetIndicesInternal(block.values.indices, block.values.baseVertex);
}

int32_t ShadowDevice::CreateStateBlock(StateBlockType type, uint32_t* token) {
    if (logging) Log("CreateStateBlock", Args(type));
    if (!token) return kErrInvalidCall;
    *token = 0;
    int32_t fail;
    if (ShouldFail("CreateStateBlock", &fail)) return fail;
    if (type != StateBlockType::All && type != StateBlockType::PixelState && type != StateBlockType::VertexState) {
        return kErrInvalidCall;
    }
    if (recording) return kErrInvalidCall;
    auto block = std::make_unique<StateBlockData>();
    FillBlockMasks(*block, type);
    CaptureInto(*block);
    *token = nextToken++;
    stateBlocks[*token] = std::move(block);
    return kOk;
}

int32_t ShadowDevice::BeginStateBlock() {
    if (logging) Log("BeginStateBlock", "");
    int32_t fail;
    if (ShouldFail("BeginStateBlock", &fail)) return fail;
    if (recording) return kErrInvalidCall;
    recording = std::make_unique<StateBlockData>();
    return kOk;
}

int32_t ShadowDevice::EndStateBlock(uint32_t* token) {
    if (logging) Log("EndStateBlock", "");
    if (!token) return kErrInvalidCall;
    *token = 0;
    int32_t fail;
    if (ShouldFail("EndStateBlock", &fail)) {
        recording.reset();
        return fail;
    }
    if (!recording) return kErrInvalidCall;
    *token = nextToken++;
    stateBlocks[*token] = std::move(recording);
    return kOk;
}

int32_t ShadowDevice::ApplyStateBlock(uint32_t token) {
    if (logging) Log("ApplyStateBlock", Args(token));
    int32_t fail;
    if (ShouldFail("ApplyStateBlock", &fail)) return fail;
    auto it = stateBlocks.find(token);
    if (it == stateBlocks.end()) return kErrInvalidCall;
    ApplyBlock(*it->second);
    return kOk;
}

int32_t ShadowDevice::CaptureStateBlock(uint32_t token) {
    if (logging) Log("CaptureStateBlock", Args(token));
    int32_t fail;
    if (ShouldFail("CaptureStateBlock", &fail)) return fail;
    if (recording) return kErrInvalidCall;
    auto it = stateBlocks.find(token);
    if (it == stateBlocks.end()) return kErrInvalidCall;
    CaptureInto(*it->second);
    return kOk;
}

int32_t ShadowDevice::DeleteStateBlock(uint32_t token) {
    if (logging) Log("DeleteStateBlock", Args(token));
    int32_t fail;
    if (ShouldFail("DeleteStateBlock", &fail)) return fail;
    return stateBlocks.erase(token) ? kOk : kErrInvalidCall;
}

}  // namespace gfx
