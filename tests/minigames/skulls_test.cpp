// The skulls: deals of seven pairs and one single, selecting and matching, hover on opaque
// pixels only, the flashing hint pair, and the win with one skull left.

#include <gtest/gtest.h>

#include <algorithm>

#include "board_env.h"
#include "core/random.h"
#include "minigames/minigame_factory.h"
#include "minigames/skulls_minigame.h"
#include "platform/cp1251.h"

namespace {

// Checks the skull-pairing board that the factory builds from its name. Each opening deals fifteen
// cells: kinds 0 to 6 twice each and kind 7 once. A click is a move followed by a press, so the
// hover is updated for the same point before the press. cellStates marks a matched cell with 1.
// The fixture writes eight skull pictures with a transparent top-left block, so presses can aim at
// clear or opaque pixels. Tests edit cellStates and hintCooldown directly to reach late positions,
// then step time with RunFor to watch the hint flashes and the delayed win.
static constexpr const auto& kSkulls = "Гамлет. Выбрать череп"_cp1251;

using Skulls = Probe<SkullsMinigame>;

// Skull pictures are 80 x 80 with a transparent 10 x 10 top-left corner.
constexpr int32_t kSkullSize = 80;

class SkullsTest : public BoardTest {
  protected:
    // Writes Skull_01 to Skull_08 before any game loads them. Each is opaque grey except a 10 x 10
    // fully transparent block at its top-left, which the transparency test hits with offsets 5, 5.
    void SetUp() override {
        BoardTest::SetUp();
        for (int32_t kind = 1; kind <= 8; ++kind) {
            texfix::Picture skull(kSkullSize, kSkullSize, 0xFF808080u);
            skull.FillRect(0, 0, 10, 10, 0);
            WriteImage("data\\hamlet_minigame\\Skull_0" + std::to_string(kind) + ".png", skull);
        }
    }

