// The application's 2D quad batch, the glyph operations of the fonts that draw through it and
// through the screen renderer, and the render managers.

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "core/application.h"
#include "core/status.h"
#include "image/texture.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/scene_loader.h"
#include "render/sprite_quad.h"
#include "render/sprite_renderer.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"

namespace {

// The layout that every pool buffer is created and prepared with.
constexpr int32_t kScreenLayout = 2;

}  // namespace

// Queues a quad for DrawQuadBatch. Unless the quad brings its own vertex buffer, its vertices are
// copied into the pool buffer at nextPoolSlot. The Nth such quad of a frame (from 0 after
// RetireQuadBatch) uses pool entry N. Returns kStatusOk in every case, including a null quad.
int32_t Application::QueueQuad(SpriteQuadPtr quad) {
    if (!quad) return kStatusOk;
    // The raw pointer stays valid after the move, because the queue now owns the same object.
    SpriteQuad* record = quad.get();
    frameQueue.push_back(std::move(quad));
    // A quad that already has a buffer is drawn from that buffer and takes no pool slot.
    if (record->vertexBuffer != nullptr) return kStatusOk;

    VertexBufferManager& buffers = GetVertexBufferManager();
    // The pool always holds a buffer for the next slot; before any reserve it gets one here.
    while (static_cast<int32_t>(quadBufferPool.size()) <= nextPoolSlot) {
        quadBufferPool.push_back(buffers.CreateBuffer(4, kScreenLayout, 0, -1, nullptr));
    }
    // batchSlot records which pool buffer the quad's vertices went into.
    record->batchSlot = nextPoolSlot;
    // When PrepareQuadBuffer gives null, the quad keeps its slot but has no buffer, so
    // DrawQuadBatch skips it.
    if (VertexBuffer* buffer =
            PrepareQuadBuffer(quadBufferPool[static_cast<size_t>(nextPoolSlot)], kScreenLayout)) {
        record->vertexBuffer = buffer->GetBuffer();
        if (record->vertexBuffer != nullptr) {
            uint8_t* data = nullptr;
            // A failed lock, or one that yields no pointer, clears the buffer so that
            // DrawQuadBatch skips this quad.
            if (Failed(record->vertexBuffer->Lock(0, 0, &data, 0)) || data == nullptr) {
                record->vertexBuffer = nullptr;
            } else {
                std::memcpy(data, record->vertices.data(), sizeof record->vertices);
                record->vertexBuffer->Unlock();
            }
        }
    }
    // Keeps the rule that the pool holds a buffer at nextPoolSlot. The while loop above therefore
    // adds buffers only while the pool is empty, before any reserve or after FreeQuadBatch.
    ++nextPoolSlot;
    if (nextPoolSlot >= static_cast<int32_t>(quadBufferPool.size())) {
        quadBufferPool.push_back(buffers.CreateBuffer(4, kScreenLayout, 0, -1, nullptr));
    }
    return kStatusOk;
}

// Grows the pool to at least count buffers and never shrinks it. A count of zero or less does
// nothing.
int32_t Application::ReserveQuadBuffers(int32_t count) {
    VertexBufferManager& buffers = GetVertexBufferManager();
    while (static_cast<int32_t>(quadBufferPool.size()) < count) {
        quadBufferPool.push_back(buffers.CreateBuffer(4, kScreenLayout, 0, -1, nullptr));
    }
    return kStatusOk;
}

// Calls Release on the spare buffer and on every pool buffer but keeps their handles, so the pool
// size and nextPoolSlot stay as they are. Handles the manager does not know are skipped.
int32_t Application::ReleaseBatchBuffers() {
    VertexBufferManager& buffers = GetVertexBufferManager();
    if (VertexBuffer* spare = buffers.GetVertexBuffer(batchSpareBuffer)) spare->Release();
    for (int32_t handle : quadBufferPool) {
        if (VertexBuffer* buffer = buffers.GetVertexBuffer(handle)) buffer->Release();
    }
    return kStatusOk;
}

// Releases the spare buffer when it exists, creates its handle on first use (batchSpareBuffer <
// 0), then prepares it with the screen layout. Pool buffers are left alone here, since QueueQuad
// prepares each one when a quad takes its slot.
int32_t Application::RestoreBatchBuffer() {
    VertexBufferManager& buffers = GetVertexBufferManager();
    if (VertexBuffer* spare = buffers.GetVertexBuffer(batchSpareBuffer)) spare->Release();
    if (batchSpareBuffer < 0) batchSpareBuffer = buffers.CreateBuffer(0, 0, 0, -1, nullptr);
    PrepareQuadBuffer(batchSpareBuffer, kScreenLayout);
    return kStatusOk;
}

