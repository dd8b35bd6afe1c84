// The match-three board: its data file and images, the deal, the search for lines and moves,
// the input rules and the frame logic (falls, flights, vanishing, refill, reshuffle, goals).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/random.h"
#include "image/texture_manager.h"
#include "minigames/match_three_env.h"

namespace {

// Drives a match-three board through its fixture environment, checking what each step leaves in
// the board's fields, lists and recorded sounds: reading the data file, dealing, finding lines and
// moves, handling presses and drags, and advancing frames. File-based tests go through Load, which
// writes the text, points the board at it, reads the header and restarts. The others inject rows
// of kind digits straight into the grid, where a dot leaves a cell empty. Cell numbers here are
// column times row count plus row, so on a four-row board cell 4 is column 1, row 0, and
// UpdateBoard takes time in seconds.
constexpr const char* kFile = "data\\m3\\soup.txt";

class MatchThreeBoardTest : public MatchThreeTest {
  protected:
    // Writes the fixture's text under the data folder, then reads it as a board set up by hand
    // does here: header first, then Restart, which the tests show reads the whole file again and
    // rebuilds lists and pieces from it.
    void Load(TestBoard& board, const m3fix::BoardFile& file) {
        WriteData("m3/soup.txt", m3fix::Text(file));
        board.dataFile = kFile;
        board.ReadHeader();
        board.Restart();
    }
    // Looks an image up by name in the shared texture manager, so an entry of the board's image
    // list can be compared with the id that name was registered under.
    static int32_t Id(const char* name) { return g_Application->GetTextureManager().FindByName(name); }

    // Kinds with no line of three along a row or a column.
    static bool HasLine(const MatchThreeMinigame& board) {
        // Checks every cell against the next two to its right and the next two below it. Past the
        // edge GetPieceAt is expected to give null, which ends that check, and an empty cell never
        // matches. Returns true at the first line found.
        for (int32_t c = 0; c < board.columns; ++c) {
            for (int32_t r = 0; r < board.rows; ++r) {
                const MatchThreePiece* p = board.GetPieceAt(c, r);
                for (const auto& step : {std::pair{1, 0}, std::pair{0, 1}}) {
                    const MatchThreePiece* a = board.GetPieceAt(c + step.first, r + step.second);
                    const MatchThreePiece* b = board.GetPieceAt(c + 2 * step.first, r + 2 * step.second);
                    if (p && a && b && a->kind == p->kind && b->kind == p->kind) return true;
                }
            }
        }
        return false;
    }

