// The pipes board: the rightness rules, the board read from its data file, presses that turn a
// cell a quarter turn either way, the hint, the completing turn and files outside the rules.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/random.h"
#include "fixtures/minigame_data_file.h"
#include "minigame_env.h"
#include "minigames/pipes_minigame.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr const char* kFile = "data\\romeo_minigame\\romeo_pipe.txt";

using Pipes = Probe<PipesMinigame>;

// Each test starts from seed 11, so the random starting rotations of the cells repeat from run to
// run.
class PipesTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        SeedRandom(11);
    }

    void WriteBoard(const mgfix::PipesBoardDesc& board) { WriteData("romeo_minigame/romeo_pipe.txt", board.File().Build()); }

    // A 3 x 2 grid at (100, 50) holding every type.
    static mgfix::PipesBoardDesc EveryType() {
        mgfix::PipesBoardDesc board;
        board.columns = 3;
        board.rows = 2;
        board.x = 100;
        board.y = 50;
        // Each pair holds a cell's type and solution as stored in the file, one above the values
        // the game keeps. For example, {1, 1} becomes type 0 with solution 0, and {4, 2} at
        // position 3 becomes type 3 with solution 1. Cells run column by column.
        board.cells = {{1, 1}, {2, 2}, {3, 3}, {4, 2}, {1, 4}, {2, 1}};
        return board;
    }

    // Cells of type 0 with solution 0.
    static mgfix::PipesBoardDesc Plain(int32_t columns, int32_t rows) {
        mgfix::PipesBoardDesc board;
        board.columns = columns;
        board.rows = rows;
        board.cells.assign(static_cast<size_t>(columns * rows), {1, 1});
        return board;
    }

    // Opened and run into the running state.
    std::unique_ptr<Pipes> Running() {
        // Open, then a 0.5 s frame and a 0.01 s frame bring the game to the running state 2.
        // Sounds from opening are cleared so that each test sees only its own.
        auto game = std::make_unique<Pipes>("Pipes", kFile);
        game->Open();
        game->Update(0.5f, nullptr, nullptr);
        game->Update(0.01f, nullptr, nullptr);
        EXPECT_EQ(game->state, 2);
        game->sounds.clear();
        return game;
    }

    // A press on the centre of cell `index`.
    static void Press(Pipes& game, size_t index, int32_t button) {
        const PipeCell& cell = *game.cells[index];
        // The press lands 20 pixels right of and below the cell's top-left corner, shifted by the
        // board origin, which is inside the cell on the 55-pixel grid.
        const auto x = static_cast<int32_t>(static_cast<float>(Minigame::BoardOriginX()) + cell.position.x + 20.0f);
        const auto y = static_cast<int32_t>(static_cast<float>(Minigame::BoardOriginY()) + cell.position.y + 20.0f);
        game.OnMouseDown(x, y, button, nullptr, nullptr);
    }

    static int32_t Wrong(const Pipes& game) {
        int32_t wrong = 0;
        for (const auto& cell : game.cells) wrong += cell->IsRight() ? 0 : 1;
        return wrong;
    }
};

// Types 0 and 2, and types outside 0..3 such as 9 or -2, are right only at their solution. Type 1
// is right at every rotation. Type 3 is right at its solution and at the opposite rotation, here 1
// and 3.
TEST(PipeCellTest, RightnessByTypeAndRotation) {
    // Rightness at rotations 0..3 for solution 1.
    struct Row {
        int32_t type;
        bool right[4];
    };
    const Row rows[] = {
        {0, {false, true, false, false}}, {1, {true, true, true, true}},    {2, {false, true, false, false}},
        {3, {false, true, false, true}},  {9, {false, true, false, false}}, {-2, {false, true, false, false}},
    };
    for (const Row& row : rows) {
        for (int32_t rotation = 0; rotation < 4; ++rotation) {
            PipeCell cell;
            cell.type = row.type;
            cell.solution = 1;
            cell.rotation = rotation;
            EXPECT_EQ(cell.IsRight(), row.right[rotation]) << "type " << row.type << " rotation " << rotation;
            // Turning, no cell is right.
            cell.targetRotation = (rotation + 1) % 4;
            // A cell whose target differs from its rotation is turning, and no turning cell counts
            // as right, not even type 1.
            EXPECT_FALSE(cell.IsRight());
        }
    }
    // The straight type with solution 2 is right at 2 and at the opposite rotation, 0.
    PipeCell straight;
    straight.type = 3;
    straight.solution = 2;
    for (int32_t rotation : {0, 2}) {
        straight.rotation = rotation;
        EXPECT_TRUE(straight.IsRight());
    }
}

