// The swap-tile picture: deals with no tile home, selecting and swapping with their sounds, the
// glide, tiles coming home, the hover, the hint, the opening texts, the win, and data files
// that the board cannot use.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/random.h"
#include "fixtures/minigame_data_file.h"
#include "minigame_env.h"
#include "flow/screen_manager.h"
#include "gui/mouse_cursor.h"
#include "leveldata/texture_ids.h"
#include "minigames/swap_tiles_minigame.h"
#include "platform/cp1251.h"

namespace {

using Game = Probe<SwapTilesMinigame>;

// Builds swap-tile boards from data files written through the fixture and checks the deal,
// selection, glide, hover, hint, opening, win, clone, drawing and refused boards of the minigame.
// Each test writes a board with Board, constructs the game from kPath, and usually calls Run so
// that input is on and the opening's sounds are gone before it presses cells. Presses go through X
// and Y, which turn a cell index into a screen point inside that cell, so every click hits the
// cell the test names. The fixture swaps in a portrait id for the speaker and restores it
// afterwards, because the opening test reads it back from a balloon.
constexpr int32_t kNpcText = 40;
constexpr int32_t kRulesText = 41;
constexpr int32_t kWinText = 42;
constexpr int32_t kCaptionText = 43;
const char* const kPath = "data\\holmes\\tiles.txt";

// A board of columns x rows tiles of 90 x 90 at (100, 50), with the three texts.
mgfix::DataFileDesc Board(int32_t columns, int32_t rows, int32_t tileWidth = 90, int32_t tileHeight = 90) {
    mgfix::DataFileDesc desc;
    desc.word = "data\\holmes\\tile";
    // The pairs are written in this order, so index 0 holds columns and rows and index 4 the grid
    // origin; a caller that appends pairs, as the caption test does, starts at index 5.
    desc.Pair(columns, rows).Pair(kNpcText, kRulesText).Pair(kWinText, 0).Pair(tileWidth, tileHeight).Pair(100, 50);
    return desc;
}

class SwapTilesTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        // The speaker portrait global is saved and set to 7 so the opening test can find 7 on the
        // speaker's balloon; TearDown puts the old value back for the tests that follow.
        savedPortrait = g_TextureIds.AnimNemo;
        g_TextureIds.AnimNemo = 7;
        // Text ids 40 to 42 match the ones Board writes; 43 is only used by the caption pairs that
        // one test appends.
        AddText(kNpcText, "Nemo speaks");
        AddText(kRulesText, "Rules");
        AddText(kWinText, "Won");
        AddText(kCaptionText, "A caption of five words");
    }
    void TearDown() override {
        g_TextureIds.AnimNemo = savedPortrait;
        MinigameTest::TearDown();
    }
    void Write(const mgfix::DataFileDesc& desc) { WriteData("holmes/tiles.txt", desc.Build()); }

    // Opened and run until input is on, with the opening's texts and sounds dropped.
    static void Run(Game& game) {
        game.Open();
        // Half a second carries the game past the opening and one short frame more follows; the
        // sounds recorded so far are dropped so each test sees only what its own presses cause.
        game.Update(0.5f, nullptr, nullptr);
        game.Update(0.01f, nullptr, nullptr);
        game.sounds.clear();
    }
    // The screen point inside the cell, 10 pixels from its top-left corner.
    static int32_t X(const Game& game, int32_t cell) {
        // Adding 10 keeps the point off the cell's edge, so it lies inside that cell and not the
        // one before it; e.g. cell 0 of a board at (100, 50) is hit at origin plus (110, 60).
        return Minigame::BoardOriginX() + static_cast<int32_t>(game.GetCellPosition(cell).x) + 10;
    }
    static int32_t Y(const Game& game, int32_t cell) {
        return Minigame::BoardOriginY() + static_cast<int32_t>(game.GetCellPosition(cell).y) + 10;
    }
    static void Press(Game& game, int32_t cell, int32_t button = 0) {
        game.OnMouseDown(X(game, cell), Y(game, cell), button, nullptr, nullptr);
    }
    std::vector<std::string> Balloons() const {
        std::vector<std::string> texts;
        for (const auto& balloon : world.textBalloons) texts.push_back(balloon->Text);
        return texts;
    }

    // Holds the global's value between SetUp and TearDown.
    int32_t savedPortrait = -1;
};

