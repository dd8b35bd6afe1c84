#pragma once
// The magnifier's lens mesh: 133 vertices around the cursor (81 on the grid of the render
// target's inscribed circle, 52 on a rim just outside it) and the 200 triangles that cover the
// disc.

#include <array>
#include <cstdint>

class IndexBuffer;

struct LensVertex {
    float dx = 0.0f;
    float dy = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

inline constexpr int32_t kLensVertexCount = 133;
inline constexpr int32_t kLensGridVertexCount = 81;
inline constexpr int32_t kLensTriangleCount = 200;
inline constexpr int32_t kLensIndexCount = 600;

const std::array<LensVertex, kLensVertexCount>& LensVertices();
const std::array<uint16_t, kLensIndexCount>& LensIndices();

// The fill call-back of the lens index buffer. kStatusFail when the buffer cannot be locked.
int32_t FillLensIndices(IndexBuffer* buffer);
