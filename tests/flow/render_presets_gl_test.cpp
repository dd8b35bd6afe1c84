// The game's render presets on the OpenGL device: their number, the 2D ambient grey, and the
// blending that presets 0 and 3 give a translucent quad (pixels read back).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/application.h"
#include "core/status.h"
#include "fixtures/game_folders.h"
#include "fixtures/texture_files.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "platform/gfx_device.h"
#include "platform/gfx_test_support.h"
#include "render/sprite_renderer.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"

namespace {

// A small back buffer: the pixels checked below, at x 24, 80 and 110 and y 24 and 80, all lie
// inside 128 x 96.
constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;

class RenderPresetTest : public ::testing::Test {
  protected:
    // Creates a real OpenGL device on a windowed test surface and installs it in the global
    // application. The frame is set to the same size, so sprite coordinates map one to one onto
    // back-buffer pixels.
    void SetUp() override {
        window = std::make_unique<gfxtest::TestWindow>(static_cast<int>(kWidth), static_cast<int>(kHeight));
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(kWidth, kHeight), &device),
                  gfx::kOk);
        g_Application->SetDevice(device.get());
        g_Application->SetFrameForTesting(static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight), -1);
    }
    // Teardown runs opposite to setup: the state-block pool and the vertex buffers are emptied and
    // the texture is freed while the device still exists, then the application lets go of the
    // device before the device and window are destroyed.
    void TearDown() override {
        g_Application->GetStateBlockPool().DeleteAll();
        g_Application->GetVertexBufferManager().DeleteAll();
        texture.reset();
        g_Application->SetDevice(nullptr);
        device.reset();
        window.reset();
    }

    GameFolders folders;
    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> device;
    std::unique_ptr<Texture> texture;
};

// The pool already holds two blocks before the first call, and CreateRenderPresets is called three
// times. A count of exactly 5 after each call shows the presets replace what the pool held rather
// than adding to it.
TEST_F(RenderPresetTest, FivePresetsWhateverThePoolHeld) {
    StateBlockPool& pool = g_Application->GetStateBlockPool();
    pool.Create(0);
    pool.Create(0);
    for (int32_t call = 0; call < 3; ++call) {
        ASSERT_EQ(g_Application->CreateRenderPresets(1.0f, 1.0f, 1.0f), kStatusOk);
        EXPECT_EQ(pool.GetCount(), 5) << "call " << call;
    }
    // The 2D preset's ambient grey follows the arguments: 1.0 gives 0x7F in every byte, and 0.5
    // gives 0x3F.
    uint32_t ambient = 0;
    ASSERT_EQ(pool.Apply(kPreset2DAlpha), kStatusOk);
    device->GetRenderState(gfx::RenderState::Ambient, &ambient);
    EXPECT_EQ(ambient, 0x7F7F7F7Fu);

    // A second call with 0.5 rebuilds the presets. The 3D scene preset is then read back as well,
    // so both presets are checked after the rebuild.
    ASSERT_EQ(g_Application->CreateRenderPresets(0.5f, 0.5f, 0.5f), kStatusOk);
    ASSERT_EQ(pool.Apply(kPreset2DAlpha), kStatusOk);
    device->GetRenderState(gfx::RenderState::Ambient, &ambient);
    EXPECT_EQ(ambient, 0x3F3F3F3Fu);
    ASSERT_EQ(pool.Apply(kPreset3DScene), kStatusOk);
    device->GetRenderState(gfx::RenderState::Ambient, &ambient);
    EXPECT_EQ(ambient, 0x22222222u);
}

// The background is 0x40 grey and the texture is 0x80 grey, drawn at alpha 0.5. Normal blending
// gives 0.5*0x80 + 0.5*0x40 = 0x60, and additive blending gives 0.5*0x80 + 0x40 = 0x80.
TEST_F(RenderPresetTest, PresetThreeAddsAndPresetZeroBlends) {
    const std::filesystem::path data = folders.ExeFolder() / "DATA";
    std::filesystem::create_directories(data);
    // An 8 x 8 opaque grey picture is written as a 24-bit BMP into DATA, so the Texture
    // constructor loads it by file name.
    const texfix::Picture grey(8, 8, 0xFF808080u);
    {
        const std::string bytes = texfix::Bmp24(grey);
        FILE* file = std::fopen((data / "grey.bmp").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    texture = std::make_unique<Texture>("GREY", 0, -1, "grey.bmp", 1, 0, 0, nullptr, 0, 0, 0, 0);
    ASSERT_NE(texture->GetDeviceTexture(), nullptr);
    ASSERT_EQ(g_Application->CreateRenderPresets(1.0f, 1.0f, 1.0f), kStatusOk);

    // The sprite layers must exist before DrawImage is called. Each quad is 32 x 32, at x 8 and at
    // x 64, both at y 8.
    SpriteRenderer renderer;
    renderer.CreateLayers();
    device->BeginScene();
    device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF404040u, 1.0f, 0);
    StateBlockPool& pool = g_Application->GetStateBlockPool();
    // Blend mode 1 keeps the blending of the preset in force.
    ASSERT_EQ(pool.Apply(kPreset2DAlpha), kStatusOk);
    ASSERT_EQ(renderer.DrawImage(device.get(), 1, 8, 8, 32, 32, texture.get(), 255, 255, 255, 0.5f, 0),
              kStatusOk);
    // Preset 3 is applied for the second quad only; the first quad keeps the blending it was drawn
    // with.
    ASSERT_EQ(pool.Apply(3), kStatusOk);
    ASSERT_EQ(renderer.DrawImage(device.get(), 1, 64, 8, 32, 32, texture.get(), 255, 255, 255, 0.5f, 0),
              kStatusOk);
    device->EndScene();
    const gfxtest::Image image = gfxtest::ReadBack(*device);
    ASSERT_EQ(image.width, kWidth);
    // Pixel (24,24) lies inside the first quad (x 8 to 40) and (80,24) inside the second (x 64 to
    // 96). The tolerance of 3 allows for rounding in the blend.
    EXPECT_TRUE(gfxtest::RgbNear(image.At(24, 24), 0x606060u, 3)) << std::hex << image.At(24, 24);
    EXPECT_TRUE(gfxtest::RgbNear(image.At(80, 24), 0x808080u, 3)) << std::hex << image.At(80, 24);
    // Pixel (110,80) lies outside both quads, so it must keep the clear colour.
    EXPECT_TRUE(gfxtest::RgbNear(image.At(110, 80), 0x404040u, 1)) << "the background stays";
}

}  // namespace
