// The wires puzzle: snapping onto places, swaps, the background corner, the wrong board that
// flies back, turning, the hint and its blink, the win.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "minigames/wires_minigame.h"
#include "platform/cp1251.h"
#include "tray_game_env.h"

namespace {

// The data file and the picture prefix; WriteWires numbers the piece pictures 1 to 3 and writes
// picture 4 as a 200 x 100 dark grey picture.
constexpr const char* kPath = "data\\holmes_minigame\\holmes_wires.txt";
constexpr const char* kPrefix = "data\\wires\\wire";
// The cp1251 title that the factory maps to WiresMinigame.
static constexpr const auto& kWires = "Холмс. Соединить провода"_cp1251;

// Places (centres) of pieces 0, 1, 2, then the background's corner.
const Vector3 kPlaces[3] = {{400, 100, 0}, {460, 100, 0}, {520, 100, 0}};

class WiresTest : public TrayGameTest {
  protected:
    // The records hold three pieces with the given rotation flag, then the three places, then
    // (380, 60). The 25 in the third record matches the snap radius that the snap test checks.
    void WriteWires(int32_t rotation) {
        trayfix::TrayDataDesc desc;
        desc.prefix = kPrefix;
        desc.records = {{3, rotation}, {9, 10}, {25, 0}, {400, 100}, {460, 100}, {520, 100}, {380, 60}};
        WriteDataFile(kPath, desc);
        for (int32_t i = 1; i <= 3; ++i) WritePiecePicture(kPrefix, i, trayfix::CornerCutPiece(30, 20, 3, 5));
        WritePiecePicture(kPrefix, 4, texfix::Picture(200, 100, 0xFF303030u));
    }

    // Three 0.25 s updates take the game to state 2. The pieces are then spread to (60 + 60i, 80 +
    // 100i), so pieces 0, 1 and 2 sit at (60, 80), (120, 180) and (180, 280). No two pieces
    // overlap and none sits on a place, so a press hits exactly one piece. TakeSounds drops the
    // sounds played while opening.
    std::unique_ptr<WiresMinigame> OpenWires(int32_t rotation = 0) {
        WriteWires(rotation);
        auto game = std::make_unique<WiresMinigame>(kWires.c_str(), kPath);
        game->LoadResources();
        game->Open();
        for (int i = 0; i < 3; ++i) game->Update(0.25f, nullptr, nullptr);
        EXPECT_EQ(game->state, 2);
        for (const auto& piece : game->Pieces()) {
            const_cast<PuzzlePiece&>(*piece).position = Vector3(60.0f + 60.0f * piece->index, 80.0f + 100.0f * piece->index, 0.0f);
        }
        TakeSounds();
        return game;
    }

