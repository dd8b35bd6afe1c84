// The picture rubbed in two passes: the brush's stamp at the area's edges and rim, the hints
// that start the change-over and solve the board, the bell, input refused during the change-
// over, the rubbing sound's pace, a board without coverage after Load, and the mesh written
// through the device with its states kept.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/file_reader.h"
#include "minigame_env.h"
#include "gui/mouse_cursor.h"
#include "minigames/picture_minigame.h"
#include "render/vertex_buffer.h"

namespace {

using Game = Probe<PictureMinigame>;

class PictureTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        WritePng("holmes_minigame/picture03_mm00.png", texfix::Picture(64, 64, 0xFFFFFFFFu));
    }
    static void Run(Game& game) {
        game.Open();
        game.Update(0.5f, nullptr, nullptr);
        game.Update(0.01f, nullptr, nullptr);
        game.sounds.clear();
    }
    // Hints with the cooldown spent before each.
    static void Hints(Game& game, int count) {
        for (int i = 0; i < count; ++i) {
            game.hintCooldown = 0.0f;
            game.UseHint();
        }
    }
    static int32_t ScreenX(float bx) { return Minigame::BoardOriginX() + static_cast<int32_t>(bx); }
    static int32_t ScreenY(float by) { return Minigame::BoardOriginY() + static_cast<int32_t>(by); }
    // Runs the change-over to its end.
    static void ChangeOver(Game& game) {
        Hints(game, 3);
        for (int i = 0; i < 12 && game.secondPass == 0; ++i) game.Update(0.1f, nullptr, nullptr);
        ASSERT_EQ(game.secondPass, 1);
    }
};

TEST_F(PictureTest, AStampCountsFromTheAreasLeftEdgeUpToButNotAtItsRightEdge) {
    Game game("p");
    Run(game);
    const float top = game.areaOrigin.y + 100.0f;
    struct Case {
        float x;
        bool counts;
    };
    for (const Case& c : {Case{game.areaOrigin.x, true}, Case{game.areaOrigin.x + game.areaWidth, false},
                          Case{game.areaOrigin.x - 0.5f, false}, Case{game.areaOrigin.x + game.areaWidth - 0.5f, true}}) {
        game.Restart();
        EXPECT_EQ(game.Stamp(Vector3(c.x, top, 0.0f)), c.counts) << c.x;
        EXPECT_EQ(game.CoverageSum() > 0.0f, c.counts) << c.x;
    }
}

TEST_F(PictureTest, AVertexAtTheBrushRadiusIsUnchangedAndTheCentreGainsAtMostAStampsStrength) {
    Game game("p");
    game.areaWidth = 360.0f;  // cells of 20 x 20: a radius of exactly 60
    game.areaHeight = 400.0f;
    Run(game);
    ASSERT_FLOAT_EQ(game.BrushRadius(), 60.0f);
    const Vector3 corner = game.VertexPosition(0, 0);
    EXPECT_TRUE(game.Stamp(corner + Vector3(0.0f, 60.0f, 0.0f)));
    EXPECT_FLOAT_EQ(game.coverage[0], 0.0f);
    EXPECT_FLOAT_EQ(game.coverage[static_cast<size_t>(3 * 19)], 0.05f);  // vertex (0, 3) under the brush
    EXPECT_GT(game.coverage[static_cast<size_t>(2 * 19)], 0.0f);
    // Twenty stamps on one point reach the cap of 1.
    for (int i = 0; i < 25; ++i) game.Stamp(game.VertexPosition(5, 5));
    EXPECT_FLOAT_EQ(game.coverage[static_cast<size_t>(5 * 19 + 5)], 1.0f);
}

TEST_F(PictureTest, ThreeFirstPassHintsStartTheChangeOverAndTwoDoNot) {
    for (const auto& [hints, starts] : std::vector<std::pair<int, bool>>{{2, false}, {3, true}}) {
        Game game("p");
        Run(game);
        Hints(game, hints);
        EXPECT_NEAR(game.CoverageSum(), hints == 3 ? 359.1f : 239.4f, 0.01f);
        game.sounds.clear();
        game.Update(0.1f, nullptr, nullptr);
        EXPECT_EQ(game.passTimer > 0.0f, starts) << hints;
        EXPECT_EQ(game.Ids(), starts ? std::vector<int32_t>{kSoundMgBell} : std::vector<int32_t>{}) << hints;
    }
}

