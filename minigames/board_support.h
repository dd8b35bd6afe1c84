#pragma once
// Small services the board mini-games share: images made resident so that their size is known,
// plain board pictures registered by name, the mouse cursor's position, and the sprite renderer.

#include <cstdint>
#include <string>

class SpriteRenderer;
class Texture;

namespace board {

// The texture with its device texture and size in place; null for null.
Texture* Resident(Texture* texture);
// The id of a plain (opaque) picture, registered under the name when absent; -1 without an
// application.
int32_t PlainImageId(const std::string& name);
// The mouse cursor's position in client pixels (0 without an application).
float CursorX();
float CursorY();
// The sprite renderer the boards draw through; null without one.
SpriteRenderer* Sprites();
// t / 0.5 folded back above 1: 0 -> 1 -> 0 while t runs from 0 to 1.
float Pulse(float t);

}  // namespace board
