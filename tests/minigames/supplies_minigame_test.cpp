// The supplies packing on a 3 x 2 grid of 20-pixel cells with two L-shaped pieces whose fourth
// cell is transparent: masks, snapping to the nearest cell, overlaps, pick-up, hint, no grid.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "minigames/supplies_minigame.h"
#include "platform/cp1251.h"
#include "tray_game_env.h"

namespace {

// Checks the supplies packing game against a data file and piece pictures written by the fixture.
// Pieces 0 and 1 are 40 x 40 L shapes of 20-pixel cells that together fill a 3 x 2 grid whose
// origin is board point 400, 100. OpenFood writes the files, loads, opens and updates into play
// state 2, then moves the pieces apart in the tray. A picked-up piece becomes the last entry in
// the piece list. Placed pieces mark occupied cells, which Grid reads column by column. Later
// tests feed odd or truncated files to check that sizing, hints, drawing and cloning still run.
constexpr const char* kPath = "data\\treasure_minigame\\food_puzzle.txt";
constexpr const char* kPrefix = "data\\food\\food";
static constexpr const auto& kSupplies = "Остров. Собрать припасы"_cp1251;

// Piece 0: cells (0,0), (1,0), (0,1); piece 1: (1,0), (0,1), (1,1). Together they fill the grid
// with piece 0 at column 0 and piece 1 at column 1.
const std::vector<std::string> kPiece0 = {"##", "#."};
// '#' marks an opaque 20 x 20 cell and '.' a transparent one, read row by row, so piece 1's mask
// is 0, 1, 1, 1.
const std::vector<std::string> kPiece1 = {".#", "##"};

class SuppliesTest : public TrayGameTest {
  protected:
    // As these tests use the records, they hold: the piece count and a rotation value, the pair 7,
    // 8, the hint tolerance, grid columns and rows, grid origin, cell size, one solution point per
    // piece, then a last pair. Picture 3 is a plain 100 x 80 image that the game holds as image 2.
    void WriteFood(int32_t rotation, int32_t columns, int32_t rows, int32_t tolerance = 25) {
        trayfix::TrayDataDesc desc;
        desc.prefix = kPrefix;
        desc.records = {{2, rotation}, {7, 8},     {tolerance, 0}, {columns, rows},
                        {400, 100},    {20, 20},   {400, 100},     {420, 100},
                        {380, 80}};
        WriteDataFile(kPath, desc);
        WritePiecePicture(kPrefix, 1, trayfix::CellPiece(kPiece0, 20, 20));
        WritePiecePicture(kPrefix, 2, trayfix::CellPiece(kPiece1, 20, 20));
        WritePiecePicture(kPrefix, 3, texfix::Picture(100, 80, 0xFF806040u));
    }

    std::unique_ptr<SuppliesMinigame> OpenFood(int32_t rotation = 0, int32_t columns = 3, int32_t rows = 2,
                                               int32_t tolerance = 25) {
        WriteFood(rotation, columns, rows, tolerance);
        auto game = std::make_unique<SuppliesMinigame>(kSupplies.c_str(), kPath);
        game->LoadResources();
        game->Open();
        // Three quarter-second updates bring the game to play state 2, which every test assumes
        // before it touches pieces.
        for (int i = 0; i < 3; ++i) game->Update(0.25f, nullptr, nullptr);
        EXPECT_EQ(game->state, 2);
        // Apart in the tray, so that each can be picked up alone.
        ByIndex(*game, 0).position = Vector3(60, 60, 0);
        ByIndex(*game, 1).position = Vector3(160, 260, 0);
        TakeSounds();
        return game;
    }