    // Pieces() reorders as pieces are picked up, so pieces are found by their index. An index that
    // matches no piece falls back to the first piece in the list.
    static PuzzlePiece& ByIndex(WiresMinigame& game, int32_t index) {
        for (const auto& piece : game.Pieces()) {
            if (piece->index == index) return const_cast<PuzzlePiece&>(*piece);
        }
        return const_cast<PuzzlePiece&>(*game.Pieces()[0]);
    }
    // Board coordinates become screen coordinates by adding the board origin. The cursor is moved
    // there too, so the game sees the same point through the mouse cursor. Returns OnMouseDown's
    // result.
    static int32_t Press(WiresMinigame& game, float bx, float by, int32_t button = 0) {
        const int32_t x = static_cast<int32_t>(bx) + Minigame::BoardOriginX();
        const int32_t y = static_cast<int32_t>(by) + Minigame::BoardOriginY();
        PointAt(x, y);
        return game.OnMouseDown(x, y, button, nullptr, nullptr);
    }
    // A picked-up piece moves to the end of the list, and the carried slot is that last position.
    static void PickUp(WiresMinigame& game, int32_t index) {
        const PuzzlePiece& piece = ByIndex(game, index);
        Press(game, piece.position.x, piece.position.y);
        ASSERT_EQ(game.GetCarriedPiece(), static_cast<int32_t>(game.Pieces().size()) - 1) << index;
        ASSERT_EQ(game.Pieces().back()->index, index);
    }
    // Dropping on the exact centre of the place keeps the snap out of question, so the piece must
    // end up placed.
    static void PlaceOn(WiresMinigame& game, int32_t index, int32_t place) {
        PickUp(game, index);
        game.PutDownHeldPiece(kPlaces[place].x, kPlaces[place].y);
        ASSERT_EQ(ByIndex(game, index).state, kPiecePlaced);
    }
};

// Distances from place 1: (15, 20) is exactly 25 and snaps, while (15, 21) is about 25.8 and
// returns. The x and y offsets 25 and 26 and a negative offset check the same limit. Each case
// uses a fresh game.
TEST_F(WiresTest, PutDownSnapsAtTheSnapDistanceAndNotOnePixelFarther) {
    const struct {
        float dx;
        float dy;
        bool placed;
    } cases[] = {{15, 20, true}, {15, 21, false}, {25, 0, true}, {26, 0, false}, {0, -25, true}, {0, 0, true}};
    for (const auto& c : cases) {
        auto game = OpenWires();
        PickUp(*game, 1);
        TakeSounds();
        game->PutDownHeldPiece(kPlaces[1].x + c.dx, kPlaces[1].y + c.dy);
        const PuzzlePiece& piece = ByIndex(*game, 1);
        EXPECT_EQ(piece.state == kPiecePlaced, c.placed) << c.dx << "," << c.dy;
        if (c.placed) {
            EXPECT_TRUE(piece.position.Equals(kPlaces[1]));
            EXPECT_EQ(TakeSounds(), std::vector<std::string>{"mg_set"});
        } else {
            EXPECT_EQ(piece.state, kPieceReturning);
            EXPECT_EQ(TakeSounds(), std::vector<std::string>{"mg_puzzle_fail"});
        }
    }
}

// Piece 0 sits on place 1. Dropping piece 2 near that place snaps piece 2 to the centre and lifts
// piece 0 into the hand at the press point (3, -2 off). Piece 0 becomes free, goes to the top of
// the list and takes carried slot 2, the last of three.
TEST_F(WiresTest, PutDownOnAnOccupiedPlaceBringsItsPieceIntoTheHand) {
    auto game = OpenWires();
    PlaceOn(*game, 0, 1);
    PickUp(*game, 2);
    Press(*game, kPlaces[1].x + 3, kPlaces[1].y - 2);
    const PuzzlePiece& two = ByIndex(*game, 2);
    EXPECT_EQ(two.state, kPiecePlaced);
    EXPECT_TRUE(two.position.Equals(kPlaces[1]));
    const PuzzlePiece& zero = ByIndex(*game, 0);
    EXPECT_EQ(game->GetCarriedPiece(), 2);
    EXPECT_EQ(game->Pieces().back()->index, 0);
    EXPECT_EQ(zero.state, kPieceFree);
    EXPECT_TRUE(zero.position.Equals(Vector3(kPlaces[1].x + 3, kPlaces[1].y - 2, 0)));
}

// (380, 60) appears in the data file, yet a piece dropped there still returns.
TEST_F(WiresTest, TheBackgroundCornerNeverCatches) {
    auto game = OpenWires();
    PickUp(*game, 0);
    game->PutDownHeldPiece(380, 60);
    EXPECT_EQ(ByIndex(*game, 0).state, kPieceReturning);
}

// Pieces 0 and 1 are swapped, so the full board is wrong. One update sends every piece back to x
// 230 at a random height between 30 and 414, with all three heights distinct. The win timer stays
// negative, so it is not running.
TEST_F(WiresTest, FullBoardWithOneWrongPieceFliesBackAtNewRandomHeights) {
    auto game = OpenWires();
    PlaceOn(*game, 0, 1);
    PlaceOn(*game, 1, 0);
    PlaceOn(*game, 2, 2);
    game->Update(0.01f, nullptr, nullptr);
    std::set<float> heights;
    for (const auto& piece : game->Pieces()) {
        EXPECT_EQ(piece->state, kPieceReturning);
        EXPECT_EQ(piece->target.x, 245.0f - 15.0f);
        EXPECT_GE(piece->target.y, 30.0f);
        EXPECT_LE(piece->target.y, 414.0f);
        heights.insert(piece->target.y);
    }
    EXPECT_EQ(heights.size(), 3u);
    EXPECT_LT(game->GetWinTimer(), 0.0f);
    // They land in the tray; then the right board wins.
    for (int i = 0; i < 10; ++i) game->Update(0.1f, nullptr, nullptr);
    for (const auto& piece : game->Pieces()) {
        EXPECT_EQ(piece->state, kPieceFree);
        const_cast<PuzzlePiece&>(*piece).position = Vector3(60.0f + 60.0f * piece->index, 80.0f + 100.0f * piece->index, 0.0f);
    }
    for (int32_t i = 0; i < 3; ++i) PlaceOn(*game, i, i);
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game->GetWinTimer(), 0.0f);
}

