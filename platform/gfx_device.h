#pragma once
// The graphics device the game draws through, and the resources it creates.
//
// Two implementations: GlDevice (platform/gl_device.h) draws with OpenGL in an SDL window;
// RecordingDevice (platform/recording_device.h) keeps the same state and resource copies,
// draws nothing and records every call for tests.
//
// Ownership: a Create* call hands the new resource to the caller as a std::unique_ptr.
// Destroying a resource unbinds it everywhere (texture stages, stream source, indices, render
// target, recorded state blocks). Surfaces handed out by GetSurfaceLevel, GetBackBuffer,
// GetRenderTarget and GetDepthStencilSurface are borrowed: they live as long as their texture
// or the device. A resource that outlives its device keeps its CPU data; its device-side part
// is gone and no device accepts it any more.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx_types.h"

namespace gfx {

class Device;

// Common part of every device resource.
class Resource {
public:
    virtual ~Resource() = default;
    // A small number, unique per process, that names the resource in call logs.
    virtual uint32_t Id() const = 0;
    // The device that created the resource; null once that device is gone.
    virtual Device* GetDevice() const = 0;
};

// A two-dimensional image: a texture level, a render target, the back buffer or the
// depth-stencil buffer.
class Surface : public Resource {
public:
    virtual int32_t GetDesc(SurfaceDesc* desc) const = 0;
    // Locks the whole surface (rect null) or a part of it. Only texture levels of textures that
    // are not render targets can be locked; others give kErrInvalidCall.
    virtual int32_t LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual int32_t UnlockRect() = 0;
};

class Texture : public Resource {
public:
    virtual uint32_t GetLevelCount() const = 0;
    virtual int32_t GetLevelDesc(uint32_t level, SurfaceDesc* desc) const = 0;
    // The level as a surface, owned by the texture.
    virtual int32_t GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
    // Rows are top first; pitch is bytes per row.
    virtual int32_t LockRect(uint32_t level, LockedRect* locked, const Rect* rect,
                             uint32_t flags) = 0;
    virtual int32_t UnlockRect(uint32_t level) = 0;
};

class VertexBuffer : public Resource {
public:
    // size 0 locks from offset to the end. The data stays valid until Unlock.
    virtual int32_t Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
    virtual int32_t Unlock() = 0;
    virtual int32_t GetDesc(VertexBufferDesc* desc) const = 0;
};

class IndexBuffer : public Resource {
public:
    virtual int32_t Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
    virtual int32_t Unlock() = 0;
    virtual int32_t GetDesc(IndexBufferDesc* desc) const = 0;
};

class Device {
public:
    virtual ~Device() = default;

    // ---- Frame ------------------------------------------------------------------------------
    // kOk, kErrDeviceLost or kErrDeviceNotReset.
    virtual int32_t TestCooperativeLevel() = 0;
    // Rebuilds the back buffer and depth buffer from the parameters and returns every state to
    // its default. Fails with kErrInvalidCall while resources of the default pool exist.
    virtual int32_t Reset(const PresentParameters& params) = 0;
    virtual int32_t BeginScene() = 0;
    virtual int32_t EndScene() = 0;
    // rects null (count 0) clears the whole target.
    virtual int32_t Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color,
                          float z, uint32_t stencil) = 0;
    // Shows the back buffer in the window. kErrDeviceLost while the device is lost.
    virtual int32_t Present() = 0;
    virtual void SetGammaRamp(uint32_t flags, const GammaRamp& ramp) = 0;
    virtual void GetGammaRamp(GammaRamp* ramp) = 0;
    virtual int32_t GetDeviceCaps(Caps* caps) = 0;
    virtual int32_t GetDisplayMode(DisplayMode* mode) = 0;
    virtual const PresentParameters& GetPresentParameters() const = 0;
    // Borrowed back buffer (index 0).
    virtual int32_t GetBackBuffer(uint32_t index, Surface** surface) = 0;

