// The match-three mini-game in its window: the factory rows of both titles, opening, the win
// sequence with its texts and profile flag, the hint's conditions, the shell's input rules on
// the board, the variants' sounds, Reset and Clone.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/status.h"
#include "flow/minigame_titles.h"
#include "flow/player_profile.h"
#include "minigames/match_three_env.h"
#include "minigames/minigame_factory.h"

namespace {

// Data file the factory gives the soup title; SetUp writes a default board file here, so Open
// finds a 16-piece board.
constexpr const char* kSoupFile = "data\\ivanhoe_minigame\\ivanhoe_m3.txt";
constexpr const char* kAlchemyFile = "data\\romeo_minigame\\romeo_m3.txt";

// Each test starts with both titles' data files holding the default board, texts 500 and 501
// registered, and a profile in use so SolvedFlag can read it.
class MatchThreeGameTest : public MatchThreeTest {
  protected:
    void SetUp() override {
        MatchThreeTest::SetUp();
        WriteData("ivanhoe_minigame/ivanhoe_m3.txt", m3fix::Text(m3fix::BoardFile{}));
        WriteData("romeo_minigame/romeo_m3.txt", m3fix::Text(m3fix::BoardFile{}));
        AddText(500, "Rules of the soup");
        AddText(501, "The soup is done");
        UseProfile();
    }
    // Texts of the balloons the test world kept, in the order they were shown.
    std::vector<std::string> Balloons() const {
        std::vector<std::string> out;
        for (const auto& balloon : world.textBalloons) out.push_back(balloon->text);
        return out;
    }
    // Steps Update with a fixed dt until the span is covered; the 1e-4 slack stops float drift
    // from adding a step, so 0.5 s at 0.125 is exactly four frames (t = 0, 0.125, 0.25, 0.375).
    static void Run(MatchThreeMinigame& game, float seconds, float dt = 0.125f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) game.Update(dt, nullptr, nullptr);
    }
    // Opened and past its opening fade.
    static void OpenAndRun(MatchThreeMinigame& game) {
        // Open starts the opening fade in state 1; four 0.125 s frames bring the game to state 2,
        // the running board.
        game.Open();
        Run(game, 0.5f);
        ASSERT_EQ(game.state, 2);
    }
    // Entry of the current profile's MinigameSolved array; the win test pairs each title with its
    // MinigameIndex.
    static int32_t SolvedFlag(int32_t index) {
        return g_Application->GetProfile(g_Application->GetCurrentProfileIndex())->MinigameSolved[index];
    }
};

// The factory sets the data file, the variant flag and the defaults; the grid stays empty (columns
// 0) until Open calls Restart.
TEST_F(MatchThreeGameTest, BothTitlesMakeTheGameWithTheirFileAndVariant) {
    const struct {
        const char* title;
        const char* file;
        int32_t romeo;
    } rows[] = {{kSoupTitle.c_str(), kSoupFile, 0}, {kAlchemyTitle.c_str(), kAlchemyFile, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const auto made = CreateMinigame(row.title);
        auto* game = dynamic_cast<MatchThreeMinigame*>(made.get());
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->dataFile, row.file);
        EXPECT_EQ(game->romeoVariant, row.romeo);
        EXPECT_FLOAT_EQ(game->hintPeriod, 7.0f);
        EXPECT_EQ(game->rulesShown, 1);
        EXPECT_EQ(game->effectTimer, -1.0f);
        EXPECT_EQ(game->hoverCell, -1);
        EXPECT_EQ(game->hintCellA, -1);
        EXPECT_EQ(game->kindCount, 4);
        EXPECT_EQ(game->ImageList().size(), 9u);
        // The grid comes with Restart, at Open.
        EXPECT_EQ(game->columns, 0);
        EXPECT_EQ(game->state, 0);
    }
}

TEST_F(MatchThreeGameTest, OpenBuildsAFreshBoardAndShowsTheRulesWhenTheFadeEnds) {
    MatchThreeMinigame game(kSoupTitle.c_str(), kSoupFile);
    game.Open();
    EXPECT_EQ(game.state, 1);
    EXPECT_EQ(game.pieces.size(), 16u);
    const MatchThreePiece* first = game.pieces[0].get();
    game.Open();  // open already: nothing changes
    EXPECT_EQ(game.pieces[0].get(), first);
    Run(game, 0.375f);
    EXPECT_EQ(game.state, 1);
    EXPECT_TRUE(Balloons().empty());
    Run(game, 0.125f);
    EXPECT_EQ(game.state, 2);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Rules of the soup"});
    // Drawing with no device reports failure rather than drawing.
    EXPECT_EQ(game.Draw(1.0f, nullptr), kStatusFail);
}

