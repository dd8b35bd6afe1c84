// Turned pieces on the OpenGL device (offscreen) at 1024 x 768, read back: a pipe at a quarter
// turn and a safe ring at 90 degrees show their marked top-left quadrant at the top right, so
// positive angles turn clockwise on the screen as the hit tests assume.

#include <gtest/gtest.h>

#include <memory>

#include "core/random.h"
#include "fixtures/minigame_data_file.h"
#include "minigame_env.h"
#include "minigames/pipes_minigame.h"
#include "minigames/safe_minigame.h"
#include "platform/gfx_test_support.h"

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr uint32_t kBlue = 0xFF2040E0u;

// A square picture, blue with a red top-left quadrant.
texfix::Picture Marked(int32_t size) {
    texfix::Picture picture(size, size, kBlue);
    picture.FillRect(0, 0, size / 2, size / 2, kRed);
    return picture;
}

class TurningGlTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        window = std::make_unique<gfxtest::TestWindow>(kWidth, kHeight);
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(kWidth, kHeight), &gl), gfx::kOk);
        g_Application->SetDevice(gl.get());
        GetScreenRenderer()->RecreateLayers();
        UseScreen(kWidth, kHeight);
        SeedRandom(9);
    }
    void TearDown() override {
        g_Application->GetTextureManager().ReleaseAll();
        GetScreenRenderer()->ReleaseLayers();
        g_Application->SetDevice(device.get());
        MinigameTest::TearDown();
        gl.reset();
        window.reset();
    }

    // One frame of the game read back; the pixel colour at a point, without alpha.
    gfxtest::Image DrawFrame(Minigame& game) {
        gfx::Device& d = *gl;
        d.BeginScene();
        d.Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        d.SetRenderState(gfx::RenderState::ZEnable, 0);
        d.SetRenderState(gfx::RenderState::Lighting, 0);
        d.SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
        d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::kTopModulate);
        d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::kTaTexture);
        d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::kTaDiffuse);
        EXPECT_EQ(game.Draw(1.0f, gl.get()), 0);
        d.EndScene();
        return gfxtest::ReadBack(d);
    }

    static void Run(Minigame& game) {
        game.Open();
        game.Update(0.5f, nullptr, nullptr);
        game.Update(0.01f, nullptr, nullptr);
        ASSERT_EQ(game.state, 2);
    }

    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> gl;
};

TEST_F(TurningGlTest, APipeAtAQuarterTurnShowsItsTopLeftAtTheTopRight) {
    mgfix::PipesBoardDesc board;
    board.columns = 1;
    board.rows = 1;
    board.x = 100;
    board.y = 100;
    board.cellWidth = 40;
    board.cellHeight = 40;
    board.cells = {{1, 2}};  // type 0, solution 1
    WriteData("romeo_minigame/romeo_pipe.txt", board.File().Build());
    WritePng("pp_01_mm00.png", Marked(40));
    PipesMinigame game("Pipes", "data\\romeo_minigame\\romeo_pipe.txt");
    Run(game);
    ASSERT_EQ(game.cells.size(), 1u);
    game.cells[0]->rotation = 1;  // right: drawn in full colour
    const gfxtest::Image image = DrawFrame(game);
    auto at = [&](int32_t x, int32_t y) { return image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & 0xFFFFFFu; };
    // The cell's centre: board origin (112, 161) + (100, 100) + (20, 20).
    const int32_t cx = 232;
    const int32_t cy = 281;
    EXPECT_EQ(at(cx + 10, cy - 10), kRed & 0xFFFFFFu);
    EXPECT_EQ(at(cx - 10, cy - 10), kBlue & 0xFFFFFFu);
    EXPECT_EQ(at(cx - 10, cy + 10), kBlue & 0xFFFFFFu);
    EXPECT_EQ(at(cx + 10, cy + 10), kBlue & 0xFFFFFFu);
    // The quad covers the cell and no more.
    EXPECT_EQ(at(cx + 19, cy - 19), kRed & 0xFFFFFFu);
    EXPECT_EQ(at(cx + 21, cy - 19), 0u);
}

TEST_F(TurningGlTest, ASafeRingAtNinetyDegreesShowsItsTopLeftAtTheTopRight) {
    WritePng("holmes_minigame/circle02_mm00.png", Marked(60));
    SafeMinigame game("Safe");
    Run(game);
    game.rings[0].angle = 90.0f * SafeMinigame::kDegree;
    const gfxtest::Image image = DrawFrame(game);
    auto at = [&](int32_t x, int32_t y) { return image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & 0xFFFFFFu; };
    // The dial centre: board origin (112, 161) + (388, 217).
    const int32_t cx = 500;
    const int32_t cy = 378;
    EXPECT_EQ(at(cx + 15, cy - 15), kRed & 0xFFFFFFu);
    EXPECT_EQ(at(cx - 15, cy - 15), kBlue & 0xFFFFFFu);
    EXPECT_EQ(at(cx + 15, cy + 15), kBlue & 0xFFFFFFu);
    EXPECT_EQ(at(cx + 31, cy), 0u);
}

}  // namespace
