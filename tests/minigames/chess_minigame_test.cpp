// The chess knight: legal targets from the allowed table and the knight's jump, the squares
// under the pointer (off the board left of and above it), the two-leg move of 0.6 s that
// ignores input and the hint, the hint's route, the win on landing, and on the OpenGL device
// the additive tint of a target square.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board_gl_env.h"
#include "fixtures/mini_boards.h"
#include "gui/mouse_cursor.h"
#include "leveldata/minigame_hud_assets.h"
#include "leveldata/texture_ids.h"
#include "minigame_env.h"
#include "minigames/chess_minigame.h"
#include "minigames/minigame_factory.h"
#include "platform/cp1251.h"

namespace {

using Chess = Probe<ChessMinigame>;

class ChessTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        mgfix::WriteChessImages(DataPath(""));
        savedWhite = g_TextureIds.TexWhite01;
        // The plain white texture becomes TexWhite01, which the board uses for its target marks
        // ("white01+" in the draw lists). TearDown restores the saved id.
        g_TextureIds.TexWhite01 = FindOrAddPlainTexture("white01.png");
    }
    void TearDown() override {
        g_TextureIds.TexWhite01 = savedWhite;
        MinigameTest::TearDown();
    }

    // An update of 0.6 s takes the game into the running state, and the sounds of the opening are
    // cleared.
    std::unique_ptr<Chess> Running() {
        auto game = std::make_unique<Chess>("chess");
        game->Open();
        game->Update(0.6f, nullptr, nullptr);
        EXPECT_EQ(game->state, 2);
        game->sounds.clear();
        return game;
    }
    // The screen point of a square's centre.
    static std::array<int32_t, 2> OnSquare(const ChessMinigame& game, int32_t square) {
        const Vector3 centre = game.SquareCentre(square);
        return {Minigame::BoardOriginX() + static_cast<int32_t>(centre.x),
                Minigame::BoardOriginY() + static_cast<int32_t>(centre.y)};
    }
    // The cursor is moved there as well as passed to OnMouseDown, so code that reads the cursor
    // sees the same point.
    static void Press(ChessMinigame& game, int32_t square, int32_t button = 0) {
        const auto at = OnSquare(game, square);
        g_Application->GetMouseCursor().SetPosition(at[0], at[1]);
        game.OnMouseDown(at[0], at[1], button, nullptr, nullptr);
    }
    static std::vector<int32_t> Targets(const ChessMinigame& game) {
        std::vector<int32_t> targets;
        for (int32_t s = 0; s < 64; ++s) {
            if (game.IsLegalTarget(s)) targets.push_back(s);
        }
        return targets;
    }

    int32_t savedWhite = -1;
};

TEST_F(ChessTest, FromTheStartTheTargetsAre46And53AndOnlyThoseTakeAPress) {
    auto game = Running();
    // The knight starts on square 63 at (580, 403). With squares 52 pixels wide, that is 190 + 7 x
    // 52 + 26 across and 13 + 7 x 52 + 26 down.
    EXPECT_EQ(Targets(*game), (std::vector<int32_t>{46, 53}));
    EXPECT_EQ(game->knightPosition.x, 580.0f);
    EXPECT_EQ(game->knightPosition.y, 403.0f);
    // Pressing squares that are not targets, the knight's own square among them, leaves
    // targetSquare at -1 and plays nothing.
    for (int32_t square : {61, 62, 63, 0}) {
        Press(*game, square);
        EXPECT_EQ(game->targetSquare, -1) << square;
    }
    EXPECT_TRUE(game->sounds.empty());
    // Every button acts alike.
    Press(*game, 53, 2);
    EXPECT_EQ(game->targetSquare, 53);
    ASSERT_EQ(game->Ids(), (std::vector<int32_t>{kSoundMgClick, kSoundMgChess}));
    // The move sound's x is the knight's starting x, origin + 580.
    EXPECT_EQ(game->sounds[1].x, static_cast<float>(Minigame::BoardOriginX() + 580));
}

TEST_F(ChessTest, AnAllowedSquareOutOfReachAndAForbiddenJumpAreRefused) {
    auto game = Running();
    // Only the square is changed, not the drawn position, which is enough for IsLegalTarget.
    game->knightSquare = 46;
    EXPECT_FALSE(game->IsLegalTarget(36));  // a jump away, forbidden
    Press(*game, 36);
    EXPECT_EQ(game->targetSquare, -1);
    EXPECT_FALSE(game->IsLegalTarget(29));  // forbidden too
    EXPECT_TRUE(game->IsLegalTarget(31));
    EXPECT_TRUE(game->IsLegalTarget(63));  // back to a square already visited
}

