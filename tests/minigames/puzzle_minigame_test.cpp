// The picture puzzle: snapping, turning, the tray, the hint, the layout and the win.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "flow/minigame_titles.h"
#include "flow/player_profile.h"
#include "minigames/puzzle_minigame.h"
#include "tray_game_env.h"

namespace {

constexpr const char* kPath = "data\\pz\\puzzle.txt";
constexpr const char* kPrefix = "data\\pz\\piece";
// The title is kept in code page 1251; the win test finds the profile flag through MinigameIndex
// with this same string.
static constexpr const auto& kRomeoGlass = "Ромео. Склеить стекло"_cp1251;

class PuzzleTest : public TrayGameTest {
  protected:
    // Two 40 x 30 pieces with 4-pixel transparent corners (6 at the top left), places (300, 100)
    // and (400, 200), snap tolerance 25, a 20 x 20 board and complete picture.
    void WritePuzzle(int32_t rotation, int32_t count = 2) {
        trayfix::TrayDataDesc desc;
        desc.prefix = kPrefix;
        desc.records = {{count, rotation}, {5, 6}, {25, 0}, {300, 100}, {400, 200}, {280, 40}, {280, 40}};
        WriteDataFile(kPath, desc);
        // Pictures are numbered from 1: the pieces take 1..count, the board takes count + 1 and
        // the complete picture count + 2.
        for (int32_t i = 1; i <= count; ++i) WritePiecePicture(kPrefix, i, trayfix::CornerCutPiece(40, 30, 4, 6));
        WritePiecePicture(kPrefix, count + 1, texfix::Picture(20, 20, 0xFF808080u));
        WritePiecePicture(kPrefix, count + 2, texfix::Picture(20, 20, 0xFFFFFFFFu));
    }

    std::unique_ptr<PuzzleMinigame> OpenPuzzle(int32_t rotation) {
        WritePuzzle(rotation);
        auto game = std::make_unique<PuzzleMinigame>(kRomeoGlass.c_str(), kPath);
        game->LoadResources();
        game->Open();
        // Three 0.25 s frames bring the game to the running state 2.
        for (int i = 0; i < 3; ++i) game->Update(0.25f, nullptr, nullptr);
        EXPECT_EQ(game->state, 2);
        // Apart in the tray, so that each can be picked up alone.
        for (const auto& piece : game->Pieces()) {
            // Piece i moves to (60 + 100 i, 100 + 150 i), that is (60, 100) and (160, 250), far
            // enough apart that a press hits only one of them.
            const_cast<PuzzlePiece&>(*piece).position = Vector3(60.0f + 100.0f * piece->index, 100.0f + 150.0f * piece->index, 0.0f);
        }
        // Sounds from opening are dropped, so each test checks only its own.
        TakeSounds();
        return game;
    }