    static PuzzlePiece& Entry(SuppliesMinigame& game, int32_t k) {
        // Reads list slot k, whose occupant changes as pieces are picked up. The const_cast lets
        // tests edit state and position in place.
        return const_cast<PuzzlePiece&>(*game.Pieces()[static_cast<size_t>(k)]);
    }
    // Finds a piece by its own index wherever it sits in the list. If no piece has that index, it
    // falls back to slot 0.
    static PuzzlePiece& ByIndex(SuppliesMinigame& game, int32_t index) {
        for (const auto& piece : game.Pieces()) {
            if (piece->index == index) return const_cast<PuzzlePiece&>(*piece);
        }
        return Entry(game, 0);
    }
    static void Press(SuppliesMinigame& game, float bx, float by, int32_t button = 0) {
        // Board points become screen points by adding the board origin, and the cursor is moved
        // there before the press.
        const int32_t x = static_cast<int32_t>(bx) + Minigame::BoardOriginX();
        const int32_t y = static_cast<int32_t>(by) + Minigame::BoardOriginY();
        PointAt(x, y);
        game.OnMouseDown(x, y, button, nullptr, nullptr);
    }
    // Picks up the piece by the centre of an opaque cell: the top-left cell of piece 0, the
    // bottom-right cell of piece 1.
    static void PickUp(SuppliesMinigame& game, int32_t index) {
        const PuzzlePiece& piece = ByIndex(game, index);
        // A placed piece's position is its top-left corner, while a free piece's is its centre,
        // hence the -20. Adding 10 or 30 reaches the centre of piece 0's top-left cell or of piece
        // 1's bottom-right cell. For example, free piece 0 at 60, 60 is pressed at 50, 50.
        const float corner = piece.state == kPiecePlaced ? 0.0f : -20.0f;
        const float cell = index == 0 ? 10.0f : 30.0f;
        Press(game, piece.position.x + corner + cell, piece.position.y + corner + cell);
        // A pickup must move the piece to the end of the list and report that last slot as the
        // carried piece.
        ASSERT_EQ(game.GetCarriedPiece(), static_cast<int32_t>(game.Pieces().size()) - 1) << index;
        ASSERT_EQ(game.Pieces().back()->index, index);
    }
    // Drops the carried piece with its top-left corner at the board point.
    static void DropTopLeftAt(SuppliesMinigame& game, float left, float top) {
        // DropCarriedPiece takes the piece's centre, which is 20 pixels in from the top-left of a
        // 40 x 40 piece.
        game.DropCarriedPiece(left + 20.0f, top + 20.0f);
    }
    static std::vector<uint8_t> Grid(const SuppliesMinigame& game) {
        std::vector<uint8_t> cells;
        // The order is column-major: entries 0 and 1 are column 0, rows 0 and 1. Piece 0 alone at
        // column 0 therefore gives 1, 1, 1, 0, 0, 0.
        for (int32_t c = 0; c < 3; ++c) {
            for (int32_t r = 0; r < 2; ++r) cells.push_back(game.CellAt(c, r));
        }
        return cells;
    }
};

TEST_F(SuppliesTest, MasksComeFromTheCellCentres) {
    // Each 20-pixel cell of a picture is judged by its centre, which gives piece 0 the mask 1, 1,
    // 1, 0 in a 2 x 2 box. Image 2 resolves to food03 and image 3 is out of range.
    auto game = OpenFood();
    EXPECT_EQ(game->GetColumns(), 3);
    EXPECT_EQ(game->GetRows(), 2);
    EXPECT_EQ(ByIndex(*game, 0).mask, (std::vector<uint8_t>{1, 1, 1, 0}));
    EXPECT_EQ(ByIndex(*game, 1).mask, (std::vector<uint8_t>{0, 1, 1, 1}));
    EXPECT_EQ(ByIndex(*game, 0).maskWidth, 2);
    EXPECT_EQ(ByIndex(*game, 0).maskHeight, 2);
    EXPECT_EQ(game->GetImageTextureId(2), g_Application->GetTextureManager().FindByName("data\\food\\food03.png"));
    EXPECT_EQ(game->GetImageTextureId(3), -1);
}

TEST_F(SuppliesTest, DropSnapsToTheNearestCellUpToHalfACellOff) {
    // The top-left snaps to the nearest cell, measured in cells from 400, 100. 409, 91 gives 0.45
    // and -0.45, which snap to 0, 0. 411 gives 0.55, which snaps to column 1. 389 rounds to column
    // -1, 400, 121 puts the piece on rows 1 and 2 of a 2-row grid, and 441 puts its second column
    // at 3. 429.9 still rounds to column 1, but 430 is exactly 1.5 and lands at column 2, which
    // pushes the piece past the grid.
    const struct {
        float left;
        float top;
        bool placed;
        Vector3 at;
    } cases[] = {
        {400, 100, true, {400, 100, 0}}, {409, 91, true, {400, 100, 0}},  {411, 100, true, {420, 100, 0}},
        {389, 100, false, {}},           {400, 121, false, {}},           {441, 100, false, {}},
        {429.9f, 109.9f, true, {420, 100, 0}}, {430.0f, 100.0f, false, {}},
    };
    for (const auto& c : cases) {
        auto game = OpenFood();
        PickUp(*game, 0);
        TakeSounds();
        DropTopLeftAt(*game, c.left, c.top);
        // The dropped piece stays last in the list. A snap plays the success sound, and a refusal
        // sends the piece back with the fail sound.
        const PuzzlePiece& piece = *game->Pieces().back();
        EXPECT_EQ(piece.state == kPiecePlaced, c.placed) << c.left << "," << c.top;
        if (c.placed) {
            EXPECT_TRUE(piece.position.Equals(c.at)) << piece.position.x << "," << piece.position.y;
            EXPECT_EQ(TakeSounds(), std::vector<std::string>{"mg_puzzle_success"});
        } else {
            EXPECT_EQ(piece.state, kPieceReturning);
            EXPECT_EQ(TakeSounds(), std::vector<std::string>{"mg_puzzle_fail"});
        }
    }
}

TEST_F(SuppliesTest, OverlapIsRefusedButTransparentCellsMayOverlap) {
    auto game = OpenFood();
    PickUp(*game, 0);
    DropTopLeftAt(*game, 400, 100);
    EXPECT_EQ(Grid(*game), (std::vector<uint8_t>{1, 1, 1, 0, 0, 0}));
    // Piece 1 on column 0 would cover (1, 0) and (0, 1): refused.
    PickUp(*game, 1);
    DropTopLeftAt(*game, 400, 100);
    EXPECT_EQ(ByIndex(*game, 1).state, kPieceReturning);
    // On column 1 its transparent cell lies on piece 0's cell (1, 0): accepted, the grid is full.
    PuzzlePiece& one = ByIndex(*game, 1);
    // A refused piece comes back as returning, and setting it free lets PickUp grab it again at
    // once.
    one.state = kPieceFree;
    PickUp(*game, 1);
    DropTopLeftAt(*game, 420, 100);
    EXPECT_EQ(one.state, kPiecePlaced);
    EXPECT_EQ(Grid(*game), (std::vector<uint8_t>(6, 1)));
}

TEST_F(SuppliesTest, TurnedPieceNeverEntersTheGrid) {
    // The data gives rotation value 1. Any quarter turn other than 0 is refused even at the exact
    // solution spot, and the piece is reset after each round.
    auto game = OpenFood(1);
    for (int32_t turn = 1; turn < 4; ++turn) {
        PickUp(*game, 0);
        PuzzlePiece& piece = *const_cast<PuzzlePiece*>(game->Pieces().back().get());
        piece.quarterTurn = turn;
        DropTopLeftAt(*game, 400, 100);
        EXPECT_EQ(piece.state, kPieceReturning) << turn;
        piece.state = kPieceFree;
        piece.quarterTurn = 0;
    }
}

TEST_F(SuppliesTest, RotateButtonAndRightButtonTurnWithoutASound) {
    UseRotateButton();
    auto game = OpenFood(1);
    PickUp(*game, 0);
    PuzzlePiece& piece = *const_cast<PuzzlePiece*>(game->Pieces().back().get());
    piece.quarterTurn = 0;
    TakeSounds();
    // The rotate button is hit at a fixed layout offset. A left press there turns the carried
    // piece with the menu click sound. Button 2 anywhere on the board turns it silently and keeps
    // it carried in slot 1.
    const int32_t x = Minigame::LayoutX() + 65 + 20;
    const int32_t y = Minigame::LayoutY() + 441 + 15;
    PointAt(x, y);
    game->OnMouseDown(x, y, 0, nullptr, nullptr);
    EXPECT_EQ(piece.quarterTurn, 1);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"menu_click_misc"});
    Press(*game, 600, 300, 2);
    EXPECT_EQ(piece.quarterTurn, 2);
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_EQ(game->GetCarriedPiece(), 1);
}