TEST_F(ChessTest, PointsLeftOfOrAboveTheBoardAreOffItNotOnItsFirstColumnOrRow) {
    ChessMinigame game("chess");
    // The board spans x 190 to 605 and y 13 to 428, which is 416 pixels or eight squares of 52.
    // Points up to 51 pixels left of or above it still give -1 rather than column or row 0, as
    // truncating division would.
    for (int32_t d = 1; d <= 51; ++d) {
        EXPECT_EQ(game.SquareAt(190 - d, 20), -1) << d;
        EXPECT_EQ(game.SquareAt(200, 13 - d), -1) << d;
    }
    EXPECT_EQ(game.SquareAt(190, 13), 0);
    EXPECT_EQ(game.SquareAt(605, 428), 63);
    EXPECT_EQ(game.SquareAt(606, 428), -1);
    EXPECT_EQ(game.SquareAt(605, 429), -1);
}

TEST_F(ChessTest, AMoveSlidesTheLongLegThenTheShortOneIn06SecondsAndIgnoresInputAndTheHint) {
    auto game = Running();
    Press(*game, 53);  // two columns left, one row up
    game->sounds.clear();
    struct Step {
        float dt;
        float x;
        float y;
    };
    // The long leg covers two columns, 104 px, in 0.4 s: x is 528 after 0.2 s and 476 after 0.4 s.
    // The short leg of one row, 52 px, is halfway at y 377 after 0.5 s.
    for (const Step& step : {Step{0.2f, 528.0f, 403.0f}, Step{0.2f, 476.0f, 403.0f}, Step{0.1f, 476.0f, 377.0f}}) {
        game->Update(step.dt, nullptr, nullptr);
        EXPECT_NEAR(game->knightPosition.x, step.x, 0.01f);
        EXPECT_NEAR(game->knightPosition.y, step.y, 0.01f);
    }
    // During the move the knight still counts as standing on 63.
    EXPECT_EQ(game->knightSquare, 63);
    // Presses, hovers and the hint do nothing during the move; the hint keeps its charge.
    Press(*game, 46);
    EXPECT_EQ(game->targetSquare, 53);
    const auto at = OnSquare(*game, 46);
    game->OnMouseMove(at[0], at[1]);
    EXPECT_EQ(game->hoverSquare, -1);
    game->UseHint();
    EXPECT_EQ(game->hintCooldown, 0.0f);
    EXPECT_TRUE(game->sounds.empty());
    // The extra 0.0001 s takes the total past 0.6 s, so the move is finished.
    game->Update(0.1001f, nullptr, nullptr);
    EXPECT_EQ(game->knightSquare, 53);
    EXPECT_EQ(game->targetSquare, -1);
    EXPECT_EQ(game->knightPosition.x, 476.0f);
    // The knight ends at square 53's centre, (190 + 5 x 52 + 26, 13 + 6 x 52 + 26) = (476, 351).
    EXPECT_EQ(game->knightPosition.y, 351.0f);
    // Idle again: the hover finds a target.
    const auto next = OnSquare(*game, 38);
    game->OnMouseMove(next[0], next[1]);
    EXPECT_EQ(game->hoverSquare, 38);
}

TEST_F(ChessTest, HintsJumpAlongTheRouteToTheGoalAndAFourthIsRefused) {
    auto game = Running();
    std::vector<int32_t> route;
    for (int32_t i = 0; i < 4; ++i) {
        // The cooldown is zeroed before each hint, so only the route itself can refuse the fourth
        // one.
        game->hintCooldown = 0.0f;
        game->sounds.clear();
        const size_t effects = world.Effects().size();
        game->UseHint();
        route.push_back(game->knightSquare);
        if (i < 3) {
            EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgHintActivate});
            EXPECT_EQ(world.Effects().size() - effects, 23u);
            EXPECT_EQ(game->hintCooldown, 45.0f);
        } else {
            EXPECT_TRUE(game->sounds.empty());
            EXPECT_EQ(game->hintCooldown, 0.0f);
        }
    }
    // The route runs 63 to 43, 32 and then 0, the goal. The fourth hint leaves the knight on 0.
    EXPECT_EQ(route, (std::vector<int32_t>{43, 32, 0, 0}));
    // (216, 39) is square 0's centre: 190 + 26 and 13 + 26.
    EXPECT_EQ(game->knightPosition.x, 216.0f);
    EXPECT_EQ(game->knightPosition.y, 39.0f);
    // The win starts in the next running frame.
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game->effectTimer, 0.0f);
}