    // ---- Resources --------------------------------------------------------------------------
    // levels 0 makes the full chain down to 1x1.
    virtual int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  Format format, Pool pool, std::unique_ptr<Texture>* texture) = 0;
    virtual int32_t CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                       std::unique_ptr<VertexBuffer>* buffer) = 0;
    // format Index16 or Index32.
    virtual int32_t CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                      std::unique_ptr<IndexBuffer>* buffer) = 0;
    virtual int32_t CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                       uint32_t multiSampleType, bool lockable,
                                       std::unique_ptr<Surface>* surface) = 0;

    // ---- Render targets ---------------------------------------------------------------------
    // renderTarget null keeps the current one; depthStencil null draws without a depth buffer.
    // Any non-null depth surface gives the target a depth buffer of the target's own size.
    virtual int32_t SetRenderTarget(Surface* renderTarget, Surface* depthStencil) = 0;
    virtual int32_t GetRenderTarget(Surface** surface) = 0;
    virtual int32_t GetDepthStencilSurface(Surface** surface) = 0;
    // Copies rectangles between surfaces of one format; rects null copies the whole source to
    // (0, 0) (or to the given points).
    virtual int32_t CopyRects(Surface* source, const Rect* sourceRects, uint32_t rectCount,
                              Surface* destination, const Point* destPoints) = 0;

    // ---- States -----------------------------------------------------------------------------
    virtual int32_t SetRenderState(RenderState state, uint32_t value) = 0;
    virtual int32_t GetRenderState(RenderState state, uint32_t* value) = 0;
    virtual int32_t SetTextureStageState(uint32_t stage, StageState state, uint32_t value) = 0;
    virtual int32_t GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) = 0;
    virtual int32_t SetTexture(uint32_t stage, Texture* texture) = 0;
    virtual int32_t GetTexture(uint32_t stage, Texture** texture) = 0;
    virtual int32_t SetTransform(TransformType type, const Matrix& matrix) = 0;
    virtual int32_t GetTransform(TransformType type, Matrix* matrix) = 0;
    virtual int32_t SetMaterial(const Material& material) = 0;
    virtual int32_t GetMaterial(Material* material) = 0;
    virtual int32_t SetLight(uint32_t index, const Light& light) = 0;
    // kErrInvalidCall for a light never set.
    virtual int32_t GetLight(uint32_t index, Light* light) = 0;
    // Enabling a light never set gives it the default light (white directional along +z).
    virtual int32_t LightEnable(uint32_t index, bool enable) = 0;
    virtual int32_t GetLightEnable(uint32_t index, int32_t* enabled) = 0;

    // ---- Drawing ----------------------------------------------------------------------------
    // The vertex format of the following draws (flexible vertex format bits).
    virtual int32_t SetVertexShader(uint32_t fvf) = 0;
    virtual int32_t GetVertexShader(uint32_t* fvf) = 0;
    virtual int32_t SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) = 0;
    virtual int32_t GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* stride) = 0;
    virtual int32_t SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) = 0;
    virtual int32_t GetIndices(IndexBuffer** buffer, uint32_t* baseVertexIndex) = 0;
    virtual int32_t DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                  uint32_t primitiveCount) = 0;
    // Indices are relative to the base vertex of SetIndices. A primitive with an index past
    // the vertices of the bound stream is left out.
    virtual int32_t DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex,
                                         uint32_t vertexCount, uint32_t startIndex,
                                         uint32_t primitiveCount) = 0;

    // ---- State blocks -----------------------------------------------------------------------
    // Tokens are nonzero. A created block holds the current values of the states of its type;
    // a recorded block (Begin/End) holds the states set while recording, which are not applied
    // to the device meanwhile.
    virtual int32_t CreateStateBlock(StateBlockType type, uint32_t* token) = 0;
    virtual int32_t BeginStateBlock() = 0;
    virtual int32_t EndStateBlock(uint32_t* token) = 0;
    virtual int32_t ApplyStateBlock(uint32_t token) = 0;
    virtual int32_t CaptureStateBlock(uint32_t token) = 0;
    virtual int32_t DeleteStateBlock(uint32_t token) = 0;

    // ---- Test hooks -------------------------------------------------------------------------
    // Makes TestCooperativeLevel report the condition; Reset returns it to Ok.
    virtual void ForceCondition(DeviceCondition condition) = 0;
    // The next `count` calls of the named operation fail with `result` and do nothing
    // (count -1: until cleared with count 0). Names as in the call log: "CreateTexture",
    // "CreateVertexBuffer", "CreateIndexBuffer", "CreateRenderTarget", "CreateStateBlock",
    // "BeginScene", "Clear", "SetRenderTarget", "Texture::LockRect", "VertexBuffer::Lock", ...
    virtual void FailCalls(std::string_view name, int32_t count, int32_t result = kErrOutOfVideoMemory) = 0;
    // The back buffer as ARGB words, rows top first.
    virtual int32_t ReadBackBuffer(std::vector<uint32_t>* argb, uint32_t* width,
                                   uint32_t* height) = 0;
    // The call log (always kept by RecordingDevice; kept by GlDevice after EnableCallLog).
    virtual void EnableCallLog(bool enable) = 0;
    virtual const std::vector<CallRecord>& GetCallLog() const = 0;
    virtual void ClearCallLog() = 0;
};

}  // namespace gfx
