#pragma once
// Cutting back the sides of a turned sprite quad that lie wholly outside the back buffer.

#include <cstdint>

#include "render/sprite_quad.h"

// Margin of the clip region around the back buffer, in pixels.
constexpr float kSpriteClipMargin = 10.0f;

// Pushes every side of the quad (vertices in the order top-left, bottom-left, top-right,
// bottom-right of the texture) that lies wholly outside the region -m..W+m x -m..H+m towards
// the opposite side until it touches the region, interpolating the texture coordinates of the
// moved vertices; a quad that lies wholly off the screen collapses onto vertex 0.
void ClipSpriteQuad(VertexScreen* vertices, float backBufferWidth, float backBufferHeight);