    // Board under test; cases that need several boards in one test build their own TestBoard so
    // nothing carries over between them.
    TestBoard board;
};

// ---- Data file and images ----

TEST_F(MatchThreeBoardTest, SingleGoalFileFillsTheBoardAndRegistersItsImagesInTableOrder) {
    // One image already known by name keeps its id.
    const int32_t known = g_Application->GetTextureManager().AddAlphaTexture("data\\m3\\soup_obj02.png", 1, 0, -1,
                                                                             nullptr, 0, 0, nullptr, 0);
    Load(board, m3fix::BoardFile{});
    EXPECT_EQ(board.kindCount, 4);
    EXPECT_EQ(board.barCount, 0);
    EXPECT_EQ(board.rulesTextId, 500);
    EXPECT_EQ(board.winTextId, 501);
    EXPECT_EQ(board.columns, 4);
    EXPECT_EQ(board.rows, 4);
    EXPECT_FLOAT_EQ(board.cellWidth, 50.0f);
    EXPECT_TRUE(board.gridOrigin.Equals(Vector3(100, 40, 0)));
    EXPECT_TRUE(board.barPosition.Equals(Vector3(650, 60, 0)));
    EXPECT_TRUE(board.collectPoint.Equals(Vector3(700, 100, 0)));
    EXPECT_EQ(board.goalTarget, 12);
    EXPECT_TRUE(board.doorPosition.Equals(Vector3(600, 300, 0)));
    ASSERT_EQ(board.pieces.size(), 16u);
    for (int32_t c = 0; c < 4; ++c) {
        for (int32_t r = 0; r < 4; ++r) {
            const MatchThreePiece* p = board.GetPieceAt(c, r);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->column, c);
            EXPECT_EQ(p->row, r);
            EXPECT_TRUE(p->position.Equals(board.GetCellPosition(c, r)));
        }
    }
    // With no bars the list is the background, one image per kind, two selection images, the bar
    // and the door: 1 + 4 + 2 + 1 + 1 = 9 entries, in this order.
    const std::vector<std::string> names = {"data\\m3\\soup_back.jpg",  "data\\m3\\soup_obj01.png",
                                            "data\\m3\\soup_obj02.png", "data\\m3\\soup_obj03.png",
                                            "data\\m3\\soup_obj04.png", "data\\m3\\soup_sel01.png",
                                            "data\\m3\\soup_sel02.png", "data\\m3\\soup_bar.png",
                                            "data\\m3\\soup_door.png"};
    ASSERT_EQ(board.ImageList().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(board.ImageList()[i], Id(names[i].c_str())) << names[i];
    // The image registered before Load sits at index 2 (background at 0, first kind at 1) and
    // keeps the id it already had.
    EXPECT_EQ(board.ImageList()[2], known);
    // Indices outside 0..8 give -1; 9 is one past the end of the nine-entry list.
    EXPECT_EQ(board.GetTextureId(-1), -1);
    EXPECT_EQ(board.GetTextureId(9), -1);
}

TEST_F(MatchThreeBoardTest, BarFileListsBarsGoalsAndDoorsInFileOrder) {
    m3fix::BoardFile file;
    file.kinds = 5;
    file.bars = 2;
    file.columns = 6;
    file.rows = 5;
    file.barGoals = {{{600, 20}, {620, 40}, 3}, {{600, 200}, {620, 220}, 4}};
    file.doors = {{500, 100}};
    Load(board, file);
    EXPECT_EQ(board.columns, 6);
    EXPECT_EQ(board.rows, 5);
    EXPECT_EQ(board.pieces.size(), 30u);
    // With bars the lists replace the single-goal fields: one bar position, collect point and goal
    // per bar record, kept in file order.
    ASSERT_EQ(board.barPositions.size(), 2u);
    EXPECT_TRUE(board.barPositions[1].Equals(Vector3(600, 200, 0)));
    ASSERT_EQ(board.collectPoints.size(), 2u);
    EXPECT_TRUE(board.GetCollectPoint(0).Equals(Vector3(620, 40, 0)));
    // A collect point past the end of the list gives the zero vector.
    EXPECT_TRUE(board.GetCollectPoint(2).Equals(Vector3()));
    EXPECT_EQ(board.goalTargets, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(board.goalCounts, (std::vector<int32_t>{0, 0}));
    ASSERT_EQ(board.doorPositions.size(), 1u);
    EXPECT_TRUE(board.doorPositions[0].Equals(Vector3(500, 100, 0)));
    // Each door starts closed, with a slide of 0.
    EXPECT_EQ(board.doorSlides, std::vector<float>{0.0f});
    // K + 3 + 2n + 1 images: bars, then doors, then the tile.
    ASSERT_EQ(board.ImageList().size(), 13u);
    // Index 8 follows the background, five kind images and two selection images: 1 + 5 + 2 = 8.
    // Two door images follow for two bars, though the file lists one door.
    EXPECT_EQ(board.ImageList()[8], Id("data\\m3\\soup_bar01.png"));
    EXPECT_EQ(board.ImageList()[9], Id("data\\m3\\soup_bar02.png"));
    EXPECT_EQ(board.ImageList()[10], Id("data\\m3\\soup_door01.png"));
    EXPECT_EQ(board.ImageList()[11], Id("data\\m3\\soup_door02.png"));
    EXPECT_EQ(board.ImageList()[12], Id("data\\m3\\soup_tile.png"));
    // Kind i is tied to bar i: kind 1 still lacks all 4 of its goal, while kind 2 has no bar, so
    // it is not needed.
    EXPECT_TRUE(board.KindStillNeeded(1));
    EXPECT_FALSE(board.KindStillNeeded(2));
    // The remaining goal sums each target less its count: (3 - 0) + (4 - 0) = 7.
    EXPECT_EQ(board.RemainingGoal(), 7);
}

TEST_F(MatchThreeBoardTest, RestartReadsTheFileAgainAndEmptiesTheOldLists) {
    m3fix::BoardFile file;
    file.kinds = 4;
    file.bars = 1;
    file.barGoals = {{{600, 20}, {620, 40}, 3}};
    file.doors = {{500, 100}, {520, 120}};
    Load(board, file);
    // Progress made before the restart must not survive it.
    board.goalCounts[0] = 2;
    board.Restart();
    EXPECT_EQ(board.goalCounts, std::vector<int32_t>{0});
    // Sizes of one reading, not two, show the lists are emptied before the file is read again.
    EXPECT_EQ(board.doorPositions.size(), 2u);
    EXPECT_EQ(board.barPositions.size(), 1u);
}

TEST_F(MatchThreeBoardTest, AMalformedRecordEndsTheReadingWithWhatWasRead) {
    // The seventh record, the bar position, starts with a letter. The fields read before it
    // (kinds, texts, cell size, grid, origin) stay set, while the bar position and the later goal
    // keep their zero values.
    WriteData("m3/soup.txt", "data\\m3\\soup\n4;0;\n500;501;\n50;50;\n3;3;\n100;40;\nx;60;\n700;100;\n12;0;\n");
    board.dataFile = kFile;
    board.ReadHeader();
    board.Restart();
    EXPECT_EQ(board.columns, 3);
    EXPECT_TRUE(board.gridOrigin.Equals(Vector3(100, 40, 0)));
    EXPECT_TRUE(board.barPosition.Equals(Vector3()));
    EXPECT_EQ(board.goalTarget, 0);
}

// A file that cannot be opened leaves no kinds, a 0 x 0 grid, no pieces, no images and nothing
// left to collect.
TEST_F(MatchThreeBoardTest, MissingFileGivesTheEmptyBoardWithoutImages) {
    board.dataFile = "data\\m3\\none.txt";
    board.ReadHeader();
    board.Restart();
    EXPECT_TRUE(board.ImageList().empty());
    EXPECT_EQ(board.kindCount, 0);
    EXPECT_EQ(board.columns * board.rows, 0);
    EXPECT_TRUE(board.pieces.empty());
    EXPECT_EQ(board.RemainingGoal(), 0);
}

// One data-file case: the counts and sizes put into the fixture, and whether the image list is
// expected to survive loading.
struct BadValues {
    const char* what;
    int32_t kinds, bars, cellWidth, cellHeight, columns, rows;
    bool imagesKept;

    m3fix::BoardFile File() const {
        m3fix::BoardFile file;
        file.kinds = kinds;
        file.bars = bars;
        file.cellWidth = cellWidth;
        file.cellHeight = cellHeight;
        file.columns = columns;
        file.rows = rows;
        // One goal record per bar, so the bar section matches its count; a count of zero or less
        // writes none.
        if (bars >= 1) file.barGoals.assign(static_cast<size_t>(std::min(bars, 70)), m3fix::Bar{{1, 1}, {2, 2}, 5});
        return file;
    }
};

TEST_F(MatchThreeBoardTest, ValuesABoardCannotPlayGiveTheEmptyBoardWithoutHangOrCrash) {
    // Cases at and just past each limit: zero cell sizes, two kinds on 3 x 3, one kind on 3 x 1,
    // no or negative kinds, negative or huge dimensions, and more than 64 kinds or bars. Only the
    // last two also drop the images.
    const BadValues cases[] = {
        {"cell width 0", 4, 0, 0, 50, 4, 4, true},
        {"cell height 0", 4, 0, 50, 0, 4, 4, true},
        {"two kinds on 3 x 3", 2, 0, 50, 50, 3, 3, true},
        {"one kind in a row of three", 1, 0, 50, 50, 3, 1, true},
        {"no kind on 2 x 2", 0, 0, 50, 50, 2, 2, true},
        {"negative kinds on 2 x 2", -3, 0, 50, 50, 2, 2, true},
        {"columns -1", 4, 0, 50, 50, -1, 4, true},
        {"columns 100000", 4, 0, 50, 50, 100000, 4, true},
        {"rows 65", 4, 0, 50, 50, 4, 65, true},
        {"kinds 65", 65, 0, 50, 50, 4, 4, false},
        {"bars 65", 4, 65, 50, 50, 4, 4, false},
    };
    for (const BadValues& bad : cases) {
        SCOPED_TRACE(bad.what);
        TestBoard fresh;
        Load(fresh, bad.File());
        EXPECT_EQ(fresh.columns, 0);
        EXPECT_EQ(fresh.rows, 0);
        EXPECT_TRUE(fresh.pieces.empty());
        EXPECT_TRUE(fresh.grid.empty());
        EXPECT_EQ(fresh.RemainingGoal(), 0);
        EXPECT_EQ(!fresh.ImageList().empty(), bad.imagesKept);
        // Frames and hit tests must still run on the empty board, and no pixel finds a cell.
        fresh.UpdateBoard(0.1f);
        EXPECT_EQ(fresh.HitTestCell(300, 300), -1);
        EXPECT_EQ(fresh.RemainingGoal(), 0);
    }
}

TEST_F(MatchThreeBoardTest, BoardsWithinTheLimitsAreBuilt) {
    // The accepted side of the same limits: 64 is the largest column, row, kind and bar count
    // taken, and two kinds on 2 x 2 or one kind on 1 x 2 are built, as no line of three fits
    // there.
    const BadValues cases[] = {
        {"two kinds on 2 x 2", 2, 0, 50, 50, 2, 2, true},
        {"one kind on 1 x 2", 1, 0, 50, 50, 1, 2, true},
        {"64 x 64", 3, 0, 1, 1, 64, 64, true},
        {"64 kinds and 64 bars", 64, 64, 10, 10, 3, 3, true},
    };
    for (const BadValues& ok : cases) {
        SCOPED_TRACE(ok.what);
        TestBoard fresh;
        Load(fresh, ok.File());
        EXPECT_EQ(fresh.columns, ok.columns);
        EXPECT_EQ(fresh.pieces.size(), static_cast<size_t>(ok.columns * ok.rows));
        // Each accepted board is dealt without a line, 64 kinds included.
        EXPECT_FALSE(HasLine(fresh));
    }
}

TEST_F(MatchThreeBoardTest, HitTestTakesWholePixelsAndFarOriginsFindNoCell) {
    // Origin and square cell size written to the file, the pixel pressed, and the cell expected,
    // -1 for none.
    const struct {
        int32_t originX, originY, cell;
        int32_t x, y;
        int32_t expected;
    } cases[] = {
        {100, 40, 50, 100, 77 + 40, 0},
        {100, 40, 50, 149, 77 + 89, 0},
        {100, 40, 50, 150, 77 + 40, 4},
        {100, 40, 50, 99, 77 + 40, -1},
        {100, 40, 50, 300, 77 + 40, -1},  // past the last column
        {2147483647, 40, 50, 300, 300, -1},
        {-2147483647 - 1, -2147483647 - 1, 50, 300, 300, -1},
        {0, 0, 2147483647, 300, 300, 0},
    };
    // Hit y values carry 77 pixels on top of the grid's y. With origin (100, 40) and 50-pixel
    // cells, (149, 166) is still column 0 row 0, (150, 117) is column 1 row 0, cell 1 * 4 + 0 = 4,
    // and x 99 or 300 fall left of or past the four columns. Origins at the int limits find no
    // cell, and a cell as wide as the int range puts (300, 300) in cell 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.originX) + " " + std::to_string(c.x));
        m3fix::BoardFile file;
        file.origin = {c.originX, c.originY};
        file.cellWidth = c.cell;
        file.cellHeight = c.cell;
        TestBoard fresh;
        Load(fresh, file);
        // Every case keeps the default 4 x 4 grid, so a -1 comes from the pixel, not from a
        // rejected file.
        ASSERT_EQ(fresh.columns, 4);
        EXPECT_EQ(fresh.HitTestCell(c.x, c.y), c.expected);
    }
}

// ---- The deal ----

TEST_F(MatchThreeBoardTest, TheDealNeverHoldsALineOfThreeOverManySeeds) {
    m3fix::BoardFile file;
    file.kinds = 3;
    file.columns = 9;
    file.rows = 7;
    // The file is written and its header read once; each seed then only restarts, which deals a
    // fresh board.
    WriteData("m3/soup.txt", m3fix::Text(file));
    board.dataFile = kFile;
    board.ReadHeader();
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        // Seeding before each Restart makes every deal reproducible, so a failing seed can be
        // replayed.
        SeedRandom(seed);
        board.Restart();
        ASSERT_FALSE(HasLine(board)) << "seed " << seed;
    }
}