    static PuzzlePiece& Piece(PuzzleMinigame& game, int32_t k) {
        // Pieces() hands out const entries; the tests cast that away to set state, turn and
        // position directly.
        return const_cast<PuzzlePiece&>(*game.Pieces()[static_cast<size_t>(k)]);
    }
    // Entry positions change as pieces are raised, so a piece is looked up by its index. The
    // result is -1 when no entry has that index.
    static int32_t EntryOf(PuzzleMinigame& game, int32_t index) {
        for (int32_t k = 0; k < static_cast<int32_t>(game.Pieces().size()); ++k) {
            if (game.Pieces()[static_cast<size_t>(k)]->index == index) return k;
        }
        return -1;
    }
    // Presses at a board point (the cursor moves there first).
    static int32_t Press(PuzzleMinigame& game, float bx, float by, int32_t button = 0) {
        // Board coordinates become screen coordinates by adding the board origin.
        const int32_t x = static_cast<int32_t>(bx) + Minigame::BoardOriginX();
        const int32_t y = static_cast<int32_t>(by) + Minigame::BoardOriginY();
        PointAt(x, y);
        return game.OnMouseDown(x, y, button, nullptr, nullptr);
    }
    // Picks up the piece of that index at its centre; it is then the carried (last) entry.
    static void PickUp(PuzzleMinigame& game, int32_t index) {
        // A press at the piece's centre picks it up and raises it, so afterwards it is both the
        // last entry and the carried one.
        const PuzzlePiece& piece = Piece(game, EntryOf(game, index));
        Press(game, piece.position.x, piece.position.y);
        ASSERT_EQ(game.GetCarriedPiece(), static_cast<int32_t>(game.Pieces().size()) - 1);
        ASSERT_EQ(game.Pieces().back()->index, index);
    }
};

// The constructor reads two pieces, no turning, a tray bottom of 424, and one texture id for each
// of entries 0..3 (two pieces, board, complete picture). Entries 4 and -1 have no id. Entry 2 is
// the board, picture number 03.
TEST_F(PuzzleTest, ConstructorRegistersPiecesBoardAndCompletePicture) {
    WritePuzzle(0);
    PuzzleMinigame game(kRomeoGlass.c_str(), kPath);
    EXPECT_EQ(game.GetPieceCount(), 2);
    EXPECT_EQ(game.GetRotationFlag(), 0);
    EXPECT_EQ(game.Tray().bottom, 424);
    for (int32_t entry = 0; entry < 4; ++entry) EXPECT_GE(game.GetImageTextureId(entry), 0) << entry;
    EXPECT_EQ(game.GetImageTextureId(4), -1);
    EXPECT_EQ(game.GetImageTextureId(-1), -1);
    EXPECT_EQ(game.hintPeriod, 15.0f);
    EXPECT_EQ(game.rulesShown, 1);
    EXPECT_EQ(g_Application->GetTextureManager().FindByName("data\\pz\\piece03.png"), game.GetImageTextureId(2));
}

// The drop point is the place plus the offset plus half the piece (20, 15), so the top-left corner
// lands at the offset. Snapping goes by distance. (15, 20) is exactly 25 away and snaps. (15.006,
// 20.008) is about 25.01 away and does not, though each axis alone is within 25. (-25, 0) snaps
// and (0, 25.01) does not.
TEST_F(PuzzleTest, DropSnapsWithinTheToleranceOnly) {
    // Top-left corner offsets from the place of piece 0 (300, 100); the piece is 40 x 30.
    const struct {
        float dx;
        float dy;
        bool placed;
    } cases[] = {{15.0f, 20.0f, true}, {15.006f, 20.008f, false}, {0.0f, 0.0f, true}, {-25.0f, 0.0f, true},
                 {0.0f, 25.01f, false}};
    for (const auto& c : cases) {
        auto game = OpenPuzzle(0);
        PickUp(*game, 0);
        TakeSounds();
        game->DropCarriedPiece(300.0f + c.dx + 20.0f, 100.0f + c.dy + 15.0f);
        const PuzzlePiece& piece = *game->Pieces().back();
        // The dropped piece stays the last entry, whether it was placed or not.
        EXPECT_EQ(piece.state == kPiecePlaced, c.placed) << c.dx << "," << c.dy;
        EXPECT_EQ(game->GetCarriedPiece(), -1);
        const std::vector<std::string> sounds = TakeSounds();
        ASSERT_EQ(sounds.size(), 1u);
        // Each drop plays one sound: success when the piece is placed, fail otherwise.
        EXPECT_EQ(sounds[0], c.placed ? "mg_puzzle_success" : "mg_puzzle_fail");
    }
}

// With turning on, the tray's bottom is 346. A piece turned 1, 2 or 3 quarters and dropped right
// on its place's centre still does not snap.
TEST_F(PuzzleTest, TurnedPieceNeverSnapsAndTwoRightPressesFromTurnTwoGiveZero) {
    auto game = OpenPuzzle(1);
    EXPECT_EQ(game->Tray().bottom, 346);
    PickUp(*game, 0);
    PuzzlePiece& piece = Piece(*game, game->GetCarriedPiece());
    for (int32_t turn = 1; turn < 4; ++turn) {
        piece.quarterTurn = turn;
        // The state is reset before each drop so that the check sees only this drop.
        piece.state = kPieceFree;
        game->DropCarriedPiece(320.0f, 115.0f);
        EXPECT_NE(piece.state, kPiecePlaced) << turn;
        // After the drop the piece lies where it was let go, and a press there picks it up for the
        // next turn.
        PickUp(*game, 0);
    }
    piece.quarterTurn = 2;
    TakeSounds();
    // Each right press turns the carried piece one quarter clockwise, 2 to 3 and then 3 to 0. The
    // press counts as handled and the piece stays carried.
    EXPECT_EQ(Press(*game, 500, 300, 2), 1);
    EXPECT_EQ(piece.quarterTurn, 3);
    EXPECT_EQ(Press(*game, 500, 300, 2), 1);
    EXPECT_EQ(piece.quarterTurn, 0);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"mg_puzzle_turn", "mg_puzzle_turn"}));
    EXPECT_EQ(game->GetCarriedPiece(), 1);
    // Upright now: it snaps.
    Press(*game, 320, 115);
    // Back at turn 0, the same drop point now snaps.
    EXPECT_EQ(piece.state, kPiecePlaced);
}

