#pragma once
// Small services the board mini-games share: images made resident so that their size is known,
// the mouse cursor's position and a rising and falling pulse.

#include <cstdint>

class Texture;

namespace board {

// The texture with its device texture and size in place; null for null.
Texture* Resident(Texture* texture);
// The mouse cursor's position in client pixels (0 without an application).
float CursorX();
float CursorY();
// t / 0.5 folded back above 1: 0 -> 1 -> 0 while t runs from 0 to 1.
float Pulse(float t);

}  // namespace board
