// ShadowDevice: textures, surfaces, vertex and index buffers with their CPU copies.
#include "platform/gfx_shadow_device_internal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace gfx {

using namespace shadow_detail;

namespace {

// Every ShadowDevice in the process shares this counter. It starts at 1, and fetch_add keeps ids
// unique even when threads create resources concurrently.
std::atomic<uint32_t> g_nextResourceId{1};

// Largest resource a caller may ask for; anything bigger is refused as out of video memory.
constexpr uint64_t kMaxResourceBytes = 512ull * 1024 * 1024;

// Counts how many times the larger side can be halved down to 1, then adds one. For 256x64 the 256
// halves eight times, giving 9 levels; 1x1 gives 1.
uint32_t FullChainLevels(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    uint32_t size = std::max(width, height);
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

}  // namespace

// ==== Resources ================================================================================

ResourceCore::ResourceCore(ShadowDevice* device, ResourceKind resourceKind, Pool resourcePool)
    : owner(device), id(g_nextResourceId.fetch_add(1)), kind(resourceKind), pool(resourcePool) {}

void ResourceCore::Detach() {
    // The device is told first so it can unbind and forget the resource. Clearing owner afterwards
    // makes a second Detach skip the device and makes later locks fail.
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
    // A surface that is a texture level forwards to its texture, so it shares that level's bytes
    // and lock flag. Standalone surfaces need a live owner.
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
    // A texture level counts as a colour target only if its texture was created as a render
    // target.
    if (surfaceKind == SurfaceKind::TextureLevel) return texture && texture->IsRenderTarget();
    return surfaceKind == SurfaceKind::RenderTarget || surfaceKind == SurfaceKind::BackBuffer;
}

uint8_t* SurfaceImpl::CpuBytes() {
    if (surfaceKind == SurfaceKind::TextureLevel) {
        // A texture level hands out its level's storage directly. Standalone surfaces allocate
        // lazily through EnsureCpuBytes.
        return texture ? texture->levels[level].bytes.data() : nullptr;
    }
    EnsureCpuBytes();
    return bytes.data();
}

uint32_t SurfaceImpl::CpuPitch() const {
    if (surfaceKind == SurfaceKind::TextureLevel) return texture ? texture->levels[level].pitch : 0;
    // Rows are tightly packed, so width 100 in a 4-byte format gives a pitch of 400. The max with
    // 1 keeps the pitch nonzero when FormatBytes reports 0.
    return desc.width * std::max<uint32_t>(FormatBytes(desc.format), 1);
}

void SurfaceImpl::EnsureCpuBytes() {
    if (surfaceKind == SurfaceKind::TextureLevel) return;
    const size_t size = static_cast<size_t>(CpuPitch()) * desc.height;
    // The buffer is reallocated and zero-filled only when its size is wrong, so contents survive
    // from one lock to the next.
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
        // Each level halves the previous size, clamped at 1. For example 8x2 with 4 levels gives
        // 8x2, 4x1, 2x1 and 1x1, each zero-filled.
        lv.width = std::max<uint32_t>(w >> i, 1);
        lv.height = std::max<uint32_t>(h >> i, 1);
        lv.pitch = lv.width * bytesPerTexel;
        lv.bytes.assign(static_cast<size_t>(lv.pitch) * lv.height, 0);
    }
}

TextureImpl::~TextureImpl() {
    // The level surfaces hold a raw pointer back to this texture and detach through the device, so
    // they are released while the texture is still intact, before its own Detach.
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
    // A level's size is its pitch times its height, matching the bytes allocated in the
    // constructor.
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
    // A level surface is created on first request and cached, and the texture keeps ownership. The
    // caller gets a borrowed pointer that stays valid until the texture is destroyed. It is
    // lockable only for non-render-target textures.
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
    // With a device, the lock goes through the device's checks on pool, usage and render target,
    // plus its logging. Without one, only the argument and range checks below apply.
    if (owner) return owner->LockTextureLevel(this, level, lockedRect, rect, flags);
    // Without a device the CPU copy still works.
    if (!lockedRect || level >= levels.size()) return kErrInvalidCall;
    return MapLevel(level, lockedRect, rect);
}

