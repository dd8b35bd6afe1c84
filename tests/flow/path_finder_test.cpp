// The grid path finder: costs, one-way cells, the step lattice, the torus, the time budget and
// the line of sight.

#include "flow/path_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Cell value passed to SetGrid as the wall value in every test.
constexpr uint8_t kWall = 255;

// Rows of characters: '#' wall, '.' terrain 0, '9' terrain 99, '>' '<' '^' 'v' one-way cells.
std::vector<uint8_t> Grid(const std::vector<std::string>& rows) {
    // Cells are stored row after row. Use takes the width from the first row, so every row must
    // have the same length.
    std::vector<uint8_t> cells;
    for (const std::string& row : rows) {
        for (char c : row) {
            switch (c) {
                case '#': cells.push_back(kWall); break;
                case '9': cells.push_back(99); break;
                case '>': cells.push_back(PathFinder::kOneWayEast); break;
                case '<': cells.push_back(PathFinder::kOneWayWest); break;
                case '^': cells.push_back(PathFinder::kOneWayNorth); break;
                case 'v': cells.push_back(PathFinder::kOneWaySouth); break;
                default: cells.push_back(0); break;
            }
        }
    }
    return cells;
}

class PathFinderTest : public ::testing::Test {
protected:
    // A clock that never advances, so the search time budget never runs out unless a test replaces
    // it.
    void SetUp() override { finder.SetTickSource([] { return 5000u; }); }

    // A nonzero recentre turns the grid into a torus, as the torus test shows; step sets the
    // lattice spacing of moves.
    void Use(const std::vector<std::string>& rows, int32_t recentre = 0, int32_t step = 1) {
        cells = Grid(rows);
        finder.SetGrid(cells.data(), static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()),
                       recentre, kWall, step);
    }

    PathFinder finder;
    std::vector<uint8_t> cells;
    std::vector<PathPoint> path;
};

// With start equal to goal, the path is the start alone and its cost g is 0.
TEST_F(PathFinderTest, StartEqualToGoalGivesTheSingleStartCell) {
    Use({"...", "...", "..."});
    ASSERT_EQ(finder.FindPath(1, 2, 1, 2, &path), 1);
    EXPECT_EQ(path, (std::vector<PathPoint>{{1, 2}}));
    EXPECT_EQ(finder.GetBestNode()->g, 0);
}

// The start cell is free to leave, and each '>' cell is entered from the west, so the eastward
// search succeeds.
TEST_F(PathFinderTest, OneWayCorridorIsCrossedOnlyInItsDirection) {
    const std::vector<std::string> rows = {
        "#####",
        ".>>>.",
        "#####",
    };
    Use(rows);
    ASSERT_EQ(finder.FindPath(0, 1, 4, 1, &path), 1);
    EXPECT_EQ(path, (std::vector<PathPoint>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));

    // The path is preset to a marker so the test can prove a failed search does not write to it.
    path = {{7, 7}};
    EXPECT_EQ(finder.FindPath(4, 1, 0, 1, &path), 0) << "from the east";
    EXPECT_EQ(path, (std::vector<PathPoint>{{7, 7}})) << "a failed search leaves the path untouched";

    // Entering a '>' cell from the north is refused, so this start cannot reach the corridor. A
    // null path pointer is accepted.
    Use({"#.###", ".>>>.", "#####"});
    EXPECT_EQ(finder.FindPath(1, 0, 4, 1, nullptr), 0) << "entering from above";
}

