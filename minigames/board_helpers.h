#pragma once
// Small helpers of the board mini-games: an image made resident before its size is read,
// float-to-int truncation that stays defined for values read from outside data, the flash curve
// of a solved board and the cursor position.

#include <cmath>
#include <cstdint>
#include <limits>

#include <algorithm>

#include "core/application.h"
#include "core/vector3.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"

// The texture, made resident so that its size is known; null stays null.
inline Texture* ResidentImage(Texture* texture) {
    if (texture != nullptr && !texture->IsLoaded()) texture->EnsureLoaded();
    return texture;
}

// Truncation toward zero, saturated at the int32 limits (0 for NaN).
inline int32_t TruncToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<float>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// The flash of a solved board: rises from 0 to 1 over the first `half` of the win timer, falls
// back over the next; 0 before the timer starts and after.
inline float FlashCurve(float timer, float half) {
    if (timer <= 0.0f) return 0.0f;
    float flash = timer / half;
    if (flash > 1.0f) flash = 2.0f - flash;
    return std::clamp(flash, 0.0f, 1.0f);
}

// The mouse cursor's position in client pixels (z 0); the origin without an application.
inline Vector3 CursorPosition() {
    if (g_Application == nullptr) return Vector3();
    return Vector3(static_cast<float>(g_Application->GetMouseCursor().GetX()),
                   static_cast<float>(g_Application->GetMouseCursor().GetY()), 0.0f);
}
