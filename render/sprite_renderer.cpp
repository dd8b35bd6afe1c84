/*
 * Implements the 2D sprite operations of SpriteRenderer and the textured 3D quad. Each public
 * operation resolves a Source (a texture, or an animation frame with its rectangle), derives
 * corners, texture coordinates and colour with the sprite_quad rules, and passes them to Emit.
 * Emit either draws at once through the pooled screen-layout buffer or queues a SpriteQuad record
 * for the application's batch. CreateLayers must have made the screen and world buffers before the
 * immediate draws; ReleaseLayers and RecreateLayers keep their handles across a device reset. The
 * immediate draws save the render states they change and restore them afterwards.
 */
#include "render/sprite_renderer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/application.h"
#include "core/matrix.h"
#include "core/status.h"
#include "core/vector3.h"
#include "image/animation_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"
#include "render/clipped_sprite.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"

// Texture id read from the texture manager by DrawScreenOverlay. It starts at -1, and the overlay
// fails whenever no device texture results from this id.
int32_t BlankTextureId = -1;

namespace {

// Layout values given to the vertex buffer manager for the screen-space and world-space quad
// buffers.
constexpr int32_t kScreenLayout = 2;
constexpr int32_t kWorldLayout = 1;
// Depth written into every 2D sprite vertex built by Emit.
constexpr float kSpriteZ = 10.0f;
// Blend modes double as the StateBlockPool preset of queued quads. Only these two get blend
// factors set by DrawScreenQuad; any other mode keeps the device's current factors.
constexpr int32_t kBlendAlpha = 0;
constexpr int32_t kBlendAdditive = 3;

using gfx::RenderState;
using gfx::StageState;

// The device texture of a texture, made first when it has none.
gfx::Texture* DeviceTextureOf(Texture* texture) {
    // Callers treat null as failure. NaturalSprite also calls this for its side effect, since the
    // image size is known only after loading.
    if (texture == nullptr) return nullptr;
    if (!texture->IsLoaded()) texture->CreateDeviceTexture();
    return texture->GetDeviceTexture();
}

// The texture must not be null. Every caller first checks DeviceTextureOf, which returns null for
// a null texture.
QuadTexCoords RectRule(const Texture* texture, const gfx::Rect* sourceRect, int32_t flipFlags) {
    return RectTexCoords(static_cast<uint32_t>(texture->GetSurfaceWidth()),
                         static_cast<uint32_t>(texture->GetSurfaceHeight()), texture->GetWidth(),
                         texture->GetHeight(), sourceRect, flipFlags);
}

// A fraction of the image width or height as a texture coordinate of its whole pixel.
float FractionU(const Texture* texture, float fraction) {
    // The fraction is cut to a whole pixel first. With width 200, 0.33 gives pixel 66, and
    // PixelToU(66) becomes the coordinate.
    return texture->PixelToU(TruncateToInt32(static_cast<float>(texture->GetWidth()) * fraction));
}
float FractionV(const Texture* texture, float fraction) {
    return texture->PixelToV(TruncateToInt32(static_cast<float>(texture->GetHeight()) * fraction));
}

// The additive colour rule of the fraction cores and the corner quad.
void ScaleAdditive(int32_t blendMode, float alpha, uint8_t* r, uint8_t* g, uint8_t* b) {
    // Additive blending adds source x alpha with a factor of one, so the channels are
    // premultiplied here. r 200 at alpha 0.25 becomes 50. Other modes keep the channels unchanged.
    if (blendMode != kBlendAdditive) return;
    *r = ScaleChannel(*r, alpha);
    *g = ScaleChannel(*g, alpha);
    *b = ScaleChannel(*b, alpha);
}

// The queued output: one record with the preset, the texture and the vertices, handed to the
// batch.
int32_t QueueVertices(int32_t blendMode, gfx::Texture* texture, const VertexScreen* vertices) {
    // vertexBuffer stays null, so the batch copies the vertices into its own buffer. The record
    // belongs to the batch once QueueQuad takes it.
    if (g_Application == nullptr) return kStatusFail;
    SpriteQuadPtr quad = NewSpriteQuad();
    if (!quad) return kStatusFail;
    quad->statePreset = blendMode;
    quad->texture = texture;
    std::copy(vertices, vertices + 4, quad->vertices.begin());
    g_Application->QueueQuad(std::move(quad));
    return kStatusOk;
}

// Sized half extents: half the width and half the height.
void SizedHalfExtents(float width, float height, float* halfWidth, float* halfHeight) {
    // The result is width / 2 and height / 2. For 40 x 10: longer is 40, halfWidth 20 x 40 / 40 =
    // 20, halfHeight 20 x 10 / 40 = 5. When longer is at most 0.00001 (both sides zero or
    // negative), both halves are longer / 2.
    const float longer = width > height ? width : height;
    *halfWidth = longer / 2.0f;
    *halfHeight = longer / 2.0f;
    if (longer > 0.00001f) {
        *halfWidth = longer / 2.0f * width / longer;
        *halfHeight = longer / 2.0f * height / longer;
    }
}

// Natural-aspect half extents: size is the half length of the longer side of a width x height
// image; a negative size takes the image's own size.
void NaturalHalfExtents(float width, float height, float size, float* halfWidth, float* halfHeight) {
    // For a 64 x 32 image with size 10: halfWidth 10, halfHeight 5. With size -1 the size becomes
    // 32, giving 32 x 16, the image's own half extents.
    const float longer = width > height ? width : height;
    if (size < 0.0f) size = longer / 2.0f;
    *halfWidth = size;
    *halfHeight = size;
    if (longer > 0.00001f) {
        *halfWidth = size * width / longer;
        *halfHeight = size * height / longer;
    }
}

// Null without an application, leaving the Source without a texture, so the operation fails later
// in DeviceTextureOf.
AnimationManager* Animations() {
    return g_Application != nullptr ? &g_Application->GetAnimationManager() : nullptr;
}

// Bounds passed to ClipSpriteQuad; 0 without an application.
float BackBufferWidth() {
    return g_Application != nullptr ? static_cast<float>(g_Application->GetWidth()) : 0.0f;
}
float BackBufferHeight() {
    return g_Application != nullptr ? static_cast<float>(g_Application->GetHeight()) : 0.0f;
}

}  // namespace

