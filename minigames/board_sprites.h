#pragma once
// Small drawing and timing helpers shared by the board mini-games: pictures made resident before
// their size or pixels are read, images drawn at their natural size, the cursor in board
// coordinates, and the triangle pulses of the win glows and countdowns.

#include <cstdint>

#include "core/vector3.h"

namespace gfx {
class Device;
}
class Texture;

namespace board {

// The win sequence of a solved board: its timer grows at this rate per second up to the end.
constexpr float kWinRate = 0.6f;
constexpr float kWinEnd = 1.3f;

// The texture made resident (its size and pixels are known after this); null stays null.
Texture* Resident(Texture* texture);
float Width(const Texture* texture);
float Height(const Texture* texture);

// The whole image with its top-left corner at the screen point, at its natural size or at the
// given size; nothing for a null texture.
void DrawNatural(gfx::Device* device, int32_t blend, float x, float y, Texture* texture, float alpha,
                 uint8_t r = 255, uint8_t g = 255, uint8_t b = 255);
void DrawSized(gfx::Device* device, int32_t blend, float x, float y, float width, float height, Texture* texture,
               float alpha, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255);

// The mouse cursor on the screen, and relative to the board origin.
Vector3 CursorOnScreen();
Vector3 CursorOnBoard();

// x / 0.5, mirrored to 2 - value above 1: rises over half a unit and falls back over the next.
float Glow(float x);
// The fractional part of x doubled and mirrored above 1: a triangle wave of period 1.
float Tri(float x);
float Clamp01(float x);

}  // namespace board
