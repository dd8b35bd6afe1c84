#pragma once
// The part GlDevice and RecordingDevice share: the shadow of every device state, resources
// with their CPU copies, state blocks, argument checks, the call log and the test hooks.
// A backend derives from ShadowDevice and does the drawing in the Backend* hooks; it learns of
// every state change through OnStateChanged (called only when a value really changes).

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gfx_device.h"
#include "platform/gfx_display.h"

namespace gfx {

class ShadowDevice;
class TextureImpl;

// Device-side data a backend attaches to a resource.
struct BackendObject {
    virtual ~BackendObject() = default;
};

enum class ResourceKind : uint8_t { Texture, Surface, VertexBuffer, IndexBuffer };

// What every resource of a ShadowDevice carries besides its interface.
class ResourceCore {
public:
    ResourceCore(ShadowDevice* device, ResourceKind kind, Pool pool);
    virtual ~ResourceCore() = default;
    ResourceCore(const ResourceCore&) = delete;
    ResourceCore& operator=(const ResourceCore&) = delete;

    ShadowDevice* owner = nullptr;
    uint32_t id = 0;
    ResourceKind kind = ResourceKind::Texture;
    Pool pool = Pool::Managed;
    std::unique_ptr<BackendObject> backend;

protected:
    // Tells the owner that the resource goes away; every derived destructor calls it first.
    void Detach();
};

enum class SurfaceKind : uint8_t { TextureLevel, RenderTarget, BackBuffer, DepthStencil };

class SurfaceImpl final : public Surface, public ResourceCore {
public:
    SurfaceImpl(ShadowDevice* device, SurfaceKind kind, const SurfaceDesc& desc, bool lockable,
                TextureImpl* texture = nullptr, uint32_t level = 0);
    ~SurfaceImpl() override;

    uint32_t Id() const override { return id; }
    Device* GetDevice() const override;
    int32_t GetDesc(SurfaceDesc* out) const override;
    int32_t LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    int32_t UnlockRect() override;

    bool IsColorTarget() const;
    // CPU bytes of the surface in its own format (texture levels use the texture's data).
    uint8_t* CpuBytes();
    uint32_t CpuPitch() const;
    // Allocates the surface's own CPU bytes (render targets, back buffer) when missing.
    void EnsureCpuBytes();

    SurfaceKind surfaceKind = SurfaceKind::RenderTarget;
    SurfaceDesc desc;
    bool lockable = false;
    bool locked = false;
    bool lockedReadOnly = false;
    TextureImpl* texture = nullptr;
    uint32_t level = 0;
    std::vector<uint8_t> bytes;
};

struct TextureLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    std::vector<uint8_t> bytes;
    bool locked = false;
    bool dirty = true;  // CPU bytes newer than the backend's copy
    std::unique_ptr<SurfaceImpl> surface;
};

class TextureImpl final : public Texture, public ResourceCore {
public:
    TextureImpl(ShadowDevice* device, uint32_t width, uint32_t height, uint32_t levelCount,
                uint32_t usage, Format format, Pool pool);
    ~TextureImpl() override;

    uint32_t Id() const override { return id; }
    Device* GetDevice() const override;
    uint32_t GetLevelCount() const override { return static_cast<uint32_t>(levels.size()); }
    int32_t GetLevelDesc(uint32_t level, SurfaceDesc* desc) const override;
    int32_t GetSurfaceLevel(uint32_t level, Surface** surface) override;
    int32_t LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
    int32_t UnlockRect(uint32_t level) override;

    bool IsRenderTarget() const { return (usage & kUsageRenderTarget) != 0; }
    // Locks the CPU copy of an existing level (rect null: all of it); kErrInvalidCall when it is
    // locked already or the rect does not lie inside it.
    int32_t MapLevel(uint32_t level, LockedRect* locked, const Rect* rect);

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t usage = 0;
    Format format = Format::A8R8G8B8;
    std::vector<TextureLevel> levels;
    bool anyDirty = true;
};

// What vertex and index buffers share: the CPU copy the backend draws from, the usage and the
// lock count.
class BufferCore : public ResourceCore {
public:
    BufferCore(ShadowDevice* device, ResourceKind kind, uint32_t length, uint32_t usage, Pool pool);

