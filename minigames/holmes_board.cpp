/*
 * Wraps the application's texture manager, screen sprite renderer and mouse cursor in free
 * functions. Each one does nothing, or returns null or zero, when the application, renderer or
 * texture is absent. DrawNatural measures the texture and passes it to DrawSized, so every draw
 * ends in one DrawImage call.
 */
#include "minigames/holmes_board.h"

#include "core/application.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "render/sprite_renderer.h"

namespace holmes_board {

Texture* Resident(int32_t textureId) {
    if (g_Application == nullptr || textureId < 0) return nullptr;
    Texture* texture = g_Application->GetTextureManager().GetTexture(textureId);
    // A texture that is known but not yet resident is loaded here, so callers can read its size or
    // draw it at once; an unknown id passes through as null.
    if (texture != nullptr && !texture->IsLoaded()) texture->EnsureLoaded();
    return texture;
}

void DrawSized(gfx::Device* device, int32_t blend, float x, float y, float width, float height, Texture* texture,
               float alpha, uint8_t r, uint8_t g, uint8_t b) {
    if (texture == nullptr || g_Application == nullptr) return;
    SpriteRenderer* sprites = g_Application->GetScreenRenderer();
    if (sprites == nullptr) return;
    sprites->DrawImage(device, blend, x, y, width, height, texture, r, g, b, alpha, 0);
}

void DrawNatural(gfx::Device* device, int32_t blend, float x, float y, Texture* texture, float alpha, uint8_t r,
                 uint8_t g, uint8_t b) {
    if (texture == nullptr) return;
    DrawSized(device, blend, x, y, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()),
              texture, alpha, r, g, b);
}

float Triangle(float t) {
    // With t = 0.25, k is 0.5; with t = 0.75, k is 1.5, which folds back to 0.5. The input is not
    // clamped, so t = 1.2 yields -0.4.
    const float k = t / 0.5f;
    return k > 1.0f ? 2.0f - k : k;
}

float Clamp01(float value) {
    if (value < 0.0f) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

int32_t CursorX() {
    return g_Application != nullptr ? g_Application->GetMouseCursor().GetX() : 0;
}

int32_t CursorY() {
    return g_Application != nullptr ? g_Application->GetMouseCursor().GetY() : 0;
}

}  // namespace holmes_board