// What a texture or animation operation shows: a texture, with the frame's rectangle for an
// animation (kept even when the frame is not found).
struct SpriteRenderer::Source {
    Texture* texture = nullptr;
    gfx::Rect frame;
    bool framed = false;

    // Plain textures are unframed, so the rectangle rule uses the whole image.
    static Source OfTexture(Texture* texture) { return Source{texture, {}, false}; }
    static Source AtTime(int32_t animation, float t) {
        Source source{nullptr, {}, true};
        if (AnimationManager* animations = Animations()) {
            // framed is set before the lookup, so an animation source always passes its frame
            // rectangle to the rectangle rule, whatever the lookup wrote into it.
            source.texture = animations->GetFrameTextureAt(animation, t, &source.frame);
        }
        return source;
    }
    static Source AtIndex(int32_t animation, int32_t index) {
        Source source{nullptr, {}, true};
        if (AnimationManager* animations = Animations()) {
            source.texture = animations->GetFrameTexture(animation, index, &source.frame);
        }
        return source;
    }

    // Points into this Source, so the pointer is valid only while the Source lives. Every caller
    // uses it within the same full expression or statement.
    const gfx::Rect* SourceRect() const { return framed ? &frame : nullptr; }
    // The half extents of a natural-aspect sprite: the frame's size, else the texture's (1 x 1
    // without one).
    void NaturalHalfExtents(float size, float* halfWidth, float* halfHeight) const {
        // An animation frame of 48 x 24 overrides the texture's size, so a sprite sheet frame
        // keeps its own aspect.
        float width = texture != nullptr ? static_cast<float>(texture->GetWidth()) : 1.0f;
        float height = texture != nullptr ? static_cast<float>(texture->GetHeight()) : 1.0f;
        // The qualified call below is needed because this member hides the file's free function of
        // the same name.
        if (framed) {
            width = static_cast<float>(frame.right - frame.left);
            height = static_cast<float>(frame.bottom - frame.top);
        }
        ::NaturalHalfExtents(width, height, size, halfWidth, halfHeight);
    }
};

// ---- Buffers --------------------------------------------------------------------------------

int32_t SpriteRenderer::CreateLayers() {
    // Each buffer is created only while its handle is negative. Repeated calls, and calls after
    // ReleaseLayers, reuse the same handles and only resize them through PrepareQuadBuffer.
    OnCreateLayers();
    if (g_Application == nullptr) return kStatusOk;
    VertexBufferManager& buffers = g_Application->GetVertexBufferManager();
    if (screenQuadBuffer < 0) screenQuadBuffer = buffers.CreateBuffer(0, kScreenLayout, 0, -1, nullptr);
    if (worldQuadBuffer < 0) worldQuadBuffer = buffers.CreateBuffer(0, kWorldLayout, 0, -1, nullptr);
    PrepareQuadBuffer(screenQuadBuffer, kScreenLayout);
    PrepareQuadBuffer(worldQuadBuffer, kWorldLayout);
    return kStatusOk;
}