// The rotate button exists only when pieces turn. A middle press on its opaque area turns the
// carried piece from 3 to 0, plays a click and a turn sound, and keeps the piece carried.
TEST_F(PuzzleTest, RotateButtonTurnsTheCarriedPieceOnItsOpaquePixels) {
    UseRotateButton();
    auto game = OpenPuzzle(1);
    PickUp(*game, 0);
    PuzzlePiece& piece = *const_cast<PuzzlePiece*>(game->Pieces().back().get());
    piece.quarterTurn = 3;
    TakeSounds();
    // The button lies at (65, 441) of the 800 x 600 layout; its 8 x 8 top-left corner is clear.
    const int32_t x = Minigame::LayoutX() + 65;
    // The press lands 20 by 15 pixels into the button, on opaque pixels.
    const int32_t y = Minigame::LayoutY() + 441;
    PointAt(x + 20, y + 15);
    EXPECT_EQ(game->OnMouseDown(x + 20, y + 15, 1, nullptr, nullptr), 1);
    EXPECT_EQ(piece.quarterTurn, 0);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"menu_click_misc", "mg_puzzle_turn"}));
    EXPECT_EQ(game->GetCarriedPiece(), 1);
    // On the clear corner the middle button reaches the board, which ignores it.
    PointAt(x + 2, y + 2);
    game->OnMouseDown(x + 2, y + 2, 1, nullptr, nullptr);
    EXPECT_EQ(piece.quarterTurn, 0);
    EXPECT_TRUE(TakeSounds().empty());
    // Hovering it plays its sound once, on entering.
    game->OnMouseMove(x + 20, y + 15);
    // The second move stays on the button, so only one hover sound plays.
    game->OnMouseMove(x + 21, y + 15);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"menu_toggle_misc"});
    // Without turning pieces the button is not there: the press drops the piece.
    auto upright = OpenPuzzle(0);
    PickUp(*upright, 0);
    // Without the button this spot is plain board, and the left press drops the piece.
    upright->OnMouseDown(x + 20, y + 15, 0, nullptr, nullptr);
    EXPECT_EQ(upright->GetCarriedPiece(), -1);
}

// With or without turning, right and middle presses with nothing carried are handled (they return
// 1) but pick nothing up, turn nothing and play nothing.
TEST_F(PuzzleTest, RightWithoutACarriedPieceAndMiddleDoNothing) {
    for (int32_t rotation : {0, 1}) {
        auto game = OpenPuzzle(rotation);
        std::vector<int32_t> turns;
        for (const auto& piece : game->Pieces()) turns.push_back(piece->quarterTurn);
        const PuzzlePiece& top = *game->Pieces().back();
        EXPECT_EQ(Press(*game, top.position.x, top.position.y, 2), 1);
        EXPECT_EQ(Press(*game, top.position.x, top.position.y, 1), 1);
        EXPECT_EQ(game->GetCarriedPiece(), -1);
        for (size_t k = 0; k < turns.size(); ++k) EXPECT_EQ(game->Pieces()[k]->quarterTurn, turns[k]);
        EXPECT_TRUE(TakeSounds().empty());
        // Middle with a carried piece does not drop or turn it either.
        PickUp(*game, 1);
        const int32_t turn = game->Pieces().back()->quarterTurn;
        TakeSounds();
        // A middle press far from any piece, made while carrying one.
        Press(*game, 600, 300, 1);
        EXPECT_EQ(game->GetCarriedPiece(), 1);
        EXPECT_EQ(game->Pieces().back()->quarterTurn, turn);
        EXPECT_TRUE(TakeSounds().empty());
    }
}