TEST_F(SwapTilesTest, EveryDealIsAPermutationWithNoTileHome) {
    // A square, a larger square and a wider-than-tall board are each dealt 300 times with
    // different seeds.
    for (const auto& [columns, rows] : std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {4, 4}, {5, 3}}) {
        Write(Board(columns, rows));
        Game game("t", kPath);
        // The image list holds one picture per tile and four more, e.g. 8 for 2 x 2 and 19 for 5 x
        // 3.
        EXPECT_EQ(game.ImageIds().size(), static_cast<size_t>(columns * rows + 4));
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            SeedRandom(seed);
            game.Restart();
            ASSERT_EQ(game.CellCount(), columns * rows);
            // Sorting the deal and comparing it with 0..n-1 shows each tile appears exactly once;
            // IsHome must then be false for every cell, so no tile starts on its own place.
            std::vector<int32_t> sorted = game.tileAt;
            std::sort(sorted.begin(), sorted.end());
            for (int32_t c = 0; c < game.CellCount(); ++c) {
                ASSERT_EQ(sorted[static_cast<size_t>(c)], c) << "seed " << seed;
                ASSERT_FALSE(game.IsHome(c)) << "seed " << seed << " cell " << c;
            }
        }
    }
}

TEST_F(SwapTilesTest, SelectingClicksAndASecondTileStartsTheSwapWithTwoSwapSoundsAndAClick) {
    Write(Board(4, 4));
    Game game("t", kPath);
    Run(game);
    // The cursor is put on cell 0 because the click sound is placed at the pointer's screen x, not
    // at the cell's board position.
    g_Application->GetMouseCursor().SetPosition(X(game, 0), Y(game, 0));
    Press(game, 0);
    EXPECT_EQ(game.selectedCell, 0);
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgClick});
    EXPECT_FLOAT_EQ(game.sounds[0].x, static_cast<float>(X(game, 0)));
    game.sounds.clear();
    Press(game, 1);
    // Cell 0 sits at the grid origin x 100 and cell 1 one 90-pixel tile to its right, which gives
    // the 100 and 190 checked below.
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgSwap, kSoundMgSwap, kSoundMgClick}));
    // The swap sounds stand at the board positions of the selected cell, then the clicked one.
    EXPECT_FLOAT_EQ(game.sounds[0].x, 100.0f);
    EXPECT_FLOAT_EQ(game.sounds[1].x, 190.0f);
    EXPECT_EQ(game.swapCellA, 1);
    EXPECT_EQ(game.swapCellB, 0);
    EXPECT_EQ(game.selectedCell, -1);
    // Clicks during the swap do nothing.
    game.sounds.clear();
    Press(game, 2);
    EXPECT_TRUE(game.sounds.empty());
    EXPECT_EQ(game.selectedCell, -1);
}

TEST_F(SwapTilesTest, ANinetyPixelSwapTakesEighteenHundredths) {
    Write(Board(4, 4));
    Game game("t", kPath);
    Run(game);
    const std::vector<int32_t> before = game.tileAt;
    // Cells 5 and 6 are neighbours in the second row of a 4-wide grid, one tile width apart, hence
    // a distance of 90.
    Press(game, 5);
    Press(game, 6);
    EXPECT_FLOAT_EQ(game.swapDistance, 90.0f);
    // After 0.17 s the tiles still glide and the board is unchanged; 0.011 s more crosses 0.18 s,
    // about 500 pixels a second, and only then are the two tiles exchanged in tileAt.
    game.Update(0.17f, nullptr, nullptr);
    EXPECT_TRUE(game.SwapRunning());
    EXPECT_EQ(game.tileAt, before);
    game.Update(0.011f, nullptr, nullptr);
    EXPECT_FALSE(game.SwapRunning());
    EXPECT_EQ(game.tileAt[5], before[6]);
    EXPECT_EQ(game.tileAt[6], before[5]);
}