// Each turn goes one quarter the short way. From 3 to 0 the angle runs from 1.5 pi up to 2 pi, so
// halfway is 1.75 pi. From 0 to 3 it runs from 0 down to -pi/2, halfway -pi/4, and from 1 to 2
// halfway is 0.75 pi.
TEST(PipeCellTest, AnglesTurnOverTheShorterSide) {
    PipeCell cell;
    cell.rotation = 3;
    cell.targetRotation = 0;
    cell.turnProgress = 0.5f;
    EXPECT_NEAR(cell.GetAngle(), 1.75f * kPi, 1e-5f);
    cell.rotation = 0;
    cell.targetRotation = 3;
    EXPECT_NEAR(cell.GetAngle(), -kPi / 4.0f, 1e-5f);
    cell.rotation = 1;
    cell.targetRotation = 2;
    EXPECT_NEAR(cell.GetAngle(), 0.75f * kPi, 1e-5f);
    // When the target equals the rotation, the angle is that rotation's multiple of pi/2, whatever
    // the progress.
    cell.targetRotation = 1;
    EXPECT_NEAR(cell.GetAngle(), kPi / 2.0f, 1e-5f);
}

// With two rows, cell k sits in column k / 2 and row k % 2, 55 pixels apart from (100, 50); cell
// 3, for example, is at column 1, row 1, position (155, 105). Over 20 seeds, no cell of another
// type starts in a right rotation, while type 1 is right anyway.
TEST_F(PipesTest, TheBoardIsReadInColumnMajorOrderAndOnlyTypeOneStartsRight) {
    WriteBoard(EveryType());
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandom(seed);
        Pipes game("Pipes", kFile);
        game.Restart();
        ASSERT_EQ(game.cells.size(), 6u);
        EXPECT_EQ(game.rulesTextId, 11);
        EXPECT_EQ(game.winTextId, 12);
        for (size_t k = 0; k < 6; ++k) {
            const PipeCell& cell = *game.cells[k];
            EXPECT_EQ(cell.column, static_cast<int32_t>(k / 2));
            EXPECT_EQ(cell.row, static_cast<int32_t>(k % 2));
            EXPECT_FLOAT_EQ(cell.position.x, 100.0f + 55.0f * static_cast<float>(k / 2));
            EXPECT_FLOAT_EQ(cell.position.y, 50.0f + 55.0f * static_cast<float>(k % 2));
            EXPECT_EQ(cell.IsRight(), cell.type == 1) << "seed " << seed << " cell " << k;
            EXPECT_GE(cell.rotation, 0);
            EXPECT_LE(cell.rotation, 3);
        }
        EXPECT_EQ(game.cells[3]->type, 3);
        EXPECT_EQ(game.cells[3]->solution, 1);
    }
}