TEST_F(MatchThreeBoardTest, KindsAreDrawnColumnByColumnAgainstTheTwoLeftAndTheTwoAbove) {
    m3fix::BoardFile file;
    file.kinds = 3;
    file.columns = 5;
    file.rows = 4;
    WriteData("m3/soup.txt", m3fix::Text(file));
    board.dataFile = kFile;
    board.ReadHeader();
    for (uint32_t seed : {7u, 99u, 4242u}) {
        SeedRandom(seed);
        board.Restart();
        // The same draws made by hand: two per new piece, then the kinds column by column.
        SeedRandom(seed);
        // Restart draws twice for each of the 20 new pieces before any kind is chosen, so the same
        // 40 draws are skipped here to line the sequences up.
        for (int32_t i = 0; i < 2 * 20; ++i) NextRandom();
        // Kinds already chosen, indexed [column][row]; columns fill left to right and each from
        // the top, the order Restart is expected to use.
        int32_t kinds[5][4] = {};
        for (int32_t c = 0; c < 5; ++c) {
            for (int32_t r = 0; r < 4; ++r) {
                int32_t k = 0;
                // A kind is redrawn while it would be a third in a row with the two to its left,
                // or a third in a column with the two above; cells near the left and top edges
                // skip the check that has no two neighbours.
                do {
                    k = RandomInt(3);
                } while ((c >= 2 && kinds[c - 1][r] == k && kinds[c - 2][r] == k) ||
                         (r >= 2 && kinds[c][r - 1] == k && kinds[c][r - 2] == k));
                kinds[c][r] = k;
                EXPECT_EQ(board.GetPieceAt(c, r)->kind, k) << c << "," << r;
            }
        }
    }
}

// ---- Lines and moves ----

struct LineCase {
    const char* what;
    // Rows top to bottom; a character's index is its column and its digit the kind.
    std::vector<std::string> rows;
    // How many pieces should fly; 0 means CollectMatches reports nothing taken.
    int32_t collected;
};

TEST_F(MatchThreeBoardTest, CollectMatchesTakesWholeLinesAndShapes) {
    // A piece on both a row line and a column line counts once: the L, T and cross each join two
    // lines of three at one cell, 3 + 3 - 1 = 5.
    const LineCase cases[] = {
        {"no line", {"0123", "1230", "2301"}, 0},
        {"line of three", {"0001", "1213", "2121"}, 3},
        {"line of four", {"0000", "1212", "2121"}, 4},
        {"column of five", {"01", "02", "01", "02", "01"}, 5},
        {"L shape", {"0001", "0213", "0131"}, 5},
        {"T shape", {"0003", "1022", "2031"}, 5},
        {"cross", {"102", "000", "203"}, 5},
    };
    for (const LineCase& line : cases) {
        SCOPED_TRACE(line.what);
        TestBoard fresh;
        Inject(fresh, line.rows);
        // Without bars every matched piece flies to this single collect point.
        fresh.collectPoint = Vector3(700, 100, 0);
        // CollectMatches returns whether any piece was taken.
        EXPECT_EQ(fresh.CollectMatches(), line.collected > 0);
        EXPECT_EQ(CountInState(fresh, MatchThreePiece::kFlying), line.collected);
        EXPECT_EQ(CountInState(fresh, MatchThreePiece::kIdle), static_cast<int32_t>(fresh.pieces.size()) - line.collected);
        for (const auto& piece : fresh.pieces) {
            if (piece->state != MatchThreePiece::kFlying) continue;
            // Sent so that a cell-sized piece ends centred on the collect point.
            EXPECT_TRUE(piece->flightEnd.Equals(Vector3(675, 75, 0)));
            EXPECT_TRUE(piece->position.Equals(piece->flightStart));
            EXPECT_EQ(piece->timer, 0.0f);
        }
    }
}