// With rotation on, the pieces are given quarter turns 0, 1 and 2 and each is placed on its own
// place. This still starts the win timer at 0. The game then leaves state 2 after about 1.54 s,
// within one 0.01 s step, and is marked solved.
TEST_F(WiresTest, WrongQuarterTurnOnAPlacedPieceStillCountsAsRight) {
    auto game = OpenWires(1);
    for (int32_t i = 0; i < 3; ++i) {
        ByIndex(*game, i).quarterTurn = i;
        PlaceOn(*game, i, i);
    }
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game->GetWinTimer(), 0.0f);
    float elapsed = 0.0f;
    while (game->state == 2 && elapsed < 5.0f) {
        game->Update(0.01f, nullptr, nullptr);
        elapsed += 0.01f;
    }
    EXPECT_NEAR(elapsed, 1.54f, 0.011f);
    EXPECT_EQ(game->solved, 1);
}

// Runs once with rotation on and once with it off. A right press on an empty spot returns 1 and
// changes no piece. With rotation on, a carried piece at turn 3 wraps to 0 and then to 1; with
// rotation off it stays at 3. The piece stays carried in slot 2 either way.
TEST_F(WiresTest, RightButtonTurnsOnlyWithRotationOn) {
    for (int32_t rotation : {1, 0}) {
        auto game = OpenWires(rotation);
        // With an empty hand nothing turns.
        std::vector<int32_t> turns;
        for (const auto& piece : game->Pieces()) turns.push_back(piece->quarterTurn);
        EXPECT_EQ(Press(*game, 100, 300, 2), 1);
        for (size_t k = 0; k < turns.size(); ++k) EXPECT_EQ(game->Pieces()[k]->quarterTurn, turns[k]);
        PickUp(*game, 0);
        PuzzlePiece& held = ByIndex(*game, 0);
        held.quarterTurn = 3;
        Press(*game, 600, 300, 2);
        EXPECT_EQ(held.quarterTurn, rotation != 0 ? 0 : 3);
        Press(*game, 600, 300, 2);
        EXPECT_EQ(held.quarterTurn, rotation != 0 ? 1 : 3);
        EXPECT_EQ(game->GetCarriedPiece(), 2);
    }
}

// The hinted piece is raised to the top, so GetHintedPiece returns slot 2 and the piece that was
// second from the top ends up last in the list. The hint adds at least six world effects.
TEST_F(WiresTest, HintPointsAtTheTopmostPieceNotOnItsOwnPlace) {
    auto game = OpenWires();
    // The topmost piece sits on its own place: passed over.
    PlaceOn(*game, 2, 2);
    const int32_t below = game->Pieces()[1]->index;
    EXPECT_EQ(game->UseHint(), 0);
    EXPECT_EQ(game->GetHintedPiece(), 2);
    EXPECT_EQ(game->Pieces().back()->index, below);
    EXPECT_GE(g_GameWorld->Effects().size(), 6u);

    // The piece in the hand is hinted too, and the hand follows it.
    game->hintCooldown = 0.0f;
    PickUp(*game, 0);
    EXPECT_EQ(game->GetHintedPiece(), -1);
    game->UseHint();
    EXPECT_EQ(game->GetHintedPiece(), 2);
    EXPECT_EQ(game->GetCarriedPiece(), 2);
    EXPECT_EQ(game->Pieces().back()->index, 0);

    // A piece on a wrong place is not on its own: it is hinted.
    game->PutDownHeldPiece(kPlaces[1].x, kPlaces[1].y);
    // Piece 0 now sits on place 1, which is not its own, so it is hinted again.
    game->hintCooldown = 0.0f;
    game->UseHint();
    EXPECT_EQ(game->Pieces().back()->index, 0);
}

