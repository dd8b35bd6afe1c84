// One frame of a test mini-game on the OpenGL device (offscreen) at 1024 x 768, read back: the
// frame pieces and HUD buttons stand where the hit tests look for them, the skip bar's right
// piece follows the middle piece drawn at the label's 17-pixel scale, and transparent corners
// stay clear.

#include <gtest/gtest.h>

#include <memory>

#include "minigame_env.h"
#include "minigames/test_minigame.h"
#include "platform/gfx_test_support.h"

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kBackground = 0xFF000000u;

class MinigameGlTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        window = std::make_unique<gfxtest::TestWindow>(kWidth, kHeight);
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(kWidth, kHeight), &gl), gfx::kOk);
        g_Application->SetDevice(gl.get());
        GetScreenRenderer()->RecreateLayers();
        UseScreen(kWidth, kHeight);
        WriteHud();
        UseSkipLabel(20);
    }
    void TearDown() override {
        g_Application->GetTextureManager().ReleaseAll();
        g_Application->GetFontManager().DeleteAll();
        GetScreenRenderer()->ReleaseLayers();
        g_Application->SetDevice(device.get());
        MinigameTest::TearDown();
        gl.reset();
        window.reset();
    }

    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> gl;
};

TEST_F(MinigameGlTest, AFrameOfTheHudStandsWhereTheHitTestsLook) {
    TestMinigame game("g");
    game.Open();
    game.Update(0.5f, nullptr, nullptr);
    game.Update(0.01f, nullptr, nullptr);
    gfx::Device& d = *gl;
    d.BeginScene();
    d.Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kBackground, 1.0f, 0);
    d.SetRenderState(gfx::RenderState::ZEnable, 0);
    d.SetRenderState(gfx::RenderState::Lighting, 0);
    d.SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
    d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::kTopModulate);
    d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::kTaTexture);
    d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::kTaDiffuse);
    ASSERT_EQ(game.Draw(1.0f, gl.get()), 0);
    d.EndScene();
    const gfxtest::Image image = gfxtest::ReadBack(d);
    ASSERT_EQ(image.width, static_cast<uint32_t>(kWidth));
    auto at = [&](int32_t x, int32_t y) { return image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & 0xFFFFFFu; };
    const int32_t lx = 112;
    const int32_t ly = 84;

    // The close button: opaque where the press hits, the background in its transparent corner.
    EXPECT_EQ(at(lx + 752 + 20, ly + 83 + 20), 0xC0C0C0u);
    EXPECT_EQ(at(lx + 752 + 1, ly + 83 + 1), 0x000000u);
    // The hint button at 1024 x 768.
    EXPECT_EQ(at(lx + 752 + 18, ly + 468 + 18), 0xC0C0C0u);
    // Frame piece 1 at (0, 77) of the 800 x 600 layout and piece 9 at (112, 76) of 1024 x 768.
    EXPECT_EQ(at(lx + 2, ly + 77 + 5), 0x806040u);
    EXPECT_EQ(at(112 + 2, 76 + 5), 0x806040u);
    // The skip bar: left 10, middle 34 (the 17-pixel label scale), right 10.
    const int32_t sx = lx + 34;
    const int32_t sy = ly + 81 + 25;
    EXPECT_EQ(at(sx + 43, sy), 0x2040A0u);
    EXPECT_EQ(at(sx + 44 + 9, sy), 0x2040A0u);
    EXPECT_EQ(at(sx + 44 + 10, sy), 0x000000u);
    // The right piece's transparent top-right corner, at the drawn end of the bar, shows the
    // frame piece beneath it; the column before it is the bar's.
    EXPECT_EQ(at(sx + 44 + 9, ly + 81), 0x806040u);
    EXPECT_EQ(at(sx + 44 + 7, ly + 81), 0x2040A0u);
}

}  // namespace