int32_t SpriteRenderer::ReleaseLayers() {
    if (g_Application == nullptr) return kStatusOk;
    VertexBufferManager& buffers = g_Application->GetVertexBufferManager();
    // The handles are kept, so CreateLayers can prepare the same manager entries again.
    if (VertexBuffer* buffer = buffers.GetVertexBuffer(screenQuadBuffer)) buffer->Release();
    if (VertexBuffer* buffer = buffers.GetVertexBuffer(worldQuadBuffer)) buffer->Release();
    return kStatusOk;
}

int32_t SpriteRenderer::RecreateLayers() {
    ReleaseLayers();
    return CreateLayers();
}

// The out pointer is cleared first. A missing buffer, or one without a device buffer, returns
// success with null, so the caller skips the draw without reporting an error. Only a failed lock
// reports failure.
int32_t SpriteRenderer::WriteScreenQuad(const VertexScreen* vertices, gfx::VertexBuffer** deviceBuffer) {
    *deviceBuffer = nullptr;
    VertexBuffer* buffer = PrepareQuadBuffer(screenQuadBuffer, kScreenLayout);
    if (buffer == nullptr) return kStatusOk;
    gfx::VertexBuffer* target = buffer->GetBuffer();
    if (target == nullptr) return kStatusOk;
    uint8_t* data = nullptr;
    if (Failed(target->Lock(0, 0, &data, 0)) || data == nullptr) return kStatusFail;
    // Overwrites the first four vertices; PrepareQuadBuffer has made room for at least four.
    std::memcpy(data, vertices, 4 * sizeof(VertexScreen));
    target->Unlock();
    *deviceBuffer = target;
    return kStatusOk;
}

int32_t SpriteRenderer::DrawScreenQuad(gfx::Device* device, int32_t blendMode, gfx::Texture* texture,
                                       const VertexScreen* vertices) {
    gfx::VertexBuffer* deviceBuffer = nullptr;
    const int32_t status = WriteScreenQuad(vertices, &deviceBuffer);
    if (deviceBuffer == nullptr) return status;

    // Saved so that the caller's device state is the same after the draw. Only these six states
    // are restored; the texture, stream source and vertex format stay as set here.
    uint32_t srcBlend = 0, destBlend = 0, alphaOp = 0, zEnable = 0, zWrite = 0, alphaBlend = 0;
    device->GetRenderState(RenderState::SrcBlend, &srcBlend);
    device->GetRenderState(RenderState::DestBlend, &destBlend);
    device->GetTextureStageState(0, StageState::AlphaOp, &alphaOp);
    device->GetRenderState(RenderState::ZEnable, &zEnable);
    device->GetRenderState(RenderState::ZWriteEnable, &zWrite);
    device->GetRenderState(RenderState::AlphaBlendEnable, &alphaBlend);

    // Alpha mode uses SrcAlpha / InvSrcAlpha, additive mode SrcAlpha / One. Both modulate texture
    // alpha by the vertex alpha.
    if (blendMode == kBlendAlpha || blendMode == kBlendAdditive) {
        device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
        device->SetRenderState(RenderState::DestBlend,
                               blendMode == kBlendAlpha ? gfx::kBlendInvSrcAlpha : gfx::kBlendOne);
        device->SetTextureStageState(0, StageState::AlphaOp, gfx::kTopModulate);
    }
    // Sprites are drawn with no depth test or depth write and with blending always on, whatever
    // the mode.
    device->SetRenderState(RenderState::ZEnable, gfx::kZFalse);
    device->SetRenderState(RenderState::ZWriteEnable, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetVertexShader(gfx::kFvfScreen);
    device->SetTexture(0, texture);
    device->SetStreamSource(0, deviceBuffer, sizeof(VertexScreen));
    device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);

    device->SetRenderState(RenderState::SrcBlend, srcBlend);
    device->SetRenderState(RenderState::DestBlend, destBlend);
    device->SetTextureStageState(0, StageState::AlphaOp, alphaOp);
    device->SetRenderState(RenderState::ZEnable, zEnable);
    device->SetRenderState(RenderState::ZWriteEnable, zWrite);
    device->SetRenderState(RenderState::AlphaBlendEnable, alphaBlend);
    return kStatusOk;
}

// ---- Cores ----------------------------------------------------------------------------------

int32_t SpriteRenderer::Emit(Output output, gfx::Device* device, int32_t blendMode, gfx::Texture* texture,
                             const QuadCorners& corners, const QuadTexCoords& coords, uint32_t colour,
                             bool clipped) {
    // All 2D sprite and image operations end here. Clipping works on the finished vertices, so it
    // applies to immediate and queued output alike.
    VertexScreen vertices[4];
    WriteQuadVertices(vertices, corners, coords, colour, kSpriteZ);
    if (clipped) ClipSpriteQuad(vertices, BackBufferWidth(), BackBufferHeight());
    if (output == Output::Draw) return DrawScreenQuad(device, blendMode, texture, vertices);
    return QueueVertices(blendMode, texture, vertices);
}