TEST_F(PuzzleTest, EdgeDropIsPushedInsideAndAnInsideDropStays) {
    auto game = OpenPuzzle(0);
    PickUp(*game, 0);
    PuzzlePiece& piece = *const_cast<PuzzlePiece*>(game->Pieces().back().get());
    TakeSounds();
    // Piece 0 dropped at x 20 is pushed to 20 + 20 = 40 and flies back with the fail sound.
    Press(*game, 20, 200);
    EXPECT_EQ(piece.state, kPieceReturning);
    EXPECT_TRUE(piece.target.Equals(Vector3(40, 200, 0)));
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"mg_puzzle_fail"});
    // 20 pixels at 1000 a second: 0.02 s; it lands with "mg_cancel".
    game->Update(0.015f, nullptr, nullptr);
    EXPECT_EQ(piece.state, kPieceReturning);
    // 0.025 s in all passes the 0.02 s needed, so the piece lands free on its target with one
    // landing sound.
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(piece.state, kPieceFree);
    EXPECT_TRUE(piece.position.Equals(Vector3(40, 200, 0)));
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"mg_cancel"});

    PickUp(*game, 0);
    // An inside drop keeps the exact drop point, and both the pick-up sound and the drop's cancel
    // sound play.
    Press(*game, 100, 150);
    EXPECT_EQ(piece.state, kPieceFree);
    EXPECT_TRUE(piece.position.Equals(Vector3(100, 150, 0)));
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"mg_pickup", "mg_cancel"}));
}

// Dropped at x 700, the piece targets 245 - 20 = 225. After 0.2 s it has flown 200 pixels, to 500,
// where a press catches it; it becomes free and carried, and later frames no longer move it.
TEST_F(PuzzleTest, ReturningPieceCanBePickedUpInFlight) {
    auto game = OpenPuzzle(0);
    PickUp(*game, 0);
    Press(*game, 700, 300);
    PuzzlePiece& piece = *const_cast<PuzzlePiece*>(game->Pieces().back().get());
    ASSERT_EQ(piece.state, kPieceReturning);
    game->Update(0.2f, nullptr, nullptr);
    ASSERT_EQ(piece.state, kPieceReturning);
    const Vector3 inFlight = piece.position;
    EXPECT_NEAR(inFlight.x, 500.0f, 0.01f);
    Press(*game, inFlight.x, inFlight.y);
    EXPECT_EQ(game->GetCarriedPiece(), 1);
    EXPECT_EQ(piece.state, kPieceFree);
    game->Update(0.2f, nullptr, nullptr);
    EXPECT_TRUE(piece.position.Equals(inFlight));
}

// With every piece placed the hint finds nothing to raise. It still plays its sound and starts the
// full 15 s cooldown, and it adds no effects.
TEST_F(PuzzleTest, HintAfterArrangeSolutionHighlightsNothing) {
    auto game = OpenPuzzle(0);
    game->ArrangeSolution();
    EXPECT_EQ(game->UseHint(), 0);
    EXPECT_EQ(game->GetHintedPiece(), -1);
    EXPECT_EQ(game->hintCooldown, 15.0f);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"mg_hint_activate"});
    EXPECT_TRUE(g_GameWorld->Effects().empty());
}