int32_t TextureImpl::MapLevel(uint32_t level, LockedRect* lockedRect, const Rect* rect) {
    TextureLevel& lv = levels[level];
    // Callers check the level range before calling. Only one lock per level is allowed at a time.
    if (lv.locked) return kErrInvalidCall;
    Rect r{0, 0, static_cast<int32_t>(lv.width), static_cast<int32_t>(lv.height)};
    if (rect) {
        if (!RectInside(*rect, lv.width, lv.height)) return kErrInvalidCall;
        r = *rect;
    }
    lv.locked = true;
    lockedRect->pitch = static_cast<int32_t>(lv.pitch);
    // bits points at the rectangle's top-left texel, but pitch stays the full row pitch. For
    // example, with 4-byte texels, pitch 64, top 2 and left 3, the offset is 2*64 + 3*4 = 140.
    lockedRect->bits = lv.bytes.data() + static_cast<size_t>(r.top) * lv.pitch +
                       static_cast<size_t>(r.left) * FormatBytes(format);
    return kOk;
}

int32_t TextureImpl::UnlockRect(uint32_t level) {
    if (owner) return owner->UnlockTextureLevel(this, level);
    if (level >= levels.size() || !levels[level].locked) return kErrInvalidCall;
    levels[level].locked = false;
    // Records that the level's bytes may have changed, both per level and for the texture as a
    // whole.
    levels[level].dirty = true;
    anyDirty = true;
    return kOk;
}

BufferCore::BufferCore(ShadowDevice* device, ResourceKind kind, uint32_t length, uint32_t bufferUsage,
                       Pool bufferPool)
    : ResourceCore(device, kind, bufferPool), usage(bufferUsage), bytes(length, 0) {}

int32_t BufferCore::LockBytes(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
    if (owner) return owner->LockBuffer(this, offset, size, data, flags);
    if (!data) return kErrInvalidCall;
    return MapBytes(offset, size, data);
}

int32_t BufferCore::UnlockBytes() {
    if (owner) return owner->UnlockBuffer(this);
    return EndLock();
}

int32_t BufferCore::MapBytes(uint32_t offset, uint32_t size, uint8_t** data) {
    // A size of 0 means from offset to the end. Comparing against size() - offset avoids
    // overflowing offset + size. In a 64-byte buffer, (60,4) passes, (60,8) fails, and (64,0)
    // passes with a pointer to the end.
    if (offset > bytes.size() || (size && size > bytes.size() - offset)) return kErrInvalidCall;
    // Locks may nest. Each one needs a matching EndLock.
    ++lockCount;
    *data = bytes.data() + offset;
    return kOk;
}

int32_t BufferCore::EndLock() {
    if (lockCount == 0) return kErrInvalidCall;
    --lockCount;
    // Every successful unlock reports a change, including nested unlocks and unlocks after reads.
    BytesChanged();
    return kOk;
}

VertexBufferImpl::VertexBufferImpl(ShadowDevice* device, uint32_t length, uint32_t bufferUsage,
                                   uint32_t bufferFvf, Pool bufferPool)
    : BufferResource(device, ResourceKind::VertexBuffer, length, bufferUsage, bufferPool), fvf(bufferFvf) {}

VertexBufferImpl::~VertexBufferImpl() { Detach(); }

IndexBufferImpl::IndexBufferImpl(ShadowDevice* device, uint32_t length, uint32_t bufferUsage,
                                 Format bufferFormat, Pool bufferPool)
    : BufferResource(device, ResourceKind::IndexBuffer, length, bufferUsage, bufferPool),
      format(bufferFormat) {}

IndexBufferImpl::~IndexBufferImpl() { Detach(); }

void IndexBufferImpl::BytesChanged() {
    BufferCore::BytesChanged();
    // Any change to the bytes invalidates the cached maximum index.
    maxKnown = false;
}