// Presses with buttons 0, 1 and 2 on an empty spot each clear the hint. TakeSounds first drops the
// hint's own sounds, so the 1.5 s update that follows must start none.
TEST_F(WiresTest, AnyPressEndsTheBlink) {
    for (int32_t button : {0, 1, 2}) {
        auto game = OpenWires();
        game->UseHint();
        ASSERT_EQ(game->GetHintedPiece(), 2);
        Press(*game, 700, 400, button);
        EXPECT_EQ(game->GetHintedPiece(), -1) << button;
        // No further blinks.
        TakeSounds();
        game->Update(1.5f, nullptr, nullptr);
        EXPECT_TRUE(TakeSounds().empty());
    }
}

// Piece 2 has no place, so ArrangeSolution leaves it where it was. The board then counts as wrong:
// all pieces return and the win timer does not start. Hinting and drawing still succeed.
TEST_F(WiresTest, PieceWithoutOwnPlaceCountsAsWrong) {
    // Three pieces, two positions: piece 2 has no place, and only position 0 catches.
    trayfix::TrayDataDesc desc;
    desc.prefix = kPrefix;
    desc.records = {{3, 0}, {9, 10}, {25, 0}, {400, 100}, {460, 100}};
    WriteDataFile(kPath, desc);
    for (int32_t i = 1; i <= 3; ++i) WritePiecePicture(kPrefix, i, trayfix::CornerCutPiece(30, 20, 3, 5));
    WiresMinigame game(kWires.c_str(), kPath);
    game.LoadResources();
    game.Open();
    for (int i = 0; i < 3; ++i) game.Update(0.25f, nullptr, nullptr);
    const Vector3 before = ByIndex(game, 2).position;
    game.ArrangeSolution();
    EXPECT_TRUE(ByIndex(game, 2).position.Equals(before));
    game.Update(0.01f, nullptr, nullptr);
    for (const auto& piece : game.Pieces()) EXPECT_EQ(piece->state, kPieceReturning);
    EXPECT_LT(game.GetWinTimer(), 0.0f);
    EXPECT_EQ(game.UseHint(), 0);
    EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
}

// Files with two places, one place, no places, a piece count of 257 and a count of -1. Each must
// load, go through up to three pick-and-drop rounds at place 0, hint, solve, update, draw and
// clone without failing. A file that yields no pieces skips the rounds.
TEST_F(WiresTest, ShortFilesBuildAndPlay) {
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> files = {
        {{3, 0}, {9, 10}, {25, 0}, {400, 100}, {460, 100}},  // two positions
        {{3, 0}, {9, 10}, {25, 0}, {400, 100}},               // one position
        {{3, 1}},                                             // none
        {{257, 0}, {9, 10}, {25, 0}, {400, 100}},
        {{-1, 0}},
    };
    for (const auto& records : files) {
        trayfix::TrayDataDesc desc;
        desc.prefix = kPrefix;
        desc.records = records;
        WriteDataFile(kPath, desc);
        for (int32_t i = 1; i <= 3; ++i) WritePiecePicture(kPrefix, i, trayfix::CornerCutPiece(30, 20, 3, 5));
        WiresMinigame game(kWires.c_str(), kPath);
        game.LoadResources();
        game.Open();
        for (int i = 0; i < 3; ++i) game.Update(0.25f, nullptr, nullptr);
        for (int32_t round = 0; round < 3 && !game.Pieces().empty(); ++round) {
            const Vector3 at = game.Pieces().back()->position;
            Press(game, at.x, at.y);
            Press(game, 400, 100);
        }
        game.UseHint();
        game.ArrangeSolution();
        for (int i = 0; i < 10; ++i) game.Update(0.25f, nullptr, nullptr);
        EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
        EXPECT_NE(game.Clone(), nullptr);
    }
}

}  // namespace
