#pragma once
// The one place where textured quads reach the screen outside the 3D scenes: pictures, HUD
// pieces, buttons, animated sprites, glyphs, fades and particles.
//
// Immediate operations (Draw...) draw at once through the device with their own blend states;
// queued operations (Queue...) build a SpriteQuad and hand it to the application's 2D batch,
// which draws it after the 3D pass in queue order with the state preset given as blend mode.
//
// Shared arguments:
// - blend mode: 0 alpha blending, 3 additive; a queued quad takes it as its state preset
//   (0 alpha, 1 alpha with point filtering, 2 opaque, 3 additive, 4 the 3D states). Immediate
//   operations set no blend factors for other values.
// - positions and sizes in back-buffer pixels, y down: x, y top-left of a rectangle; cx, cy the
//   centre of a sprite; angle in radians, clockwise on the screen.
// - texture: null fails; source rectangle: pixels of the image, null for the whole image.
// - r, g, b multiply the texture (255 leaves it unchanged); alpha 0..1 gives the alpha byte
//   (the low 8 bits of alpha x 255 truncated).
// - flip flags: bit 0 mirrors the texture horizontally, bit 1 vertically.
// Rectangle operations take alpha before the flip flags, sprite operations after.
// Every operation returns kStatusOk or kStatusFail.

#include <cstdint>

#include "platform/gfx_types.h"
#include "render/sprite_quad.h"

class Texture;
struct Matrix4;
struct Vector3;

namespace gfx {
class Device;
}

// The TextureManager handle of "blank.bmp", the texture of DrawScreenOverlay; -1 until the
// start-up loader registers it.
extern int32_t BlankTextureId;

class SpriteRenderer {
  public:
    SpriteRenderer() = default;
    virtual ~SpriteRenderer() = default;
    SpriteRenderer(const SpriteRenderer&) = delete;
    SpriteRenderer& operator=(const SpriteRenderer&) = delete;

    // ---- Buffers ----------------------------------------------------------------------------
    // Creates the screen quad buffer (layout 2) and the world quad buffer (layout 1) once and
    // sizes them to 4 vertices; their device buffers come with the first draw.
    int32_t CreateLayers();
    // Drops the device buffers; the handles stay.
    int32_t ReleaseLayers();
    int32_t RecreateLayers();
    int32_t GetScreenQuadBuffer() const { return screenQuadBuffer; }
    int32_t GetWorldQuadBuffer() const { return worldQuadBuffer; }
    // Forgets the two buffer handles (their manager is gone); the next CreateLayers makes new ones.
    void ForgetLayers() {
        screenQuadBuffer = -1;
        worldQuadBuffer = -1;
    }

