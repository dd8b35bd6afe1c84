#pragma once
// Small drawing helpers shared by the swap-tile, picture and chemistry boards.

#include <cstdint>

namespace gfx {
class Device;
}
class Texture;

namespace holmes_board {

// The texture of a TextureManager id, made resident; null when it is missing.
Texture* Resident(int32_t textureId);
// The image at its natural size with its top-left corner at the screen point, tinted.
void DrawNatural(gfx::Device* device, int32_t blend, float x, float y, Texture* texture, float alpha,
                 uint8_t r = 255, uint8_t g = 255, uint8_t b = 255);
// The image stretched to width x height at the screen point.
void DrawSized(gfx::Device* device, int32_t blend, float x, float y, float width, float height, Texture* texture,
               float alpha, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255);
// 0 at 0 and 1, 1 at 0.5: t / 0.5, folded back above 1 (2 - that).
float Triangle(float t);
// The value kept within 0..1.
float Clamp01(float value);
// The screen position of the mouse cursor (0, 0 without an application).
int32_t CursorX();
int32_t CursorY();

}  // namespace holmes_board
