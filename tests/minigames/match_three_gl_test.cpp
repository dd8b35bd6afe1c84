// One match-three frame on the OpenGL device (offscreen), read back: a piece in its colour, the
// additive glow of the hovered cell and the fill line of a half-full bar.

#include <gtest/gtest.h>

#include <memory>

#include "minigames/match_three_env.h"
#include "core/status.h"
#include "platform/gfx_test_support.h"
#include "render/sprite_renderer.h"
#include "render/state_block_pool.h"

namespace {

constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 600;

class MatchThreeGlTest : public MatchThreeTest {
  protected:
    void SetUp() override {
        MatchThreeTest::SetUp();
        window = std::make_unique<gfxtest::TestWindow>(kWidth, kHeight);
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(kWidth, kHeight), &gl), gfx::kOk);
        g_Application->SetDevice(gl.get());
        UseScreen(static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight));
        // A screen renderer whose buffers belong to this device, and the 2D preset of the frame.
        savedRenderer = g_Application->GetScreenRenderer();
        renderer = std::make_unique<SpriteRenderer>();
        renderer->CreateLayers();
        g_Application->SetScreenRenderer(renderer.get());
        StatePresetSettings settings;
        settings.aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
        ASSERT_EQ(RecordStatePresets(g_Application->GetStateBlockPool(), settings), kStatusOk);
    }
    void TearDown() override {
        g_Application->SetScreenRenderer(savedRenderer);
        renderer.reset();
        g_Application->GetStateBlockPool().DeleteAll();
        MatchThreeTest::TearDown();
        gl.reset();
        window.reset();
    }

    gfxtest::Image Frame(const MatchThreeMinigame& game) {
        gfx::Device& d = *gl;
        d.BeginScene();
        d.Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(g_Application->GetStateBlockPool().Apply(kPreset2DAlpha), kStatusOk);
        game.DrawBoard(1.0f, gl.get());
        d.EndScene();
        return gfxtest::ReadBack(d);
    }

    SpriteRenderer* savedRenderer = nullptr;
    std::unique_ptr<SpriteRenderer> renderer;
    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> gl;
};

TEST_F(MatchThreeGlTest, APieceAGlowAndTheFillLineOfAHalfBarReadBack) {
    WriteData("m3/soup.txt", m3fix::Text(m3fix::BoardFile{}));
    WriteBoardImages("soup", 4, 0);
    TestBoard game(kSoupTitle.c_str(), "data\\m3\\soup.txt");
    game.Restart();
    Inject(game, {"01."});
    game.goalTarget = 4;
    game.goalCount = 2;
    game.hoverCell = 2;
    game.LoadResources();
    const gfxtest::Image image = Frame(game);

    // Board origin (0, 77); the grid at (100, 40) with 50-pixel cells; the pieces 16 x 16.
    EXPECT_TRUE(gfxtest::RgbNear(image.At(108, 125), 0xFFFF0000u, 4)) << std::hex << image.At(108, 125);
    EXPECT_TRUE(gfxtest::RgbNear(image.At(158, 125), 0xFFD70000u, 4)) << std::hex << image.At(158, 125);
    EXPECT_TRUE(gfxtest::RgbNear(image.At(120, 125), 0xFF000000u, 4)) << std::hex << image.At(120, 125);
    // The white glow, half opaque and additive, over the empty third cell.
    const uint32_t glow = image.At(208, 125);
    EXPECT_NEAR(gfxtest::Channel(glow, 16), 128, 6) << std::hex << glow;
    EXPECT_NEAR(gfxtest::Channel(glow, 0), 128, 6) << std::hex << glow;
    // The bar (8 x 32 at (650, 60)) filled from its middle row down.
    const uint32_t kGreen = 0xFF00FF00u;
    EXPECT_TRUE(gfxtest::RgbNear(image.At(654, 77 + 60 + 20), kGreen, 4)) << std::hex << image.At(654, 157);
    EXPECT_TRUE(gfxtest::RgbNear(image.At(654, 77 + 60 + 16), kGreen, 4)) << std::hex << image.At(654, 153);
    EXPECT_TRUE(gfxtest::RgbNear(image.At(654, 77 + 60 + 15), 0xFF000000u, 4)) << std::hex << image.At(654, 152);
    EXPECT_TRUE(gfxtest::RgbNear(image.At(654, 77 + 60 + 31), kGreen, 4));
    EXPECT_TRUE(gfxtest::RgbNear(image.At(654, 77 + 60 + 32), 0xFF000000u, 4));
}

}  // namespace