    // Locks through the owning device (checks, call log, backend), or straight on the CPU copy
    // once the device is gone.
    int32_t LockBytes(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
    int32_t UnlockBytes();
    // Hands out [offset, offset + size) of the CPU copy (size 0: to the end) and counts the lock.
    int32_t MapBytes(uint32_t offset, uint32_t size, uint8_t** data);
    // Ends one lock; the CPU copy is then newer than the backend's.
    int32_t EndLock();
    virtual void BytesChanged() { dirty = true; }

    // Fills the description both buffer kinds share; kErrInvalidCall for a null one.
    template <typename Desc>
    int32_t Describe(Desc* desc, Format format, ResourceType type) const {
        if (!desc) return kErrInvalidCall;
        desc->format = format;
        desc->type = type;
        desc->usage = usage;
        desc->pool = pool;
        desc->size = static_cast<uint32_t>(bytes.size());
        return kOk;
    }

    uint32_t usage = 0;
    std::vector<uint8_t> bytes;
    uint32_t lockCount = 0;
    bool dirty = true;  // CPU bytes newer than the backend's copy
};

// The interface side of a vertex or index buffer.
template <typename Interface>
class BufferResource : public Interface, public BufferCore {
public:
    using BufferCore::BufferCore;

    uint32_t Id() const override { return id; }
    Device* GetDevice() const override;
    int32_t Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override {
        return LockBytes(offset, size, data, flags);
    }
    int32_t Unlock() override { return UnlockBytes(); }
};

class VertexBufferImpl final : public BufferResource<VertexBuffer> {
public:
    VertexBufferImpl(ShadowDevice* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
    ~VertexBufferImpl() override;

    int32_t GetDesc(VertexBufferDesc* desc) const override {
        const int32_t result = Describe(desc, Format::Unknown, ResourceType::VertexBuffer);
        if (result >= 0) desc->fvf = fvf;
        return result;
    }

    uint32_t fvf = 0;
};

class IndexBufferImpl final : public BufferResource<IndexBuffer> {
public:
    IndexBufferImpl(ShadowDevice* device, uint32_t length, uint32_t usage, Format format, Pool pool);
    ~IndexBufferImpl() override;

    int32_t GetDesc(IndexBufferDesc* desc) const override {
        return Describe(desc, format, ResourceType::IndexBuffer);
    }
    void BytesChanged() override;

    uint32_t IndexSize() const { return format == Format::Index32 ? 4 : 2; }
    uint32_t IndexCount() const { return static_cast<uint32_t>(bytes.size()) / IndexSize(); }
    uint32_t IndexAt(uint32_t i) const;
    // Largest index of the whole buffer (recomputed after a change).
    uint32_t MaxIndex();

    Format format = Format::Index16;
    bool maxKnown = false;
    uint32_t maxIndex = 0;
};

struct LightSlot {
    Light light;
    bool enabled = false;
};

// Every state a device holds.
struct DeviceState {
    uint32_t render[kRenderStateCount] = {};
    uint32_t stage[kMaxTextureStages][kStageStateCount] = {};
    TextureImpl* textures[kMaxTextureStages] = {};
    Matrix transforms[static_cast<uint32_t>(TransformType::Count)];
    Material material;
    std::map<uint32_t, LightSlot> lights;
    uint32_t fvf = 0;
    VertexBufferImpl* stream = nullptr;
    uint32_t stride = 0;
    IndexBufferImpl* indices = nullptr;
    uint32_t baseVertex = 0;
};

// A state block: which states it holds and their values.
struct StateBlockData {
    struct LightEntry {
        Light light;
        bool hasLight = false;
        bool enabled = false;
        bool hasEnable = false;
    };
    std::bitset<kRenderStateCount> renderMask;
    std::bitset<kStageStateCount> stageMask[kMaxTextureStages];
    std::bitset<kMaxTextureStages> textureMask;
    std::bitset<static_cast<uint32_t>(TransformType::Count)> transformMask;
    bool hasMaterial = false;
    bool hasFvf = false;
    bool hasStream = false;
    bool hasIndices = false;
    DeviceState values;
    std::map<uint32_t, LightEntry> lights;
};

// What changed, for OnStateChanged.
enum class StateGroup : uint8_t {
    Render,     // index: RenderState
    Stage,      // index: stage * kStageStateCount + StageState
    Texture,    // index: stage
    Transform,  // index: TransformType
    Material,
    Light,      // index: light index (light or its enable flag)
    Fvf,
    Stream,
    Indices,
    RenderTarget,
};

// One draw, checked and resolved for the backend.
struct DrawRequest {
    PrimitiveType type = PrimitiveType::TriangleList;
    uint32_t primitiveCount = 0;
    uint32_t fvf = 0;
    uint32_t stride = 0;
    VertexBufferImpl* vertices = nullptr;
    // Not indexed: the vertices [firstVertex, firstVertex + vertexCount).
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    // Indexed: indices [startIndex, startIndex + indexCount) of `indices`, each relative to
    // baseVertex.
    IndexBufferImpl* indices = nullptr;
    uint32_t startIndex = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    // Set when some primitives were left out: the kept primitives as a list (line list or
    // triangle list) of indices relative to baseVertex; `type` is then the list type.
    const std::vector<uint32_t>* keptIndices = nullptr;
};

class ShadowDevice : public Device {
public:
    explicit ShadowDevice(const DeviceCreateInfo& info);
    ~ShadowDevice() override;