    // The screen point inside the cell's skull, `dx`, `dy` from its top-left corner.
    static std::pair<int32_t, int32_t> At(const SkullsMinigame& game, int32_t cell, int32_t dx = 40,
                                          int32_t dy = 40) {
        // The corner is truncated to whole pixels before the offsets are added. The default 40, 40
        // is the centre of an 80-pixel skull, which is always opaque.
        const Vector3 corner = game.CellCorner(cell);
        return {static_cast<int32_t>(corner.x) + dx, static_cast<int32_t>(corner.y) + dy};
    }
    static void Click(Skulls& game, int32_t cell, int32_t button = 0) {
        const auto [x, y] = At(game, cell);
        // The move comes first, as a real cursor would, so hoveredCell is set for this point
        // before the press.
        game.OnMouseMove(x, y);
        game.OnMouseDown(x, y, button, nullptr, nullptr);
    }
    // The first cell of the kind other than `except`.
    static int32_t CellOfKind(const SkullsMinigame& game, int32_t kind, int32_t except = -1) {
        // Scans in ascending order, so the first call finds the lower cell of a pair and passing
        // it as `except` finds its twin. Returns -1 when no cell qualifies, e.g. a twin of the
        // lone kind 7.
        for (int32_t cell = 0; cell < game.CellCount(); ++cell) {
            if (cell != except && game.cellKinds[static_cast<size_t>(cell)] == kind) return cell;
        }
        return -1;
    }
};

TEST_F(SkullsTest, TheFactoryMakesItWithA15SecondHintAndElevenImages) {
    // The name lookup must yield a SkullsMinigame. Texture ids 0 to 10 are valid, which makes
    // eleven images, and both 11 and -1 return -1.
    auto game = CreateMinigame(kSkulls);
    auto* skulls = dynamic_cast<SkullsMinigame*>(game.get());
    ASSERT_NE(skulls, nullptr);
    EXPECT_FLOAT_EQ(skulls->hintPeriod, 15.0f);
    EXPECT_EQ(skulls->rulesShown, 1);
    EXPECT_GE(skulls->GetTextureId(10), 0);
    EXPECT_EQ(skulls->GetTextureId(11), -1);
    EXPECT_EQ(skulls->GetTextureId(-1), -1);
}

TEST_F(SkullsTest, EveryDealHasSevenPairsAndOneSingleOfKind7) {
    // For every seed, counting each kind over the 15 cells gives 2 for kinds 0 to 6 and 1 for kind
    // 7 (7 x 2 + 1 = 15). Every cell starts unmatched and nothing is selected.
    for (uint32_t seed : {1u, 2u, 99u, 31337u}) {
        SeedRandom(seed);
        SkullsMinigame game(kSkulls);
        game.Open();
        ASSERT_EQ(game.cellKinds.size(), 15u);
        for (int32_t kind = 0; kind < 8; ++kind) {
            EXPECT_EQ(std::count(game.cellKinds.begin(), game.cellKinds.end(), kind), kind == 7 ? 1 : 2)
                << "seed " << seed << " kind " << kind;
        }
        EXPECT_EQ(std::count(game.cellStates.begin(), game.cellStates.end(), 0), 15);
        EXPECT_EQ(game.selectedCell, -1);
    }
}

TEST_F(SkullsTest, SelectingMatchingAndCancelling) {
    Skulls game(kSkulls);
    Run(game);
    const int32_t first = CellOfKind(game, 0);
    const int32_t twin = CellOfKind(game, 0, first);
    const int32_t other = CellOfKind(game, 1);

    // The same skull twice: deselected without a sound.
    Click(game, first);
    EXPECT_EQ(game.selectedCell, first);
    // Selecting plays exactly one click sound. The check two clicks later shows that deselecting
    // adds none.
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgClick});
    Click(game, first);
    EXPECT_EQ(game.selectedCell, -1);
    EXPECT_EQ(game.sounds.size(), 1u);

    // Another kind: cancelled, nothing selected.
    Click(game, first);
    // A second cell of another kind plays the cancel sound and drops the selection. That cell
    // stays unmatched at state 0.
    Click(game, other);
    EXPECT_EQ(game.selectedCell, -1);
    EXPECT_EQ(game.sounds.back().sound, kSoundMgCancel);
    EXPECT_EQ(game.cellStates[static_cast<size_t>(other)], 0);

    // A pair: both matched.
    Click(game, first);
    // The twin of the selected kind completes the pair: both cells go to 1, the success sound
    // plays and the selection clears.
    Click(game, twin);
    EXPECT_EQ(game.sounds.back().sound, kSoundMgPuzzleSuccess);
    EXPECT_EQ(game.cellStates[static_cast<size_t>(first)], 1);
    EXPECT_EQ(game.cellStates[static_cast<size_t>(twin)], 1);
    EXPECT_EQ(game.selectedCell, -1);

    // Matched skulls are never hovered or selected.
    const auto [x, y] = At(game, first);
    // Even at a matched skull's opaque centre the hover stays -1.
    game.OnMouseMove(x, y);
    EXPECT_EQ(game.hoveredCell, -1);
    Click(game, first);
    EXPECT_EQ(game.selectedCell, -1);

    // Another button clears the selection.
    Click(game, other);
    ASSERT_EQ(game.selectedCell, other);
    // Button 2 on the selected cell clears the selection instead of matching it or selecting it
    // again.
    Click(game, other, 2);
    EXPECT_EQ(game.selectedCell, -1);
}