TEST_F(MatchThreeBoardTest, BarLayoutFillersAndMetKindsVanishWantedKindsFly) {
    Inject(board, {"000", "111", "222"}, 3);
    board.barCount = 2;
    board.collectPoints = {Vector3(600, 50, 0), Vector3(600, 250, 0)};
    board.goalTargets = {5, 5};
    // Bar 0 still needs 5 of kind 0; bar 1 already has its 5, and kind 2 has no bar at all.
    board.goalCounts = {0, 5};
    const size_t before = world.Effects().size();
    EXPECT_TRUE(board.CollectMatches());
    for (const auto& piece : board.pieces) {
        if (piece->kind == 0) {
            EXPECT_EQ(piece->state, MatchThreePiece::kFlying);
            // Sent to bar 0's collect point less half a 50-pixel cell: (600 - 25, 50 - 25).
            EXPECT_TRUE(piece->flightEnd.Equals(Vector3(575, 25, 0)));
        } else {
            // A kind whose goal is met, or which has no bar, vanishes in place instead of flying.
            EXPECT_EQ(piece->state, MatchThreePiece::kVanishing) << piece->kind;
        }
    }
    // 20..24 sparkles per flying piece, 15..19 per vanishing one.
    const size_t sparkles = world.Effects().size() - before;
    // Three flying pieces and six vanishing ones give 60 + 90 = 150 to 72 + 114 = 186 new effects.
    EXPECT_GE(sparkles, 3u * 20 + 6u * 15);
    EXPECT_LE(sparkles, 3u * 24 + 6u * 19);
}

TEST_F(MatchThreeBoardTest, AWantedKindSendsEveryPieceOfTheLineAndOvercounts) {
    Inject(board, {"0001", "1212", "2121"}, 3);
    board.barCount = 1;
    board.collectPoints = {Vector3(600, 50, 0)};
    // A goal of one, met by the first piece, yet the whole line of three is sent.
    board.goalTargets = {1};
    board.goalCounts = {0};
    board.doorSlides = {0.0f};
    board.doorPositions = {Vector3(10, 10, 0)};
    ASSERT_TRUE(board.CollectMatches());
    EXPECT_EQ(CountInState(board, MatchThreePiece::kFlying), 3);
    // With no grid nothing falls or refills, so only the three flights run.
    board.columns = 0;
    board.rows = 0;
    board.grid.clear();
    // 400 frames of 0.01 s make four seconds, well past the 2 / 1.2 ≈ 1.67 s a flight takes to
    // end.
    for (int32_t frame = 0; frame < 400; ++frame) board.UpdateBoard(0.01f);
    // Each arriving piece adds one, so the count ends at 3 against a target of 1, and the
    // remaining goal stops at zero instead of going below it.
    EXPECT_EQ(board.goalCounts[0], 3);
    EXPECT_EQ(board.RemainingGoal(), 0);
}

TEST_F(MatchThreeBoardTest, PossibleMoveSearch) {
    const struct {
        const char* what;
        std::vector<std::string> rows;
        bool possible;
    } cases[] = {
        {"shifted rows", {"0123", "1230", "2301", "3012"}, false},
        {"swap in a row", {"0010", "1201"}, true},
        {"swap into a column", {"01", "02", "10"}, true},
        {"single column", {"0", "1", "0", "0"}, true},
        {"two kinds apart", {"01", "10"}, false},
    };
    // Both searches must agree: a board has a move exactly when it has a hint candidate. In the
    // single column, swapping rows 0 and 1 gives 1, 0, 0, 0; two kinds on 2 x 2 never make three.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestBoard fresh;
        Inject(fresh, c.rows);
        EXPECT_EQ(fresh.HasPossibleMove(), c.possible);
        EXPECT_EQ(!fresh.FindHintCandidates().empty(), c.possible);
    }
}

TEST_F(MatchThreeBoardTest, EveryHintCandidateMakesALineAndACrossIsListedTwice) {
    const std::vector<std::string> rows = {"31023", "23012", "00103", "12321", "31231"};
    Inject(board, rows);
    // Each candidate is a pair of cell numbers for one swap.
    const auto candidates = board.FindHintCandidates();
    ASSERT_FALSE(candidates.empty());
    for (const auto& pair : candidates) {
        std::vector<std::string> swapped = rows;
        // Cells are numbered column * 5 + row here, so first % 5 is the row and first / 5 the
        // column, matching rows[row][column].
        char& a = swapped[static_cast<size_t>(pair.first % 5)][static_cast<size_t>(pair.first / 5)];
        char& b = swapped[static_cast<size_t>(pair.second % 5)][static_cast<size_t>(pair.second / 5)];
        std::swap(a, b);
        // Each swap is checked on a fresh board built from the swapped rows, so one candidate
        // cannot affect the next.
        TestBoard check;
        Inject(check, swapped);
        EXPECT_TRUE(check.CollectMatches()) << pair.first << "-" << pair.second;
    }
    // (3, 2) into (2, 2) makes a row and a column of 0.
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), std::pair<int32_t, int32_t>(12, 17)), 2);
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), std::pair<int32_t, int32_t>(17, 12)), 0);
}

// ---- Input ----

class MatchThreeInputTest : public MatchThreeBoardTest {
  protected:
    // Every input test starts from the same four-kind board with no possible move, so no swap it
    // starts can make a line.
    void SetUp() override {
        MatchThreeBoardTest::SetUp();
        Inject(board, {"0123", "1230", "2301", "3012"});
    }
    // Presses at the centre of a cell, in the screen coordinates HitTestCell takes.
    void Press(int32_t column, int32_t row, int32_t button = 0) {
        const auto p = CellCentre(column, row);
        board.BoardMouseDown(p.first, p.second, button);
    }
    // Cell number on this four-row board, column * 4 + row; (1, 1) is 5.
    static int32_t Cell(int32_t column, int32_t row) { return column * 4 + row; }
    MatchThreePiece* At(int32_t column, int32_t row) { return board.GetPieceAt(column, row); }
};