int32_t SpriteRenderer::RectQuad(Output output, gfx::Device* device, int32_t blendMode, float x, float y,
                                 float width, float height, Texture* texture, const gfx::Rect* sourceRect,
                                 uint8_t r, uint8_t g, uint8_t b, float alpha, int32_t flipFlags) {
    // A device is needed only for immediate drawing; queued rectangles are accepted without one.
    if (output == Output::Draw && device == nullptr) return kStatusFail;
    gfx::Texture* deviceTexture = DeviceTextureOf(texture);
    if (deviceTexture == nullptr) return kStatusFail;
    return Emit(output, device, blendMode, deviceTexture, RectCorners(x, y, width, height),
                RectRule(texture, sourceRect, flipFlags), PackVertexColor(alpha, r, g, b));
}

int32_t SpriteRenderer::SpriteQuad(Output output, bool clipped, gfx::Device* device, int32_t blendMode,
                                   float cx, float cy, float halfWidth, float halfHeight, float angle,
                                   Texture* texture, const gfx::Rect* sourceRect, uint8_t r, uint8_t g,
                                   uint8_t b, int32_t flipFlags, float alpha) {
    // Unlike RectQuad, a device is required even for queued output.
    if (device == nullptr) return kStatusFail;
    gfx::Texture* deviceTexture = DeviceTextureOf(texture);
    if (deviceTexture == nullptr) return kStatusFail;
    return Emit(output, device, blendMode, deviceTexture, SpriteCorners(cx, cy, halfWidth, halfHeight, angle),
                RectRule(texture, sourceRect, flipFlags), PackVertexColor(alpha, r, g, b), clipped);
}

int32_t SpriteRenderer::RegionQuad(Output output, gfx::Device* device, int32_t blendMode, float left,
                                   float top, float right, float bottom, float x, float y, float width,
                                   float height, Texture* texture, uint8_t r, uint8_t g, uint8_t b,
                                   float alpha) {
    if (output == Output::Draw && device == nullptr) return kStatusFail;
    gfx::Texture* deviceTexture = DeviceTextureOf(texture);
    if (deviceTexture == nullptr) return kStatusFail;
    // Additive scaling is applied on this path and in QueueTextureQuad. RectQuad and SpriteQuad
    // pass the channels unchanged.
    ScaleAdditive(blendMode, alpha, &r, &g, &b);
    // left and right are fractions of the image width, top and bottom of its height. On a 200 x
    // 100 image, 0.25 to 0.75 maps pixels 50 to 150 through PixelToU.
    const QuadTexCoords coords{FractionU(texture, left), FractionV(texture, top), FractionU(texture, right),
                               FractionV(texture, bottom)};
    return Emit(output, device, blendMode, deviceTexture, RectCorners(x, y, width, height), coords,
                PackVertexColor(alpha, r, g, b));
}