    // ---- Device ---------------------------------------------------------------------------
    int32_t TestCooperativeLevel() final;
    int32_t Reset(const PresentParameters& params) final;
    int32_t BeginScene() final;
    int32_t EndScene() final;
    int32_t Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                  uint32_t stencil) final;
    int32_t Present() final;
    void SetGammaRamp(uint32_t flags, const GammaRamp& ramp) final;
    void GetGammaRamp(GammaRamp* ramp) final;
    int32_t GetDeviceCaps(Caps* out) final;
    int32_t GetDisplayMode(DisplayMode* mode) final;
    const PresentParameters& GetPresentParameters() const final { return params; }
    int32_t GetBackBuffer(uint32_t index, Surface** surface) final;

    int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          Format format, Pool pool, std::unique_ptr<Texture>* texture) final;
    int32_t CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                               std::unique_ptr<VertexBuffer>* buffer) final;
    int32_t CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                              std::unique_ptr<IndexBuffer>* buffer) final;
    int32_t CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                               uint32_t multiSampleType, bool lockable,
                               std::unique_ptr<Surface>* surface) final;

    int32_t SetRenderTarget(Surface* renderTarget, Surface* depthStencil) final;
    int32_t GetRenderTarget(Surface** surface) final;
    int32_t GetDepthStencilSurface(Surface** surface) final;
    int32_t CopyRects(Surface* source, const Rect* sourceRects, uint32_t rectCount,
                      Surface* destination, const Point* destPoints) final;

    int32_t SetRenderState(RenderState state, uint32_t value) final;
    int32_t GetRenderState(RenderState state, uint32_t* value) final;
    int32_t SetTextureStageState(uint32_t stage, StageState state, uint32_t value) final;
    int32_t GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) final;
    int32_t SetTexture(uint32_t stage, Texture* texture) final;
    int32_t GetTexture(uint32_t stage, Texture** texture) final;
    int32_t SetTransform(TransformType type, const Matrix& matrix) final;
    int32_t GetTransform(TransformType type, Matrix* matrix) final;
    int32_t SetMaterial(const Material& material) final;
    int32_t GetMaterial(Material* material) final;
    int32_t SetLight(uint32_t index, const Light& light) final;
    int32_t GetLight(uint32_t index, Light* light) final;
    int32_t LightEnable(uint32_t index, bool enable) final;
    int32_t GetLightEnable(uint32_t index, int32_t* enabled) final;

    int32_t SetVertexShader(uint32_t fvf) final;
    int32_t GetVertexShader(uint32_t* fvf) final;
    int32_t SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) final;
    int32_t GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* stride) final;
    int32_t SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) final;
    int32_t GetIndices(IndexBuffer** buffer, uint32_t* baseVertexIndex) final;
    int32_t DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) final;
    int32_t DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                 uint32_t startIndex, uint32_t primitiveCount) final;

    int32_t CreateStateBlock(StateBlockType type, uint32_t* token) final;
    int32_t BeginStateBlock() final;
    int32_t EndStateBlock(uint32_t* token) final;
    int32_t ApplyStateBlock(uint32_t token) final;
    int32_t CaptureStateBlock(uint32_t token) final;
    int32_t DeleteStateBlock(uint32_t token) final;

    void ForceCondition(DeviceCondition condition) final;
    void FailCalls(std::string_view name, int32_t count, int32_t result) final;
    int32_t ReadBackBuffer(std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height) final;
    void EnableCallLog(bool enable) final { logging = enable; }
    const std::vector<CallRecord>& GetCallLog() const final { return callLog; }
    void ClearCallLog() final { callLog.clear(); }

    // ---- Called by the resources ------------------------------------------------------------
    void ResourceDestroyed(ResourceCore* resource);
    int32_t LockTextureLevel(TextureImpl* texture, uint32_t level, LockedRect* locked,
                             const Rect* rect, uint32_t flags);
    int32_t UnlockTextureLevel(TextureImpl* texture, uint32_t level);
    int32_t LockSurface(SurfaceImpl* surface, LockedRect* locked, const Rect* rect, uint32_t flags);
    int32_t UnlockSurface(SurfaceImpl* surface);
    int32_t LockBuffer(BufferCore* buffer, uint32_t offset, uint32_t size, uint8_t** data,
                       uint32_t flags);
    int32_t UnlockBuffer(BufferCore* buffer);

    // ---- Helpers ----------------------------------------------------------------------------
    static uint32_t PackArgb(Format format, uint32_t argb);
    static uint32_t UnpackToArgb(Format format, const uint8_t* texel);
    static void StoreTexel(Format format, uint8_t* texel, uint32_t value);
    static bool IsRenderableFormat(Format format);
    static bool IsTextureFormat(Format format);