TEST_F(SkullsTest, ATransparentPixelOrAGapClearsTheSelection) {
    Skulls game(kSkulls);
    Run(game);
    struct Case {
        const char* what;
        int32_t dx;
        int32_t dy;
    };
    // The offsets are taken from cell 0's corner. 5, 5 falls in the transparent block, 90 lies
    // past the 80-pixel picture but inside the cell box, and 96 lies in the gap before the next
    // cell. Each must clear the hover and then the selection.
    const Case cases[] = {
        {"transparent corner of the skull", 5, 5},
        {"inside the cell box, past the picture", 90, 40},
        {"between two cells", 96, 40},
    };
    for (const Case& c : cases) {
        // Cell 0 is selected again every round because the previous case cleared it.
        Click(game, 0);
        ASSERT_EQ(game.selectedCell, 0);
        const auto [x, y] = At(game, 0, c.dx, c.dy);
        game.OnMouseMove(x, y);
        EXPECT_EQ(game.hoveredCell, -1) << c.what;
        game.OnMouseDown(x, y, 0, nullptr, nullptr);
        EXPECT_EQ(game.selectedCell, -1) << c.what;
    }
}

TEST_F(SkullsTest, TheHintFlashesAPairFiveTimesAndAnyClickEndsIt) {
    Skulls game(kSkulls);
    Run(game);
    // Match kinds 0 to 5 but for one pair whose first cell is not the lowest unmatched cell.
    for (int32_t kind = 0; kind < 6; ++kind) {
        const int32_t a = CellOfKind(game, kind);
        game.cellStates[static_cast<size_t>(a)] = 1;
        game.cellStates[static_cast<size_t>(CellOfKind(game, kind, a))] = 1;
    }
    // Now only kind 6 and the lone kind 7 remain unmatched, so the hint must offer kind 6's two
    // cells, lower cell first.
    const int32_t a = CellOfKind(game, 6);
    const int32_t b = CellOfKind(game, 6, a);
    // Taken before UseHint so the difference counts only the hint's sparkles.
    const size_t effects = EffectCount();
    game.UseHint();
    EXPECT_EQ(game.hintCellA, a);
    EXPECT_EQ(game.hintCellB, b);
    EXPECT_EQ(game.flashCount, 5);
    // Two cells of 80 x 80: 30 x 6400 / 8100 = 24 sparkles each.
    EXPECT_EQ(EffectCount() - effects, 48u);
    game.sounds.clear();
    // Sounds were cleared after UseHint. Over 4.5 s in 0.25 s steps, four hint sounds play and the
    // pair stays lit. The next 0.5 s adds none and clears both hint cells.
    RunFor(game, 4.5f, 0.25f);
    EXPECT_EQ(Count(game, kSoundMgHintActivate), 4);
    EXPECT_EQ(game.hintCellA, a);
    RunFor(game, 0.5f, 0.25f);
    EXPECT_EQ(game.hintCellA, -1);
    EXPECT_EQ(game.hintCellB, -1);
    EXPECT_EQ(Count(game, kSoundMgHintActivate), 4);

    // A new hint, ended by a click anywhere (here on the close button's transparent corner).
    game.hintCooldown = 0.0f;
    game.UseHint();
    ASSERT_EQ(game.hintCellA, a);
    game.OnMouseDown(LayoutX() + 752, LayoutY() + 83, 0, nullptr, nullptr);
    EXPECT_EQ(game.hintCellA, -1);
    EXPECT_EQ(game.flashCount, 0);
}

