// The match-three board's layers on the recording device: their order for an idle, a busy and a
// flashing frame, the bars filled from the bottom and the doors sliding in.

#include <gtest/gtest.h>

#include <algorithm>

#include "leveldata/well_known_assets.h"
#include "minigames/match_three_env.h"
#include "render/sprite_fixture.h"
#include "render/sprite_renderer.h"

namespace {

class MatchThreeDrawingTest : public MatchThreeTest {
  protected:
    void SetUp() override {
        MatchThreeTest::SetUp();
        g_Application->FreeQuadBatch();
    }
    void TearDown() override {
        g_FlyArrivalAnimation = -1;
        g_Application->FreeQuadBatch();
        MatchThreeTest::TearDown();
    }

    void Load(MatchThreeMinigame& board, const m3fix::BoardFile& file) {
        WriteData("m3/soup.txt", m3fix::Text(file));
        WriteBoardImages("soup", file.kinds, file.bars);
        board.dataFile = "data\\m3\\soup.txt";
        board.ReadHeader();
        board.Restart();
    }

    // What each draw showed, in order: the image's name without prefix and extension ("obj01",
    // "sel02", "back"), "burst" for the arrival animation, "+" for additive blending.
    std::vector<std::string> Drawn() const {
        std::vector<std::string> out = DrawList();
        for (std::string& name : out) {
            if (name.rfind("soup_", 0) == 0) name = name.substr(5);
            if (name.find("burst") != std::string::npos) name = name.back() == '+' ? "burst+" : "burst";
        }
        return out;
    }

    std::vector<std::string> Draw(const MatchThreeMinigame& board, float alpha = 1.0f) {
        device->ClearCallLog();
        board.DrawBoard(alpha, device.get());
        return Drawn();
    }

    // The texture rows (top, bottom) of the last immediate quad.
    static std::pair<float, float> LastQuadTextureRows() {
        const auto quad = ReadQuadBuffer<VertexScreen>(GetScreenRenderer()->GetScreenQuadBuffer());
        std::pair<float, float> rows{quad[0].v, quad[0].v};
        for (const VertexScreen& v : quad) rows = {std::min(rows.first, v.v), std::max(rows.second, v.v)};
        return rows;
    }
    static float LastQuadAlpha() {
        const auto quad = ReadQuadBuffer<VertexScreen>(GetScreenRenderer()->GetScreenQuadBuffer());
        return static_cast<float>(quad[0].diffuse >> 24) / 255.0f;
    }

    TestBoard board;
};

TEST_F(MatchThreeDrawingTest, AnIdleFrameDrawsGlowsUnderThePiecesAndTheFrameOnTop) {
    Load(board, m3fix::BoardFile{});
    Inject(board, {"012"});
    board.goalTarget = 4;
    board.goalCount = 2;
    board.hoverCell = 0;
    board.selectedCell = 2;
    EXPECT_EQ(Draw(board),
              (std::vector<std::string>{"back", "sel01+", "sel01+", "obj01", "obj02", "obj03", "bar", "sel02"}));
    // The hovered cell is the selected one: one glow.
    board.hoverCell = 2;
    EXPECT_EQ(Draw(board), (std::vector<std::string>{"back", "sel01+", "obj01", "obj02", "obj03", "bar", "sel02"}));
    EXPECT_NEAR(LastQuadAlpha(), 1.0f, 0.01f);
}

TEST_F(MatchThreeDrawingTest, ABusyFrameHidesTheGlowsAndDrawsFlyingPiecesOverBarsAndDoors) {
    Load(board, m3fix::BoardFile{});
    Inject(board, {"012"});
    board.goalTarget = 4;
    board.goalCount = 1;
    board.doorSlide = 0.5f;
    board.hoverCell = 0;
    board.selectedCell = 2;
    board.boardBusy = 1;
    MatchThreePiece& flying = *board.GetPieceAt(1, 0);
    flying.StartFlight(flying.position, Vector3(600, 40, 0));
    flying.state = MatchThreePiece::kFlying;
    flying.timer = 0.5f;
    EXPECT_EQ(Draw(board), (std::vector<std::string>{"back", "obj01", "obj03", "bar", "door", "obj02", "sel02"}));
    // Near its goal the burst plays over it; once faded (timer 1.5) only the burst is left.
    g_FlyArrivalAnimation = AddAnimation("burst", 8);
    ASSERT_GE(g_FlyArrivalAnimation, 0);
    flying.timer = 0.95f;
    flying.opacity = 0.9f;
    EXPECT_EQ(Draw(board),
              (std::vector<std::string>{"back", "obj01", "obj03", "bar", "door", "obj02", "burst+", "sel02"}));
    flying.timer = 1.6f;
    flying.opacity = 0.0f;
    EXPECT_EQ(Draw(board), (std::vector<std::string>{"back", "obj01", "obj03", "bar", "door", "burst+", "sel02"}));
}

TEST_F(MatchThreeDrawingTest, TheWinFlashDoublesTheLayersAndFadesTheHighlights) {
    Load(board, m3fix::BoardFile{});
    Inject(board, {"012"});
    board.goalTarget = 2;
    board.goalCount = 2;
    board.doorSlide = 1.0f;
    board.hoverCell = 0;
    board.selectedCell = 2;
    board.effectTimer = 0.25f;  // highlights at half, flash at half
    EXPECT_EQ(Draw(board), (std::vector<std::string>{"back", "back+", "sel01+", "sel01+", "obj01", "obj01+", "obj02",
                                                     "obj02+", "obj03", "obj03+", "bar", "bar+", "door", "door+",
                                                     "sel02"}));
    EXPECT_NEAR(LastQuadAlpha(), 0.5f, 0.01f);
    board.effectTimer = 0.6f;  // highlights gone, flash 0.8 on its way down
    EXPECT_EQ(Draw(board), (std::vector<std::string>{"back", "back+", "obj01", "obj01+", "obj02", "obj02+", "obj03",
                                                     "obj03+", "bar", "bar+", "door", "door+"}));
    EXPECT_NEAR(LastQuadAlpha(), 0.8f, 0.01f);
    board.effectTimer = 1.2f;  // all over
    EXPECT_EQ(Draw(board), (std::vector<std::string>{"back", "obj01", "obj02", "obj03", "bar", "door"}));
}

TEST_F(MatchThreeDrawingTest, BarsFillFromTheBottom) {
    Load(board, m3fix::BoardFile{});
    Inject(board, {"012"});
    const struct {
        int32_t count, target;
        float fill;
    } cases[] = {{0, 4, 0.0f}, {2, 4, 0.5f}, {4, 4, 1.0f}, {9, 4, 1.0f}, {3, 0, 0.0f}, {-2, 4, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.target));
        board.goalCount = c.count;
        board.goalTarget = c.target;
        const auto drawn = Draw(board);
        ASSERT_EQ(drawn.back(), "bar");
        const auto quad = LastQuad();  // left, top, width, height
        EXPECT_NEAR(quad[3], 32.0f * c.fill, 0.01f);
        if (c.fill == 0.0f) continue;  // nothing visible
        // The bar image is 8 x 32 at (650, 60) on the board, whose origin is (0, 77).
        EXPECT_NEAR(quad[1] + quad[3], 77.0f + 60.0f + 32.0f, 0.01f);
        const auto rows = LastQuadTextureRows();
        EXPECT_NEAR(rows.first, 1.0f - c.fill, 0.001f);
        EXPECT_NEAR(rows.second, 1.0f, 0.001f);
    }
}