uint32_t IndexBufferImpl::IndexAt(uint32_t i) const {
    if (format == Format::Index32) {
        uint32_t v;
        // memcpy reads the index in native byte order without alignment requirements. i is not
        // bounds-checked, so it must be below IndexCount().
        std::memcpy(&v, bytes.data() + static_cast<size_t>(i) * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, bytes.data() + static_cast<size_t>(i) * 2, 2);
    return v;
}

uint32_t IndexBufferImpl::MaxIndex() {
    // The full scan runs only after a change; later calls return the cached value. An empty buffer
    // yields 0.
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
    // These eight formats are the only ones that return true, so any other format, index formats
    // included, is refused when creating textures and render targets.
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
    // R8G8B8 can be sampled but cannot be rendered to.
    return IsTextureFormat(format) && format != Format::R8G8B8;
}

uint32_t ShadowDevice::PackArgb(Format format, uint32_t argb) {
    const uint32_t a = argb >> 24;
    const uint32_t r = (argb >> 16) & 0xFF;
    const uint32_t g = (argb >> 8) & 0xFF;
    const uint32_t b = argb & 0xFF;
    // Each 8-bit channel is truncated to the format's width by dropping its low bits. For example,
    // 0xFF80C0FF in R5G6B5 gives r=16, g=48, b=31, so (16<<11)|(48<<5)|31 = 0x861F. In the 1-5-5-5
    // formats, alpha becomes a single bit set when a >= 128. Unlisted formats give 0.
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
    // Only FormatBytes bytes (at most 4) are copied into the low bytes of v, and the rest stay
    // zero.
    std::memcpy(&v, texel, std::min<uint32_t>(FormatBytes(format), 4));
    auto expand = [](uint32_t value, uint32_t bits) -> uint32_t {
        // Scales an n-bit channel to 0..255 with rounding. For a 5-bit channel, 31 gives
        // (7905+15)/31 = 255 and 16 gives 4095/31 = 132. A packed 0x80 therefore comes back as
        // 132, not 128.
        return bits == 0 ? 0 : (value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
    };
    auto argb = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; };
    switch (format) {
        case Format::A8R8G8B8: return v;
        // The X formats have no stored alpha, so alpha is forced to 255.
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
    // Writes the low FormatBytes bytes of value, the same layout UnpackToArgb reads back.
    std::memcpy(texel, &value, std::min<uint32_t>(FormatBytes(format), 4));
}

// ==== Resource bookkeeping =====================================================================

bool ShadowDevice::OwnsResource(const Resource* resource) const {
    // Ownership is decided by the device pointer the resource reports. A detached resource reports
    // no owner and fails this check.
    return resource && resource->GetDevice() == this;
}

void ShadowDevice::ResourceDestroyed(ResourceCore* resource) {
    // Skipped while the device itself is being torn down. Otherwise bindings are scrubbed first,
    // so nothing still refers to the resource when the backend releases it and the set forgets it.
    if (destroying) return;
    ScrubResource(resource);
    BackendDestroy(resource);
    resources.erase(resource);
}

void ShadowDevice::ScrubResource(ResourceCore* resource) {
    // State blocks are edited silently with no notifications. Clearing a block's texture mask bit
    // makes a later apply leave that stage alone. Stream and indices keep their flags, so an apply
    // binds null.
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
    // The live state is cleared slot by slot, and each cleared binding is reported through
    // OnStateChanged.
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
    // Destroying the current target, or the texture that owns the current target level, falls back
    // to the back buffer. Depth is then enabled whenever a depth surface exists.
    if (renderTarget == resource ||
        (resource->kind == ResourceKind::Texture && renderTarget && renderTarget->texture == resource)) {
        renderTarget = backBuffer.get();
        depthEnabled = depthSurface != nullptr;
        OnStateChanged(StateGroup::RenderTarget, 0);
    }
}

bool ShadowDevice::HasDefaultPoolResources() const {
    // A linear scan that stops at the first Default-pool resource found.
    for (const ResourceCore* resource : resources) {
        if (resource->pool == Pool::Default) return true;
    }
    return false;
}

// ==== Creation and locks =======================================================================

template <typename Impl, typename Interface>
int32_t ShadowDevice::Adopt(std::unique_ptr<Impl> created, std::unique_ptr<Interface>* out) {
    // The resource is tracked before BackendCreate runs. On failure it is untracked and its owner
    // cleared, so its destructor does not call back into the device. On success only a raw pointer
    // stays in the set and the caller owns the object.
    resources.insert(created.get());
    const int32_t result = BackendCreate(created.get());
    if (result < 0) {
        resources.erase(created.get());
        created->owner = nullptr;
        return result;
    }
    *out = std::move(created);
    return kOk;
}

int32_t ShadowDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                    Format format, Pool pool, std::unique_ptr<Texture>* texture) {
    // Logging comes before every check, so refused calls still appear in the log. Resetting the
    // output means any failure leaves it null.
    if (logging) Log("CreateTexture", Args(width, height, levels, usage, format, pool));
    if (!texture) return kErrInvalidCall;
    texture->reset();
    int32_t fail;
    // Injected failures take precedence over validation.
    if (ShouldFail("CreateTexture", &fail)) return fail;
    if (width == 0 || height == 0 || width > caps.maxTextureWidth || height > caps.maxTextureHeight) {
        return kErrInvalidCall;
    }
    if (!IsTextureFormat(format)) return kErrInvalidCall;
    if (usage & ~(kUsageRenderTarget | kUsageDynamic)) return kErrInvalidCall;
    // Render-target textures must live in the Default pool and use a renderable format.
    if ((usage & kUsageRenderTarget) && (pool != Pool::Default || !IsRenderableFormat(format))) {
        return kErrInvalidCall;
    }
    const uint32_t fullChain = FullChainLevels(width, height);
    // A level count of 0 asks for the full chain.
    if (levels == 0) levels = fullChain;
    if (levels > fullChain) return kErrInvalidCall;
    uint64_t total = 0;
    // Bytes are summed over every level in 64 bits, and the texture is refused above
    // kMaxResourceBytes. For example, a 256x256 texture with 4-byte texels and 9 levels totals
    // 349524 bytes.
    for (uint32_t i = 0; i < levels; ++i) {
        total += static_cast<uint64_t>(std::max<uint32_t>(width >> i, 1)) * std::max<uint32_t>(height >> i, 1) *
                 FormatBytes(format);
    }
    if (total > kMaxResourceBytes) return kErrOutOfVideoMemory;
    auto created = std::make_unique<TextureImpl>(this, width, height, levels, usage, format, pool);
    return Adopt(std::move(created), texture);
}

int32_t ShadowDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                         std::unique_ptr<VertexBuffer>* buffer) {
    if (logging) Log("CreateVertexBuffer", Args(length, usage, Hex{fvf}, pool));
    if (!buffer) return kErrInvalidCall;
    buffer->reset();
    int32_t fail;
    if (ShouldFail("CreateVertexBuffer", &fail)) return fail;
    if (length == 0) return kErrInvalidCall;
    // A nonzero FVF requires room for at least one vertex. With an FVF of 0 the length is not
    // checked against a vertex size.
    if (fvf != 0 && length < FvfVertexSize(fvf)) return kErrInvalidCall;
    if (length > kMaxResourceBytes) return kErrOutOfVideoMemory;
    auto created = std::make_unique<VertexBufferImpl>(this, length, usage, fvf, pool);
    return Adopt(std::move(created), buffer);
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
    return Adopt(std::move(created), buffer);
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
    // Besides none, only multisample types from 2 up to the device's configured maximum are
    // accepted.
    if (multiSampleType != kMultiSampleNone &&
        (multiSampleType < 2 || multiSampleType > createInfo.maxMultiSampleType)) {
        return kErrInvalidCall;
    }
    // A multisampled render target cannot be lockable.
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
    // Render targets are standalone surfaces with no owning texture.
    auto created = std::make_unique<SurfaceImpl>(this, SurfaceKind::RenderTarget, desc, lockable);
    return Adopt(std::move(created), surface);
}