protected:
    // ---- Backend hooks ----------------------------------------------------------------------
    virtual void OnStateChanged(StateGroup, uint32_t) {}
    virtual int32_t BackendDraw(const DrawRequest&) { return kOk; }
    // Clears the current target; rects already clipped to it (empty: the whole target).
    virtual int32_t BackendClear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color,
                                 float z, uint32_t stencil);
    virtual int32_t BackendPresent() { return kOk; }
    virtual int32_t BackendCreate(ResourceCore*) { return kOk; }
    virtual void BackendDestroy(ResourceCore*) {}
    virtual void BackendTextureChanged(TextureImpl*) {}
    virtual void BackendBufferChanged(BufferCore*) {}
    // Copies src rectangles to dst; all checked. The default copies CPU bytes.
    virtual int32_t BackendCopyRects(SurfaceImpl* src, SurfaceImpl* dst,
                                     const std::vector<Rect>& srcRects,
                                     const std::vector<Point>& dstPoints);
    // Brings the surface's CPU bytes up to date (render targets, back buffer) / hands them back.
    virtual int32_t BackendReadSurface(SurfaceImpl*) { return kOk; }
    virtual int32_t BackendWriteSurface(SurfaceImpl*) { return kOk; }
    // Rebuilds the back buffer after Reset; the new parameters are in `params`.
    virtual int32_t BackendReset() { return kOk; }
    virtual void BackendGammaChanged() {}
    virtual void BackendSceneEnded() {}
    // Client size of the device window, for a zero back-buffer size on Reset.
    virtual void WindowClientSize(uint32_t* width, uint32_t* height);

    // Creates the back buffer and depth surfaces from `params` (also after Reset).
    void CreateTargets();
    // Default states, no bindings, targets back to the back buffer.
    void ResetState();
    void DestroyAllResourcesBackend();

    SurfaceImpl* BackBufferSurface() const { return backBuffer.get(); }
    SurfaceImpl* DepthSurface() const { return depthSurface.get(); }

    DeviceCreateInfo createInfo;
    PresentParameters params;
    Caps caps;
    DisplayMode displayMode;
    GammaRamp gamma;
    uint32_t gammaFlags = 0;
    DeviceState state;
    SurfaceImpl* renderTarget = nullptr;
    bool depthEnabled = false;  // a depth surface was given with the render target
    bool inScene = false;
    DeviceCondition condition = DeviceCondition::Ok;
    bool logging = false;
    std::vector<CallRecord> callLog;

private:
    struct FailRule {
        int32_t count = 0;
        int32_t result = kErrFail;
    };

    bool ShouldFail(const char* name, int32_t* result);
    void Log(const char* name, std::string args);
    bool OwnsResource(const Resource* resource) const;
    // Registers a resource a Create call built and lets the backend create its side; when the
    // backend fails the resource is dropped and its result returned.
    template <typename Impl, typename Interface>
    int32_t Adopt(std::unique_ptr<Impl> created, std::unique_ptr<Interface>* out);

    void SetRenderStateInternal(RenderState state, uint32_t value);
    void SetStageStateInternal(uint32_t stage, StageState state, uint32_t value);
    void SetTextureInternal(uint32_t stage, TextureImpl* texture);
    void SetTransformInternal(TransformType type, const Matrix& matrix);
    void SetMaterialInternal(const Material& material);
    void SetLightInternal(uint32_t index, const Light& light);
    void LightEnableInternal(uint32_t index, bool enable);
    void SetFvfInternal(uint32_t fvf);
    void SetStreamInternal(VertexBufferImpl* buffer, uint32_t stride);
    void SetIndicesInternal(IndexBufferImpl* buffer, uint32_t baseVertex);

    void CaptureInto(StateBlockData& block);
    void ApplyBlock(const StateBlockData& block);
    void FillBlockMasks(StateBlockData& block, StateBlockType type);
    void ScrubResource(ResourceCore* resource);
    bool HasDefaultPoolResources() const;
    int32_t CheckDrawStream(uint32_t* streamVertexCount);
    // A draw of the current stream: type, count, format, stride and vertex buffer.
    DrawRequest StreamRequest(PrimitiveType type, uint32_t primitiveCount) const;

    std::unique_ptr<SurfaceImpl> backBuffer;
    std::unique_ptr<SurfaceImpl> depthSurface;
    std::unordered_set<ResourceCore*> resources;
    std::unordered_map<uint32_t, std::unique_ptr<StateBlockData>> stateBlocks;
    std::unique_ptr<StateBlockData> recording;
    uint32_t nextToken = 1;
    std::unordered_map<std::string, FailRule> failRules;
    std::vector<uint32_t> keptIndices;
    bool destroying = false;
};

template <typename Interface>
Device* BufferResource<Interface>::GetDevice() const {
    return owner;
}

}  // namespace gfx