TEST_F(SwapTilesTest, ASwapBringingBothHomePlaysTwoSuccessesWithSixtySparklesEach) {
    Write(Board(2, 2));
    Game game("t", kPath);
    Run(game);
    // Cells 0 and 1 hold each other's tiles, as do cells 2 and 3, so swapping 0 and 1 sends two
    // tiles home while the board stays unsolved; effects are cleared so the count below holds only
    // this swap's sparkles.
    game.tileAt = {1, 0, 3, 2};
    world.ClearEffects();
    Press(game, 0);
    Press(game, 1);
    game.sounds.clear();
    // 0.2 s is past the 0.18 s a 90-pixel glide takes, so the swap ends in this frame and the
    // homecomings are judged at once.
    game.Update(0.2f, nullptr, nullptr);
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgPuzzleSuccess, kSoundMgPuzzleSuccess}));
    EXPECT_FLOAT_EQ(game.sounds[0].x, 190.0f);  // cell A (the clicked cell 1) first
    EXPECT_FLOAT_EQ(game.sounds[1].x, 100.0f);
    EXPECT_EQ(world.Effects().size(), 120u);
    EXPECT_TRUE(game.IsHome(0));
    EXPECT_TRUE(game.IsHome(1));
}

TEST_F(SwapTilesTest, HomeAndSelectedTilesAndRightClicksDeselectSilently) {
    Write(Board(2, 2));
    Game game("t", kPath);
    Run(game);
    // Cells 0 and 1 are home and cells 2 and 3 are not, so one case can press a home tile while
    // cell 2 stays selectable.
    game.tileAt = {0, 1, 3, 2};
    struct Case {
        const char* what;
        int32_t cell;
        int32_t button;
    };
    // Each case starts with cell 2 selected: pressing home cell 0, pressing cell 2 itself, and a
    // right click (button 2) on misplaced cell 3; none may start a swap or make a sound.
    for (const Case& c : {Case{"home tile", 0, 0}, Case{"selected tile", 2, 0}, Case{"right click", 3, 2}}) {
        game.selectedCell = 2;
        game.sounds.clear();
        Press(game, c.cell, c.button);
        EXPECT_EQ(game.selectedCell, -1) << c.what;
        EXPECT_TRUE(game.sounds.empty()) << c.what;
        EXPECT_FALSE(game.SwapRunning()) << c.what;
    }
    // A click beside the grid deselects too.
    game.selectedCell = 2;
    // Origin plus (50, 20) is left of and above the grid at (100, 50), so no cell is under it.
    game.OnMouseDown(Minigame::BoardOriginX() + 50, Minigame::BoardOriginY() + 20, 0, nullptr, nullptr);
    EXPECT_EQ(game.selectedCell, -1);
}

TEST_F(SwapTilesTest, TheHoverNeverRestsOnAHomeTileAndFollowsThePointerAfterASwap) {
    Write(Board(2, 2));
    Game game("t", kPath);
    Run(game);
    // Cells 0 and 3 are home and cells 1 and 2 hold each other's tiles, so the loop expects no
    // hover on 0 and 3, and the swap below solves the board.
    game.tileAt = {0, 2, 1, 3};
    for (int32_t cell = 0; cell < 4; ++cell) {
        game.OnMouseMove(X(game, cell), Y(game, cell));
        EXPECT_EQ(game.hoverCell, game.IsHome(cell) ? -1 : cell) << cell;
    }
    Press(game, 1);
    Press(game, 2);
    // The pointer is moved onto cell 1 while the tiles glide so that, once they land, the hover is
    // taken again from a pointer over a tile that is now home.
    g_Application->GetMouseCursor().SetPosition(X(game, 1), Y(game, 1));
    game.OnMouseMove(X(game, 1), Y(game, 1));
    EXPECT_EQ(game.hoverCell, -1);  // no hover while tiles glide
    game.Update(0.3f, nullptr, nullptr);
    EXPECT_TRUE(game.IsHome(1));
    EXPECT_EQ(game.hoverCell, -1);  // taken again from the pointer, which rests on a home tile
}

