/*
 * Thin accessors over the global application, each giving null or 0 when there is no application,
 * plus the builder of the scene's white directional key light.
 */
#include "scene/draw_support.h"

#include <cmath>

#include "core/application.h"
#include "image/animation_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"

Texture* WorldTexture(int32_t handle) {
    // A negative handle returns null without asking the texture manager.
    if (g_Application == nullptr || handle < 0) return nullptr;
    Texture* texture = g_Application->GetTextureManager().GetTexture(handle);
    // Made on first use, which also gives the image its size.
    if (texture != nullptr && !texture->IsLoaded()) texture->GetDeviceTexture();
    return texture;
}

SpriteSheetAnimation* WorldAnimation(int32_t handle) {
    if (g_Application == nullptr || handle < 0) return nullptr;
    return g_Application->GetAnimationManager().GetAnimation(handle);
}

SpriteRenderer* WorldSprites() {
    return g_Application != nullptr ? g_Application->GetScreenRenderer() : nullptr;
}

int32_t ScreenWidth() {
    return g_Application != nullptr ? g_Application->GetWidth() : 0;
}

int32_t ScreenHeight() {
    return g_Application != nullptr ? g_Application->GetHeight() : 0;
}

gfx::Light SceneKeyLight(float dx, float dy, float dz) {
    gfx::Light light;
    light.type = gfx::LightType::Directional;
    light.diffuse = gfx::ColorValue{1.0f, 1.0f, 1.0f, 0.0f};
    const float h = std::sqrt(dx * dx + dy * dy);
    // The z part always equals minus the horizontal length, so the light points 45 degrees
    // downward: dx 3, dy 4 gives h 5 and direction (3, 4, -5). dz is used only when h is at most
    // 0.00001.
    light.direction = h > 0.00001f ? gfx::Vec3{dx, dy, -h} : gfx::Vec3{dx, dy, dz};
    return light;
}