TEST_F(PictureTest, TheBellRingsOnceAndNeitherHintNorRubbingWorksDuringTheChangeOver) {
    Game game("p");
    Run(game);
    Hints(game, 3);
    game.sounds.clear();
    game.Update(0.1f, nullptr, nullptr);
    const float sum = game.CoverageSum();
    game.hintCooldown = 0.0f;
    game.UseHint();
    EXPECT_FLOAT_EQ(game.hintCooldown, 0.0f);
    game.OnMouseDown(ScreenX(300.0f), ScreenY(200.0f), 0, nullptr, nullptr);
    game.OnMouseMove(ScreenX(310.0f), ScreenY(210.0f));
    EXPECT_FLOAT_EQ(game.CoverageSum(), sum);
    for (int i = 0; i < 9; ++i) game.Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgBell});
    EXPECT_EQ(game.secondPass, 1);
    EXPECT_FLOAT_EQ(game.passTimer, 0.0f);
    EXPECT_FLOAT_EQ(game.CoverageSum(), static_cast<float>(game.VertexCount()));
}

TEST_F(PictureTest, ThreeSecondPassHintsSolveAndTwoDoNot) {
    for (const auto& [hints, solves] : std::vector<std::pair<int, bool>>{{2, false}, {3, true}}) {
        Game game("p");
        Run(game);
        ChangeOver(game);
        Hints(game, hints);
        EXPECT_NEAR(game.CoverageSum(), hints == 3 ? 99.75f : 199.5f, 0.01f);
        game.Update(0.1f, nullptr, nullptr);
        EXPECT_EQ(game.effectTimer >= 0.0f, solves) << hints;
        EXPECT_FLOAT_EQ(game.progress, solves ? 1.0f : 1.0f - (0.5f - 0.35f) / 0.65f) << hints;
    }
}

TEST_F(PictureTest, RubbingSoundsAtMostEveryThirtyFiveHundredthsAndEmptyRubbingEveryHalfSecond) {
    Game game("p");
    Run(game);
    g_Application->GetMouseCursor().SetPosition(ScreenX(300.0f), ScreenY(200.0f));
    game.OnMouseDown(ScreenX(300.0f), ScreenY(200.0f), 0, nullptr, nullptr);
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgClean});
    for (int i = 1; i <= 8; ++i) {
        game.Update(0.1f, nullptr, nullptr);
        game.OnMouseMove(ScreenX(300.0f + static_cast<float>(i)), ScreenY(200.0f));
    }
    // Sounds at 0, 0.4 and 0.8 seconds.
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgClean, kSoundMgClean, kSoundMgClean}));
    game.sounds.clear();
    game.Update(0.1f, nullptr, nullptr);
    for (int i = 1; i <= 10; ++i) {
        game.Update(0.1f, nullptr, nullptr);
        game.OnMouseMove(ScreenX(20.0f), ScreenY(20.0f));
    }
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgCleanEmpty, kSoundMgCleanEmpty}));
    // Releasing the button anywhere ends the rubbing.
    game.OnMouseUp(0, 0, 0);
    const float sum = game.CoverageSum();
    game.OnMouseMove(ScreenX(300.0f), ScreenY(200.0f));
    EXPECT_FLOAT_EQ(game.CoverageSum(), sum);
}

TEST_F(PictureTest, ArrangeSolutionHintsAndDrawingAfterLoadFindNoCoverageAndDoNothingWrong) {
    Game game("p");
    Run(game);
    const std::string record = Saved([&](FILE* file) { return game.Save(file); });
    FileReader reader(record.data(), record.size());
    ASSERT_EQ(game.Load(reader), 0);
    EXPECT_TRUE(game.coverage.empty());
    EXPECT_EQ(game.ArrangeSolution(), 0);
    game.state = 2;
    game.visible = 1;
    game.alpha = 1.0f;
    EXPECT_EQ(game.UseHint(), 0);
    EXPECT_FALSE(game.Stamp(Vector3(300.0f, 200.0f, 0.0f)));
    game.Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
    const auto copy = game.Clone();
    EXPECT_TRUE(static_cast<PictureMinigame&>(*copy).coverage.size() == static_cast<size_t>(game.VertexCount()));
    // Open builds it again.
    game.state = 0;
    game.Open();
    EXPECT_EQ(game.coverage.size(), static_cast<size_t>(game.VertexCount()));
}