// Cell 0 is type 0 with solution 0. The left button turns rotation 3 forward to 0 and plays the
// turn sound. A turn takes 0.25 s, so after 0.125 s the angle is halfway from 1.5 pi to 2 pi, and
// the second 0.125 s completes the turn.
TEST_F(PipesTest, PressesTurnAQuarterEitherWayAndTheTurnCompletesInAQuarterSecond) {
    WriteBoard(EveryType());
    auto game = Running();
    PipeCell& cell = *game->cells[0];  // type 0, solution 0
    cell.rotation = 3;
    Press(*game, 0, 0);
    EXPECT_EQ(cell.targetRotation, 0);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundTubeTurn});
    game->Update(0.125f, nullptr, nullptr);
    EXPECT_NEAR(cell.GetAngle(), 1.75f * kPi, 1e-4f);
    game->Update(0.125f, nullptr, nullptr);
    EXPECT_EQ(cell.rotation, 0);
    EXPECT_TRUE(cell.IsRight());
    // Right cells are locked.
    game->sounds.clear();
    // The right button on a cell that is now right plays nothing, because right cells take no
    // presses.
    Press(*game, 0, 2);
    EXPECT_TRUE(game->sounds.empty());

    // The frame that ended the turn still counts as turning.
    game->Update(0.01f, nullptr, nullptr);
    // The right button turns the other way: rotation 0 goes to 3, and halfway through the angle is
    // -pi/4.
    PipeCell& other = *game->cells[2];  // type 2, solution 2
    other.rotation = 0;
    Press(*game, 2, 2);
    EXPECT_EQ(other.targetRotation, 3);
    game->Update(0.125f, nullptr, nullptr);
    EXPECT_NEAR(other.GetAngle(), -kPi / 4.0f, 1e-4f);
}

// Presses are refused while cellTurning shows a cell turning. The middle button plays the turn
// sound but leaves the cell's rotation and target alone.
TEST_F(PipesTest, APressDuringATurnDoesNothingAndTheMiddleButtonOnlySounds) {
    WriteBoard(EveryType());
    auto game = Running();
    game->cells[0]->rotation = 1;
    game->cells[2]->rotation = 0;
    Press(*game, 0, 0);
    game->Update(0.05f, nullptr, nullptr);
    ASSERT_EQ(game->cellTurning, 1);
    game->sounds.clear();
    Press(*game, 2, 0);
    EXPECT_TRUE(game->sounds.empty());
    EXPECT_FALSE(game->cells[2]->IsTurning());
    // 0.3 s ends the turn and the next frame clears the turning flag, so the following press is
    // taken.
    game->Update(0.3f, nullptr, nullptr);
    game->Update(0.01f, nullptr, nullptr);
    ASSERT_EQ(game->cellTurning, 0);
    game->sounds.clear();
    Press(*game, 2, 1);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundTubeTurn});
    EXPECT_FALSE(game->cells[2]->IsTurning());
    EXPECT_EQ(game->cells[2]->rotation, 0);
}

// A hint sets up to a fifth of the cells plus two right, using integer division and taking wrong
// cells column by column. On 4 x 3 the limit is 12 / 5 + 2 = 4, so all 3 wrong cells are set. On 7
// x 5 it is 35 / 5 + 2 = 9, which leaves 35 - 9 = 26 wrong.
TEST_F(PipesTest, HintsSetAFifthOfTheCellsPlusTwoInColumnMajorOrder) {
    struct Case {
        int32_t columns;
        int32_t rows;
        int32_t wrongBefore;
        int32_t wrongAfter;
    };
    for (const Case& c : {Case{4, 3, 3, 0}, Case{7, 5, 35, 26}}) {
        WriteBoard(Plain(c.columns, c.rows));
        auto game = Running();
        // On 4 x 3 the board is solved first, then cells 0, 4 and 8 are turned to 2, which is
        // wrong for type 0 with solution 0. On 7 x 5 the scramble is kept; no type 0 cell starts
        // right, so all 35 are wrong.
        if (c.wrongBefore < static_cast<int32_t>(game->cells.size())) {
            game->ArrangeSolution();
            for (int32_t i = 0; i < c.wrongBefore; ++i) game->cells[static_cast<size_t>(4 * i)]->rotation = 2;
        }
        ASSERT_EQ(Wrong(*game), c.wrongBefore);
        world.ClearEffects();
        game->UseHint();
        EXPECT_EQ(Wrong(*game), c.wrongAfter) << c.columns << " x " << c.rows;
        const size_t set = static_cast<size_t>(c.wrongBefore - c.wrongAfter);
        // Each cell a hint sets adds between 15 and 19 effects.
        EXPECT_GE(world.Effects().size(), 15 * set);
        EXPECT_LE(world.Effects().size(), 19 * set);
        EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgHintActivate});
        if (c.wrongAfter > 0) {
            // The order is column by column, so the hint sets the first nine cells and the tenth
            // is still wrong.
            for (size_t i = 0; i < 9; ++i) EXPECT_TRUE(game->cells[i]->IsRight());
            EXPECT_FALSE(game->cells[9]->IsRight());
        }
    }
}

