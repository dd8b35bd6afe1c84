/*
 * Builds the vertices of one textured 2D quad. Texture coordinates come from a pixel rectangle or
 * the whole image, with the flip bits applied afterwards. The colour is ARGB, packed from a float
 * alpha and three byte channels. The corners belong to an axis-aligned or a turned rectangle, and
 * all of this is written into four screen vertices in strip order. Callers combine RectTexCoords,
 * RectCorners or SpriteCorners and PackVertexColor, then pass the results to WriteQuadVertices.
 * NewSpriteQuad and PrepareQuadBuffer go through the global application and return null when it is
 * absent.
 */
#include "render/sprite_quad.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

SpriteQuadPtr NewSpriteQuad() {
    if (g_Application != nullptr) {
        // A recycled record is reset to the constructor values. Otherwise fields from its last use
        // would carry over; a leftover vertexBuffer, for instance, would make the batch draw from
        // that buffer instead of copying the new vertices.
        if (SpriteQuadPtr quad = g_Application->TakeSpareQuad()) {
            *quad = SpriteQuad{};
            return quad;
        }
    }
    return SpriteQuadPtr(new (std::nothrow) SpriteQuad());
}

int32_t TruncateToInt32(float value) {
    // Converting an out-of-range float to int32 is undefined in C++, so the range test comes
    // first. The negated form also sends NaN to INT32_MIN, as it does 3e9f.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t AlphaByte(float alpha) {
    // Alpha 0.5 gives 127.5, truncated to 127 (0x7F); 1.0 gives 255. Values past 1 wrap: 1.5 gives
    // 382 & 0xFF = 126. Values below 0 wrap too: -0.1 gives -25, whose low byte is 231.
    return static_cast<uint32_t>(TruncateToInt32(alpha * 255.0f)) & 0xFFu;
}

// Channel 200 at alpha 0.25 gives 50.
uint8_t ScaleChannel(uint8_t channel, float alpha) {
    return static_cast<uint8_t>(TruncateToInt32(static_cast<float>(channel) * alpha) & 0xFF);
}

