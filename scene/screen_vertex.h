#pragma once
// The pre-transformed screen vertex of the lens and the page burn, and the channels of an ARGB
// colour word.

#include <cstdint>

#include "render/vertex_buffer.h"

inline int32_t ColorAlpha(uint32_t colour) { return static_cast<int32_t>((colour >> 24) & 0xFFu); }
inline int32_t ColorRed(uint32_t colour) { return static_cast<int32_t>((colour >> 16) & 0xFFu); }
inline int32_t ColorGreen(uint32_t colour) { return static_cast<int32_t>((colour >> 8) & 0xFFu); }
inline int32_t ColorBlue(uint32_t colour) { return static_cast<int32_t>(colour & 0xFFu); }

// At (x + dx + 0.5, y + dy + 0.5), the rest as given.
inline VertexScreen MakeScreenVertex(int32_t x, int32_t y, float dx, float dy, float z, float rhw, uint32_t colour,
                                     float u, float v) {
    VertexScreen vertex;
    vertex.x = static_cast<float>(x) + dx + 0.5f;
    vertex.y = static_cast<float>(y) + dy + 0.5f;
    vertex.z = z;
    vertex.rhw = rhw;
    vertex.diffuse = colour;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}