TEST_F(SwapTilesTest, TheHintMarksTheLastMisplacedCellAndItsTilesHomeUntilAClick) {
    Write(Board(4, 4));
    Game game("t", kPath);
    Run(game);
    // From the solved arrangement the two swaps leave cells 3, 5, 9 and 12 misplaced; the last of
    // them, 12, now holds tile 5, so the hint's source is 12 and its target the cell 5 where that
    // tile belongs.
    game.ArrangeSolution();
    std::swap(game.tileAt[3], game.tileAt[9]);
    std::swap(game.tileAt[5], game.tileAt[12]);
    world.ClearEffects();
    // Effects were cleared just before, so the 120 counted are the hint's own, the same count that
    // two homecomings produce.
    game.UseHint();
    EXPECT_EQ(game.hintSourceCell, 12);
    EXPECT_EQ(game.hintTargetCell, 5);
    EXPECT_EQ(game.hintPulsesLeft, 5);
    EXPECT_EQ(world.Effects().size(), 120u);
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgHintActivate});
    // A pulse a second with its sound; the tiles stay where they are.
    game.Update(1.0f, nullptr, nullptr);
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgHintActivate, kSoundMgHintActivate}));
    EXPECT_EQ(game.tileAt[12], 5);
    // Cell 0 is home, so this press starts nothing, yet it still clears the hint's cells and
    // pulses.
    Press(game, 0);
    EXPECT_EQ(game.hintSourceCell, -1);
    EXPECT_EQ(game.hintTargetCell, -1);
    EXPECT_EQ(game.hintPulsesLeft, 0);
}

TEST_F(SwapTilesTest, OpeningShowsTheSpeakersTextThenTheRulesAndTheWinTextComesOnceAfterAboutOnePointSixSeven) {
    PlayerProfile& profile = UseProfile();
    Write(Board(2, 2));
    static constexpr const auto& title = "Холмс. Открыть сундук Холмса"_cp1251;
    Game game(title, kPath);
    game.Open();
    game.Update(0.5f, nullptr, nullptr);
    // Half a second takes the opening to state 2, by which point both opening balloons are up: the
    // speaker's text with the portrait set in SetUp and the rules with none (-1).
    ASSERT_EQ(game.state, 2);
    ASSERT_EQ(world.textBalloons.size(), 2u);
    EXPECT_EQ(world.textBalloons[0]->Text, "Nemo speaks");
    EXPECT_EQ(world.textBalloons[0]->Portrait, 7);
    EXPECT_EQ(world.textBalloons[1]->Text, "Rules");
    EXPECT_EQ(world.textBalloons[1]->Portrait, -1);
    world.ClearTextBalloons();

    // Two swaps solve this board: cells 0 and 1, then cells 2 and 3.
    game.tileAt = {1, 0, 3, 2};
    Press(game, 0);
    Press(game, 1);
    Press(game, 2);  // ignored: the swap runs
    // 0.2 s finishes the first glide, so the next two presses are taken.
    game.Update(0.2f, nullptr, nullptr);
    Press(game, 2);
    Press(game, 3);
    game.sounds.clear();
    game.Update(0.2f, nullptr, nullptr);  // the last swap ends; the flash starts in the same frame
    EXPECT_FLOAT_EQ(game.effectTimer, 0.0f);
    EXPECT_EQ(game.Ids().back(), kSoundMgFlash);
    // Sixteen steps of 0.1 s put 1.6 s after the flash with no balloon yet; the seventeenth, at
    // 1.7 s, shows the win text, moves the state to 3, marks the game solved and sets the
    // profile's flag, so the text comes between those times.
    for (int i = 0; i < 16; ++i) game.Update(0.1f, nullptr, nullptr);
    EXPECT_TRUE(Balloons().empty());
    EXPECT_EQ(game.state, 2);
    game.Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Won"});
    EXPECT_EQ(game.state, 3);
    EXPECT_EQ(game.solved, 1);
    EXPECT_EQ(profile.MinigameSolved[21], 1);
    // A further frame must not add a second win balloon.
    game.Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Won"});
}