uint32_t PackVertexColor(float alpha, uint8_t r, uint8_t g, uint8_t b) {
    // Alpha 1.0 with r 0x10, g 0x20, b 0x30 packs to 0xFF102030.
    return (AlphaByte(alpha) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

QuadTexCoords ApplyFlip(QuadTexCoords coords, int32_t flipFlags) {
    if ((flipFlags & kFlipHorizontal) != 0) std::swap(coords.uL, coords.uR);
    if ((flipFlags & kFlipVertical) != 0) std::swap(coords.vT, coords.vB);
    return coords;
}

QuadTexCoords RectTexCoords(uint32_t surfaceWidth, uint32_t surfaceHeight, int32_t imageWidth,
                            int32_t imageHeight, const gfx::Rect* sourceRect, int32_t flipFlags) {
    QuadTexCoords coords;
    const float sw = static_cast<float>(surfaceWidth);
    const float sh = static_cast<float>(surfaceHeight);
    // Surface 256 x 128 with rectangle (64, 32)-(128, 64) gives u 0.25 to 0.5 and v 0.25 to 0.5. A
    // zero surface dimension keeps that axis at the defaults 0 and 1 rather than dividing by zero.
    if (sourceRect != nullptr) {
        if (surfaceWidth != 0) {
            coords.uL = static_cast<float>(sourceRect->left) / sw;
            coords.uR = static_cast<float>(sourceRect->right) / sw;
        }
        if (surfaceHeight != 0) {
            coords.vT = static_cast<float>(sourceRect->top) / sh;
            coords.vB = static_cast<float>(sourceRect->bottom) / sh;
        }
    } else {
        // With no rectangle, a 200 x 100 image on a 256 x 128 surface gives uR = vB = 0.78125, so
        // the padding of the surface is not sampled.
        if (surfaceWidth != 0) coords.uR = static_cast<float>(imageWidth) / sw;
        if (surfaceHeight != 0) coords.vB = static_cast<float>(imageHeight) / sh;
    }
    return ApplyFlip(coords, flipFlags);
}

QuadCorners RectCorners(float x, float y, float width, float height) {
    // For x 10, y 20, width 4 and height 2, x is {9.5, 9.5, 13.5, 13.5} and y is {19.5, 21.5,
    // 19.5, 21.5}. That is top-left, bottom-left, top-right, bottom-right.
    const float left = x - 0.5f;
    const float top = y - 0.5f;
    QuadCorners corners;
    corners.x = {left, left, left + width, left + width};
    corners.y = {top, top + height, top, top + height};
    return corners;
}

QuadCorners SpriteCorners(float cx, float cy, float halfWidth, float halfHeight, float angle) {
    constexpr float kQuarterPi = 0.7853982f;
    constexpr float kHalfPi = 1.5707964f;
    constexpr float kPi = 3.1415927f;
    constexpr float kThreeHalvesPi = 4.712389f;
    const float centreX = cx - 0.5f;
    const float centreY = cy - 0.5f;
    // The corner of a square with half side halfWidth lies halfWidth x sqrt 2 from its centre. The
    // square is stretched to halfHeight afterwards.
    const float radius = 1.4142135f * halfWidth;

    QuadCorners corners;
    // Corners of the square of half side hw, turned by the angle.
    static constexpr int kMultiples[4] = {5, 3, 7, 1};
    // Multiples 5, 3, 7 and 1 of pi/4 put the corners at angle 0 in the order (-hw, -hw), (-hw,
    // hw), (hw, -hw), (hw, hw), which is the vertex order of the strip.
    for (int i = 0; i < 4; ++i) {
        const float cornerAngle = angle + static_cast<float>(kMultiples[i]) * kQuarterPi;
        corners.x[i] = centreX + radius * static_cast<float>(std::cos(static_cast<double>(cornerAngle)));
        corners.y[i] = centreY + radius * static_cast<float>(std::sin(static_cast<double>(cornerAngle)));
    }
    // Right angles get exact corners: the signs of (x, y) for vertices 0 to 3.
    static constexpr int kSigns[4][4][2] = {
        {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}},
        {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}},
        {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}},
        {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}},
    };
    // Float cos and sin of these angles are not exact. An angle exactly equal to one of the four
    // float constants therefore takes the sign table instead; any other value keeps the
    // trigonometric corners.
    int exact = -1;
    if (angle == 0.0f) exact = 0;
    if (angle == kHalfPi) exact = 1;
    if (angle == kPi) exact = 2;
    if (angle == kThreeHalvesPi) exact = 3;
    if (exact >= 0) {
        for (int i = 0; i < 4; ++i) {
            corners.x[i] = centreX + static_cast<float>(kSigns[exact][i][0]) * halfWidth;
            corners.y[i] = centreY + static_cast<float>(kSigns[exact][i][1]) * halfWidth;
        }
    }
    // Stretch the square into the rectangle along the turned vertical axis.
    const float stretch = halfHeight - halfWidth;
    // At angle 0 with hw 10, hh 20 and centre (99.5, 49.5), stretch is 10 along y. Vertex 0 moves
    // from (89.5, 39.5) to about (89.5, 29.5), and vertex 1 to about (89.5, 69.5).
    const float dx = stretch * static_cast<float>(std::cos(static_cast<double>(angle + kHalfPi)));
    const float dy = stretch * static_cast<float>(std::sin(static_cast<double>(angle + kHalfPi)));
    for (int i = 0; i < 4; ++i) {
        // Vertices 0 and 2 share one edge and 1 and 3 the opposite edge, so they move in opposite
        // directions along the turned axis.
        const float sign = (i == 0 || i == 2) ? -1.0f : 1.0f;
        corners.x[i] += sign * dx;
        corners.y[i] += sign * dy;
    }
    return corners;
}

void WriteQuadVertices(VertexScreen* out, const QuadCorners& corners, const QuadTexCoords& coords,
                       uint32_t color, float z) {
    const float u[4] = {coords.uL, coords.uL, coords.uR, coords.uR};
    const float v[4] = {coords.vT, coords.vB, coords.vT, coords.vB};
    for (int i = 0; i < 4; ++i) {
        out[i].x = corners.x[i];
        out[i].y = corners.y[i];
        out[i].z = z;
        out[i].rhw = 1.0f;
        out[i].diffuse = color;
        out[i].u = u[i];
        out[i].v = v[i];
    }
}

VertexBuffer* PrepareQuadBuffer(int32_t handle, int32_t layout) {
    if (g_Application == nullptr) return nullptr;
    VertexBuffer* buffer = g_Application->GetVertexBufferManager().GetVertexBuffer(handle);
    if (buffer == nullptr) return nullptr;
    // Two triangles of the strip. The vertex count only grows to 4 and is never reduced here.
    buffer->SetUsedCount(2);
    if (buffer->GetVertexCount() < 4) buffer->SetVertexCount(4);
    buffer->SetLayout(layout);
    return buffer;
}