// The detour costs 1 per cell, so g is the number of moves, path.size() - 1.
TEST_F(PathFinderTest, TerrainCostsSteerAroundExpensiveCells) {
    // Through the 99 cell costs 10000; the detour over four cells of value 0 costs 4 more moves.
    Use({".....", "..9..", "....."});
    ASSERT_EQ(finder.FindPath(0, 1, 4, 1, &path), 1);
    for (const PathPoint& p : path) EXPECT_FALSE(p.x == 2 && p.y == 1);
    EXPECT_EQ(finder.GetBestNode()->g, static_cast<int32_t>(path.size()) - 1);

    // With no way round, the 99 cell is crossed and costs 10000.
    Use({"#####", "..9..", "#####"});
    // g adds the cost of each entered cell and not the start: 1 + 10000 for the 99 cell + 1 + 1.
    ASSERT_EQ(finder.FindPath(0, 1, 4, 1, &path), 1);
    EXPECT_EQ(finder.GetBestNode()->g, 1 + 10000 + 1 + 1);

    struct Case {
        uint8_t value;
        int32_t cost;
    };
    // Value 0 costs 1, 1 costs 4 and 99 costs 10000, while 100, 103 and 200 cost 1.
    const Case costs[] = {{0, 1}, {1, 4}, {99, 10000}, {100, 1}, {103, 1}, {200, 1}};
    for (const Case& c : costs) {
        const uint8_t cell = c.value;
        // A one-cell grid over a local byte, used only for GetCellCost before the next SetGrid.
        finder.SetGrid(&cell, 1, 1, 0, kWall, 1);
        EXPECT_EQ(finder.GetCellCost(0, 0), c.cost) << int(c.value);
    }
}

// With step 2 every point stays on the even lattice of the start, so the odd goal (5, 5) is
// replaced by (4, 4).
TEST_F(PathFinderTest, StepTwoMovesTheGoalOntoTheStartLatticeAndChecksTheCellsBetween) {
    std::vector<std::string> rows(6, "......");
    Use(rows, 0, 2);
    ASSERT_EQ(finder.FindPath(0, 0, 5, 5, &path), 1);
    EXPECT_EQ(path.back(), (PathPoint{4, 4}));
    for (const PathPoint& p : path) {
        EXPECT_EQ(p.x % 2, 0);
        EXPECT_EQ(p.y % 2, 0);
    }
    // The value 8 is the sum, over all moves, of both cells each move crosses.
    EXPECT_EQ(finder.GetBestNode()->g, 8) << "both cells of every move are paid";

    // A wall on the only intermediate cell of the row blocks the move over it.
    Use({"..#..", "#####"}, 0, 2);
    EXPECT_EQ(finder.FindPath(0, 0, 4, 0, nullptr), 0);
    // With step 2 an eastward move from (0, 0) reaches x = 2, the wall. From (3, 0) it would reach
    // x = 5, past the width of 5.
    EXPECT_EQ(finder.CanMove(0, 0, 1, 0), 0);
    EXPECT_EQ(finder.CanMove(3, 0, 1, 0), 0) << "the second cell lies outside the grid";
}