TEST_F(MatchThreeInputTest, PressesSelectSwapOrSelectAgain) {
    // A first press selects the cell, arms a drag from the press point and plays one click.
    Press(1, 1);
    EXPECT_EQ(board.selectedCell, Cell(1, 1));
    EXPECT_EQ(board.dragArmed, 1);
    EXPECT_EQ(board.pressX, CellCentre(1, 1).first);
    EXPECT_EQ(board.SoundNames(), std::vector<std::string>{"mg_click"});

    // A diagonal neighbour is selected instead.
    Press(2, 2);
    EXPECT_EQ(board.selectedCell, Cell(2, 2));
    EXPECT_EQ(CountInState(board, MatchThreePiece::kMoving), 0);

    // A side neighbour swaps.
    MatchThreePiece* a = At(2, 2);
    MatchThreePiece* b = At(2, 1);
    // (2, 2) and (2, 1) share a side, so this press swaps them: rows are exchanged at once,
    // swapRow keeps each piece's old row, and the selection clears.
    Press(2, 1);
    EXPECT_EQ(board.selectedCell, -1);
    // A click is played for each press, three in all.
    EXPECT_EQ(board.SoundNames(), (std::vector<std::string>{"mg_click", "mg_click", "mg_click"}));
    EXPECT_EQ(a->row, 1);
    EXPECT_EQ(b->row, 2);
    EXPECT_EQ(a->swapRow, 2);
    EXPECT_EQ(b->swapRow, 1);
    EXPECT_EQ(a->state, MatchThreePiece::kMoving);
    EXPECT_EQ(b->swapPending, 1);
}

TEST_F(MatchThreeInputTest, APressOnTheSelectedPieceSwapsItWithItselfAndFailsLater) {
    Press(1, 1);
    MatchThreePiece* piece = At(1, 1);
    // Pressing the selected cell again starts a swap of the piece with itself, set moving and
    // pending like any other swap.
    Press(1, 1);
    EXPECT_EQ(board.selectedCell, -1);
    EXPECT_EQ(piece->state, MatchThreePiece::kMoving);
    EXPECT_EQ(piece->swapPending, 1);
    board.boardBusy = 1;
    // Over both runs to rest exactly one failed-swap sound is played.
    RunUntilRest(board, 0.01f);
    RunUntilRest(board, 0.01f);
    const auto names = board.SoundNames();
    ASSERT_EQ(std::count(names.begin(), names.end(), "mg_soup_fail"), 1);
    const PlayedSound& fail = *std::find_if(board.sounds.begin(), board.sounds.end(),
                                            [](const PlayedSound& s) { return s.sound == kSoundMgSoupFail; });
    // The sound is placed at the cell's position plus the same 77-pixel y offset that screen
    // coordinates carry.
    const Vector3 at = Vector3(0, 77, 0) + board.GetCellPosition(1, 1);
    EXPECT_EQ(fail.x, at.x);
    EXPECT_EQ(fail.y, at.y);
}

TEST_F(MatchThreeInputTest, OtherPressesClearTheSelection) {
    Press(1, 1);
    // A press with button 2, even on a side neighbour, clears the selection instead of swapping.
    Press(2, 1, 2);
    EXPECT_EQ(board.selectedCell, -1);
    Press(1, 1);
    // A press outside the grid clears both the selection and the hover.
    board.BoardMouseDown(5, 5, 0);
    EXPECT_EQ(board.selectedCell, -1);
    EXPECT_EQ(board.hoverCell, -1);
}

TEST_F(MatchThreeInputTest, APressOnABusyBoardChangesOnlyTheHover) {
    Press(1, 1);
    board.boardBusy = 1;
    // While the board is busy a press only moves the hover: the selection stays, nothing swaps and
    // no second click plays.
    Press(2, 1);
    EXPECT_EQ(board.hoverCell, Cell(2, 1));
    EXPECT_EQ(board.selectedCell, Cell(1, 1));
    EXPECT_EQ(CountInState(board, MatchThreePiece::kMoving), 0);
    EXPECT_EQ(board.sounds.size(), 1u);
}

TEST_F(MatchThreeInputTest, DragsSwapInTheirDominantDirectionOnlyPastAFifthOfTheCell) {
    const struct {
        int32_t dx, dy;
        int32_t column, row;  // the neighbour swapped with (1, 1); -1 for none
    } cases[] = {
        {10, 0, -1, -1}, {0, -10, -1, -1}, {6, 8, -1, -1},  // 10 pixels: a fifth of the mean cell
        {11, 0, 2, 1},   {-11, 0, 0, 1},   {0, 11, 1, 2},  {0, -11, 1, 0},
        {11, 11, 1, 2},  {-11, -11, 1, 0}, {11, -11, 1, 0}, {30, 29, 2, 1},
    };
    // A move swaps only past 10 pixels, a fifth of the 50-pixel cell; (6, 8), 10 pixels long, does
    // not. The larger component picks the direction, and on a tie the vertical one wins: (11, 11)
    // goes down to (1, 2) and (11, -11) up to (1, 0).
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        // Each case restarts from the same rows with no selection, so an earlier case's swap does
        // not carry over.
        Inject(board, {"0123", "1230", "2301", "3012"});
        board.selectedCell = -1;
        Press(1, 1);
        MatchThreePiece* selected = At(1, 1);
        // A hint is set up so each case can show that a drag swap clears it and a short move
        // leaves it.
        board.hintCellA = 3;
        board.hintCellB = 7;
        board.hintPulsesLeft = 4;
        const auto p = CellCentre(1, 1);
        board.BoardMouseMove(p.first + c.dx, p.second + c.dy);
        if (c.column < 0) {
            EXPECT_EQ(selected->state, MatchThreePiece::kIdle);
            EXPECT_EQ(board.selectedCell, Cell(1, 1));
            EXPECT_EQ(board.dragArmed, 1);
            EXPECT_EQ(board.hintCellA, 3);
        } else {
            EXPECT_EQ(selected->column, c.column);
            EXPECT_EQ(selected->row, c.row);
            EXPECT_EQ(selected->state, MatchThreePiece::kMoving);
            EXPECT_EQ(board.selectedCell, -1);
            EXPECT_EQ(board.dragArmed, 0);
            EXPECT_EQ(board.hintCellA, -1);
            EXPECT_EQ(board.hintPulsesLeft, 0);
        }
        // The hover follows the pointer in both outcomes.
        EXPECT_EQ(board.hoverCell, board.HitTestCell(p.first + c.dx, p.second + c.dy));
    }
}