TEST_F(PuzzleTest, HintRaisesTheTopUnplacedPieceAndAClickEndsTheHighlight) {
    auto game = OpenPuzzle(0);
    // With entry 1 placed, the only unplaced piece is at entry 0, and picking it up raises it to
    // entry 1.
    Piece(*game, 1).state = kPiecePlaced;
    const int32_t expectedIndex = game->Pieces()[0]->index;
    PickUp(*game, expectedIndex);
    EXPECT_EQ(game->UseHint(), 0);
    // The carried piece is the topmost unplaced one: it stays carried and is hinted.
    EXPECT_EQ(game->GetHintedPiece(), 1);
    EXPECT_EQ(game->GetCarriedPiece(), 1);
    // The hint adds at least six effects.
    EXPECT_GE(g_GameWorld->Effects().size(), 6u);
    // Blinks at 1, 2, 3, 4 seconds, ended at 5.
    TakeSounds();
    for (int i = 0; i < 4; ++i) game->Update(1.0f, nullptr, nullptr);
    EXPECT_EQ(game->GetHintedPiece(), 1);
    game->Update(1.0f, nullptr, nullptr);
    EXPECT_EQ(game->GetHintedPiece(), -1);
    EXPECT_EQ(TakeSounds().size(), 4u);

    game->hintCooldown = 0.0f;
    game->UseHint();
    ASSERT_EQ(game->GetHintedPiece(), 1);
    // Any middle press ends the highlight.
    Press(*game, 700, 400, 1);
    EXPECT_EQ(game->GetHintedPiece(), -1);
}

// While the cooldown runs, the hint does nothing and plays nothing.
TEST_F(PuzzleTest, HintRefusedWhileRecharging) {
    auto game = OpenPuzzle(0);
    game->hintCooldown = 3.0f;
    game->UseHint();
    EXPECT_EQ(game->GetHintedPiece(), -1);
    EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(PuzzleTest, LayoutOn1024x768) {
    g_Application->SetFrameForTesting(1024, 768, 6);
    auto game = OpenPuzzle(0);
    EXPECT_EQ(Minigame::BoardOriginX(), 112);
    EXPECT_EQ(Minigame::BoardOriginY(), 161);
    // The tray spans screen x 132 to 357: a piece dropped at screen x 130 is pushed to 132 + 20,
    // one dropped at 360 to 357 - 20.
    PickUp(*game, 0);
    // Screen x 130 is board x 18 and screen 360 is board 248. The targets become the limits 40 and
    // 225, shifted back by 112 for the check.
    PointAt(130, 300);
    game->OnMouseDown(130, 300, 0, nullptr, nullptr);
    EXPECT_EQ(game->Pieces().back()->target.x + 112.0f, 152.0f);
    PickUp(*game, 1);
    PointAt(360, 300);
    game->OnMouseDown(360, 300, 0, nullptr, nullptr);
    EXPECT_EQ(game->Pieces().back()->target.x + 112.0f, 337.0f);
}

TEST_F(PuzzleTest, WinLastsAbout1Point54SecondsAndRecordsTheProfileFlag) {
    // A profile is selected so the win has a record to write; it is deleted at the end.
    const int32_t profile = g_Application->AddProfile("tester");
    g_Application->SelectProfile(profile);
    auto game = OpenPuzzle(0);
    game->ArrangeSolution();
    float elapsed = 0.0f;
    // The first frame after ArrangeSolution starts the win: the timer is still 0 and the flash
    // sound plays.
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game->GetWinTimer(), 0.0f);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"mg_flash"});
    // The 5 s cap ends the loop if the state never leaves 2.
    while (game->state == 2 && elapsed < 5.0f) {
        game->Update(0.01f, nullptr, nullptr);
        elapsed += 0.01f;
    }
    // The tolerance allows about one 0.01 s frame beside float drift in elapsed.
    EXPECT_NEAR(elapsed, 1.54f, 0.011f);
    EXPECT_EQ(game->GetWinTimer(), 2.0f);
    EXPECT_EQ(game->solved, 1);
    EXPECT_EQ(game->state, 3);
    const PlayerProfile* record = g_Application->GetProfile(g_Application->GetCurrentProfileIndex());
    ASSERT_NE(record, nullptr);
    // The solved flag is stored at the index of this game's title.
    EXPECT_EQ(record->MinigameSolved[MinigameIndex(kRomeoGlass.c_str())], 1);
    g_Application->DeleteProfile(profile);
}