TEST_F(SwapTilesTest, ACloneCarriesTheBoardButNotTheRunningHint) {
    Write(Board(4, 4));
    Game game("t", kPath);
    Run(game);
    // The clone is taken mid-glide, 0.05 s into the swap of cells 0 and 1, with a hint just
    // started.
    Press(game, 0);
    Press(game, 1);
    game.Update(0.05f, nullptr, nullptr);
    game.UseHint();
    const auto copy = game.Clone();
    const auto& clone = static_cast<const SwapTilesMinigame&>(*copy);
    EXPECT_EQ(clone.tileAt, game.tileAt);
    EXPECT_EQ(clone.swapCellA, 1);
    EXPECT_EQ(clone.swapCellB, 0);
    EXPECT_FLOAT_EQ(clone.swapTravelled, game.swapTravelled);
    EXPECT_FLOAT_EQ(clone.swapDistance, 90.0f);
    EXPECT_EQ(clone.rulesTextId, kRulesText);
    EXPECT_EQ(clone.openNpcTextId, kNpcText);
    EXPECT_FLOAT_EQ(clone.gridOrigin.x, 100.0f);
    EXPECT_EQ(clone.ImageIds(), game.ImageIds());
    EXPECT_EQ(clone.state, 2);
    // The original still has its five pulses while the clone starts with none and no hint source,
    // so the hint is left out of the copy while the board and swap state go in.
    EXPECT_EQ(game.hintPulsesLeft, 5);
    EXPECT_EQ(clone.hintPulsesLeft, 0);
    EXPECT_EQ(clone.hintSourceCell, -1);
}

TEST_F(SwapTilesTest, HomeTilesAreLeftToTheBackgroundAndTheHoveredTileGlowsUnderItsFrame) {
    Write(Board(2, 2));
    // Eight pictures, tile00 to tile07, cover the four tiles and the four further images of a 2 x
    // 2 board, so Draw has a texture for each name.
    for (int32_t k = 0; k < 8; ++k) {
        WritePng("holmes/tile0" + std::to_string(k) + "_mm00.png", texfix::Picture(90, 90, 0xFF204060u));
    }
    Game game("t", kPath);
    Run(game);
    // With cells 0 and 3 home only cells 1 and 2 put tiles in the list, tile 2 then tile 1,
    // between tile04 first and tile06 last; the hovered cell 1 adds the marked tile02+ right after
    // its tile.
    game.tileAt = {0, 2, 1, 3};
    game.OnMouseMove(X(game, 1), Y(game, 1));
    // A fixed pulse phase keeps the glow's draw the same on every run.
    game.pulsePhase = 0.25f;
    device->ClearCallLog();
    ASSERT_EQ(game.Draw(1.0f, device.get()), 0);
    EXPECT_EQ(DrawList(), (std::vector<std::string>{"tile04", "tile02", "tile02+", "tile01", "tile06"}));
    // Gliding tiles are drawn last, at their way between the cells: the clicked cell's tile, then
    // the selected cell's, which leaves (190, 50) for (100, 140).
    Press(game, 1);
    Press(game, 2);
    // 0.1 s at the glide's pace moves each tile 50 pixels; cell 2 holds tile 1 and cell 1 tile 2,
    // so tile01 then tile02 are drawn, and neither the hover mark nor tile06 appears while they
    // glide.
    game.Update(0.1f, nullptr, nullptr);
    device->ClearCallLog();
    ASSERT_EQ(game.Draw(1.0f, device.get()), 0);
    EXPECT_EQ(DrawList(), (std::vector<std::string>{"tile04", "tile01", "tile02"}));
    const auto quad = LastQuad();
    // Cells 1 and 2 are diagonal neighbours, so swapDistance is 90 times root two, about 127.3; 50
    // / 127.3 of the way gives each axis 90 x 0.393, about 35.4 pixels, left and down from (190,
    // 50).
    const float travelled = 50.0f / game.swapDistance;
    EXPECT_NEAR(quad[0], static_cast<float>(Minigame::BoardOriginX()) + 190.0f - 90.0f * travelled, 0.01f);
    EXPECT_NEAR(quad[1], static_cast<float>(Minigame::BoardOriginY()) + 50.0f + 90.0f * travelled, 0.01f);
}