TEST_F(MatchThreeInputTest, ADragOffTheGridStaysArmedAndABusyBoardStillSwapsByDrag) {
    Press(0, 0);
    const auto p = CellCentre(0, 0);
    // Moving 30 pixels left of column 0 points off the grid: nothing swaps and the drag stays
    // armed with the selection kept.
    board.BoardMouseMove(p.first - 30, p.second);
    EXPECT_EQ(board.dragArmed, 1);
    EXPECT_EQ(board.selectedCell, 0);
    EXPECT_EQ(board.hoverCell, -1);
    // Other pieces still move; the two idle ones swap all the same, without a sound.
    board.boardBusy = 1;
    At(3, 3)->state = MatchThreePiece::kMoving;
    board.sounds.clear();
    // Moving 30 pixels down from (0, 0) swaps it with (0, 1).
    board.BoardMouseMove(p.first, p.second + 30);
    MatchThreePiece* dragged = At(0, 0);  // the grid keeps the old entries until the next frame
    EXPECT_EQ(dragged->state, MatchThreePiece::kMoving);
    EXPECT_EQ(dragged->row, 1);
    EXPECT_EQ(board.selectedCell, -1);
    EXPECT_TRUE(board.sounds.empty());
    // Releasing the left button disarms a drag.
    board.boardBusy = 0;
    Press(2, 2);
    // Only the release of button 0 disarms the drag; releasing button 1 leaves it armed.
    board.BoardMouseUp(1);
    EXPECT_EQ(board.dragArmed, 1);
    board.BoardMouseUp(0);
    EXPECT_EQ(board.dragArmed, 0);
}

// ---- Frame logic ----

TEST_F(MatchThreeBoardTest, PiecesFallAt350PixelsASecondAndNewOnesQueueAboveTheGrid) {
    Inject(board, {"0.1", "...", "213"}, 4);
    // Column 0 has a gap at row 1, column 1 is empty but for its bottom cell.
    MatchThreePiece* top = board.GetPieceAt(0, 0);
    // One frame moves the piece above the gap into it at once, as a move to row 1, and marks the
    // board busy.
    board.UpdateBoard(0.01f);
    EXPECT_EQ(board.boardBusy, 1);
    EXPECT_EQ(top->row, 1);
    EXPECT_EQ(top->state, MatchThreePiece::kMoving);
    // New pieces: column 0 one at row -1; column 1 two at rows -1 and -2, the lowest first.
    ASSERT_EQ(board.pieces.size(), 5u + 1 + 2 + 1);
    const MatchThreePiece* c1Bottom = board.GetPieceAt(1, 1);
    const MatchThreePiece* c1Top = board.GetPieceAt(1, 0);
    ASSERT_NE(c1Bottom, nullptr);
    ASSERT_NE(c1Top, nullptr);
    EXPECT_TRUE(c1Bottom->position.Equals(board.GetCellPosition(1, -1)));
    EXPECT_TRUE(c1Top->position.Equals(board.GetCellPosition(1, -2)));
    // The higher new piece starts fully transparent.
    EXPECT_EQ(c1Top->opacity, 0.0f);
    for (int32_t frame = 0; frame < 10; ++frame) board.UpdateBoard(0.01f);
    // Ten frames of 0.01 s at 350 pixels a second move a piece 35 pixels.
    EXPECT_NEAR(top->position.y, kOriginY + 35.0f, 0.01f);
    // In its last cell above the grid a new piece fades in.
    EXPECT_NEAR(c1Bottom->position.y, kOriginY - 15.0f, 0.01f);
    // Starting at origin - 50, the piece is 15 pixels above the grid after falling 35, so its
    // opacity is 1 - 15 / 50 = 0.7.
    EXPECT_NEAR(c1Bottom->opacity, 1.0f - 15.0f / 50.0f, 0.001f);
    // The higher one, at origin - 100 + 35 = origin - 65, is still more than a cell above and
    // stays at 0.
    EXPECT_EQ(c1Top->opacity, 0.0f);
    // Runs until the last new piece settles; on landing each piece sits exactly on its cell at
    // full opacity.
    for (int32_t frame = 0; frame < 100 && c1Top->state != MatchThreePiece::kIdle; ++frame) board.UpdateBoard(0.01f);
    EXPECT_TRUE(top->position.Equals(board.GetCellPosition(0, 1)));
    EXPECT_EQ(top->state, MatchThreePiece::kIdle);
    EXPECT_EQ(top->opacity, 1.0f);
    EXPECT_TRUE(c1Top->position.Equals(board.GetCellPosition(1, 0)));
    EXPECT_EQ(c1Top->opacity, 1.0f);
}

TEST_F(MatchThreeBoardTest, AFlightIsCountedAtOnePointFiveAndRemovedAtTwo) {
    for (int32_t variant : {0, 1}) {
        SCOPED_TRACE(variant);
        TestBoard fresh;
        // Variant 1 plays the alchemy sounds, variant 0 the soup sounds.
        fresh.romeoVariant = variant;
        Inject(fresh, {"0001", "1213", "2121"}, 4);
        fresh.collectPoint = Vector3(700, 100, 0);
        fresh.goalTarget = 3;
        ASSERT_TRUE(fresh.CollectMatches());
        // No grid: nothing refills, so only these three fly.
        fresh.columns = 0;
        fresh.rows = 0;
        fresh.grid.clear();
        std::vector<MatchThreePiece*> flying;
        for (const auto& p : fresh.pieces) {
            if (p->state == MatchThreePiece::kFlying) flying.push_back(p.get());
        }
        ASSERT_EQ(flying.size(), 3u);
        const float dt = 1.0f / 120.0f;  // the timer grows by 0.01 a frame
        int32_t countedAt = -1;
        int32_t removedAt = -1;
        // With the timer rising 1.2 a second, 1.5 is reached near frame 150 and 2.0 near frame
        // 200, at 1.67 s.
        for (int32_t frame = 1; frame <= 260 && removedAt < 0; ++frame) {
            const float before = flying[0]->timer;
            fresh.UpdateBoard(dt);
            // All three flights started together, so the first frame that counts any counts all
            // three, and the timer was still below 1.5 before that update.
            if (countedAt < 0 && fresh.goalCount > 0) {
                countedAt = frame;
                EXPECT_LT(before, 1.5f);
                EXPECT_EQ(fresh.goalCount, 3);
            }
            if (std::find_if(fresh.pieces.begin(), fresh.pieces.end(),
                             [&](const auto& p) { return p.get() == flying[0]; }) == fresh.pieces.end()) {
                removedAt = frame;
            } else if (flying[0]->timer > 1.0f) {
                EXPECT_TRUE(flying[0]->position.Equals(flying[0]->flightEnd));
                EXPECT_NEAR(flying[0]->opacity, std::max(0.0f, (1.5f - flying[0]->timer) / 0.5f), 1e-5f);
            }
        }
        EXPECT_NEAR(countedAt, 150, 1);
        EXPECT_NEAR(removedAt * dt, 2.0f / 1.2f, 0.02f);
        const auto names = fresh.SoundNames();
        const std::string start = variant ? "mg_alchemy_success" : "mg_soup_success";
        const std::string arrival = variant ? "mg_alchemy" : "mg_soup";
        // Each piece plays one start sound and one arrival sound.
        EXPECT_EQ(std::count(names.begin(), names.end(), start), 3);
        EXPECT_EQ(std::count(names.begin(), names.end(), arrival), 3);
        // The goal's burst needs the bar image, which this board lacks.
        EXPECT_EQ(fresh.goalCount, 3);
    }
}