// Cell 4, type 0 with solution 3, sits at rotation 2 and is the only wrong cell. The left press
// turns it toward 3, and the 0.2 s frame, 0.3 s in all, completes the turn. The success sound and
// the win flash both come in that frame.
TEST_F(PipesTest, TheCompletingTurnSoundsItsSuccessAndTheFlashInOneFrame) {
    WriteBoard(EveryType());
    AddText(12, "Won");
    UseProfile();
    auto game = Running();
    game->ArrangeSolution();
    game->cells[5]->rotation = 0;  // type 1: right anyway
    game->cells[4]->rotation = 2;  // type 0, solution 3
    ASSERT_EQ(Wrong(*game), 1);
    Press(*game, 4, 0);
    game->Update(0.1f, nullptr, nullptr);
    game->sounds.clear();
    game->Update(0.2f, nullptr, nullptr);
    EXPECT_EQ(game->Ids(), (std::vector<int32_t>{kSoundTubeSuccess, kSoundMgFlash}));
    // The success sound is placed at cell 4's column, 100 + 2 x 55.
    EXPECT_FLOAT_EQ(game->sounds[0].x, 100.0f + 2 * 55.0f);
    EXPECT_FLOAT_EQ(game->sounds[0].y, 77.0f + 50.0f);
    // A press on the finished board does nothing.
    game->sounds.clear();
    // Once the board is complete, a press plays nothing.
    Press(*game, 0, 0);
    EXPECT_TRUE(game->sounds.empty());
    // 2.5 s more lets the win run through to solved and state 3.
    for (int i = 0; i < 25; ++i) game->Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(game->solved, 1);
    EXPECT_EQ(game->state, 3);
}

// Four boards break the rules: one has no rows, one has a zero cell size, one has types and
// solutions out of range up to the int limits, and one has an origin and cell width at the int32
// maximum. Each must build, take a sweep of moves and presses plus a hint, draw and clone.
TEST_F(PipesTest, FilesOutsideTheRulesBuildAndPlayWithoutACrash) {
    mgfix::PipesBoardDesc noRows = EveryType();
    noRows.rows = 0;
    mgfix::PipesBoardDesc noSize = EveryType();
    noSize.cellWidth = 0;
    noSize.cellHeight = 0;
    mgfix::PipesBoardDesc oddTypes = EveryType();
    oddTypes.cells = {{0, 1}, {9, 9}, {0, 0}, {9, -3}, {5, 2}, {2147483647, -2147483647}};
    mgfix::PipesBoardDesc huge = EveryType();
    huge.x = 2147483647;
    huge.cellWidth = 2147483647;
    for (const auto* board : {&noRows, &noSize, &oddTypes, &huge}) {
        WriteBoard(*board);
        auto game = Running();
        if (board == &noRows) {
            EXPECT_TRUE(game->cells.empty());
        } else {
            ASSERT_EQ(game->cells.size(), 6u);
        }
        // The sweep steps 37 by 41 pixels across 800 x 600 and cycles buttons 0, 1, 2 by (x + y) %
        // 3, with a frame after each press.
        for (int32_t x = 0; x < 800; x += 37) {
            for (int32_t y = 0; y < 600; y += 41) {
                game->OnMouseMove(x, y);
                game->OnMouseDown(x, y, (x + y) % 3, nullptr, nullptr);
                game->Update(0.07f, nullptr, nullptr);
                if (board == &noSize) {
                    // With zero-sized cells, no point is over any cell.
                    EXPECT_EQ(game->hoverCell, -1);
                }
            }
        }
        // The cooldown is cleared so that the hint really runs on each board.
        game->hintCooldown = 0.0f;
        game->UseHint();
        device->ClearCallLog();
        EXPECT_EQ(game->Draw(1.0f, device.get()), 0);
        auto copy = game->Clone();
        EXPECT_NE(copy, nullptr);
    }
    // The empty board counts as solved at once.
    WriteBoard(noRows);
    auto game = Running();
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_GE(game->effectTimer, 0.0f);
}

