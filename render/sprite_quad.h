#pragma once
// One queued textured quad of the 2D batch, and the vertex rules every 2D core shares: texture
// coordinates from a pixel rectangle or from fractions, the vertex colour, and the corners of an
// axis-aligned rectangle or of a turned sprite. All arithmetic is in 32-bit floats.

#include <array>
#include <cstdint>
#include <memory>

#include "core/application.h"
#include "platform/gfx_types.h"
#include "render/vertex_buffer.h"

// One textured quad handed to the batch (Application::QueueQuad), which owns it from then on.
// The vertices are in triangle-strip order: top-left, bottom-left, top-right, bottom-right of
// the texture.
struct SpriteQuad {
    int32_t batchSlot = -1;  // pool buffer the vertices were copied into
    uint32_t vertexFormat = gfx::kFvfScreen;
    int32_t statePreset = 0;          // StateBlockPool preset the batch draws it with
    gfx::Texture* texture = nullptr;  // stage 0; not owned
    // Buffer drawn from; the batch sets it unless the caller did (then it is drawn without a copy).
    gfx::VertexBuffer* vertexBuffer = nullptr;
    uint32_t stride = sizeof(VertexScreen);
    gfx::PrimitiveType primitiveType = gfx::PrimitiveType::TriangleStrip;
    uint32_t startVertex = 0;
    uint32_t primitiveCount = 2;
    std::array<VertexScreen, 4> vertices{};
    // Stage 0 addressing for this quad alone (gfx::kAddressWrap, ...); 0 keeps the preset's.
    uint32_t addressU = 0;
};

// SpriteQuadPtr (core/application.h) owns a record.
// A new record with the constructor values; null when memory runs out.
SpriteQuadPtr NewSpriteQuad();

// ---- Vertex rules of the 2D cores ----------------------------------------------------------

// Texture coordinates of the four corners: vertex 0 (uL, vT), 1 (uL, vB), 2 (uR, vT), 3 (uR, vB).
struct QuadTexCoords {
    float uL = 0.0f;
    float vT = 0.0f;
    float uR = 1.0f;
    float vB = 1.0f;
};

// Screen positions of the four corners in vertex order.
struct QuadCorners {
    std::array<float, 4> x{};
    std::array<float, 4> y{};
};

// Bits of the flip flags: mirror the texture horizontally, vertically.
constexpr int32_t kFlipHorizontal = 1;
constexpr int32_t kFlipVertical = 2;

// Float to int32 truncation; out of range (or no number) gives INT32_MIN, as the processor's
// conversion does.
int32_t TruncateToInt32(float value);
// The alpha byte: the low 8 bits of alpha x 255 truncated (0 when that is no number or out of
// the 32-bit range).
uint32_t AlphaByte(float alpha);
// The integer part of channel x alpha, kept to 8 bits: the additive colour rule.
uint8_t ScaleChannel(uint8_t channel, float alpha);
// ARGB from the alpha rule and the three channels.
uint32_t PackVertexColor(float alpha, uint8_t r, uint8_t g, uint8_t b);

// Rectangle rule: a pixel rectangle of the image (null: the whole image) divided by the
// surface size, then the flip flags.
QuadTexCoords RectTexCoords(uint32_t surfaceWidth, uint32_t surfaceHeight, int32_t imageWidth,
                            int32_t imageHeight, const gfx::Rect* sourceRect, int32_t flipFlags);
// Swaps uL/uR for bit 0 and vT/vB for bit 1.
QuadTexCoords ApplyFlip(QuadTexCoords coords, int32_t flipFlags);

// Rectangle geometry: (x - 0.5, y - 0.5) to (x - 0.5 + width, y - 0.5 + height).
QuadCorners RectCorners(float x, float y, float width, float height);
// Sprite geometry: a rectangle of half extents hw, hh about (cx - 0.5, cy - 0.5), turned
// clockwise on the screen by angle radians; exact corners at 0, pi/2, pi and 3pi/2.
QuadCorners SpriteCorners(float cx, float cy, float halfWidth, float halfHeight, float angle);

// Writes the four vertices with z, rhw 1, the colour and the texture coordinates.
void WriteQuadVertices(VertexScreen* out, const QuadCorners& corners, const QuadTexCoords& coords,
                       uint32_t color, float z);

// The vertex buffer of the handle sized for one quad: used count 2, at least 4 vertices, the
// layout. Null when the manager has no such buffer.
VertexBuffer* PrepareQuadBuffer(int32_t handle, int32_t layout);