int32_t ShadowDevice::LockTextureLevel(TextureImpl* texture, uint32_t level, LockedRect* lockedRect,
                                       const Rect* rect, uint32_t flags) {
    if (logging) Log("Texture::LockRect", Args(static_cast<Texture*>(texture), level, rect, flags));
    int32_t fail;
    if (ShouldFail("Texture::LockRect", &fail)) return fail;
    // flags is only logged here.
    if (!lockedRect || level >= texture->levels.size()) return kErrInvalidCall;
    // Render-target textures can never be locked. Default-pool textures can be locked only if they
    // were created with Dynamic usage.
    if (texture->IsRenderTarget()) return kErrInvalidCall;
    if (texture->pool == Pool::Default && !(texture->usage & kUsageDynamic)) return kErrInvalidCall;
    return texture->MapLevel(level, lockedRect, rect);
}

int32_t ShadowDevice::UnlockTextureLevel(TextureImpl* texture, uint32_t level) {
    if (logging) Log("Texture::UnlockRect", Args(static_cast<Texture*>(texture), level));
    int32_t fail;
    if (ShouldFail("Texture::UnlockRect", &fail)) return fail;
    if (level >= texture->levels.size() || !texture->levels[level].locked) return kErrInvalidCall;
    texture->levels[level].locked = false;
    texture->levels[level].dirty = true;
    texture->anyDirty = true;
    // The backend hears about the change only after the level is marked dirty.
    BackendTextureChanged(texture);
    return kOk;
}