TEST_F(MatchThreeDrawingTest, BarLayoutTilesFadeWithTheirDoorAndWithAKindChange) {
    m3fix::BoardFile file;
    file.kinds = 4;
    file.bars = 2;
    file.barGoals = {{{600, 20}, {620, 40}, 3}, {{600, 200}, {620, 220}, 4}};
    file.doors = {{500, 100}, {500, 300}};
    Load(board, file);
    Inject(board, {"0132"});
    board.barCount = 2;
    EXPECT_EQ(Draw(board), (std::vector<std::string>{"back", "tile", "tile", "obj01", "obj02", "obj04", "obj03",
                                                     "bar01", "bar02"}));
    // Kind 1's door has slid in fully: its tile is drawn at opacity 0; kind 0's goal is not met.
    board.goalCounts = {0, 4};
    board.doorSlides = {0.0f, 1.0f};
    EXPECT_EQ(Draw(board), (std::vector<std::string>{"back", "tile", "tile", "obj01", "obj02", "obj04", "obj03",
                                                     "bar01", "bar02", "door02"}));
    EXPECT_NEAR(LastQuadAlpha(), 1.0f, 0.01f);
    // Kind 0 changing into a filler, half-way: the tile at 0.6 x 0.5, both images cross-fading.
    board.doorSlides = {0.0f, 0.0f};
    MatchThreePiece& changing = *board.GetPieceAt(0, 0);
    changing.state = MatchThreePiece::kChangingKind;
    changing.nextKind = 3;
    changing.timer = 0.5f;
    EXPECT_EQ(Draw(board), (std::vector<std::string>{"back", "tile", "tile", "obj01", "obj04", "obj02", "obj04",
                                                     "obj03", "bar01", "bar02"}));
}

TEST_F(MatchThreeDrawingTest, TheHintGlowPulsesOnBothHintedPieces) {
    Load(board, m3fix::BoardFile{});
    Inject(board, {"012"});
    board.hintCellA = 0;
    board.hintCellB = 1;
    board.hintPulseTimer = 0.75f;
    EXPECT_EQ(Draw(board), (std::vector<std::string>{"back", "obj01", "obj01+", "obj02", "obj02+", "obj03", "bar"}));
    board.hintCellB = 3;  // off the grid: no glow
    EXPECT_EQ(Draw(board), (std::vector<std::string>{"back", "obj01", "obj02", "obj03", "bar"}));
}

TEST_F(MatchThreeDrawingTest, AnEmptyImageListDrawsNothing) {
    board.dataFile = "data\\m3\\none.txt";
    board.ReadHeader();
    board.Restart();
    EXPECT_TRUE(Draw(board).empty());
}

}  // namespace
