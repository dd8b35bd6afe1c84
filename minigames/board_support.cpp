#include "minigames/board_support.h"

#include "core/application.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/screen_queries.h"

namespace board {

Texture* Resident(Texture* texture) {
    if (texture != nullptr && !texture->IsLoaded()) texture->EnsureLoaded();
    return texture;
}

int32_t PlainImageId(const std::string& name) {
    if (g_Application == nullptr) return -1;
    TextureManager& textures = g_Application->GetTextureManager();
    const int32_t id = textures.FindByName(name.c_str());
    return id >= 0 ? id : textures.AddTexture(name.c_str(), 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
}

float CursorX() {
    return g_Application != nullptr ? static_cast<float>(g_Application->GetMouseCursor().GetX()) : 0.0f;
}

float CursorY() {
    return g_Application != nullptr ? static_cast<float>(g_Application->GetMouseCursor().GetY()) : 0.0f;
}

SpriteRenderer* Sprites() {
    return GetScreenRenderer();
}

float Pulse(float t) {
    const float p = t / 0.5f;
    return p > 1.0f ? 2.0f - p : p;
}

}  // namespace board
