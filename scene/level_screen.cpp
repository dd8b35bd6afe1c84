/*
 * Loads, releases and copies the texture for a level screen's picture through the application's
 * texture manager. LoadGraphics finds the picture by name or registers it as an alpha texture,
 * then builds its device texture. ReloadGraphics runs ReleaseGraphics and then LoadGraphics.
 */
#include "scene/level_screen.h"

#include "core/application.h"
#include "core/status.h"
#include "image/texture.h"
#include "image/texture_manager.h"

int32_t LevelScreen::LoadGraphics() {
    // Cleared first, so an early return for no picture or no application leaves no stale index.
    Texture = -1;
    if (Picture.empty() || g_Application == nullptr) return kStatusOk;
    TextureManager& textures = g_Application->GetTextureManager();
    Texture = textures.FindByName(Picture.c_str());
    if (Texture < 0) Texture = textures.AddAlphaTexture(Picture.c_str(), 0, 1, 0, nullptr, 0, 0, nullptr, 0);
    if (::Texture* texture = textures.GetTexture(Texture)) texture->CreateDeviceTexture();
    return kStatusOk;
}

int32_t LevelScreen::ReleaseGraphics() {
    if (g_Application != nullptr) {
        if (::Texture* texture = g_Application->GetTextureManager().GetTexture(Texture)) texture->Release();
    }
    Texture = -1;
    return kStatusOk;
}

int32_t LevelScreen::ReloadGraphics() {
    ReleaseGraphics();
    return LoadGraphics();
}

std::unique_ptr<LevelScreen> LevelScreen::Clone() const {
    auto copy = std::make_unique<LevelScreen>();
    copy->Picture = Picture;
    copy->Texture = Texture;
    copy->Yaw = Yaw;
    copy->Pitch = Pitch;
    return copy;
}