TEST_F(SuppliesTest, PickUpFreesCellsAndTheWinTimerWaits) {
    auto game = OpenFood();
    PickUp(*game, 0);
    DropTopLeftAt(*game, 400, 100);
    PickUp(*game, 1);
    DropTopLeftAt(*game, 420, 100);
    // With the grid full, the win timer reads 0 after a 0.01 s update and 0.3 after a further 0.5
    // s.
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game->GetWinTimer(), 0.0f);
    game->Update(0.5f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game->GetWinTimer(), 0.3f);
    // Placed pieces can be picked up during the win sequence: the timer then waits.
    PickUp(*game, 1);
    // Lifting piece 1 frees its three cells, and while the grid is incomplete the timer holds at
    // 0.3.
    EXPECT_EQ(Grid(*game), (std::vector<uint8_t>{1, 1, 1, 0, 0, 0}));
    game->Update(0.5f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game->GetWinTimer(), 0.3f);
    DropTopLeftAt(*game, 420, 100);
    // Updates stop as soon as the state leaves 2. The timer ends exactly at 1.0 with the game
    // solved and in state 3.
    for (int i = 0; i < 20 && game->state == 2; ++i) game->Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(game->GetWinTimer(), 1.0f);
    EXPECT_EQ(game->solved, 1);
    EXPECT_EQ(game->state, 3);
}

