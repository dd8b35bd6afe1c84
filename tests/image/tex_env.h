/*
 * Gives the texture, animation and font tests a shared fixture built around the global
 * g_Application. SetUp first creates the game folders, so file helpers have somewhere to write. It
 * then installs a recording device and resets the application state. TearDown empties the managers
 * while the device is still set, then detaches the device from the application before destroying
 * it, and drops the folders last. Tests write input files under the executable's DATA folder, then
 * check results two ways: through texels read from the CPU copy or the locked device texture, and
 * through the device's call log.
 */
#pragma once
// Shared set-up of the texture, animation and font tests: game folders of their own, a
// recording device with caps the test chooses, the default colour key, every format
// accepted, and empty managers before and after each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "fixtures/game_folders.h"
#include "fixtures/texture_files.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/font.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/recording_device.h"

class TexTest : public ::testing::Test {
protected:
    // Resetting the unnamed counters means objects created without a name start counting afresh in
    // each test instead of continuing from an earlier one.
    void SetUp() override {
        folders = std::make_unique<GameFolders>();
        UseCaps(gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal));
        g_Application->SetUnsupportedFormats({});
        g_Application->SetColorKey(0xFF00FF);
        ResetManagers();
        Texture::ResetUnnamedCounter();
        SpriteSheetAnimation::ResetUnnamedCounter();
        Font::ResetUnnamedCounter();
    }
    // The application's pointer is cleared before `device.reset()` destroys the device, so
    // g_Application never holds a pointer to a destroyed device.
    void TearDown() override {
        ResetManagers();
        g_Application->SetDevice(nullptr);
        g_Application->SetUnsupportedFormats({});
        device.reset();
        folders.reset();
    }
    // Static, so tests can call it mid-test to start again with empty managers, as the bisection
    // size loop does.
    static void ResetManagers() {
        g_Application->GetAnimationManager().DeleteAll();
        g_Application->GetFontManager().DeleteAll();
        g_Application->GetTextureManager().DeleteAll();
    }

    // A fresh recording device with these caps.
    void UseCaps(const gfx::Caps& caps) {
        // Detached first because assigning to `device` destroys the previous device while the
        // application may still point at it.
        g_Application->SetDevice(nullptr);
        device = gfx::CreateRecordingDevice(gfx::PresentParameters{}, caps);
        g_Application->SetDevice(device.get());
    }
    // Starts from the standard HAL caps and overrides only the texture caps bits and a square size
    // limit; Caps(bits) allows up to 4096x4096.
    static gfx::Caps Caps(uint32_t textureCaps, uint32_t maxSize = 4096) {
        gfx::Caps caps = gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal);
        caps.textureCaps = textureCaps;
        caps.maxTextureWidth = maxSize;
        caps.maxTextureHeight = maxSize;
        return caps;
    }
    // Only the listed texture formats are accepted.
    static void OnlyFormats(const std::vector<gfx::Format>& accepted) {
        // Each of the eight listed formats not found in `accepted` is refused; formats outside
        // these eight are never refused. OnlyFormats({A8R8G8B8}) refuses the other seven, and an
        // empty list refuses all eight.
        std::vector<uint32_t> refused;
        for (gfx::Format f : {gfx::Format::A8R8G8B8, gfx::Format::A4R4G4B4, gfx::Format::A1R5G5B5,
                              gfx::Format::A8R3G3B2, gfx::Format::X8R8G8B8, gfx::Format::X1R5G5B5,
                              gfx::Format::X4R4G4B4, gfx::Format::R8G8B8}) {
            bool ok = false;
            for (gfx::Format a : accepted) ok = ok || a == f;
            if (!ok) refused.push_back(static_cast<uint32_t>(f));
        }
        g_Application->SetUnsupportedFormats(refused);
    }

    // Game file below the executable's DATA folder ("a.png" is found as "data\a.png").
    std::filesystem::path DataPath(const std::string& relative) const { return folders->ExeFolder() / "DATA" / relative; }
    // Writes to the same file DataPath names, going through the folders helper with a
    // forward-slash path.
    void WriteData(const std::string& relative, const std::string& bytes) const {
        folders->WriteExe("DATA/" + relative, bytes);
    }
    void WriteBmp(const std::string& relative, const texfix::Picture& picture) const {
        WriteData(relative, texfix::Bmp24(picture));
    }
    void WriteMagick(const std::string& relative, const texfix::Picture& picture, bool alpha) const {
        // ASSERT_TRUE in a void helper returns only from this helper; the calling test carries on
        // after the failure is recorded.
        ASSERT_TRUE(texfix::WriteWithMagick(DataPath(relative), picture, alpha)) << relative;
    }

    // A texel of level 0 as last filled (zero-extended raw value).
    static uint32_t Texel(const Texture& texture, int32_t x, int32_t y) {
        // Starts as a sentinel, so a failed read that leaves it untouched cannot pass for a real
        // texel.
        uint32_t value = 0xDEADBEEF;
        EXPECT_TRUE(texture.ReadCpuTexel(x, y, &value)) << x << "," << y;
        return value;
    }
    // The same texel read from the device texture itself.
    static uint32_t DeviceTexel(Texture& texture, int32_t x, int32_t y, uint32_t level = 0);

    // Returns the text of each logged call with this name, in log order. Comparing the size before
    // and after a step counts the calls that step made.
    std::vector<std::string> Calls(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& record : device->GetCallLog()) {
            if (record.name == name) out.push_back(record.Text());
        }
        return out;
    }

    TextureManager& Textures() { return g_Application->GetTextureManager(); }
    AnimationManager& Animations() { return g_Application->GetAnimationManager(); }
    FontManager& Fonts() { return g_Application->GetFontManager(); }

    // The fixture owns both objects; the application only holds the raw pointer from
    // `device.get()`.
    std::unique_ptr<GameFolders> folders;
    std::unique_ptr<gfx::Device> device;
};

// Returns the sentinel when there is no device texture or the lock reports a negative result.
// Otherwise it reads bits-per-pixel/8 bytes at `y * pitch + x * bytes`, stepping by the pitch
// because rows may be padded. It assembles them low byte first, so a 16-bit texel stored as
// 0x34,0x12 reads as 0x1234.
inline uint32_t TexTest::DeviceTexel(Texture& texture, int32_t x, int32_t y, uint32_t level) {
    gfx::Texture* dt = texture.GetDeviceTexture();
    if (dt == nullptr) return 0xDEADBEEF;
    gfx::LockedRect locked;
    if (dt->LockRect(level, &locked, nullptr, gfx::kLockReadOnly) < 0) return 0xDEADBEEF;
    const int32_t bytes = texture.GetBitsPerPixel() / 8;
    // `y` is widened to ptrdiff_t before the multiply, so the row offset is computed in
    // pointer-sized arithmetic.
    const uint8_t* p = static_cast<const uint8_t*>(locked.bits) + static_cast<ptrdiff_t>(y) * locked.pitch + x * bytes;
    uint32_t value = 0;
    for (int32_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
    dt->UnlockRect(level);
    return value;
}