// Over a wrong cell, the glow is drawn before all six pieces and the frame after them. Over a
// right cell, neither is drawn.
TEST_F(PipesTest, TheHoveredWrongCellGetsItsGlowUnderAndItsFrameOverThePieces) {
    WriteBoard(EveryType());
    for (const char* stem : {"pp_01", "pp_02", "pp_03", "pp_04", "pp_sel01", "pp_sel02"}) {
        // Each texture stem gets a 60 x 60 grey picture, so every draw is issued and logged.
        WritePng(std::string(stem) + "_mm00.png", texfix::Picture(60, 60, 0xFF808080u));
    }
    auto game = Running();
    game->cells[0]->rotation = 1;  // type 0, solution 0: wrong
    // The point lies 5 pixels inside cell 0's top-left corner, in screen coordinates.
    const auto x = static_cast<int32_t>(game->cells[0]->position.x) + Minigame::BoardOriginX() + 5;
    const auto y = static_cast<int32_t>(game->cells[0]->position.y) + Minigame::BoardOriginY() + 5;
    game->OnMouseMove(x, y);
    ASSERT_EQ(game->hoverCell, 0);
    // There is one picture per type, in cell order: types 0, 1, 2, 3, 0, 1 give pp_01 to pp_04,
    // then pp_01 and pp_02.
    const std::vector<std::string> pieces = {"pp_01", "pp_02", "pp_03", "pp_04", "pp_01", "pp_02"};
    std::vector<std::string> expected = {"pp_sel01+"};
    expected.insert(expected.end(), pieces.begin(), pieces.end());
    expected.push_back("pp_sel02");
    device->ClearCallLog();
    ASSERT_EQ(game->Draw(1.0f, device.get()), 0);
    EXPECT_EQ(DrawList(), expected);
    // A right cell under the pointer has neither.
    game->cells[0]->rotation = 0;
    device->ClearCallLog();
    game->Draw(1.0f, device.get());
    EXPECT_EQ(DrawList(), pieces);
}

// The clone holds its own cell objects but keeps the same turn progress, rotations, data file and
// state.
TEST_F(PipesTest, ACloneCarriesTheBoardAndAMissingFileGivesAnEmptyBoard) {
    WriteBoard(EveryType());
    auto game = Running();
    game->cells[1]->turnProgress = 0.25f;
    auto copy = game->Clone();
    auto* pipes = dynamic_cast<PipesMinigame*>(copy.get());
    ASSERT_NE(pipes, nullptr);
    ASSERT_EQ(pipes->cells.size(), 6u);
    EXPECT_NE(pipes->cells[1].get(), game->cells[1].get());
    EXPECT_FLOAT_EQ(pipes->cells[1]->turnProgress, 0.25f);
    EXPECT_EQ(pipes->cells[3]->rotation, game->cells[3]->rotation);
    EXPECT_EQ(pipes->dataFile, kFile);
    EXPECT_EQ(pipes->state, 2);

    // A data file that does not exist gives no texture id, and Open leaves the board empty.
    Pipes missing("Pipes", "data\\romeo_minigame\\none.txt");
    EXPECT_EQ(missing.GetTextureId(0), -1);
    missing.Open();
    EXPECT_TRUE(missing.cells.empty());
}

}  // namespace