// For both titles the win text is text 501, and the flag index is 12 for the soup title and 3 for
// the alchemy title.
TEST_F(MatchThreeGameTest, MetGoalsWinAfterTwoSecondsWithTheTextAndTheProfileFlag) {
    const struct {
        const char* title;
        const char* file;
        int32_t flag;
    } rows[] = {{kSoupTitle.c_str(), kSoupFile, 12}, {kAlchemyTitle.c_str(), kAlchemyFile, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flag);
        ASSERT_EQ(MinigameIndex(row.title), row.flag);
        world.ClearTextBalloons();
        MatchThreeMinigame game(row.title, row.file);
        OpenAndRun(game);
        game.ArrangeSolution();
        // One frame after the goals are met, effectTimer starts at 0 while the state stays 2.
        game.Update(0.05f, nullptr, nullptr);
        EXPECT_EQ(game.effectTimer, 0.0f);
        EXPECT_EQ(game.state, 2);
        // The board still takes presses while the sequence runs.
        game.boardBusy = 0;
        const auto cell = CellCentre(0, 0);
        game.OnMouseDown(cell.first, cell.second, 0, nullptr, nullptr);
        EXPECT_EQ(game.selectedCell, 0);
        int32_t frames = 0;
        while (game.solved == 0 && frames < 100) {
            EXPECT_EQ(game.state, 2);
            game.Update(0.05f, nullptr, nullptr);
            ++frames;
        }
        // 40 frames of 0.05 s give the two seconds from effectTimer 0 to kWinEnd, when solved
        // turns 1 and the state becomes 3.
        EXPECT_NEAR(frames, 40, 1);
        EXPECT_EQ(game.effectTimer, MatchThreeMinigame::kWinEnd);
        EXPECT_EQ(game.solved, 1);
        EXPECT_EQ(game.state, 3);
        EXPECT_EQ(Balloons().back(), "The soup is done");
        EXPECT_EQ(SolvedFlag(row.flag), 1);
    }
}

// A cell width of 0 leaves a board with no pieces, and the first running frame starts the win
// sequence at once.
TEST_F(MatchThreeGameTest, AnUnplayableFileIsSolvedOnTheFirstRunningFrame) {
    m3fix::BoardFile file;
    file.cellWidth = 0;
    WriteData("ivanhoe_minigame/ivanhoe_m3.txt", m3fix::Text(file));
    MatchThreeMinigame game(kSoupTitle.c_str(), kSoupFile);
    game.Open();
    Run(game, 0.5f);
    EXPECT_EQ(game.state, 2);
    EXPECT_EQ(game.effectTimer, -1.0f);
    game.Update(0.05f, nullptr, nullptr);
    EXPECT_EQ(game.effectTimer, 0.0f);
    EXPECT_EQ(game.pieces.size(), 0u);
    // 60 frames of 0.05 s are 3 s, past the 2 s sequence; the moves and presses between frames
    // must not stop it.
    for (int32_t i = 0; i < 60; ++i) {
        game.Update(0.05f, nullptr, nullptr);
        game.OnMouseMove(300, 300);
        game.OnMouseDown(300, 300, 0, nullptr, nullptr);
    }
    EXPECT_EQ(game.solved, 1);
}

// UseHint returns 0 in every call here, so the test reads hintPulsesLeft and hintCooldown to see
// whether a hint was given.
TEST_F(MatchThreeGameTest, TheHintNeedsARunningBoardAtRestAndASpentCooldown) {
    MatchThreeMinigame game(kSoupTitle.c_str(), kSoupFile);
    game.Open();
    EXPECT_EQ(game.UseHint(), 0);
    EXPECT_EQ(game.hintPulsesLeft, 0);  // opening
    Run(game, 0.5f);
    // This board has a swap that makes a line, so a hint can find a candidate.
    Inject(game, {"0010", "1201"});
    game.boardBusy = 1;
    game.UseHint();
    EXPECT_EQ(game.hintPulsesLeft, 0);  // busy
    EXPECT_EQ(game.hintCooldown, 0.0f);
    game.boardBusy = 0;
    EXPECT_EQ(game.UseHint(), 0);
    // A granted hint gives 5 pulses and a cooldown equal to hintPeriod (7 s).
    EXPECT_EQ(game.hintPulsesLeft, 5);
    EXPECT_FLOAT_EQ(game.hintCooldown, 7.0f);
    EXPECT_GE(game.hintCellA, 0);
    // Any press ends it, on a busy board too, before the HUD.
    game.boardBusy = 1;
    game.OnMouseDown(5, 5, 1, nullptr, nullptr);
    EXPECT_EQ(game.hintCellA, -1);
    EXPECT_EQ(game.hintPulsesLeft, 0);
    // Recharging: refused.
    game.boardBusy = 0;
    game.UseHint();
    EXPECT_EQ(game.hintPulsesLeft, 0);
    // A board without a candidate still spends the cooldown.
    Inject(game, {"0123", "1230", "2301", "3012"});
    game.hintCooldown = 0.0f;
    game.UseHint();
    EXPECT_FLOAT_EQ(game.hintCooldown, 7.0f);
    EXPECT_EQ(game.hintCellA, -1);
}

