// The picture's coverage mesh on the OpenGL device (offscreen) over a black background, read
// back: the overlay's alpha where the coverage is 0 and 1, with the change-over's fill and the
// win's fade, follows A = a x G x (g + (1 - g) x C) x 255.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "minigame_env.h"
#include "minigames/picture_minigame.h"
#include "platform/gfx_test_support.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

class PictureGlTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        window = std::make_unique<gfxtest::TestWindow>(kWidth, kHeight);
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(kWidth, kHeight), &gl), gfx::kOk);
        g_Application->SetDevice(gl.get());
        GetScreenRenderer()->RecreateLayers();
        UseScreen(kWidth, kHeight);
        WritePng("holmes_minigame/picture03_mm00.png", texfix::Picture(64, 64, 0xFFFFFFFFu));
    }
    void TearDown() override {
        g_Application->GetTextureManager().ReleaseAll();
        GetScreenRenderer()->ReleaseLayers();
        g_Application->SetDevice(device.get());
        MinigameTest::TearDown();
        gl.reset();
        window.reset();
    }

    // One frame of the game over black; the red channel at the screen point.
    int32_t Frame(PictureMinigame& game, int32_t x, int32_t y) {
        gfx::Device& d = *gl;
        d.BeginScene();
        d.Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        d.SetRenderState(gfx::RenderState::Lighting, 0);
        d.SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
        d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::kTopModulate);
        d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::kTaTexture);
        d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::kTaDiffuse);
        d.SetTextureStageState(0, gfx::StageState::AlphaArg1, gfx::kTaTexture);
        d.SetTextureStageState(0, gfx::StageState::AlphaArg2, gfx::kTaDiffuse);
        EXPECT_EQ(game.Draw(1.0f, gl.get()), 0);
        d.EndScene();
        const gfxtest::Image image = gfxtest::ReadBack(d);
        return static_cast<int32_t>((image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) >> 16) & 0xFFu);
    }

    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> gl;
};

TEST_F(PictureGlTest, TheOverlayShowsAsStronglyAsTheFormulaSaysAtVerticesOfCoverageZeroAndOne) {
    PictureMinigame game("p");
    game.Open();
    game.Update(0.5f, nullptr, nullptr);
    game.Update(0.01f, nullptr, nullptr);
    game.secondPass = 1;  // no first-pass picture under the overlay
    // Columns up to 8 uncovered, from 10 on covered.
    for (int32_t j = 0; j <= game.rows; ++j) {
        for (int32_t i = 0; i <= game.columns; ++i) {
            game.coverage[static_cast<size_t>(j * (game.columns + 1) + i)] = i >= 10 ? 1.0f : 0.0f;
        }
    }
    auto at = [&](int32_t i) {
        const Vector3 p = game.VertexPosition(i, 10);
        return std::make_pair(Minigame::BoardOriginX() + static_cast<int32_t>(p.x),
                              Minigame::BoardOriginY() + static_cast<int32_t>(p.y));
    };
    struct Case {
        const char* what;
        float passTimer;
        float effectTimer;
        int32_t uncovered;
        int32_t covered;
    };
    // C = passTimer / 0.4; G = (0.5 - effectTimer) / 0.5.
    const Case cases[] = {
        {"plain", 0.0f, -1.0f, 0, 255},
        {"fill 0.5", 0.2f, -1.0f, static_cast<int32_t>(0.5f * 255.0f), 255},
        {"fade 0.5", 0.0f, 0.25f, 0, static_cast<int32_t>(0.5f * 255.0f)},
        {"fill and fade", 0.1f, 0.1f, static_cast<int32_t>(0.8f * 0.25f * 255.0f), static_cast<int32_t>(0.8f * 255.0f)},
    };
    for (const Case& c : cases) {
        game.passTimer = c.passTimer;
        game.effectTimer = c.effectTimer;
        const auto [ux, uy] = at(4);
        const auto [cx, cy] = at(14);
        EXPECT_LE(std::abs(Frame(game, ux, uy) - c.uncovered), 1) << c.what;
        EXPECT_LE(std::abs(Frame(game, cx, cy) - c.covered), 1) << c.what;
    }
}

}  // namespace