TEST_F(SuppliesTest, HintPlacesAThirdAndEjectsPiecesBeyondTheTolerance) {
    auto game = OpenFood(0, 3, 2, 15);
    // Piece 0 on column 1: 20 pixels from its solution, beyond the tolerance of 15.
    PickUp(*game, 0);
    DropTopLeftAt(*game, 420, 100);
    ASSERT_EQ(ByIndex(*game, 0).state, kPiecePlaced);
    // After the pickup and drop, piece 0 is last in the list, so the first slot now holds the
    // other piece. The hint is expected to act on that piece.
    const int32_t firstIndex = game->Pieces()[0]->index;
    TakeSounds();
    // UseHint returns 0 here and plays only the hint sound.
    EXPECT_EQ(game->UseHint(), 0);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"mg_hint_activate"});
    // 2 / 3 = 0 pieces, at least one: the first unplaced piece in list order.
    int32_t placed = 0;
    // Piece 0 lay 20 pixels off with a tolerance of 15, so it was ejected, and only the hinted
    // piece counts as placed.
    for (const auto& piece : game->Pieces()) placed += piece->state == kPiecePlaced ? 1 : 0;
    EXPECT_EQ(placed, 1);
    const PuzzlePiece& first = ByIndex(*game, firstIndex);
    EXPECT_EQ(first.state, kPiecePlaced);
    EXPECT_TRUE(first.position.Equals(game->Points()[static_cast<size_t>(firstIndex)]));
    const PuzzlePiece& other = ByIndex(*game, 1 - firstIndex);
    EXPECT_EQ(other.state, kPieceFree);
    EXPECT_LE(other.position.x, 245.0f - 20.0f);
    // The hint also spawns visual effects.
    EXPECT_FALSE(g_GameWorld->Effects().empty());
}