int32_t SpriteRenderer::NaturalSprite(Output output, gfx::Device* device, int32_t blendMode, float cx,
                                      float cy, float size, float angle, const Source& source, uint8_t r,
                                      uint8_t g, uint8_t b, int32_t flipFlags, float alpha) {
    // The image's size is known only once it is loaded: load it before measuring.
    if (device == nullptr || DeviceTextureOf(source.texture) == nullptr) return kStatusFail;
    // The extents come from the frame or texture size and size, so no explicit width or height is
    // passed.
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    source.NaturalHalfExtents(size, &halfWidth, &halfHeight);
    return SpriteQuad(output, false, device, blendMode, cx, cy, halfWidth, halfHeight, angle, source.texture,
                      source.SourceRect(), r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::SizedSprite(Output output, bool clipped, gfx::Device* device, int32_t blendMode,
                                    float cx, float cy, float width, float height, float angle,
                                    const Source& source, uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags,
                                    float alpha) {
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    // Width and height are full sizes, halved before the turned sprite is built.
    SizedHalfExtents(width, height, &halfWidth, &halfHeight);
    return SpriteQuad(output, clipped, device, blendMode, cx, cy, halfWidth, halfHeight, angle,
                      source.texture, source.SourceRect(), r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::DrawRect(gfx::Device* device, int32_t blendMode, float x, float y, float width,
                                 float height, Texture* texture, const gfx::Rect* sourceRect, uint8_t r,
                                 uint8_t g, uint8_t b, float alpha, int32_t flipFlags) {
    return RectQuad(Output::Draw, device, blendMode, x, y, width, height, texture, sourceRect, r, g, b, alpha,
                    flipFlags);
}

int32_t SpriteRenderer::QueueRect(gfx::Device* device, int32_t blendMode, float x, float y, float width,
                                  float height, Texture* texture, const gfx::Rect* sourceRect, uint8_t r,
                                  uint8_t g, uint8_t b, float alpha, int32_t flipFlags) {
    return RectQuad(Output::Queue, device, blendMode, x, y, width, height, texture, sourceRect, r, g, b,
                    alpha, flipFlags);
}

int32_t SpriteRenderer::DrawSprite(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                   float halfWidth, float halfHeight, float angle, Texture* texture,
                                   const gfx::Rect* sourceRect, uint8_t r, uint8_t g, uint8_t b,
                                   int32_t flipFlags, float alpha) {
    return SpriteQuad(Output::Draw, false, device, blendMode, cx, cy, halfWidth, halfHeight, angle, texture,
                      sourceRect, r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::QueueSprite(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                    float halfWidth, float halfHeight, float angle, Texture* texture,
                                    const gfx::Rect* sourceRect, uint8_t r, uint8_t g, uint8_t b,
                                    int32_t flipFlags, float alpha) {
    return SpriteQuad(Output::Queue, false, device, blendMode, cx, cy, halfWidth, halfHeight, angle, texture,
                      sourceRect, r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::DrawSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                          float halfWidth, float halfHeight, float angle, Texture* texture,
                                          const gfx::Rect* sourceRect, uint8_t r, uint8_t g, uint8_t b,
                                          int32_t flipFlags, float alpha) {
    return SpriteQuad(Output::Draw, true, device, blendMode, cx, cy, halfWidth, halfHeight, angle, texture,
                      sourceRect, r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::QueueSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                           float halfWidth, float halfHeight, float angle, Texture* texture,
                                           const gfx::Rect* sourceRect, uint8_t r, uint8_t g, uint8_t b,
                                           int32_t flipFlags, float alpha) {
    return SpriteQuad(Output::Queue, true, device, blendMode, cx, cy, halfWidth, halfHeight, angle, texture,
                      sourceRect, r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::QueueSpriteSection(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                           float width, float height, float firstU, float secondU,
                                           float angle, Texture* texture, uint8_t r, uint8_t g, uint8_t b,
                                           int32_t flipFlags, float alpha) {
    // A device is required although the output is always queued.
    if (device == nullptr) return kStatusFail;
    gfx::Texture* deviceTexture = DeviceTextureOf(texture);
    if (deviceTexture == nullptr) return kStatusFail;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    SizedHalfExtents(width, height, &halfWidth, &halfHeight);
    // u runs between two width fractions, while v always spans the full image height from 0 to
    // PixelToV(height). Flips are applied after. No additive scaling is done and the quad is never
    // clipped.
    QuadTexCoords coords{FractionU(texture, firstU), 0.0f, FractionU(texture, secondU),
                         texture->PixelToV(texture->GetHeight())};
    return Emit(Output::Queue, device, blendMode, deviceTexture,
                SpriteCorners(cx, cy, halfWidth, halfHeight, angle), ApplyFlip(coords, flipFlags),
                PackVertexColor(alpha, r, g, b));
}

int32_t SpriteRenderer::DrawImagePart(gfx::Device* device, int32_t blendMode, float left, float top,
                                      float right, float bottom, float x, float y, float width, float height,
                                      Texture* texture, uint8_t r, uint8_t g, uint8_t b, float alpha) {
    return RegionQuad(Output::Draw, device, blendMode, left, top, right, bottom, x, y, width, height, texture,
                      r, g, b, alpha);
}

int32_t SpriteRenderer::QueueImageRegion(gfx::Device* device, int32_t blendMode, float left, float top,
                                         float right, float bottom, float x, float y, float width,
                                         float height, Texture* texture, uint8_t r, uint8_t g, uint8_t b,
                                         float alpha) {
    return RegionQuad(Output::Queue, device, blendMode, left, top, right, bottom, x, y, width, height,
                      texture, r, g, b, alpha);
}

int32_t SpriteRenderer::QueueImageColumns(gfx::Device* device, int32_t blendMode, float x, float y,
                                          float width, float height, float leftFraction, float rightFraction,
                                          Texture* texture, uint8_t r, uint8_t g, uint8_t b, float alpha) {
    // A vertical strip of the image, from leftFraction to rightFraction of its width over its full
    // height.
    return RegionQuad(Output::Queue, device, blendMode, leftFraction, 0.0f, rightFraction, 1.0f, x, y, width,
                      height, texture, r, g, b, alpha);
}

int32_t SpriteRenderer::QueueImagePart(gfx::Device* device, int32_t blendMode, float widthFraction,
                                       float heightFraction, float x, float y, float width, float height,
                                       Texture* texture, uint8_t r, uint8_t g, uint8_t b, float alpha) {
    // The part of the image from its top-left corner to the given fractions of width and height.
    return RegionQuad(Output::Queue, device, blendMode, 0.0f, 0.0f, widthFraction, heightFraction, x, y,
                      width, height, texture, r, g, b, alpha);
}

int32_t SpriteRenderer::QueueTextureQuad(gfx::Device* /*device*/, int32_t blendMode, const Vector3* corners,
                                         Texture* texture, uint8_t r, uint8_t g, uint8_t b, float alpha) {
    // The device is unused. The four corners must come in vertex order, top-left, bottom-left,
    // top-right and bottom-right, and only their x and y are used.
    gfx::Texture* deviceTexture = DeviceTextureOf(texture);
    if (deviceTexture == nullptr || corners == nullptr) return kStatusFail;
    ScaleAdditive(blendMode, alpha, &r, &g, &b);
    QuadCorners quadCorners;
    for (int i = 0; i < 4; ++i) {
        quadCorners.x[i] = corners[i].x - 0.5f;
        quadCorners.y[i] = corners[i].y - 0.5f;
    }
    // Always samples the whole image with no flip, so there is no source rectangle.
    return Emit(Output::Queue, nullptr, blendMode, deviceTexture, quadCorners, RectRule(texture, nullptr, 0),
                PackVertexColor(alpha, r, g, b));
}

// Covers width x height of the screen with one white quad of the blank texture at depth 1. For
// width 640, the right edge is 639.5.
int32_t SpriteRenderer::DrawScreenOverlay(gfx::Device* device, int32_t width, int32_t height) {
    if (device == nullptr || g_Application == nullptr) return kStatusFail;
    Texture* texture = g_Application->GetTextureManager().GetTexture(BlankTextureId);
    gfx::Texture* deviceTexture = DeviceTextureOf(texture);
    if (deviceTexture == nullptr) return kStatusFail;

    const float right = static_cast<float>(width) - 0.5f;
    const float bottom = static_cast<float>(height) - 0.5f;
    QuadCorners corners;
    corners.x = {-0.5f, -0.5f, right, right};
    corners.y = {-0.5f, bottom, -0.5f, bottom};
    VertexScreen vertices[4];
    WriteQuadVertices(vertices, corners, QuadTexCoords{}, 0xFFFFFFFFu, 1.0f);
    gfx::VertexBuffer* deviceBuffer = nullptr;
    const int32_t status = WriteScreenQuad(vertices, &deviceBuffer);
    if (deviceBuffer == nullptr) return status;

    // Seven states are saved, ZFunc included, because this draw tests depth with Greater and
    // writes depth.
    uint32_t srcBlend = 0, destBlend = 0, alphaOp = 0, zEnable = 0, zWrite = 0, alphaBlend = 0, zFunc = 0;
    device->GetRenderState(RenderState::SrcBlend, &srcBlend);
    device->GetRenderState(RenderState::DestBlend, &destBlend);
    device->GetTextureStageState(0, StageState::AlphaOp, &alphaOp);
    device->GetRenderState(RenderState::ZEnable, &zEnable);
    device->GetRenderState(RenderState::ZWriteEnable, &zWrite);
    device->GetRenderState(RenderState::AlphaBlendEnable, &alphaBlend);
    device->GetRenderState(RenderState::ZFunc, &zFunc);

    device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    device->SetTextureStageState(0, StageState::AlphaOp, gfx::kTopModulate);
    device->SetRenderState(RenderState::ZEnable, gfx::kZTrue);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::ZFunc, gfx::kCmpGreater);
    device->SetVertexShader(gfx::kFvfScreen);
    device->SetTexture(0, deviceTexture);
    device->SetStreamSource(0, deviceBuffer, sizeof(VertexScreen));
    device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);

    device->SetRenderState(RenderState::SrcBlend, srcBlend);
    device->SetRenderState(RenderState::DestBlend, destBlend);
    device->SetTextureStageState(0, StageState::AlphaOp, alphaOp);
    device->SetRenderState(RenderState::ZEnable, zEnable);
    device->SetRenderState(RenderState::ZWriteEnable, zWrite);
    device->SetRenderState(RenderState::AlphaBlendEnable, alphaBlend);
    device->SetRenderState(RenderState::ZFunc, zFunc);
    return kStatusOk;
}

int32_t SpriteRenderer::DrawQuad3D(gfx::Device* device, const Matrix4* world, float alpha, Texture* texture,
                                   const gfx::Rect* sourceRect, uint32_t colour, int32_t flipFlags) {
    if (device == nullptr || world == nullptr || texture == nullptr || g_Application == nullptr)
        return kStatusFail;
    gfx::Texture* deviceTexture = DeviceTextureOf(texture);
    // A texture that yields no device texture ends the call with success, unlike the 2D
    // operations.
    if (deviceTexture == nullptr) return kStatusOk;

    const QuadTexCoords coords = RectRule(texture, sourceRect, flipFlags);
    // The colour's low byte is red, the next green, then blue. 0x00332211 at alpha 1 packs to
    // 0xFF112233.
    const uint32_t color = PackVertexColor(alpha, static_cast<uint8_t>(colour & 0xFF),
                                           static_cast<uint8_t>((colour >> 8) & 0xFF),
                                           static_cast<uint8_t>((colour >> 16) & 0xFF));
    VertexBuffer* buffer = PrepareQuadBuffer(worldQuadBuffer, kWorldLayout);
    // Without the world buffer, or without its device buffer, nothing is drawn and success is
    // returned.
    if (buffer == nullptr) return kStatusOk;
    gfx::VertexBuffer* deviceBuffer = buffer->GetBuffer();
    if (deviceBuffer == nullptr) return kStatusOk;
    uint8_t* data = nullptr;
    if (Failed(deviceBuffer->Lock(0, 0, &data, 0)) || data == nullptr) return kStatusFail;
    const VertexColoured vertices[4] = {
        {-0.5f, 0.5f, 0.0f, color, coords.uL, coords.vT},
        {-0.5f, -0.5f, 0.0f, color, coords.uL, coords.vB},
        {0.5f, 0.5f, 0.0f, color, coords.uR, coords.vT},
        {0.5f, -0.5f, 0.0f, color, coords.uR, coords.vB},
    };
    // Overwrites the first four vertices, which PrepareQuadBuffer has made room for.
    std::memcpy(data, vertices, sizeof vertices);
    deviceBuffer->Unlock();

    gfx::Matrix matrix;
    // Copies sizeof matrix.m bytes from world->m, so the two matrix types are taken to share one
    // element layout.
    std::memcpy(matrix.m, world->m, sizeof matrix.m);
    // The material, world transform, vertex format, texture and stream source are set without
    // being restored afterwards.
    device->SetMaterial(StatePresetSettings::DefaultMaterial());
    device->SetTransform(gfx::TransformType::World, matrix);
    device->SetVertexShader(gfx::kFvfColoredTextured);
    device->SetTexture(0, deviceTexture);
    device->SetStreamSource(0, deviceBuffer, sizeof(VertexColoured));
    device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
    return kStatusOk;
}

// ---- Forwarding operations ------------------------------------------------------------------

int32_t SpriteRenderer::DrawImage(gfx::Device* device, int32_t blendMode, float x, float y, float width,
                                  float height, Texture* texture, uint8_t r, uint8_t g, uint8_t b,
                                  float alpha, int32_t flipFlags) {
    // The whole image, with no source rectangle.
    return RectQuad(Output::Draw, device, blendMode, x, y, width, height, texture, nullptr, r, g, b, alpha,
                    flipFlags);
}

int32_t SpriteRenderer::QueueImage(gfx::Device* device, int32_t blendMode, float x, float y, float width,
                                   float height, Texture* texture, uint8_t r, uint8_t g, uint8_t b,
                                   float alpha, int32_t flipFlags) {
    return RectQuad(Output::Queue, device, blendMode, x, y, width, height, texture, nullptr, r, g, b, alpha,
                    flipFlags);
}

int32_t SpriteRenderer::DrawAnimImage(gfx::Device* device, int32_t blendMode, float x, float y, float width,
                                      float height, int32_t animation, float t, uint8_t r, uint8_t g,
                                      uint8_t b, float alpha, int32_t flipFlags) {
    // The frame shown at time t, drawn with its own rectangle of the animation texture.
    const Source source = Source::AtTime(animation, t);
    return RectQuad(Output::Draw, device, blendMode, x, y, width, height, source.texture, source.SourceRect(),
                    r, g, b, alpha, flipFlags);
}

int32_t SpriteRenderer::QueueAnimImage(gfx::Device* device, int32_t blendMode, float x, float y, float width,
                                       float height, int32_t animation, float t, uint8_t r, uint8_t g,
                                       uint8_t b, float alpha, int32_t flipFlags) {
    const Source source = Source::AtTime(animation, t);
    return RectQuad(Output::Queue, device, blendMode, x, y, width, height, source.texture,
                    source.SourceRect(), r, g, b, alpha, flipFlags);
}

int32_t SpriteRenderer::DrawTextureSprite(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                          float size, float angle, Texture* texture, uint8_t r, uint8_t g,
                                          uint8_t b, int32_t flipFlags, float alpha) {
    // size is the half length of the longer side; a negative size takes the image's own size.
    return NaturalSprite(Output::Draw, device, blendMode, cx, cy, size, angle, Source::OfTexture(texture), r,
                         g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::QueueTextureSprite(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                           float size, float angle, Texture* texture, uint8_t r, uint8_t g,
                                           uint8_t b, int32_t flipFlags, float alpha) {
    return NaturalSprite(Output::Queue, device, blendMode, cx, cy, size, angle, Source::OfTexture(texture), r,
                         g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::DrawAnimSprite(gfx::Device* device, int32_t blendMode, float cx, float cy, float size,
                                       float angle, int32_t animation, float t, uint8_t r, uint8_t g,
                                       uint8_t b, int32_t flipFlags, float alpha) {
    return NaturalSprite(Output::Draw, device, blendMode, cx, cy, size, angle, Source::AtTime(animation, t),
                         r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::QueueAnimSprite(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                        float size, float angle, int32_t animation, float t, uint8_t r,
                                        uint8_t g, uint8_t b, int32_t flipFlags, float alpha) {
    return NaturalSprite(Output::Queue, device, blendMode, cx, cy, size, angle, Source::AtTime(animation, t),
                         r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::DrawAnimFrameSprite(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                            float size, float angle, int32_t animation, int32_t frameIndex,
                                            uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags, float alpha) {
    // Takes the frame by index instead of by time.
    return NaturalSprite(Output::Draw, device, blendMode, cx, cy, size, angle,
                         Source::AtIndex(animation, frameIndex), r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::QueueAnimFrameSprite(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                             float size, float angle, int32_t animation, int32_t frameIndex,
                                             uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags,
                                             float alpha) {
    return NaturalSprite(Output::Queue, device, blendMode, cx, cy, size, angle,
                         Source::AtIndex(animation, frameIndex), r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::QueueAnimSpriteHalfSize(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                                float halfWidth, float halfHeight, float angle,
                                                int32_t animation, float t, uint8_t r, uint8_t g, uint8_t b,
                                                int32_t flipFlags, float alpha) {
    const Source source = Source::AtTime(animation, t);
    // Takes half extents directly, with no natural-aspect scaling.
    return SpriteQuad(Output::Queue, false, device, blendMode, cx, cy, halfWidth, halfHeight, angle,
                      source.texture, source.SourceRect(), r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::QueueTextureSpriteSized(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                                float width, float height, float angle, Texture* texture,
                                                uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags,
                                                float alpha) {
    // Width and height are full sizes, stretched regardless of the image aspect.
    return SizedSprite(Output::Queue, false, device, blendMode, cx, cy, width, height, angle,
                       Source::OfTexture(texture), r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::QueueAnimSpriteSized(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                             float width, float height, float angle, int32_t animation,
                                             float t, uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags,
                                             float alpha) {
    return SizedSprite(Output::Queue, false, device, blendMode, cx, cy, width, height, angle,
                       Source::AtTime(animation, t), r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::DrawTextureSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                                 float width, float height, float angle, Texture* texture,
                                                 uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags,
                                                 float alpha) {
    // Clipped against the back buffer size before drawing.
    return SizedSprite(Output::Draw, true, device, blendMode, cx, cy, width, height, angle,
                       Source::OfTexture(texture), r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::QueueTextureSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                                  float width, float height, float angle, Texture* texture,
                                                  uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags,
                                                  float alpha) {
    return SizedSprite(Output::Queue, true, device, blendMode, cx, cy, width, height, angle,
                       Source::OfTexture(texture), r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::DrawAnimSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                              float width, float height, float angle, int32_t animation,
                                              float t, uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags,
                                              float alpha) {
    return SizedSprite(Output::Draw, true, device, blendMode, cx, cy, width, height, angle,
                       Source::AtTime(animation, t), r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::QueueAnimSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                               float width, float height, float angle, int32_t animation,
                                               float t, uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags,
                                               float alpha) {
    return SizedSprite(Output::Queue, true, device, blendMode, cx, cy, width, height, angle,
                       Source::AtTime(animation, t), r, g, b, flipFlags, alpha);
}

int32_t SpriteRenderer::DrawAnimQuad3D(gfx::Device* device, const Matrix4* world, float alpha,
                                       int32_t animation, float t, uint32_t colour, int32_t flipFlags) {
    // A frame without a texture reaches DrawQuad3D with null and fails there.
    const Source source = Source::AtTime(animation, t);
    return DrawQuad3D(device, world, alpha, source.texture, source.SourceRect(), colour, flipFlags);
}

int32_t SpriteRenderer::DrawTextureQuad3D(gfx::Device* device, const Matrix4* world, float alpha,
                                          Texture* texture, uint32_t colour, int32_t flipFlags) {
    // The whole texture, with no source rectangle.
    return DrawQuad3D(device, world, alpha, texture, nullptr, colour, flipFlags);
}