TEST_F(MatchThreeGameTest, EachVariantPlaysItsOwnSounds) {
    const struct {
        const char* title;
        const char* success;
        const char* arrival;
        const char* fail;
    } rows[] = {{kSoupTitle.c_str(), "mg_soup_success", "mg_soup", "mg_soup_fail"},
                {kAlchemyTitle.c_str(), "mg_alchemy_success", "mg_alchemy", "mg_alchemy_fail"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fail);
        TestBoard game(row.title, nullptr);
        Inject(game, {"0123", "1230", "2301", "3012"});
        // Swapping the first two pieces of the Latin square makes no line, so 0.3 s of frames
        // yield only the variant's fail sound.
        MatchThreeMinigame::SwapPieces(game.GetPieceAt(0, 0), game.GetPieceAt(1, 0));
        for (int32_t i = 0; i < 30; ++i) game.UpdateBoard(0.01f);
        EXPECT_EQ(game.SoundNames(), std::vector<std::string>{row.fail});

        TestBoard lines(row.title, nullptr);
        lines.barCount = 1;
        lines.goalTargets = {3};
        lines.goalCounts = {0};
        lines.collectPoints = {Vector3(600, 40, 0)};
        // Kind 0 flies, kind 1 is a filler and vanishes.
        Inject(lines, {"0001", "1113", "2121"});
        ASSERT_TRUE(lines.CollectMatches());
        // The grid is emptied after matching, so the 100 frames play out only the matched pieces.
        lines.columns = 0;
        lines.rows = 0;
        lines.grid.clear();
        for (int32_t i = 0; i < 100; ++i) lines.UpdateBoard(0.01f);
        auto names = lines.SoundNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), row.success), 3);
        EXPECT_EQ(std::count(names.begin(), names.end(), row.arrival), 3);
        // The filler's vanish sound is mg_alchemy_regular in both variants, once for each of its
        // three pieces.
        EXPECT_EQ(std::count(names.begin(), names.end(), "mg_alchemy_regular"), 3);
    }
}

// Reset returns 0, frees the board and clears the window state, while rulesShown stays 1.
TEST_F(MatchThreeGameTest, ResetFreesTheBoardAndClosesTheWindow) {
    MatchThreeMinigame game(kSoupTitle.c_str(), kSoupFile);
    OpenAndRun(game);
    game.ShowHint();
    game.dragArmed = 1;
    game.effectTimer = 0.5f;
    EXPECT_EQ(game.Reset(), 0);
    EXPECT_TRUE(game.pieces.empty());
    EXPECT_TRUE(game.grid.empty());
    EXPECT_EQ(game.state, 0);
    EXPECT_EQ(game.rulesShown, 1);
    EXPECT_EQ(game.effectTimer, -1.0f);
    EXPECT_EQ(game.dragArmed, 0);
    EXPECT_EQ(game.hintCellA, -1);
    EXPECT_EQ(game.hintPulsesLeft, 0);
    // The next Open builds a new board.
    game.Open();
    EXPECT_EQ(game.pieces.size(), 16u);
}

TEST_F(MatchThreeGameTest, MouseUpAndMoveReturnOneAndDragsWorkDuringTheWin) {
    MatchThreeMinigame game(kSoupTitle.c_str(), kSoupFile);
    OpenAndRun(game);
    Inject(game, {"0123", "1230", "2301", "3012"});
    game.effectTimer = 0.3f;
    const auto cell = CellCentre(1, 1);
    // Cell (1, 1) is index 5 because the grid is stored column by column: 1 × 4 rows + 1.
    EXPECT_EQ(game.OnMouseDown(cell.first, cell.second, 0, nullptr, nullptr), 1);
    EXPECT_EQ(game.selectedCell, 5);
    EXPECT_EQ(game.OnMouseMove(cell.first + 20, cell.second), 1);
    // A 20-pixel move right of the centre is enough for the drag to move the piece into column 2,
    // even while effectTimer runs.
    EXPECT_EQ(game.GetPieceAt(1, 1)->column, 2);
    EXPECT_EQ(game.OnMouseUp(cell.first, cell.second, 0), 1);
    EXPECT_EQ(game.dragArmed, 0);
}

}  // namespace