    // ---- Cores ------------------------------------------------------------------------------
    int32_t DrawRect(gfx::Device* device, int32_t blendMode, float x, float y, float width, float height,
                     Texture* texture, const gfx::Rect* sourceRect, uint8_t r, uint8_t g, uint8_t b,
                     float alpha, int32_t flipFlags);
    int32_t QueueRect(gfx::Device* device, int32_t blendMode, float x, float y, float width, float height,
                      Texture* texture, const gfx::Rect* sourceRect, uint8_t r, uint8_t g, uint8_t b,
                      float alpha, int32_t flipFlags);
    int32_t DrawSprite(gfx::Device* device, int32_t blendMode, float cx, float cy, float halfWidth,
                       float halfHeight, float angle, Texture* texture, const gfx::Rect* sourceRect,
                       uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags, float alpha);
    int32_t QueueSprite(gfx::Device* device, int32_t blendMode, float cx, float cy, float halfWidth,
                        float halfHeight, float angle, Texture* texture, const gfx::Rect* sourceRect,
                        uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags, float alpha);
    // As DrawSprite and QueueSprite, with the sides that lie wholly off the screen cut back.
    int32_t DrawSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy, float halfWidth,
                              float halfHeight, float angle, Texture* texture, const gfx::Rect* sourceRect,
                              uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags, float alpha);
    int32_t QueueSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy, float halfWidth,
                               float halfHeight, float angle, Texture* texture, const gfx::Rect* sourceRect,
                               uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags, float alpha);
    // A turned sprite of the full size width x height showing the columns firstU..secondU
    // (fractions of the image width).
    int32_t QueueSpriteSection(gfx::Device* device, int32_t blendMode, float cx, float cy, float width,
                               float height, float firstU, float secondU, float angle, Texture* texture,
                               uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags, float alpha);
    // A rectangle showing the region left..right x top..bottom (fractions of the image).
    int32_t DrawImagePart(gfx::Device* device, int32_t blendMode, float left, float top, float right,
                          float bottom, float x, float y, float width, float height, Texture* texture,
                          uint8_t r, uint8_t g, uint8_t b, float alpha);
    int32_t QueueImageRegion(gfx::Device* device, int32_t blendMode, float left, float top, float right,
                             float bottom, float x, float y, float width, float height, Texture* texture,
                             uint8_t r, uint8_t g, uint8_t b, float alpha);
    // A rectangle showing the columns left..right (fractions of the image width), full height.
    int32_t QueueImageColumns(gfx::Device* device, int32_t blendMode, float x, float y, float width,
                              float height, float leftFraction, float rightFraction, Texture* texture,
                              uint8_t r, uint8_t g, uint8_t b, float alpha);
    // A rectangle showing the top-left widthFraction x heightFraction of the image.
    int32_t QueueImagePart(gfx::Device* device, int32_t blendMode, float widthFraction, float heightFraction,
                           float x, float y, float width, float height, Texture* texture, uint8_t r,
                           uint8_t g, uint8_t b, float alpha);
    // The whole image on four given corners (x, y of each; z is ignored) in vertex order.
    int32_t QueueTextureQuad(gfx::Device* device, int32_t blendMode, const Vector3* corners, Texture* texture,
                             uint8_t r, uint8_t g, uint8_t b, float alpha);
    // The blank texture over width x height at depth 1, drawn only where the depth is below 1.
    int32_t DrawScreenOverlay(gfx::Device* device, int32_t width, int32_t height);
    // A textured unit quad (x, y in -0.5..0.5, z 0, y up) in the given world transform; colour
    // with red in the low byte. The caller provides lighting, blending and depth states.
    int32_t DrawQuad3D(gfx::Device* device, const Matrix4* world, float alpha, Texture* texture,
                       const gfx::Rect* sourceRect, uint32_t colour, int32_t flipFlags);

    // ---- Forwarding operations --------------------------------------------------------------
    // Animations: the frame's texture and rectangle at the time fraction t (or by frame index).
    // Natural-aspect sprites: size is the half length of the image's longer side; a negative
    // size draws the image at its own pixel size. Sized sprites: full width and height.
    int32_t DrawImage(gfx::Device* device, int32_t blendMode, float x, float y, float width, float height,
                      Texture* texture, uint8_t r, uint8_t g, uint8_t b, float alpha, int32_t flipFlags);
    int32_t QueueImage(gfx::Device* device, int32_t blendMode, float x, float y, float width, float height,
                       Texture* texture, uint8_t r, uint8_t g, uint8_t b, float alpha, int32_t flipFlags);
    int32_t DrawAnimImage(gfx::Device* device, int32_t blendMode, float x, float y, float width, float height,
                          int32_t animation, float t, uint8_t r, uint8_t g, uint8_t b, float alpha,
                          int32_t flipFlags);
    int32_t QueueAnimImage(gfx::Device* device, int32_t blendMode, float x, float y, float width,
                           float height, int32_t animation, float t, uint8_t r, uint8_t g, uint8_t b,
                           float alpha, int32_t flipFlags);
    int32_t DrawTextureSprite(gfx::Device* device, int32_t blendMode, float cx, float cy, float size,
                              float angle, Texture* texture, uint8_t r, uint8_t g, uint8_t b,
                              int32_t flipFlags, float alpha);
    int32_t QueueTextureSprite(gfx::Device* device, int32_t blendMode, float cx, float cy, float size,
                               float angle, Texture* texture, uint8_t r, uint8_t g, uint8_t b,
                               int32_t flipFlags, float alpha);
    int32_t DrawAnimSprite(gfx::Device* device, int32_t blendMode, float cx, float cy, float size,
                           float angle, int32_t animation, float t, uint8_t r, uint8_t g, uint8_t b,
                           int32_t flipFlags, float alpha);
    int32_t QueueAnimSprite(gfx::Device* device, int32_t blendMode, float cx, float cy, float size,
                            float angle, int32_t animation, float t, uint8_t r, uint8_t g, uint8_t b,
                            int32_t flipFlags, float alpha);
    int32_t DrawAnimFrameSprite(gfx::Device* device, int32_t blendMode, float cx, float cy, float size,
                                float angle, int32_t animation, int32_t frame, uint8_t r, uint8_t g,
                                uint8_t b, int32_t flipFlags, float alpha);
    int32_t QueueAnimFrameSprite(gfx::Device* device, int32_t blendMode, float cx, float cy, float size,
                                 float angle, int32_t animation, int32_t frame, uint8_t r, uint8_t g,
                                 uint8_t b, int32_t flipFlags, float alpha);
    int32_t QueueAnimSpriteHalfSize(gfx::Device* device, int32_t blendMode, float cx, float cy,
                                    float halfWidth, float halfHeight, float angle, int32_t animation,
                                    float t, uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags, float alpha);
    int32_t QueueTextureSpriteSized(gfx::Device* device, int32_t blendMode, float cx, float cy, float width,
                                    float height, float angle, Texture* texture, uint8_t r, uint8_t g,
                                    uint8_t b, int32_t flipFlags, float alpha);
    int32_t QueueAnimSpriteSized(gfx::Device* device, int32_t blendMode, float cx, float cy, float width,
                                 float height, float angle, int32_t animation, float t, uint8_t r, uint8_t g,
                                 uint8_t b, int32_t flipFlags, float alpha);
    int32_t DrawTextureSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy, float width,
                                     float height, float angle, Texture* texture, uint8_t r, uint8_t g,
                                     uint8_t b, int32_t flipFlags, float alpha);
    int32_t QueueTextureSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy, float width,
                                      float height, float angle, Texture* texture, uint8_t r, uint8_t g,
                                      uint8_t b, int32_t flipFlags, float alpha);
    int32_t DrawAnimSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy, float width,
                                  float height, float angle, int32_t animation, float t, uint8_t r, uint8_t g,
                                  uint8_t b, int32_t flipFlags, float alpha);
    int32_t QueueAnimSpriteClipped(gfx::Device* device, int32_t blendMode, float cx, float cy, float width,
                                   float height, float angle, int32_t animation, float t, uint8_t r,
                                   uint8_t g, uint8_t b, int32_t flipFlags, float alpha);
    int32_t DrawAnimQuad3D(gfx::Device* device, const Matrix4* world, float alpha, int32_t animation, float t,
                           uint32_t colour, int32_t flipFlags);
    int32_t DrawTextureQuad3D(gfx::Device* device, const Matrix4* world, float alpha, Texture* texture,
                              uint32_t colour, int32_t flipFlags);

  protected:
    // Run first by CreateLayers; a renderer with a clock of its own restarts it here.
    virtual void OnCreateLayers() {}

  private:
    // Whether a quad is drawn at once or queued for the 2D batch.
    enum class Output : uint8_t { Draw, Queue };
    struct Source;

    // The cores behind the Draw and Queue pairs. Rectangles: texture (or sourceRect of it) on
    // x, y, width, height; queued ones need no device. Sprites: turned about cx, cy, optionally
    // clipped to the screen. Regions: left..right x top..bottom (fractions of the image) on a
    // rectangle, additive colours scaled by alpha.
    int32_t RectQuad(Output output, gfx::Device* device, int32_t blendMode, float x, float y, float width,
                     float height, Texture* texture, const gfx::Rect* sourceRect, uint8_t r, uint8_t g,
                     uint8_t b, float alpha, int32_t flipFlags);
    int32_t SpriteQuad(Output output, bool clipped, gfx::Device* device, int32_t blendMode, float cx,
                       float cy, float halfWidth, float halfHeight, float angle, Texture* texture,
                       const gfx::Rect* sourceRect, uint8_t r, uint8_t g, uint8_t b, int32_t flipFlags,
                       float alpha);
    int32_t RegionQuad(Output output, gfx::Device* device, int32_t blendMode, float left, float top,
                       float right, float bottom, float x, float y, float width, float height,
                       Texture* texture, uint8_t r, uint8_t g, uint8_t b, float alpha);
    // Sprites of a texture or an animation frame: natural aspect (size as in the forwarding
    // operations) or sized (full width and height).
    int32_t NaturalSprite(Output output, gfx::Device* device, int32_t blendMode, float cx, float cy,
                          float size, float angle, const Source& source, uint8_t r, uint8_t g, uint8_t b,
                          int32_t flipFlags, float alpha);
    int32_t SizedSprite(Output output, bool clipped, gfx::Device* device, int32_t blendMode, float cx,
                        float cy, float width, float height, float angle, const Source& source, uint8_t r,
                        uint8_t g, uint8_t b, int32_t flipFlags, float alpha);
    // Writes the quad's vertices (clipped to the screen when asked) and draws or queues them.
    int32_t Emit(Output output, gfx::Device* device, int32_t blendMode, gfx::Texture* texture,
                 const QuadCorners& corners, const QuadTexCoords& coords, uint32_t colour,
                 bool clipped = false);
    // Writes the four vertices into the screen quad buffer. kStatusOk with *deviceBuffer null
    // when the buffer or its device buffer is missing; kStatusFail when the lock fails.
    int32_t WriteScreenQuad(const VertexScreen* vertices, gfx::VertexBuffer** deviceBuffer);
    // The immediate output: writes the quad and draws it with the blend mode's states, depth
    // off and alpha blending on, then restores the states it changed.
    int32_t DrawScreenQuad(gfx::Device* device, int32_t blendMode, gfx::Texture* texture,
                           const VertexScreen* vertices);

    int32_t screenQuadBuffer = -1;
    int32_t worldQuadBuffer = -1;
};