TEST_F(SkullsTest, AHintPairAlwaysExistsAndMatchedSkullsAreNeverOffered) {
    // Each seeded deal is played to the end by following hints. Every offered pair is two distinct
    // unmatched cells of one kind, and clicking them matches them, until one cell remains.
    for (uint32_t seed : {5u, 6u, 7u}) {
        SeedRandom(seed);
        Skulls game(kSkulls);
        Run(game);
        while (game.UnmatchedCount() > 1) {
            game.hintCooldown = 0.0f;
            game.UseHint();
            ASSERT_GE(game.hintCellA, 0) << seed;
            ASSERT_GE(game.hintCellB, 0) << seed;
            ASSERT_NE(game.hintCellA, game.hintCellB);
            EXPECT_EQ(game.cellStates[static_cast<size_t>(game.hintCellA)], 0);
            EXPECT_EQ(game.cellStates[static_cast<size_t>(game.hintCellB)], 0);
            EXPECT_EQ(game.cellKinds[static_cast<size_t>(game.hintCellA)],
                      game.cellKinds[static_cast<size_t>(game.hintCellB)]);
            const int32_t a = game.hintCellA;
            const int32_t b = game.hintCellB;
            Click(game, a);
            Click(game, b);
            ASSERT_EQ(game.cellStates[static_cast<size_t>(a)], 1);
        }
        // The index of the first cell still at state 0 is the survivor, which must be the lone
        // kind 7.
        const int32_t last = static_cast<int32_t>(std::find(game.cellStates.begin(), game.cellStates.end(), 0) -
                                                  game.cellStates.begin());
        EXPECT_EQ(game.cellKinds[static_cast<size_t>(last)], 7);
    }
}

TEST_F(SkullsTest, OneUnmatchedSkullWinsAndTheBoardThenIgnoresTheMouse) {
    // Text 3 is the balloon expected on winning, and the profile must then flag minigame 10 as
    // solved.
    AddText(3, "The skull of Yorick");
    PlayerProfile& profile = UseProfile();
    Skulls game(kSkulls);
    Run(game);
    // Every paired cell is marked matched, then the single is kept at 0. One Update then starts
    // the win with the flash sound and a zeroed effect timer.
    for (int32_t cell = 0; cell < 15; ++cell) {
        if (game.cellKinds[static_cast<size_t>(cell)] != 7) game.cellStates[static_cast<size_t>(cell)] = 1;
    }
    const int32_t single = CellOfKind(game, 7);
    game.cellStates[static_cast<size_t>(single)] = 0;
    game.Update(0.01f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game.effectTimer, 0.0f);
    EXPECT_EQ(game.sounds.back().sound, kSoundMgFlash);
    // Once the win has started, clicks, hover and hints are all ignored.
    Click(game, single);
    EXPECT_EQ(game.selectedCell, -1);
    EXPECT_EQ(game.hoveredCell, -1);
    game.hintCooldown = 0.0f;
    game.UseHint();
    EXPECT_EQ(game.hintCellA, -1);
    // 2.2 s in 0.05 s steps runs the win through to solved, state 3, the balloon and the profile
    // flag.
    RunFor(game, 2.2f, 0.05f);
    EXPECT_EQ(game.solved, 1);
    EXPECT_EQ(game.state, 3);
    EXPECT_EQ(Balloons().back(), "The skull of Yorick");
    EXPECT_EQ(profile.MinigameSolved[10], 1);
}

TEST_F(SkullsTest, CloneDropsTheHintHighlightAndResetEmptiesTheBoard) {
    Skulls game(kSkulls);
    Run(game);
    game.UseHint();
    game.selectedCell = 3;
    // The copy keeps the deal and the selection but starts with no hint highlight and no flashes.
    auto copy = game.Clone();
    auto* skulls = dynamic_cast<SkullsMinigame*>(copy.get());
    ASSERT_NE(skulls, nullptr);
    EXPECT_EQ(skulls->cellKinds, game.cellKinds);
    EXPECT_EQ(skulls->selectedCell, 3);
    EXPECT_EQ(skulls->hintCellA, -1);
    EXPECT_EQ(skulls->flashCount, 0);
    // Reset empties the deal and the hint but keeps rulesShown at 1. Running again after
    // ArrangeSolution opens a fresh deal of 15 unmatched cells.
    game.Reset();
    EXPECT_TRUE(game.cellKinds.empty());
    EXPECT_EQ(game.hintCellA, -1);
    EXPECT_EQ(game.rulesShown, 1);
    game.ArrangeSolution();
    Run(game);
    EXPECT_EQ(game.UnmatchedCount(), 15);  // every opening deals anew
}

}  // namespace