int32_t ShadowDevice::LockSurface(SurfaceImpl* surface, LockedRect* lockedRect, const Rect* rect,
                                  uint32_t flags) {
    if (logging) Log("Surface::LockRect", Args(static_cast<Surface*>(surface), rect, flags));
    int32_t fail;
    if (ShouldFail("Surface::LockRect", &fail)) return fail;
    // Only one lock at a time is allowed, and depth-stencil surfaces are never lockable.
    if (!lockedRect || !surface->lockable || surface->locked) return kErrInvalidCall;
    if (surface->surfaceKind == SurfaceKind::DepthStencil) return kErrInvalidCall;
    Rect r{0, 0, static_cast<int32_t>(surface->desc.width), static_cast<int32_t>(surface->desc.height)};
    if (rect) {
        if (!RectInside(*rect, surface->desc.width, surface->desc.height)) return kErrInvalidCall;
        r = *rect;
    }
    surface->EnsureCpuBytes();
    // The CPU copy is sized first and then filled from the backend. If that read fails, the
    // surface stays unlocked.
    const int32_t result = BackendReadSurface(surface);
    if (result < 0) return result;
    surface->locked = true;
    lockedRect->pitch = static_cast<int32_t>(surface->CpuPitch());
    lockedRect->bits = surface->bytes.data() + static_cast<size_t>(r.top) * surface->CpuPitch() +
                       static_cast<size_t>(r.left) * FormatBytes(surface->desc.format);
    // A read-only lock is remembered so that the unlock skips the write-back.
    surface->lockedReadOnly = (flags & kLockReadOnly) != 0;
    return kOk;
}

int32_t ShadowDevice::UnlockSurface(SurfaceImpl* surface) {
    if (logging) Log("Surface::UnlockRect", Args(static_cast<Surface*>(surface)));
    if (!surface->locked) return kErrInvalidCall;
    // The lock is cleared before the write-back, so a failed write still leaves the surface
    // unlocked.
    surface->locked = false;
    if (surface->lockedReadOnly) return kOk;
    return BackendWriteSurface(surface);
}

int32_t ShadowDevice::LockBuffer(BufferCore* buffer, uint32_t offset, uint32_t size, uint8_t** data,
                                 uint32_t flags) {
    const bool vertices = buffer->kind == ResourceKind::VertexBuffer;
    const char* name = vertices ? "VertexBuffer::Lock" : "IndexBuffer::Lock";
    if (logging) Log(name, Args(*buffer, offset, size, flags));
    int32_t fail;
    if (ShouldFail(name, &fail)) return fail;
    if (!data) return kErrInvalidCall;
    *data = nullptr;
    // flags is only logged. Nested locks are allowed, counted by MapBytes.
    return buffer->MapBytes(offset, size, data);
}

int32_t ShadowDevice::UnlockBuffer(BufferCore* buffer) {
    const bool vertices = buffer->kind == ResourceKind::VertexBuffer;
    if (logging) Log(vertices ? "VertexBuffer::Unlock" : "IndexBuffer::Unlock", Args(*buffer));
    if (const int32_t result = buffer->EndLock(); result < 0) return result;
    // The backend is notified only when EndLock succeeds.
    BackendBufferChanged(buffer);
    return kOk;
}

}  // namespace gfx