TEST_F(SuppliesTest, HintKeepsPiecesWithinTheToleranceAndSnapsThemExactly) {
    // With a tolerance of 25, piece 0 at 20 pixels off is kept and moved exactly to its solution
    // at 400, 100.
    auto game = OpenFood(0, 3, 2, 25);
    PickUp(*game, 0);
    DropTopLeftAt(*game, 420, 100);
    // Carried pieces are put back at once.
    PickUp(*game, 1);
    game->UseHint();
    EXPECT_EQ(game->GetCarriedPiece(), -1);
    EXPECT_TRUE(ByIndex(*game, 0).position.Equals(Vector3(400, 100, 0)));
    EXPECT_EQ(ByIndex(*game, 1).state, kPiecePlaced);
    EXPECT_EQ(Grid(*game), (std::vector<uint8_t>(6, 1)));
}

TEST_F(SuppliesTest, ZeroSizeGridAllowsNoHandPlacementButTheHintPlaces) {
    // Each of these column and row pairs leaves the grid with no cells. Hand drops are refused,
    // yet the hint still places one piece and Draw returns 0.
    for (const auto& grid : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {3, 0}, {65, 2}, {100000, 100000}, {-3, 2}}) {
        auto game = OpenFood(0, grid.first, grid.second);
        EXPECT_EQ(game->GetColumns() * game->GetRows(), 0) << grid.first;
        PickUp(*game, 0);
        DropTopLeftAt(*game, 400, 100);
        EXPECT_NE(ByIndex(*game, 0).state, kPiecePlaced);
        ByIndex(*game, 0).state = kPieceFree;
        game->UseHint();
        int32_t placed = 0;
        for (const auto& piece : game->Pieces()) placed += piece->state == kPiecePlaced ? 1 : 0;
        EXPECT_EQ(placed, 1);
        EXPECT_EQ(game->Draw(1.0f, device.get()), 0);
    }
}

TEST_F(SuppliesTest, HintOfSixSingleCellPiecesPlacesTwo) {
    trayfix::TrayDataDesc desc;
    desc.prefix = kPrefix;
    // Six one-cell pieces have solution points (400 + 20 x (i / 2), 100 + 20 x (i % 2)), which
    // fill the grid column by column. A third of six is two, so the hint places the first two
    // pieces in list order.
    desc.records = {{6, 0}, {7, 8}, {25, 0}, {3, 2}, {400, 100}, {20, 20}};
    for (int32_t i = 0; i < 6; ++i) desc.records.push_back({400 + 20 * (i / 2), 100 + 20 * (i % 2)});
    desc.records.push_back({380, 80});
    WriteDataFile(kPath, desc);
    for (int32_t i = 1; i <= 6; ++i) WritePiecePicture(kPrefix, i, trayfix::CellPiece({"#"}, 20, 20));
    SuppliesMinigame game(kSupplies.c_str(), kPath);
    game.LoadResources();
    game.Open();
    for (int i = 0; i < 3; ++i) game.Update(0.25f, nullptr, nullptr);
    game.UseHint();
    int32_t placed = 0;
    for (const auto& piece : game.Pieces()) placed += piece->state == kPiecePlaced ? 1 : 0;
    EXPECT_EQ(placed, 2);
    EXPECT_EQ(game.Pieces()[0]->state, kPiecePlaced);
    EXPECT_EQ(game.Pieces()[1]->state, kPiecePlaced);
}