TEST_F(ChessTest, LandingOnTheGoalStartsTheWinInThatFrameAndHidesTheTargets) {
    AddText(191, "Checkmate");
    auto game = Running();
    game->knightSquare = 17;
    // The knight is put on 17 both by square and by drawn position, so the next Draw shows the
    // targets from 17.
    game->knightPosition = game->SquareCentre(17);
    game->LoadResources();
    device->ClearCallLog();
    game->Draw(1.0f, device.get());
    const auto before = DrawList();
    EXPECT_EQ(std::count(before.begin(), before.end(), "white01+"), 3);  // 0, 2 and 32
    Press(*game, 0);
    // A 0.6 s frame completes the move. The win starts in that same frame, and the flash sound is
    // the last one played.
    game->Update(0.6f, nullptr, nullptr);
    EXPECT_EQ(game->knightSquare, 0);
    EXPECT_EQ(game->effectTimer, 0.0f);
    EXPECT_EQ(game->Ids().back(), kSoundMgFlash);
    device->ClearCallLog();
    game->Draw(1.0f, device.get());
    const auto after = DrawList();
    EXPECT_EQ(std::count(after.begin(), after.end(), "white01+"), 0);
    // 2.1 / 1.3 seconds later the window closes solved with the win text.
    game->Update(1.6f, nullptr, nullptr);
    // The window closes once the effect timer passes 2.1 / 1.3 ≈ 1.615 s. At 1.6 s it is still
    // open; at 1.7 s it is solved and in state 3.
    EXPECT_EQ(game->state, 2);
    game->Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(game->solved, 1);
    EXPECT_EQ(game->state, 3);
    ASSERT_EQ(world.textBalloons.size(), 1u);
    EXPECT_EQ(world.textBalloons[0]->Text, "Checkmate");
}

TEST_F(ChessTest, TheCloneCarriesTheKnightAndRestartPutsItBack) {
    auto game = Running();
    Press(*game, 46);
    game->Update(0.2f, nullptr, nullptr);
    // The copy is taken 0.2 s into the move to 46, so the mid-move fields are the ones checked.
    auto copy = game->Clone();
    auto& chess = dynamic_cast<ChessMinigame&>(*copy);
    EXPECT_EQ(chess.targetSquare, 46);
    EXPECT_EQ(chess.moveTime, game->moveTime);
    EXPECT_EQ(chess.knightPosition.x, game->knightPosition.x);
    EXPECT_EQ(chess.hintPeriod, 45.0f);
    // Image slot 2 of the copy holds the white texture set in SetUp.
    EXPECT_EQ(chess.GetImageId(2), g_TextureIds.TexWhite01);
    chess.Restart();
    EXPECT_EQ(chess.knightSquare, 63);
    EXPECT_EQ(chess.targetSquare, -1);
    static constexpr const auto& title = "Мушкетеры. Шахматы"_cp1251;
    // The factory builds a ChessMinigame from this title.
    EXPECT_NE(dynamic_cast<ChessMinigame*>(CreateMinigame(title).get()), nullptr);
}

using ChessGlTest = OnGlDevice<ChessTest>;

TEST_F(ChessGlTest, ATargetSquareShowsItsAdditiveTint) {
    auto game = Running();
    // At a highlight phase of 0.5 the tint is at its peak.
    game->highlightPhase = 0.5f;  // the pulse at its peak
    const gfxtest::Image image = DrawnFrame(*game);
    const Vector3 target = game->SquareCentre(53);  // a dark square
    const Vector3 plain = game->SquareCentre(45);
    const uint32_t base = AtBoard(image, static_cast<int32_t>(plain.x), static_cast<int32_t>(plain.y));
    EXPECT_EQ(base, 0x404040u);
    // The tinted square is expected to equal the plain square plus 0x501400 per channel: 0x404040
    // + 0x501400 = 0x905440.
    EXPECT_EQ(AtBoard(image, static_cast<int32_t>(target.x), static_cast<int32_t>(target.y)),
              base + 0x501400u);
}

}  // namespace