// Draws the frame's queue in order and changes the preset, texture or vertex format only when a
// quad differs from the one before. It starts from kPreset2DAlpha with the screen format, and
// fails only without a device.
int32_t Application::DrawQuadBatch() {
    if (device == nullptr) return kStatusFail;
    StateBlockPool& pool = GetStateBlockPool();
    pool.Apply(kPreset2DAlpha);
    device->SetVertexShader(gfx::kFvfScreen);
    int32_t currentPreset = kPreset2DAlpha;
    gfx::Texture* currentTexture = nullptr;
    uint32_t currentFormat = gfx::kFvfScreen;
    for (const SpriteQuadPtr& quad : frameQueue) {
        if (quad->statePreset != currentPreset) {
            // A preset the pool does not hold leaves the states in force.
            pool.Apply(quad->statePreset);
            // On a preset change, the texture and vertex format are set as well, whatever they
            // were before.
            currentPreset = quad->statePreset;
            device->SetTexture(0, quad->texture);
            currentTexture = quad->texture;
            device->SetVertexShader(quad->vertexFormat);
            currentFormat = quad->vertexFormat;
        } else {
            // With the same preset, only what changed is set. The tracked texture starts as null,
            // so a first quad with kPreset2DAlpha and a null texture binds none.
            if (quad->texture != currentTexture) {
                device->SetTexture(0, quad->texture);
                currentTexture = quad->texture;
            }
            if (quad->vertexFormat != currentFormat) {
                device->SetVertexShader(quad->vertexFormat);
                currentFormat = quad->vertexFormat;
            }
        }
        // A quad whose buffer could not be filled draws nothing.
        if (quad->vertexBuffer == nullptr) continue;
        device->SetStreamSource(0, quad->vertexBuffer, quad->stride);
        // A nonzero addressU first reads the stage's current U address mode. A failed read
        // (negative result) leaves the mode alone, and the quad then draws with whatever mode is
        // set.
        uint32_t savedAddress = 0;
        const bool ownAddress = quad->addressU != 0 && device->GetTextureStageState(
                                                           0, gfx::StageState::AddressU, &savedAddress) >= 0;
        if (ownAddress) device->SetTextureStageState(0, gfx::StageState::AddressU, quad->addressU);
        device->DrawPrimitive(quad->primitiveType, quad->startVertex, quad->primitiveCount);
        // Puts the saved mode back so that the next quad sees the state as it was before.
        if (ownAddress) device->SetTextureStageState(0, gfx::StageState::AddressU, savedAddress);
    }
    return kStatusOk;
}

int32_t Application::RetireQuadBatch() {
    // The previous frame's records are done with. Their storage serves the next frame's
    // quads, as many as this frame queued; the rest goes back to the heap.
    for (SpriteQuadPtr& quad : previousQueue) spareQuads.push_back(std::move(quad));
    // Example: with no spares left over, 5 retired records and 3 quads queued this frame leave 3
    // spares. With 8 quads queued, all 5 stay.
    previousQueue.clear();
    previousQueue.swap(frameQueue);
    if (spareQuads.size() > previousQueue.size()) spareQuads.resize(previousQueue.size());
    // Slots start again at 0, so the next frame's quads reuse the pool buffers in the same order.
    nextPoolSlot = 0;
    return kStatusOk;
}

// Hands out the spare added last, or null when none is left. None of its fields are reset here.
SpriteQuadPtr Application::TakeSpareQuad() {
    if (spareQuads.empty()) return nullptr;
    SpriteQuadPtr quad = std::move(spareQuads.back());
    spareQuads.pop_back();
    return quad;
}

// Drops every record and forgets the pool's handles; the buffers themselves are not touched here.
// A batchSpareBuffer of -1 makes RestoreBatchBuffer create a new spare.
void Application::FreeQuadBatch() {
    frameQueue.clear();
    previousQueue.clear();
    spareQuads.clear();
    quadBufferPool.clear();
    nextPoolSlot = 0;
    batchSpareBuffer = -1;
}

// ---- Glyphs ---------------------------------------------------------------------------------