TEST_F(SuppliesTest, HintSkipsAPieceWithoutSolutionPoint) {
    // One solution point for two pieces: the hint places only piece 0, wherever it lies in the
    // list, and leaves piece 1 where it lies even when it was placed.
    trayfix::TrayDataDesc desc;
    desc.prefix = kPrefix;
    desc.records = {{2, 0}, {7, 8}, {25, 0}, {3, 2}, {400, 100}, {20, 20}, {400, 100}};
    WriteDataFile(kPath, desc);
    WritePiecePicture(kPrefix, 1, trayfix::CellPiece(kPiece0, 20, 20));
    WritePiecePicture(kPrefix, 2, trayfix::CellPiece(kPiece1, 20, 20));
    SuppliesMinigame game(kSupplies.c_str(), kPath);
    game.LoadResources();
    game.Open();
    for (int i = 0; i < 3; ++i) game.Update(0.25f, nullptr, nullptr);
    // Piece 1 is placed by hand at its spot, and RebuildOccupancy makes the grid reflect it before
    // the hint runs.
    PuzzlePiece& one = ByIndex(game, 1);
    one.state = kPiecePlaced;
    one.position = Vector3(420, 100, 0);
    game.RebuildOccupancy();
    game.UseHint();
    EXPECT_EQ(ByIndex(game, 0).state, kPiecePlaced);
    EXPECT_TRUE(ByIndex(game, 0).position.Equals(Vector3(400, 100, 0)));
    EXPECT_EQ(one.state, kPiecePlaced);
    EXPECT_TRUE(one.position.Equals(Vector3(420, 100, 0)));
    EXPECT_EQ(Grid(game), (std::vector<uint8_t>(6, 1)));
}

TEST_F(SuppliesTest, ShortFilesBuildAndPlay) {
    // The inputs are truncated records, piece counts of 257 and -1, a huge grid, a zero cell size,
    // and origins and cell sizes at the int32 limits. Each must still load, take presses, hints,
    // an arrangement and updates, draw returning 0 and clone to a non-null copy.
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> files = {
        {{2, 0}, {7, 8}, {25, 0}, {3, 2}, {400, 100}, {20, 20}, {400, 100}},  // one solution point
        {{2, 0}, {7, 8}, {25, 0}, {3, 2}, {400, 100}, {20, 20}},              // no points
        {{2, 1}},
        {{257, 0}, {7, 8}},
        {{-1, 0}},
        {{2, 0}, {7, 8}, {25, 0}, {100000, 100000}, {400, 100}, {0, 0}},
        // A grid origin and cell size at the int32 limits: cell arithmetic stays in range.
        {{2, 0}, {7, 8}, {25, 0}, {3, 2}, {2147483647, -2147483647 - 1}, {1, 2147483647}, {400, 100}},
        {{2, 0}, {7, 8}, {25, 0}, {3, 2}, {-2147483647 - 1, 2147483647}, {20, 20}, {400, 100}},
    };
    for (const auto& records : files) {
        trayfix::TrayDataDesc desc;
        desc.prefix = kPrefix;
        desc.records = records;
        WriteDataFile(kPath, desc);
        WritePiecePicture(kPrefix, 1, trayfix::CellPiece(kPiece0, 20, 20));
        WritePiecePicture(kPrefix, 2, trayfix::CellPiece(kPiece1, 20, 20));
        SuppliesMinigame game(kSupplies.c_str(), kPath);
        game.LoadResources();
        game.Open();
        for (int i = 0; i < 3; ++i) game.Update(0.25f, nullptr, nullptr);
        // Only when pieces were loaded does it press the last one and then the board at 420, 120.
        if (!game.Pieces().empty()) {
            const Vector3 at = game.Pieces().back()->position;
            Press(game, at.x, at.y);
            Press(game, 420, 120);
        }
        game.UseHint();
        // The cooldown is cleared so the second UseHint is not refused after the first.
        game.hintCooldown = 0.0f;
        game.UseHint();
        game.ArrangeSolution();
        for (int i = 0; i < 10; ++i) game.Update(0.25f, nullptr, nullptr);
        EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
        std::unique_ptr<LevelMinigame> copy = game.Clone();
        EXPECT_NE(copy, nullptr);
    }
}

}  // namespace
