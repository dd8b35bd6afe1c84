// A picture puzzle drawn on the OpenGL device (offscreen): a carried piece at quarter turn 1 over
// the tray is read back at its opaque and transparent corners, and the drawn pixels agree with
// the hit test at the same points.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "flow/screen_manager.h"
#include "minigames/puzzle_minigame.h"
#include "platform/gfx_test_support.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"
#include "tray_game_env.h"

namespace {

constexpr const char* kPath = "data\\gl\\puzzle.txt";
constexpr const char* kPrefix = "data\\gl\\piece";
constexpr uint32_t kClear = 0xFF000000u;

class TrayGlTest : public TrayGameTest {
  protected:
    void SetUp() override {
        TrayGameTest::SetUp();
        window = std::make_unique<gfxtest::TestWindow>(800, 600);
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(800, 600), &gl), gfx::kOk);
        g_Application->SetDevice(gl.get());
        ASSERT_NE(g_ScreenManager, nullptr);
        savedRenderer = g_Application->GetScreenRenderer();
        g_Application->SetScreenRenderer(g_ScreenManager);
        g_ScreenManager->CreateLayers();
    }
    void TearDown() override {
        g_Application->SetScreenRenderer(savedRenderer);
        g_Application->GetTextureManager().DeleteAll();
        g_Application->GetStateBlockPool().DeleteAll();
        g_Application->GetVertexBufferManager().DeleteAll();
        g_Application->SetDevice(device.get());
        gl.reset();
        window.reset();
        TrayGameTest::TearDown();
    }

    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> gl;
    SpriteRenderer* savedRenderer = nullptr;
};

TEST_F(TrayGlTest, CarriedTurnedPieceIsDrawnWhereItIsHit) {
    trayfix::TrayDataDesc desc;
    desc.prefix = kPrefix;
    desc.records = {{1, 1}, {5, 6}, {25, 0}, {600, 300}};
    WriteDataFile(kPath, desc);
    // 40 x 30, opaque, with a 6-pixel transparent top-left corner and 4-pixel other corners.
    WritePiecePicture(kPrefix, 1, trayfix::CornerCutPiece(40, 30, 4, 6, 0xFFE0A060u));
    PuzzleMinigame game("gl", kPath);
    game.LoadResources();
    game.Open();
    for (int i = 0; i < 3; ++i) game.Update(0.25f, nullptr, nullptr);
    ASSERT_EQ(game.Pieces().size(), 1u);
    PuzzlePiece& piece = const_cast<PuzzlePiece&>(*game.Pieces()[0]);
    piece.quarterTurn = 1;
    const int32_t ox = Minigame::BoardOriginX();
    const int32_t oy = Minigame::BoardOriginY();
    game.OnMouseDown(ox + static_cast<int32_t>(piece.position.x), oy + static_cast<int32_t>(piece.position.y), 0,
                     nullptr, nullptr);
    ASSERT_EQ(game.GetCarriedPiece(), 0);
    // Carried to (130, 200), over the tray.
    game.OnMouseMove(ox + 130, oy + 200);
    ASSERT_TRUE(piece.position.Equals(Vector3(130, 200, 0)));

    // The frame draws mini-games with the 2D preset in force.
    StatePresetSettings settings;
    settings.aspect = 800.0f / 600.0f;
    ASSERT_EQ(RecordStatePresets(g_Application->GetStateBlockPool(), settings), 0);
    ASSERT_EQ(g_Application->GetStateBlockPool().Apply(kPreset2DAlpha), 0);
    gl->BeginScene();
    gl->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kClear, 1.0f, 0);
    ASSERT_EQ(game.Draw(1.0f, gl.get()), 0);
    gl->EndScene();
    const gfxtest::Image frame = gfxtest::ReadBack(*gl);
    ASSERT_EQ(frame.width, 800u);

    // The turned box is 30 x 40: x 115..145, y 180..220. A quarter turn clockwise carries the
    // image's 6-pixel corner to the box's top-right.
    const struct {
        int32_t x;
        int32_t y;
        bool opaque;
    } points[] = {
        {143, 182, false},  // the 6-pixel corner
        {137, 182, true},   {143, 188, true}, {135, 190, true}, {130, 200, true},
        {117, 182, false},  // the image's bottom-left corner
        {117, 218, false},  // bottom-right
        {143, 218, false},  // top-right
        {121, 190, true},   {125, 212, true},
    };
    for (const auto& p : points) {
        const bool hit = game.HitTestPiece(0, static_cast<float>(p.x), static_cast<float>(p.y)) != 0;
        EXPECT_EQ(hit, p.opaque) << p.x << "," << p.y;
        const uint32_t pixel = frame.At(static_cast<uint32_t>(ox + p.x), static_cast<uint32_t>(oy + p.y));
        const bool drawn = !gfxtest::RgbNear(pixel, kClear, 24);
        EXPECT_EQ(drawn, hit) << p.x << "," << p.y << " pixel " << std::hex << pixel;
    }
}

}  // namespace
