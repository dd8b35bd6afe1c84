// The crosses: the spots laid out in their three areas, wiping by strokes with its sounds, the
// hint's budget, and the win at the clean threshold.

#include <gtest/gtest.h>

#include <cmath>

#include "board_env.h"
#include "core/random.h"
#include "flow/minigame_titles.h"
#include "minigames/crosses_minigame.h"
#include "minigames/minigame_factory.h"
#include "platform/cp1251.h"

namespace {

static constexpr const auto& kCrosses = "Гамлет. Очистить кресты"_cp1251;

using Crosses = Probe<CrossesMinigame>;

// Fixture helpers that put a hand-made board into a game and turn board points into the screen
// points that the mouse handlers take, using the OriginX and OriginY offsets of BoardTest.
class CrossesTest : public BoardTest {
  protected:
    // A running game whose board is one spot of the scale at the board point.
    static void OneSpot(Crosses& game, float x, float y, float scale, float level = 1.0f) {
        // The three spot lists are parallel, read by the same index for one spot, so all three are
        // replaced together; leaving one at its opened length would mix this spot with the old
        // ones.
        game.spotPositions = {Vector3(x, y, 0.0f)};
        game.spotScales = {scale};
        game.spotLevels = {level};
    }
    // The screen point of a board point.
    static int32_t ScreenX(float x) { return static_cast<int32_t>(OriginX() + x); }
    // Adds the origin and then truncates, so a fractional board point loses its fraction: 300.5
    // maps to OriginY plus 300, not 301.
    static int32_t ScreenY(float y) { return static_cast<int32_t>(OriginY() + y); }
};

// The 30 checked for the brush radius is the unscaled radius that the wipe falloff uses below.
// Slot 9 is also the entry of MinigameSolved that the win test expects to be set.
TEST_F(CrossesTest, TheFactoryMakesItWithTheRulesButtonAndTheBasePeriod) {
    auto game = CreateMinigame(kCrosses);
    auto* crosses = dynamic_cast<CrossesMinigame*>(game.get());
    ASSERT_NE(crosses, nullptr);
    EXPECT_EQ(crosses->rulesShown, 1);
    EXPECT_FLOAT_EQ(crosses->hintPeriod, 30.0f);
    EXPECT_FLOAT_EQ(crosses->BrushRadius(), 30.0f);
    EXPECT_EQ(MinigameIndex(kCrosses), 9);
}

// Each area is the parallelogram corner + s·a + t·b for s and t in [0, 1], and the index ranges
// give 27, 38 and 25 spots, for 90 in all. A spot must lie at least 30 × its scale from each pair
// of sides, measured along the other edge.
TEST_F(CrossesTest, SpotsFillTheirAreasInsideEachParallelogramAtLeastTheirMarginFromItsSides) {
    struct Area {
        int32_t first;
        int32_t last;
        Vector3 corner;
        Vector3 a;
        Vector3 b;
    };
    // The first and last spot index of each area, its corner, and its two edge vectors, in board
    // points.
    const Area areas[3] = {{0, 26, {115, 422, 0}, {-49, -222, 0}, {126, -25, 0}},
                           {27, 64, {463, 423, 0}, {-16, -277, 0}, {-183, -1, 0}},
                           {65, 89, {508, 419, 0}, {10, -178, 0}, {148, 10, 0}}};
    // Three seeds, so the check does not rest on a single random layout.
    for (uint32_t seed : {1u, 77u, 4242u}) {
        SeedRandom(seed);
        CrossesMinigame game(kCrosses);
        game.Open();
        ASSERT_EQ(game.spotPositions.size(), 90u);
        for (const Area& area : areas) {
            // The cross product of the edges, which is never zero here. For the first area it is
            // -49·-25 − (-222·126) = 1225 + 27972 = 29197.
            const float det = area.a.x * area.b.y - area.a.y * area.b.x;
            for (int32_t i = area.first; i <= area.last; ++i) {
                const auto index = static_cast<size_t>(i);
                const Vector3 d = game.spotPositions[index] - area.corner;
                // Cramer's rule solves d = alongA·a + alongB·b, so each along value is the spot's
                // fraction of the way along that edge.
                const float alongA = (d.x * area.b.y - d.y * area.b.x) / det;
                const float alongB = (area.a.x * d.y - area.a.y * d.x) / det;
                const float scale = game.spotScales[index];
                // The keep-out distance grows with the spot. A spot of scale 0.5 must stay 15 px
                // inside, and one of scale 0.95 must stay 28.5 px inside.
                const float margin = 30.0f * scale;
                EXPECT_GE(scale, 0.25f);
                EXPECT_LE(scale, 0.95f);
                EXPECT_FLOAT_EQ(game.spotLevels[index], 1.0f);
                for (auto [along, edge] : {std::pair{alongA, area.a}, std::pair{alongB, area.b}}) {
                    const float length = VectorLength(edge);
                    // An edge too short for the margin on both ends leaves no band for the spot,
                    // so the spot is expected to sit at the edge's midpoint. Otherwise the
                    // distance along the edge must lie within [margin, length − margin], with a
                    // small float tolerance.
                    if (length <= 2.0f * margin) {
                        EXPECT_NEAR(along, 0.5f, 1e-4f) << "seed " << seed << " spot " << i;
                    } else {
                        EXPECT_GE(along * length, margin - 1e-3f) << "seed " << seed << " spot " << i;
                        EXPECT_LE(along * length, length - margin + 1e-3f) << "seed " << seed << " spot " << i;
                    }
                }
            }
        }
    }
}

// WipeAt lowers a spot by 0.1 × (1 − d/30)² when the distance d is under 30 × scale, and never
// below zero. At d = 10 the amount is 0.1 × (2/3)² ≈ 0.0444 for both scales, because the scale
// sets only the reach. At scale 0.25 the reach is 7.5: a wipe at 7.5 misses and one at 7.4 hits. A
// level of 0.05 loses 0.1 and stops at 0.
TEST_F(CrossesTest, AWipeTakesATenthOfTheSquaredShareOfTheUnscaledRadiusWithinTheScaledOne) {
    struct Case {
        const char* what;
        float scale;
        float distance;
        float level;
        float expected;
    };
    const Case cases[] = {
        {"centre", 0.5f, 0.0f, 1.0f, 0.9f},
        {"small spot, 10 px", 0.5f, 10.0f, 1.0f, 1.0f - 0.1f * (2.0f / 3.0f) * (2.0f / 3.0f)},
        {"large spot, 10 px: the same amount", 0.95f, 10.0f, 1.0f, 1.0f - 0.1f * (2.0f / 3.0f) * (2.0f / 3.0f)},
        {"just outside 30 x scale", 0.25f, 7.5f, 1.0f, 1.0f},
        {"just inside 30 x scale", 0.25f, 7.4f, 1.0f, 1.0f - 0.1f * (1.0f - 7.4f / 30.0f) * (1.0f - 7.4f / 30.0f)},
        {"never below clean", 0.5f, 0.0f, 0.05f, 0.0f},
    };
    for (const Case& c : cases) {
        Crosses game(kCrosses);
        OneSpot(game, 300.0f, 200.0f, c.scale, c.level);
        // WipeAt takes board coordinates directly, so no screen conversion is needed here.
        game.WipeAt(Vector3(300.0f + c.distance, 200.0f, 0.0f));
        EXPECT_NEAR(game.spotLevels[0], c.expected, 1e-6f) << c.what;
    }
}

TEST_F(CrossesTest, AClickWithoutMovementWipesWithOneSampleAtTheClickPoint) {
    Crosses game(kCrosses);
    Run(game);
    OneSpot(game, 300.0f, 200.0f, 0.9f);
    game.OnMouseMove(ScreenX(300.0f), ScreenY(200.0f));
    EXPECT_FLOAT_EQ(game.spotLevels[0], 1.0f);  // no button held
    game.OnMouseDown(ScreenX(300.0f), ScreenY(200.0f), 0, nullptr, nullptr);
    EXPECT_EQ(game.wiping, 1);
    EXPECT_NEAR(game.spotLevels[0], 0.9f, 1e-6f);
    game.OnMouseUp(ScreenX(300.0f), ScreenY(200.0f), 0);
    EXPECT_EQ(game.wiping, 0);
    game.OnMouseMove(ScreenX(310.0f), ScreenY(200.0f));
    EXPECT_NEAR(game.spotLevels[0], 0.9f, 1e-6f);
    game.OnMouseDown(ScreenX(300.0f), ScreenY(200.0f), 2, nullptr, nullptr);  // right button
    EXPECT_EQ(game.wiping, 0);
    EXPECT_NEAR(game.spotLevels[0], 0.9f, 1e-6f);
}

// The last move seen is at board x = 0 and the press is at 400. The spot at 200 stays at 1.0, so a
// press wipes only its own point and draws no stroke from the earlier position.
TEST_F(CrossesTest, APressWithoutASeenMoveWipesOnlyAtThePressNotAlongALineFromAStalePosition) {
    Crosses game(kCrosses);
    Run(game);
    // A spot halfway between the last position the game saw and the press point.
    game.spotPositions = {Vector3(200.0f, 200.0f, 0.0f), Vector3(400.0f, 200.0f, 0.0f)};
    game.spotScales = {0.9f, 0.9f};
    game.spotLevels = {1.0f, 1.0f};
    game.OnMouseMove(ScreenX(0.0f), ScreenY(200.0f));
    game.OnMouseDown(ScreenX(400.0f), ScreenY(200.0f), 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game.spotLevels[0], 1.0f);
    EXPECT_NEAR(game.spotLevels[1], 0.9f, 1e-6f);
    // Also the first press after opening, with no position seen yet.
    Crosses fresh(kCrosses);
    Run(fresh);
    fresh.spotPositions = {Vector3(29.0f, -50.0f, 0.0f)};  // on the line from the screen corner
    fresh.spotScales = {0.9f};
    fresh.spotLevels = {1.0f};
    fresh.OnMouseDown(ScreenX(300.0f), ScreenY(200.0f), 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(fresh.spotLevels[0], 1.0f);
}

// A move while wiping samples the new point and then steps back toward the old one in tenths, so a
// 50 px stroke samples 250, 245, …, 205 and never 200. The spot of scale 0.15 reaches only 4.5 px,
// so only the sample at 250 hits it. The spot of scale 0.2 reaches 6 px, so only the sample at 205
// hits it: 1 − 0.1·(1 − 5/30)² = 1 − 0.1·(25/30)².
TEST_F(CrossesTest, AStrokeIsSampledFromTheNewPointBackInTenStepsWithoutTheOldPoint) {
    Crosses game(kCrosses);
    Run(game);
    // Two tiny spots: one reaching 6 px at the old point, one reaching 4.5 px at the new point
    // 50 px away.
    game.spotPositions = {Vector3(200.0f, 200.0f, 0.0f), Vector3(250.0f, 200.0f, 0.0f)};
    game.spotScales = {0.2f, 0.15f};
    game.spotLevels = {1.0f, 1.0f};
    game.OnMouseMove(ScreenX(200.0f), ScreenY(200.0f));
    // Setting the wiping flag directly, instead of pressing, avoids the press-point sample that
    // would also wipe spot 0.
    game.wiping = 1;
    game.OnMouseMove(ScreenX(250.0f), ScreenY(200.0f));
    // New point: the sample at 0 only. Old point: the sample at 45 px (5 px off), not at 50.
    EXPECT_NEAR(game.spotLevels[1], 0.9f, 1e-6f);
    EXPECT_NEAR(game.spotLevels[0], 1.0f - 0.1f * (25.0f / 30.0f) * (25.0f / 30.0f), 1e-6f);
}

// Each frame is 0.125 s. Over dirt the pause is 0.35 s, so after move 0 the sound returns once 3
// frames (0.375 s) have passed: moves 0, 3, 6 and 9. Over clean board the pause is 0.5 s, which is
// exactly 4 frames: moves 0, 4 and 8.
TEST_F(CrossesTest, WipingSoundsKeepTheirPausesOverDirtAndOverCleanBoard) {
    struct Case {
        const char* what;
        float level;
        int32_t sound;
        // Moves at which the sound plays, one move per frame of 0.125 s.
        std::vector<int32_t> moves;
    };
    const std::vector<Case> cases = {
        {"dirt: mg_clean every 0.35 s", 1.0f, kSoundMgClean, {0, 3, 6, 9}},
        {"empty board: mg_clean_empty every 0.5 s", -1.0f, kSoundMgCleanEmpty, {0, 4, 8}},
    };
    for (const Case& c : cases) {
        Crosses game(kCrosses);
        Run(game);
        // With a single dirty spot the dirt left would soon reach the win threshold, and the win
        // would stop the wiping.
        game.cleanThreshold = -1.0f;  // no win with a one-spot board
        if (c.level < 0.0f) {
            // The spot lies far from the stroke at (300, 200), so every move wipes nothing and
            // takes the empty-board sound.
            OneSpot(game, 700.0f, 400.0f, 0.25f);
        } else {
            OneSpot(game, 300.0f, 200.0f, 0.95f, c.level);
        }
        game.OnMouseMove(ScreenX(300.0f), ScreenY(200.0f));
        game.OnMouseDown(ScreenX(300.0f), ScreenY(200.0f), 0, nullptr, nullptr);
        // Drops the sound of the press, so only the moves are counted.
        game.sounds.clear();
        // 1.0 s is longer than both pauses, so the first move sounds at once.
        game.wipeSoundTimer = 1.0f;
        std::vector<int32_t> played;
        for (int32_t move = 0; move < 12; ++move) {
            const size_t before = game.sounds.size();
            // Alternates between 300 and 301, so each move is a real one-pixel move.
            game.OnMouseMove(ScreenX(300.0f + static_cast<float>(move % 2)), ScreenY(200.0f));
            if (game.sounds.size() > before) {
                EXPECT_EQ(game.sounds.back().sound, c.sound) << c.what;
                // The sound is placed at the screen x of the move that played it.
                EXPECT_FLOAT_EQ(game.sounds.back().x, static_cast<float>(ScreenX(300.0f + static_cast<float>(move % 2))));
                played.push_back(move);
            }
            game.Update(0.125f, nullptr, nullptr);
        }
        EXPECT_EQ(played, c.moves) << c.what;
    }
}

// The hint spends a budget of 30 on spots in index order and skips clean ones. Spots 1 to 42 at
// 0.7 each take 42 × 0.7 = 29.4, and the remaining 0.6 leaves spot 43 at 0.1. Spot 44 is
// untouched.
TEST_F(CrossesTest, TheHintCleansWholeSpotsInIndexOrderAndLeavesTheRestOnTheLastOne) {
    Crosses game(kCrosses);
    Run(game);
    for (float& level : game.spotLevels) level = 0.7f;
    game.spotLevels[0] = 0.0f;  // already clean: skipped, no sparkles
    const size_t effectsBefore = EffectCount();
    EXPECT_EQ(game.UseHint(), 0);
    // Budget 30: spots 1 to 42 take 29.4, spot 43 keeps 0.7 - 0.6.
    for (size_t i = 1; i <= 42; ++i) EXPECT_FLOAT_EQ(game.spotLevels[i], 0.0f) << i;
    EXPECT_NEAR(game.spotLevels[43], 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(game.spotLevels[44], 0.7f);
    // 3 to 6 sparkles per touched spot, over 1.28 on a screen narrower than 1024.
    const size_t sparkles = EffectCount() - effectsBefore;
    // 3/1.28 ≈ 2.3 and 6/1.28 ≈ 4.7, so each of the 43 touched spots adds 2 to 4 sparkles.
    EXPECT_GE(sparkles, 43u * 2u);
    EXPECT_LE(sparkles, 43u * 4u);
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgHintActivate});
    EXPECT_FLOAT_EQ(game.hintCooldown, 30.0f);
    // Refused while the cooldown runs.
    const std::vector<float> levels = game.spotLevels;
    game.UseHint();
    EXPECT_EQ(game.spotLevels, levels);
}

// Text entries 0 and 1 are the balloons shown at the start and at the win.
TEST_F(CrossesTest, TheWinStartsAtTheThresholdLastsAbout2Point2SecondsAndFreezesTheBoard) {
    WriteHud();
    AddText(0, "Rub the crosses clean");
    AddText(1, "The crosses are clean");
    PlayerProfile& profile = UseProfile();
    Crosses game(kCrosses);
    Run(game);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Rub the crosses clean"});
    // 11 dirty spots and a little more: not yet.
    for (size_t i = 0; i < game.spotLevels.size(); ++i) game.spotLevels[i] = i < 11 ? 1.0f : 0.0f;
    game.spotLevels[11] = 0.01f;
    game.Update(0.1f, nullptr, nullptr);
    EXPECT_LT(game.effectTimer, 0.0f);
    game.spotLevels[11] = 0.0f;
    game.sounds.clear();
    game.Update(0.1f, nullptr, nullptr);
    // Dropping to exactly 11 starts the win. effectTimer goes to 0 and one flash sound plays at
    // the fixed point (400, 300).
    EXPECT_FLOAT_EQ(game.effectTimer, 0.0f);
    ASSERT_EQ(game.sounds.size(), 1u);
    EXPECT_EQ(game.sounds[0].sound, kSoundMgFlash);
    EXPECT_FLOAT_EQ(game.sounds[0].x, 400.0f);
    EXPECT_FLOAT_EQ(game.sounds[0].y, 300.0f);

    // During the win: no wiping, no hint, the close button does nothing.
    game.OnMouseMove(ScreenX(300.0f), ScreenY(200.0f));
    game.OnMouseDown(ScreenX(300.0f), ScreenY(200.0f), 0, nullptr, nullptr);
    game.OnMouseMove(ScreenX(320.0f), ScreenY(200.0f));
    // A press and a move during the win leave the dirt at 11, so wiping is off.
    EXPECT_FLOAT_EQ(game.DirtLeft(), 11.0f);
    // Clearing the cooldown rules it out as the reason the hint does nothing.
    game.hintCooldown = 0.0f;
    game.UseHint();
    EXPECT_FLOAT_EQ(game.DirtLeft(), 11.0f);
    // The close button's point: the layout origin plus its offset, plus 20 px into the button.
    const int32_t closeX = LayoutX() + 752 + 20;
    const int32_t closeY = LayoutY() + 83 + 20;
    // The move reports the button as hovered, but closeActive stays 0. A press on it keeps the
    // game running in state 2.
    EXPECT_EQ(game.OnMouseMove(closeX, closeY), 1);
    EXPECT_EQ(game.closeActive, 0);
    game.OnMouseDown(closeX, closeY, 0, nullptr, nullptr);
    EXPECT_EQ(game.state, 2);

    // Steps of 0.05 s. At 2.1 s the game is still not solved; by 2.2 s it is solved, its state is
    // 3, and the closing balloon is shown.
    RunFor(game, 2.1f, 0.05f);
    EXPECT_EQ(game.state, 2);
    EXPECT_EQ(game.solved, 0);
    RunFor(game, 0.1f, 0.05f);
    EXPECT_EQ(game.solved, 1);
    EXPECT_EQ(game.state, 3);
    EXPECT_FLOAT_EQ(game.effectTimer, 1.3f);
    EXPECT_EQ(Balloons().back(), "The crosses are clean");
    EXPECT_EQ(profile.MinigameSolved[9], 1);
}

// ArrangeSolution clears every spot but does not set solved. The next running Update sees no dirt
// left and starts the win with effectTimer at 0.
TEST_F(CrossesTest, ArrangeSolutionCleansEverySpotAndTheNextRunningFrameStartsTheWin) {
    Crosses game(kCrosses);
    Run(game);
    EXPECT_EQ(game.ArrangeSolution(), 0);
    EXPECT_FLOAT_EQ(game.DirtLeft(), 0.0f);
    EXPECT_EQ(game.solved, 0);
    game.Update(0.01f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game.effectTimer, 0.0f);
}

TEST_F(CrossesTest, CloneCarriesTheBoardResetEmptiesItAndEveryOpeningBuildsANewOne) {
    Crosses game(kCrosses);
    Run(game);
    game.spotLevels[5] = 0.25f;
    game.wipeSoundTimer = 0.1f;
    auto copy = game.Clone();
    auto* crosses = dynamic_cast<CrossesMinigame*>(copy.get());
    ASSERT_NE(crosses, nullptr);
    EXPECT_EQ(crosses->spotLevels, game.spotLevels);
    EXPECT_EQ(crosses->spotScales, game.spotScales);
    EXPECT_EQ(crosses->state, 2);
    EXPECT_FLOAT_EQ(crosses->wipeSoundTimer, 1.0f);
    game.Reset();
    EXPECT_TRUE(game.spotLevels.empty());
    EXPECT_EQ(game.rulesShown, 1);
    EXPECT_LT(game.effectTimer, 0.0f);
    game.Open();
    EXPECT_EQ(game.spotLevels.size(), 90u);
}

}  // namespace