TEST_F(MatchThreeBoardTest, ALongFrameStillCountsAFlownPieceOnce) {
    const struct {
        float timer, dt;
    } cases[] = {{1.45f, 0.5f}, {0.7f, 1.0f}, {0.75f, 0.7f}, {1.49f, 0.01f}};
    // Each frame carries the timer, at 1.2 a second, across 1.5 in one step: 1.45 + 0.6 = 2.05
    // passes the 2.0 removal too, 0.7 + 1.2 = 1.9, 0.75 + 0.84 = 1.59, and 1.49 + 0.012 = 1.502
    // only just crosses.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        TestBoard fresh;
        Inject(fresh, {"0"}, 1);
        MatchThreePiece* piece = fresh.pieces[0].get();
        // The flight is started on the single piece, then its state and timer are set so the case
        // begins mid-flight.
        piece->StartFlight(piece->position, Vector3(600, 50, 0));
        piece->state = MatchThreePiece::kFlying;
        piece->timer = c.timer;
        fresh.goalTarget = 5;
        fresh.UpdateBoard(c.dt);
        EXPECT_EQ(fresh.goalCount, 1);
        // If the piece survived the long frame, one more frame must not count it again.
        if (!fresh.pieces.empty() && fresh.pieces[0].get() == piece) fresh.UpdateBoard(0.01f);
        EXPECT_EQ(fresh.goalCount, 1);
    }
}

TEST_F(MatchThreeBoardTest, AVanishingPieceKeepsItsCellForHalfASecond) {
    // Column 0 holds a vertical line of kind 0 in rows 0 to 2.
    Inject(board, {"0123", "0231", "0312", "1230"}, 4);
    board.barCount = 1;
    // Bar 0's target of 0 is already met, so the line vanishes instead of flying.
    board.goalTargets = {0};
    board.goalCounts = {0};
    board.collectPoints = {Vector3(600, 50, 0)};
    ASSERT_TRUE(board.CollectMatches());
    ASSERT_EQ(CountInState(board, MatchThreePiece::kVanishing), 3);
    MatchThreePiece* vanishing = board.GetPieceAt(0, 0);
    // An odd angle marks this piece, so the piece later found in its cell can be told apart from
    // it.
    vanishing->angle = 1234.5f;
    float elapsed = 0.0f;
    while (elapsed < 0.49f) {
        board.UpdateBoard(0.01f);
        elapsed += 0.01f;
        ASSERT_EQ(board.GetPieceAt(0, 0), vanishing) << elapsed;
        EXPECT_EQ(board.boardBusy, 1);
        // Opacity falls twice as fast as time: 1 - 2 * 0.25 = 0.5 a quarter second in.
        EXPECT_NEAR(vanishing->opacity, 1.0f - 2.0f * elapsed, 0.01f);
    }
    // The frame past half a second frees the cell: a new piece, with another angle, is already
    // moving into it.
    board.UpdateBoard(0.02f);
    ASSERT_NE(board.GetPieceAt(0, 0), nullptr);
    EXPECT_NE(board.GetPieceAt(0, 0)->angle, 1234.5f);
    EXPECT_EQ(board.GetPieceAt(0, 0)->state, MatchThreePiece::kMoving);
    const auto names = board.SoundNames();
    // Each of the three vanishing pieces plays this sound once.
    EXPECT_EQ(std::count(names.begin(), names.end(), "mg_alchemy_regular"), 3);
}

TEST_F(MatchThreeBoardTest, AVanishingLineAboveAFlyingOneBlocksTheRefillUntilItIsGone) {
    // One column: a filler line over a wanted line.
    Inject(board, {"2", "2", "2", "0", "0", "0"}, 3);
    // Kind 0 still needs 10, so the bottom line flies; kind 2 has no bar and vanishes.
    board.barCount = 1;
    board.goalTargets = {10};
    board.goalCounts = {0};
    board.collectPoints = {Vector3(600, 50, 0)};
    ASSERT_TRUE(board.CollectMatches());
    std::vector<const MatchThreePiece*> vanishing;
    for (const auto& p : board.pieces) {
        if (p->state != MatchThreePiece::kVanishing) continue;
        // The angle marks them so they can be counted later by scanning the live piece list.
        p->angle = 1234.5f;
        vanishing.push_back(p.get());
    }
    ASSERT_EQ(vanishing.size(), 3u);
    // 45 frames of 0.01 s stay under the half second a vanish lasts.
    for (int32_t frame = 0; frame < 45; ++frame) {
        board.UpdateBoard(0.01f);
        // No new piece, and no vanishing piece taken into a moving one.
        ASSERT_EQ(board.pieces.size(), 6u);
        for (const MatchThreePiece* p : vanishing) EXPECT_EQ(p->state, MatchThreePiece::kVanishing);
        // The cells the flying line left stay empty: nothing falls or refills while the pieces
        // above are vanishing.
        for (int32_t r = 3; r < 6; ++r) EXPECT_EQ(board.GetPieceAt(0, r), nullptr);
        EXPECT_EQ(board.boardBusy, 1);
    }
    auto vanishingLeft = [&]() {
        return std::count_if(board.pieces.begin(), board.pieces.end(), [](const auto& p) { return p->angle == 1234.5f; });
    };
    int32_t frame = 0;
    for (; frame < 20 && vanishingLeft() > 0; ++frame) board.UpdateBoard(0.01f);
    ASSERT_EQ(vanishingLeft(), 0);
    // The frame the vanish ends, the whole column is refilled with new pieces; the flights go on.
    EXPECT_EQ(board.pieces.size(), 3u + 6u);
    EXPECT_EQ(CountInState(board, MatchThreePiece::kFlying), 3);
    for (int32_t r = 0; r < 6; ++r) {
        ASSERT_NE(board.GetPieceAt(0, r), nullptr);
        EXPECT_EQ(board.GetPieceAt(0, r)->state, MatchThreePiece::kMoving);
        // All six start above the grid origin and are moving toward their cells.
        EXPECT_LT(board.GetPieceAt(0, r)->position.y, board.gridOrigin.y);
    }
}