namespace {

// The checks every glyph operation starts with; makes the device texture when there is none.
bool PrepareGlyph(gfx::Device* device, Texture* texture, const gfx::Rect* rect) {
    // A null device, rect or texture fails the operation. The result of CreateDeviceTexture is not
    // checked here, which is why QueueGlyph checks GetDeviceTexture afterwards.
    if (device == nullptr || rect == nullptr || texture == nullptr) return false;
    if (!texture->IsLoaded()) texture->CreateDeviceTexture();
    return true;
}

// Red is read from the low byte, then green, then blue; bits 24 to 31 are ignored, and alpha comes
// separately. Example: 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
uint8_t Red(uint32_t colour) {
    return static_cast<uint8_t>(colour & 0xFF);
}
uint8_t Green(uint32_t colour) {
    return static_cast<uint8_t>((colour >> 8) & 0xFF);
}
uint8_t Blue(uint32_t colour) {
    return static_cast<uint8_t>((colour >> 16) & 0xFF);
}

// Half extents of a glyph box drawn as a turned sprite.
void GlyphHalfExtents(float width, float height, float* halfWidth, float* halfHeight) {
    // Each half extent works out to half its own side, since longer/2 * width/longer equals
    // width/2. Example: 40 x 10 gives 20 and 5. When the longer side is at most 0.00001, both get
    // half of the longer side.
    const float longer = std::max(width, height);
    *halfWidth = longer / 2.0f;
    *halfHeight = longer / 2.0f;
    if (longer > 0.00001f) {
        *halfWidth = longer / 2.0f * width / longer;
        *halfHeight = longer / 2.0f * height / longer;
    }
}

// The glyph operations of the Application: drawn at once through the screen renderer, or
// queued into the batch.
class BatchGlyphRenderer final : public GlyphRenderer {
  public:
    explicit BatchGlyphRenderer(Application& application) : app(application) {}
    int32_t DrawGlyph(int32_t blendMode, float x, float y, float width, float height, Texture* texture,
                      const gfx::Rect* rect, uint32_t colour, float alpha) override;
    int32_t DrawGlyphScaled(int32_t blendMode, float x, float y, float width, float height, Texture* texture,
                            const gfx::Rect* rect, uint32_t colour, float alpha, float angle) override;
    int32_t QueueGlyphScaled(int32_t blendMode, float x, float y, float width, float height, Texture* texture,
                             const gfx::Rect* rect, uint32_t colour, float alpha, float angle) override;
    int32_t QueueGlyph(int32_t statePreset, float x, float y, float width, float height, Texture* texture,
                       const gfx::Rect* rect, uint32_t colour, float alpha) override;

  private:
    Application& app;
};

}  // namespace

int32_t BatchGlyphRenderer::DrawGlyph(int32_t blendMode, float x, float y, float width, float height,
                                      Texture* texture, const gfx::Rect* rect, uint32_t colour, float alpha) {
    gfx::Device* device = app.GetDevice();
    if (!PrepareGlyph(device, texture, rect)) return kStatusFail;
    SpriteRenderer* screenRenderer = app.GetScreenRenderer();
    // A local SpriteRenderer stands in when the application has no screen renderer, so the call
    // goes through a renderer either way.
    SpriteRenderer unregistered;
    SpriteRenderer* renderer = screenRenderer != nullptr ? screenRenderer : &unregistered;
    return renderer->DrawRect(device, blendMode, x, y, width, height, texture, rect, Red(colour),
                              Green(colour), Blue(colour), alpha, 0);
}

int32_t BatchGlyphRenderer::DrawGlyphScaled(int32_t blendMode, float x, float y, float width, float height,
                                            Texture* texture, const gfx::Rect* rect, uint32_t colour,
                                            float alpha, float angle) {
    gfx::Device* device = app.GetDevice();
    if (!PrepareGlyph(device, texture, rect)) return kStatusFail;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    GlyphHalfExtents(width, height, &halfWidth, &halfHeight);
    SpriteRenderer* screenRenderer = app.GetScreenRenderer();
    SpriteRenderer unregistered;
    SpriteRenderer* renderer = screenRenderer != nullptr ? screenRenderer : &unregistered;
    // The sprite is placed by its centre. Example: a box at (10, 20) of 40 x 10 gives centre (30,
    // 25) and half extents 20 and 5.
    return renderer->DrawSprite(device, blendMode, x + width / 2.0f, y + height / 2.0f, halfWidth, halfHeight,
                                angle, texture, rect, Red(colour), Green(colour), Blue(colour), 0, alpha);
}