TEST_F(PathFinderTest, TheTorusCrossesTheEdgeAndFallsBackToTheFlatGrid) {
    const std::vector<std::string> rows = {
        "..#..",
        "..#..",
        "..#..",
    };
    // With the torus, (0, 1) and (4, 1) are neighbours across the edge, so the path is one move.
    Use(rows, 1);
    ASSERT_EQ(finder.FindPath(0, 1, 4, 1, &path), 1);
    EXPECT_EQ(path, (std::vector<PathPoint>{{0, 1}, {4, 1}})) << "one move over the west edge";

    Use(rows, 0);
    EXPECT_EQ(finder.FindPath(0, 1, 4, 1, nullptr), 0) << "without the torus the wall is closed";

    // Leaving the east-only start cell westward is refused, so the torus, which cuts the grid
    // at the cells opposite the start, finds nothing; the flat grid does.
    Use({">...."}, 1);
    ASSERT_EQ(finder.FindPath(0, 0, 4, 0, &path), 1);
    EXPECT_EQ(path, (std::vector<PathPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
}

TEST_F(PathFinderTest, UnwalkableEndsAndAGridOfSizeZeroGiveZero) {
    Use({".#.", "..."});
    EXPECT_EQ(finder.FindPath(0, 0, 1, 0, nullptr), 0) << "goal on a wall";
    EXPECT_EQ(finder.FindPath(1, 0, 0, 0, nullptr), 0) << "start on a wall";
    // x = 3 on a width of 3 wraps to (0, 1), so this search succeeds.
    EXPECT_EQ(finder.FindPath(3, 1, 0, 0, nullptr), 1) << "coordinates outside wrap before the test";

    const uint8_t cell = 0;
    struct Case {
        int32_t width, height;
    };
    // Zero or negative sizes make SetGrid return 0, and then every search and walkability query
    // returns 0.
    for (const Case c : {Case{0, 5}, Case{5, 0}, Case{-3, 2}, Case{0, 0}}) {
        EXPECT_EQ(finder.SetGrid(&cell, c.width, c.height, 1, kWall, 1), 0);
        EXPECT_EQ(finder.FindPath(0, 0, 0, 0, &path), 0) << c.width << "x" << c.height;
        EXPECT_EQ(finder.Search(3, -7, 1, 1), 0);
        EXPECT_EQ(finder.IsWalkable(0, 0), 0);
    }
    PathFinder empty;
    EXPECT_EQ(empty.FindPath(0, 0, 0, 0, nullptr), 0) << "never given a grid";
}

// Each tick read adds 1, so the clock runs out before a 20 x 20 search ends.
TEST_F(PathFinderTest, ASearchEndsAfterTenMillisecondsOfTicks) {
    std::vector<std::string> rows(20, std::string(20, '.'));
    Use(rows);
    uint32_t now = 1000;
    finder.SetTickSource([&now] { return now++; });
    EXPECT_EQ(finder.FindPath(0, 0, 19, 19, nullptr), 0) << "one tick per read runs out";
    bool first = true;
    // The first read is 0xFFFFFFFF and later reads are 3. Unsigned subtraction gives 3 -
    // 0xFFFFFFFF = 4, inside the budget, so the search completes.
    finder.SetTickSource([&first] {
        const uint32_t t = first ? 0xFFFFFFFFu : 3u;
        first = false;
        return t;
    });
    EXPECT_EQ(finder.FindPath(0, 0, 19, 19, nullptr), 1) << "4 ms across the counter's wrap";
}

// The single wall at (2, 1) blocks every line whose steps touch it. From one cell to the same cell
// the result is 1 only when that cell is walkable. x = 5 is outside a width of 5 and gives 0.
TEST_F(PathFinderTest, LineOfSightFollowsTheSteppedLine) {
    Use({
        ".....",
        "..#..",
        ".....",
    });
    struct Case {
        int32_t x1, y1, x2, y2, expected;
    };
    const Case cases[] = {
        {0, 0, 4, 0, 1}, {0, 1, 4, 1, 0}, {4, 1, 0, 1, 0}, {2, 0, 2, 2, 0}, {0, 0, 4, 2, 0},
        {0, 0, 1, 2, 1}, {1, 1, 1, 1, 1}, {2, 1, 2, 1, 0}, {0, 0, 5, 0, 0}, {0, 2, 4, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finder.HasLineOfSight(c.x1, c.y1, c.x2, c.y2), c.expected)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

// A chain of a million nodes owned through next; freeing the head must not take one stack frame
// per node.
TEST(PathNodeTest, DeletingALongListDoesNotRecurse) {
    auto head = std::make_unique<PathNode>(0, 0);
    PathNode* tail = head.get();
    for (int32_t i = 1; i < 1000000; ++i) {
        tail->next = std::make_unique<PathNode>(i, 0);
        tail = tail->next.get();
    }
    head.reset();
    SUCCEED();
}

// The global is saved and restored around the test so that other tests see it unchanged.
TEST(PathFinderGlobalTest, TheFirstInstancePublishesItself) {
    PathFinder* const before = g_PathFinder;
    g_PathFinder = nullptr;
    {
        PathFinder first;
        PathFinder second;
        // Only the first instance built while the global is null sets it; the second leaves it.
        EXPECT_EQ(g_PathFinder, &first);
    }
    // After both instances are gone, the global is null again.
    EXPECT_EQ(g_PathFinder, nullptr);
    g_PathFinder = before;
}

}  // namespace