TEST_F(MatchThreeBoardTest, ABoardWithoutAMoveIsReshuffledOnlyAfterATriedSwap) {
    Inject(board, {"0123", "1230", "2301", "3012"});
    // Ten idle frames on a board with no move change nothing: no reshuffle starts and the board is
    // not busy.
    for (int32_t frame = 0; frame < 10; ++frame) board.UpdateBoard(0.01f);
    EXPECT_EQ(CountInState(board, MatchThreePiece::kChangingKind), 0);
    EXPECT_EQ(board.boardBusy, 0);
    // A swap is started directly; on this board it can make no line.
    MatchThreeMinigame::SwapPieces(board.GetPieceAt(0, 0), board.GetPieceAt(1, 0));
    // The swap runs, is undone with the failed-swap sound, and then every piece changes kind.
    int32_t frame = 0;
    for (; frame < 200 && CountInState(board, MatchThreePiece::kChangingKind) == 0; ++frame) board.UpdateBoard(0.01f);
    EXPECT_EQ(board.SoundNames(), std::vector<std::string>{"mg_soup_fail"});
    EXPECT_EQ(CountInState(board, MatchThreePiece::kChangingKind), 16);
    // Kinds are unchanged when the change starts; the coming kind is held in nextKind.
    EXPECT_EQ(Kinds(board), (std::vector<std::string>{"0123", "1230", "2301", "3012"}));
    // 99 frames, just under a second, leave the change running; 0.02 s more ends it, and each
    // settled piece has taken its next kind.
    for (int32_t i = 0; i < 99; ++i) board.UpdateBoard(0.01f);
    EXPECT_GT(CountInState(board, MatchThreePiece::kChangingKind), 0);
    board.UpdateBoard(0.02f);
    for (const auto& p : board.pieces) {
        if (p->state == MatchThreePiece::kIdle) {
            EXPECT_EQ(p->kind, p->nextKind);
        }
    }
}

TEST_F(MatchThreeBoardTest, DoorsSlideInHalfASecondOnceTheirGoalIsMet) {
    Inject(board, {"0123"});
    board.goalTarget = 0;
    // The slide grows 2 a second: 0.25 s gives 0.5.
    board.UpdateBoard(0.25f);
    EXPECT_FLOAT_EQ(board.doorSlide, 0.5f);
    // It stops at 1 however much time passes.
    board.UpdateBoard(0.5f);
    EXPECT_FLOAT_EQ(board.doorSlide, 1.0f);

    TestBoard bars;
    Inject(bars, {"0123"});
    bars.barCount = 2;
    bars.goalTargets = {2, 2};
    bars.goalCounts = {3, 1};
    bars.doorSlides = {0.0f, 0.0f};
    // Only bar 0, with 3 of 2, slides: 0.1 s gives 0.2, while bar 1 with 1 of 2 stays shut.
    bars.UpdateBoard(0.1f);
    EXPECT_FLOAT_EQ(bars.doorSlides[0], 0.2f);
    EXPECT_FLOAT_EQ(bars.doorSlides[1], 0.0f);
    // The remaining goal sums what each bar still lacks, with no credit for bar 0's surplus: 0 +
    // (2 - 1) = 1.
    EXPECT_EQ(bars.RemainingGoal(), 1);
}

TEST_F(MatchThreeBoardTest, TheHintPulsesFiveTimesOverFiveSeconds) {
    Inject(board, {"0010", "1201"});
    const size_t before = world.Effects().size();
    // Showing a hint picks a swap, sets five pulses one second apart and fires a first burst of 50
    // to 58 effects at once.
    board.ShowHint();
    ASSERT_GE(board.hintCellA, 0);
    EXPECT_EQ(board.hintPulsesLeft, 5);
    EXPECT_FLOAT_EQ(board.hintPulseTimer, 1.0f);
    const size_t first = world.Effects().size() - before;
    EXPECT_GE(first, 50u);
    EXPECT_LE(first, 58u);
    // After four seconds four hint sounds have played and the hint is still shown; the fifth
    // second ends it with no further sound and clears both cells.
    for (int32_t step = 0; step < 32; ++step) board.UpdateHintPulses(0.125f);
    EXPECT_EQ(board.SoundNames(), (std::vector<std::string>(4, "mg_hint_activate")));
    EXPECT_GE(board.hintCellA, 0);
    for (int32_t step = 0; step < 8; ++step) board.UpdateHintPulses(0.125f);
    EXPECT_EQ(board.hintCellA, -1);
    EXPECT_EQ(board.hintCellB, -1);
    EXPECT_EQ(board.hintPulsesLeft, 0);
    EXPECT_EQ(board.sounds.size(), 4u);

    TestBoard none;
    Inject(none, {"0123", "1230", "2301", "3012"});
    // Without a move no cells are chosen, yet the pulse count is still set to five.
    none.ShowHint();
    EXPECT_EQ(none.hintCellA, -1);
    EXPECT_EQ(none.hintPulsesLeft, 5);
}

TEST_F(MatchThreeBoardTest, CopyGivesTheSamePiecesInTheSameCellsAndStates) {
    Inject(board, {"0001", "1213", "2121"});
    board.collectPoint = Vector3(700, 100, 0);
    board.goalTarget = 9;
    ASSERT_TRUE(board.CollectMatches());
    // 0.3 s into the flights, so the copy must carry mid-flight timers and positions.
    board.UpdateBoard(0.3f);
    board.state = 2;
    board.hoverCell = 5;
    // Clone's result is read back as the board's own type to compare its fields.
    const auto clone = board.Clone();
    ASSERT_NE(clone, nullptr);
    const auto& copy = static_cast<const MatchThreeMinigame&>(*clone);
    EXPECT_EQ(copy.state, 2);
    EXPECT_EQ(copy.hoverCell, 5);
    EXPECT_EQ(copy.romeoVariant, 0);
    ASSERT_EQ(copy.pieces.size(), board.pieces.size());
    for (size_t i = 0; i < board.pieces.size(); ++i) {
        // Each piece is copied into a new object, not shared between the boards.
        EXPECT_NE(copy.pieces[i].get(), board.pieces[i].get());
        EXPECT_EQ(copy.pieces[i]->state, board.pieces[i]->state);
        EXPECT_EQ(copy.pieces[i]->kind, board.pieces[i]->kind);
        EXPECT_TRUE(copy.pieces[i]->position.Equals(board.pieces[i]->position));
        EXPECT_EQ(copy.pieces[i]->timer, board.pieces[i]->timer);
    }
    // Grid entries compare equal between the two boards, so each cell maps to the matching piece.
    EXPECT_EQ(copy.grid, board.grid);
    EXPECT_EQ(copy.goalTarget, 9);
    EXPECT_EQ(Kinds(copy), Kinds(board));
}

}  // namespace