TEST_F(PictureTest, TheMeshIsWrittenAsTwoTrianglesACellWithItsCoverageAlphaAndTheStatesComeBack) {
    Game game("p");
    Run(game);
    game.coverage[static_cast<size_t>(2 * 19 + 3)] = 1.0f;
    const uint32_t states[6] = {3, 4, 2, 1, 1, 0};
    device->SetRenderState(gfx::RenderState::SrcBlend, states[0]);
    device->SetRenderState(gfx::RenderState::DestBlend, states[1]);
    device->SetTextureStageState(0, gfx::StageState::AlphaOp, states[2]);
    device->SetRenderState(gfx::RenderState::ZEnable, states[3]);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, states[4]);
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, states[5]);
    auto current = [&] {
        std::vector<uint32_t> values(6, 0);
        device->GetRenderState(gfx::RenderState::SrcBlend, &values[0]);
        device->GetRenderState(gfx::RenderState::DestBlend, &values[1]);
        device->GetTextureStageState(0, gfx::StageState::AlphaOp, &values[2]);
        device->GetRenderState(gfx::RenderState::ZEnable, &values[3]);
        device->GetRenderState(gfx::RenderState::ZWriteEnable, &values[4]);
        device->GetRenderState(gfx::RenderState::AlphaBlendEnable, &values[5]);
        return values;
    };
    const std::vector<uint32_t> before = current();
    device->ClearCallLog();
    ASSERT_EQ(game.Draw(1.0f, device.get()), 0);
    EXPECT_EQ(current(), before);
    EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
    EXPECT_NE(Calls("DrawPrimitive")[0].find("720"), std::string::npos) << Calls("DrawPrimitive")[0];

    VertexBuffer* buffer = g_Application->GetVertexBufferManager().GetVertexBuffer(g_Application->GetScreenRenderer()->GetScreenQuadBuffer());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetVertexCount(), 2160);
    std::vector<VertexScreen> vertices(2160);
    uint8_t* data = nullptr;
    ASSERT_EQ(buffer->GetBuffer()->Lock(0, 0, &data, 0), 0);
    std::memcpy(vertices.data(), data, vertices.size() * sizeof(VertexScreen));
    buffer->GetBuffer()->Unlock();
    // Cell (3, 2): its second vertex is mesh vertex (3, 2) with coverage 1, its first (4, 2).
    const size_t k = static_cast<size_t>((2 * 18 + 3) * 6);
    EXPECT_EQ(vertices[k + 1].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(vertices[k].diffuse, 0x00FFFFFFu);
    const float cw = 368.0f / 18.0f;
    EXPECT_FLOAT_EQ(vertices[k + 1].x, static_cast<float>(static_cast<int32_t>(215.0f + 3.0f * cw - 1.0f)) + 0.5f);
    EXPECT_FLOAT_EQ(vertices[k + 1].y, static_cast<float>(Minigame::BoardOriginY() + 13 + 2 * 203 / 10 - 1) + 0.5f);
    EXPECT_FLOAT_EQ(vertices[k + 1].z, 10.0f);
    EXPECT_FLOAT_EQ(vertices[k + 2].v, 3.0f / 20.0f);

    // A failed lock ends the frame with the failure and leaves the states alone.
    device->FailCalls("VertexBuffer::Lock", 1);
    device->ClearCallLog();
    EXPECT_EQ(game.Draw(1.0f, device.get()), static_cast<int32_t>(0x80004005));
    EXPECT_EQ(current(), before);
    EXPECT_TRUE(Calls("SetRenderState").empty());
    EXPECT_TRUE(Calls("DrawPrimitive").empty());
}

}  // namespace