int32_t BatchGlyphRenderer::QueueGlyphScaled(int32_t blendMode, float x, float y, float width, float height,
                                             Texture* texture, const gfx::Rect* rect, uint32_t colour,
                                             float alpha, float angle) {
    gfx::Device* device = app.GetDevice();
    if (!PrepareGlyph(device, texture, rect)) return kStatusFail;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    GlyphHalfExtents(width, height, &halfWidth, &halfHeight);
    SpriteRenderer* screenRenderer = app.GetScreenRenderer();
    SpriteRenderer unregistered;
    SpriteRenderer* renderer = screenRenderer != nullptr ? screenRenderer : &unregistered;
    // Same placement as DrawGlyphScaled, but the sprite is handed to the renderer's QueueSprite
    // instead of its DrawSprite.
    return renderer->QueueSprite(device, blendMode, x + width / 2.0f, y + height / 2.0f, halfWidth,
                                 halfHeight, angle, texture, rect, Red(colour), Green(colour), Blue(colour),
                                 0, alpha);
}

// Builds a record for the application's own batch, not the screen renderer's. statePreset picks
// the state block that DrawQuadBatch applies to the quad.
int32_t BatchGlyphRenderer::QueueGlyph(int32_t statePreset, float x, float y, float width, float height,
                                       Texture* texture, const gfx::Rect* rect, uint32_t colour,
                                       float alpha) {
    gfx::Device* device = app.GetDevice();
    if (!PrepareGlyph(device, texture, rect)) return kStatusFail;
    gfx::Texture* deviceTexture = texture->GetDeviceTexture();
    // Unlike the draw paths, this fails when the texture still has no device texture after
    // PrepareGlyph.
    if (deviceTexture == nullptr) return kStatusFail;
    SpriteQuadPtr quad = NewSpriteQuad();
    if (!quad) return kStatusFail;
    quad->texture = deviceTexture;
    quad->statePreset = statePreset;

    // Texture coordinates are the rect's edges divided by the surface size, and a zero dimension
    // leaves that pair at 0. Example: left 32 and right 64 on a 128-wide surface give u from 0.25
    // to 0.5.
    QuadTexCoords coords{0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t surfaceWidth = texture->GetSurfaceWidth();
    const int32_t surfaceHeight = texture->GetSurfaceHeight();
    if (surfaceWidth != 0) {
        coords.uL = static_cast<float>(rect->left) / static_cast<float>(surfaceWidth);
        coords.uR = static_cast<float>(rect->right) / static_cast<float>(surfaceWidth);
    }
    if (surfaceHeight != 0) {
        coords.vT = static_cast<float>(rect->top) / static_cast<float>(surfaceHeight);
        coords.vB = static_cast<float>(rect->bottom) / static_cast<float>(surfaceHeight);
    }
    // Glyph boxes are not shifted by half a pixel.
    QuadCorners corners;
    // Corner order is (x, y), (x, y+height), (x+width, y), (x+width, y+height), matched by the
    // texture coordinates written with them.
    corners.x = {x, x, x + width, x + width};
    corners.y = {y, y + height, y, y + height};
    WriteQuadVertices(quad->vertices.data(), corners, coords,
                      PackVertexColor(alpha, Red(colour), Green(colour), Blue(colour)), 10.0f);
    // Ownership of the record passes to the batch, and QueueQuad's status is not passed on.
    app.QueueQuad(std::move(quad));
    return kStatusOk;
}

// ---- Render managers ------------------------------------------------------------------------

void Application::CreateRenderManagers() {
    // Each call creates every manager anew and replaces the earlier ones. The glyph renderer holds
    // a reference back to this Application.
    sceneLoader = std::make_unique<SceneLoader>();
    vertexBufferManager = std::make_unique<VertexBufferManager>();
    indexBufferPool = std::make_unique<IndexBufferPool>();
    materialManager = std::make_unique<MaterialManager>();
    camera = std::make_unique<Camera>();
    stateBlockPool = std::make_unique<StateBlockPool>();
    glyphRenderer = std::make_unique<BatchGlyphRenderer>(*this);
}

void Application::FillPresetSettings(StatePresetSettings& settings) {
    settings.maxActiveLights = static_cast<uint32_t>(GetMaxActiveLights());
    settings.textureCaps = deviceCaps.textureCaps;
    // Aspect is width over height as floats; for example, 800 x 600 gives about 1.333.
    settings.aspect = static_cast<float>(width) / static_cast<float>(height);
    settings.sceneFieldOfView = GetFieldOfView();
    settings.material = defaultMaterial;
    // The callback captures this, so it works only while this Application and its camera exist. It
    // sets the projection, selects record id -1 and applies the camera at the current tick count.
    settings.setCamera = [this](float fieldOfView, float aspect, float zNear, float zFar) {
        camera->SetProjection(fieldOfView, aspect, zNear, zFar, device);
        camera->SelectRecordById(-1);
        camera->Apply(platform::TickCount(), device);
    };
}
