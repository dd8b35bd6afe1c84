/*
 * Shared helpers for the board mini-games. Resident loads a texture on first use so its size can
 * be read. The draw functions place whole images through the application's screen renderer, the
 * cursor functions convert the mouse to board coordinates, and Glow and Tri shape pulse timers.
 */
#include "minigames/board_sprites.h"

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "minigames/minigame.h"
#include "render/sprite_renderer.h"

namespace board {

Texture* Resident(Texture* texture) {
    // Only a texture that is not yet loaded gets loaded.
    if (texture != nullptr && !texture->IsLoaded()) texture->EnsureLoaded();
    return texture;
}

float Width(const Texture* texture) {
    return texture != nullptr ? static_cast<float>(texture->GetWidth()) : 0.0f;
}

float Height(const Texture* texture) {
    return texture != nullptr ? static_cast<float>(texture->GetHeight()) : 0.0f;
}

void DrawSized(gfx::Device* device, int32_t blend, float x, float y, float width, float height, Texture* texture,
               float alpha, uint8_t r, uint8_t g, uint8_t b) {
    // Without a texture, application or screen renderer nothing is drawn and no error is reported.
    if (texture == nullptr || g_Application == nullptr) return;
    SpriteRenderer* sprites = g_Application->GetScreenRenderer();
    if (sprites == nullptr) return;
    sprites->DrawImage(device, blend, x, y, width, height, texture, r, g, b, alpha, 0);
}

void DrawNatural(gfx::Device* device, int32_t blend, float x, float y, Texture* texture, float alpha, uint8_t r,
                 uint8_t g, uint8_t b) {
    // Made resident first so Width and Height read the loaded size.
    Resident(texture);
    DrawSized(device, blend, x, y, Width(texture), Height(texture), texture, alpha, r, g, b);
}

Vector3 CursorOnScreen() {
    if (g_Application == nullptr) return Vector3();
    const MouseCursor& cursor = g_Application->GetMouseCursor();
    return Vector3(static_cast<float>(cursor.GetX()), static_cast<float>(cursor.GetY()), 0.0f);
}

Vector3 CursorOnBoard() {
    const Vector3 at = CursorOnScreen();
    return Vector3(at.x - static_cast<float>(Minigame::BoardOriginX()),
                   at.y - static_cast<float>(Minigame::BoardOriginY()), 0.0f);
}

float Glow(float x) {
    // An x of 0.25 gives 0.5, 0.5 gives the peak of 1, and 0.75 gives 0.5 again; past 1 the result
    // goes negative.
    const float g = x / 0.5f;
    return g > 1.0f ? 2.0f - g : g;
}

float Tri(float x) {
    // An x of 1.3 gives 0.6, and 1.8 gives 0.4; floor keeps the fraction in [0, 1) for negative x
    // too.
    const float value = (x - std::floor(x)) * 2.0f;
    return value > 1.0f ? 2.0f - value : value;
}

float Clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}

}  // namespace board
