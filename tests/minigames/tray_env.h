#pragma once
// Shared set-up of the tray puzzles' geometry tests: game folders, a recording device at
// 800 x 600, an empty texture manager, and pictures with transparent corners registered as
// alpha textures.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/application.h"
#include "core/random.h"
#include "fixtures/game_folders.h"
#include "fixtures/texture_files.h"
#include "fixtures/tray_pictures.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"
#include "platform/recording_device.h"

class TrayGeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folders = std::make_unique<GameFolders>();
        device = gfx::CreateRecordingDevice();
        g_Application->SetDevice(device.get());
        g_Application->SetUnsupportedFormats({});
        g_Application->SetColorKey(0xFF00FF);
        g_Application->SetFrameForTesting(800, 600, 6);
        g_Application->GetTextureManager().DeleteAll();
        SeedRandom(1234);
    }
    void TearDown() override {
        g_Application->GetTextureManager().DeleteAll();
        g_Application->SetFrameForTesting(1024, 768, -1);
        g_Application->SetDevice(nullptr);
        device.reset();
        folders.reset();
    }

    // A w x h picture, opaque except for a transparent cut x cut square at its top-left corner,
    // registered as an alpha texture under `name` (read from its first level file).
    Texture* CornerCutPicture(const std::string& name, int32_t w, int32_t h, int32_t cut) {
        texfix::Picture picture(w, h, 0xFFFFFFFFu);
        picture.FillRect(0, 0, cut, cut, 0x00000000u);
        return Register(name, picture);
    }
    // A w x h picture, transparent except for an opaque cut x cut square at its top-left corner.
    Texture* CornerDotPicture(const std::string& name, int32_t w, int32_t h, int32_t cut) {
        texfix::Picture picture(w, h, 0x00000000u);
        picture.FillRect(0, 0, cut, cut, 0xFFFFFFFFu);
        return Register(name, picture);
    }
    Texture* Register(const std::string& name, const texfix::Picture& picture) {
        EXPECT_TRUE(trayfix::WriteGamePicture(*folders, name + "_mm00.png", picture)) << name;
        TextureManager& textures = g_Application->GetTextureManager();
        const std::string full = name + ".png";
        const int32_t id = textures.AddAlphaTexture(full.c_str(), 1, 0, -1, nullptr, 0, 0, nullptr, 0);
        Texture* texture = textures.GetTexture(id);
        if (texture != nullptr) texture->EnsureLoaded();
        return texture;
    }

    std::unique_ptr<GameFolders> folders;
    std::unique_ptr<gfx::Device> device;
};