TEST_F(SwapTilesTest, BoardsTheGameCannotServeAreEmptyAndWinOnTheFirstRunningFrame) {
    struct Case {
        const char* what;
        mgfix::DataFileDesc desc;
        size_t images;
    };
    // Each board here is refused: one column, a zero, huge or negative tile size, negative columns
    // and grids too large; the image count shows which refusals come after the pictures were
    // listed (tiles plus four) and which come before (none).
    const std::vector<Case> cases = {
        {"1 x 3", Board(1, 3), 7},
        {"tile width 0", Board(3, 3, 0, 90), 13},
        {"tile width 100000", Board(3, 3, 100000, 90), 13},
        {"tile height -4", Board(3, 3, 90, -4), 13},
        {"columns -5", Board(-5, 4), 0},
        {"1000 x 1000", Board(1000, 1000), 0},
        {"65 x 2", Board(65, 2), 0},
    };
    for (const Case& c : cases) {
        Write(c.desc);
        Game game("t", kPath);
        EXPECT_EQ(game.ImageIds().size(), c.images) << c.what;
        game.Open();
        EXPECT_EQ(game.CellCount(), 0) << c.what;
        // The point lies 50 pixels inside the grid's origin and would be cell 0 of a usable board,
        // yet no cell is found.
        EXPECT_EQ(game.CellAt(Minigame::BoardOriginX() + 150, Minigame::BoardOriginY() + 100), -1) << c.what;
        game.Update(0.5f, nullptr, nullptr);
        game.Update(0.01f, nullptr, nullptr);
        // A refused board counts as won: the win timer has started at 0 in the first frame after
        // the opening.
        EXPECT_FLOAT_EQ(game.effectTimer, 0.0f) << c.what;
        EXPECT_EQ(game.Draw(1.0f, device.get()), 0) << c.what;
    }
    // A data file that does not exist gives no images and no cells.
    Game missing("t", "data\\holmes\\none.txt");
    EXPECT_TRUE(missing.ImageIds().empty());
    missing.Open();
    EXPECT_EQ(missing.CellCount(), 0);
}

TEST_F(SwapTilesTest, ACaptionIsLaidOutInItsBoxAndALargestBoardStillServes) {
    // The global screen manager is set aside and nulled before a fresh ScreenManager is made in
    // the block, and it is put back once that object is destroyed.
    ScreenManager* const saved = g_ScreenManager;
    g_ScreenManager = nullptr;
    {
        auto screens = std::make_unique<ScreenManager>();
        UseFonts(10, 16);
        mgfix::DataFileDesc desc = Board(4, 4);
        // The appended pairs become indexes 5 to 7: caption on with its text id, the caption's
        // position (20, 30) and its box of 120 x 200.
        desc.Pair(1, kCaptionText).Pair(20, 30).Pair(120, 200);
        Write(desc);
        Game game("t", kPath);
        game.Open();
        EXPECT_EQ(game.captionShown, 1);
        EXPECT_FALSE(game.captionLines.empty());
        EXPECT_FLOAT_EQ(game.captionX, 20.0f);
        EXPECT_FLOAT_EQ(game.captionWidth, 120.0f);
        EXPECT_LE(game.captionScale, 1.0f);
        // A caption whose text is missing is switched off.
        desc.pairs[5] = {"1", "999"};
        Write(desc);
        game.Restart();
        EXPECT_EQ(game.captionShown, 0);
    }
    g_ScreenManager = saved;
    // 64 x 64 cells with 800-pixel tiles is accepted, while 65 columns was refused above.
    Write(Board(64, 64, 800, 800));
    Game big("t", kPath);
    big.Open();
    EXPECT_EQ(big.CellCount(), 64 * 64);
    world.ClearEffects();
    big.Update(0.5f, nullptr, nullptr);
    big.Update(0.01f, nullptr, nullptr);
    big.UseHint();
    // The hint's sparkles grow with tile area, 30 per 8100 square pixels: a 90 x 90 tile gives 30
    // and a hint 2 x 2 x 30 = 120, as above, while 800 x 800 gives 19,200,000 / 8100 = 2370 by
    // integer division and 9480 in all.
    EXPECT_EQ(world.Effects().size(), 2u * 2u * ((800u * 30u * 800u) / 8100u));
}

}  // namespace