// The clone keeps the carried entry, the same number of points, its own piece objects with equal
// positions, the state and the title.
TEST_F(PuzzleTest, CloneCopiesTheBoardWithSeparatePieces) {
    auto game = OpenPuzzle(1);
    PickUp(*game, 1);
    std::unique_ptr<LevelMinigame> copy = game->Clone();
    auto* puzzle = dynamic_cast<PuzzleMinigame*>(copy.get());
    ASSERT_NE(puzzle, nullptr);
    EXPECT_EQ(puzzle->GetCarriedPiece(), 1);
    EXPECT_EQ(puzzle->Points().size(), game->Points().size());
    ASSERT_EQ(puzzle->Pieces().size(), 2u);
    EXPECT_NE(puzzle->Pieces()[0].get(), game->Pieces()[0].get());
    EXPECT_TRUE(puzzle->Pieces()[1]->position.Equals(game->Pieces()[1]->position));
    EXPECT_EQ(puzzle->state, 2);
    EXPECT_EQ(puzzle->title, game->title);
}

TEST_F(PuzzleTest, PieceWithoutPlaceNeverSnaps) {
    // Three pieces, one place: pieces 1 and 2 have none, and the pictures have no position.
    trayfix::TrayDataDesc desc;
    desc.prefix = kPrefix;
    // Only one place record follows the first three, so pieces 1 and 2 have no place.
    desc.records = {{3, 0}, {5, 6}, {25, 0}, {300, 100}};
    WriteDataFile(kPath, desc);
    for (int32_t i = 1; i <= 3; ++i) WritePiecePicture(kPrefix, i, trayfix::CornerCutPiece(40, 30, 4, 6));
    PuzzleMinigame game(kRomeoGlass.c_str(), kPath);
    game.LoadResources();
    game.Open();
    for (int i = 0; i < 3; ++i) game.Update(0.25f, nullptr, nullptr);
    for (const auto& piece : game.Pieces()) {
        // Piece i moves to (60 + 60 i, 100 + 100 i), so each can be picked up alone.
        const_cast<PuzzlePiece&>(*piece).position = Vector3(60.0f + 60.0f * piece->index, 100.0f + 100.0f * piece->index, 0.0f);
    }
    for (int32_t index : {1, 2}) {
        PickUp(game, index);
        // At the only place there is, and at where a place would be read from the next records.
        game.DropCarriedPiece(320, 115);
        // Dropped on piece 0's place, a piece without a place of its own stays unplaced.
        EXPECT_NE(game.Pieces().back()->state, kPiecePlaced) << index;
    }
    PickUp(game, 0);
    game.DropCarriedPiece(320, 115);
    // Piece 0 does snap there.
    EXPECT_EQ(game.Pieces().back()->state, kPiecePlaced);
    game.ArrangeSolution();
    EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
}

// Each file is broken in a different way. Each must construct, open, take a pick-up and a drop, a
// hint, the arranged solution and ten frames, and then draw.
TEST_F(PuzzleTest, ShortFilesBuildAndPlay) {
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> files = {
        {{3, 0}, {5, 6}, {25, 0}, {300, 100}},   // fewer places than pieces, no pictures
        {{2, 1}},                                // no points at all
        {{257, 0}, {5, 6}, {25, 0}, {300, 100}},  // too many pieces: no record 0
        {{-1, 0}, {5, 6}, {25, 0}},
        {},
    };
    for (const auto& records : files) {
        trayfix::TrayDataDesc desc;
        desc.prefix = kPrefix;
        desc.records = records;
        WriteDataFile(kPath, desc);
        for (int32_t i = 1; i <= 3; ++i) WritePiecePicture(kPrefix, i, trayfix::CornerCutPiece(40, 30, 4, 6));
        PuzzleMinigame game(kRomeoGlass.c_str(), kPath);
        const int32_t count = records.empty() ? 0 : records[0].first;
        // The piece count is the first record's first value when it lies in 0..256, and 0
        // otherwise: 257 and -1 give 0, as does an empty file.
        EXPECT_EQ(game.GetPieceCount(), count >= 0 && count <= 256 ? count : 0);
        game.Open();
        for (int i = 0; i < 3; ++i) game.Update(0.25f, nullptr, nullptr);
        if (!game.Pieces().empty()) {
            const Vector3 at = game.Pieces().back()->position;
            Press(game, at.x, at.y);
            // The second press drops the carried piece on the centre of the place (300, 100).
            Press(game, 300 + 20, 100 + 15);
        }
        game.UseHint();
        game.ArrangeSolution();
        for (int i = 0; i < 10; ++i) game.Update(0.25f, nullptr, nullptr);
        EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
    }
}

}  // namespace
