/*
 * Small helpers shared by the boards: a texture loaded only when not yet loaded, the cursor
 * position (0 without an application) and a triangle pulse peaking at t 0.5.
 */
#include "minigames/board_support.h"

#include "core/application.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"

namespace board {

Texture* Resident(Texture* texture) {
    if (texture != nullptr && !texture->IsLoaded()) texture->EnsureLoaded();
    return texture;
}

float CursorX() {
    return g_Application != nullptr ? static_cast<float>(g_Application->GetMouseCursor().GetX()) : 0.0f;
}

float CursorY() {
    return g_Application != nullptr ? static_cast<float>(g_Application->GetMouseCursor().GetY()) : 0.0f;
}

float Pulse(float t) {
    // Example: t 0.75 gives p 1.5, which folds back to 0.5.
    const float p = t / 0.5f;
    return p > 1.0f ? 2.0f - p : p;
}

}  // namespace board
