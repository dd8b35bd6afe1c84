// The safe dial: the ring under the pointer, the drag's sense by quadrant, the ratchet click's
// pace, alignment on the 3-degree grid, the hint, and an arranged solution that always solves.

#include <gtest/gtest.h>

#include <cmath>

#include "core/random.h"
#include "minigame_env.h"
#include "minigames/safe_minigame.h"

namespace {

using Safe = Probe<SafeMinigame>;
// kDeg converts the degree values used in these tests into the game's angle unit.
constexpr float kDeg = SafeMinigame::kDegree;

class SafeTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        // Seeding 31 makes the dealt ring angles repeat across runs.
        SeedRandom(31);
    }

    // Steps the game into running state 2 and empties the sounds so Clicks counts only the test's
    // own ratchet sounds.
    std::unique_ptr<Safe> Running() {
        auto game = std::make_unique<Safe>("Safe");
        game->Open();
        game->Update(0.5f, nullptr, nullptr);
        game->Update(0.01f, nullptr, nullptr);
        EXPECT_EQ(game->state, 2);
        game->sounds.clear();
        return game;
    }

    // The screen point at (dx, dy) from the dial centre.
    static int32_t X(int32_t dx) { return Minigame::BoardOriginX() + 388 + dx; }
    // The dial's centre is at (388, 217) in board coordinates.
    static int32_t Y(int32_t dy) { return Minigame::BoardOriginY() + 217 + dy; }

    // Assigns the listed degrees to rings 0, 1, 2 and so on, in order.
    static void SetAngles(SafeMinigame& game, std::initializer_list<float> degrees) {
        size_t i = 0;
        for (float d : degrees) game.rings[i++].angle = d * kDeg;
    }

    // Counts the ratchet sounds (the round-door id) among all recorded sound ids.
    static int32_t Clicks(const Safe& game) {
        const std::vector<int32_t> ids = game.Ids();
        return static_cast<int32_t>(std::count(ids.begin(), ids.end(), kSoundMgRounddoor));
    }
};

TEST_F(SafeTest, TheRingUnderThePointer) {
    auto game = Running();
    struct Case {
        float distance;
        int32_t ring;
    };
    // The boundaries, as traced: ring 0 below 31, ring 1 from 31 to below 54, ring 2 from 54, and
    // ring 5 up to below 146. From 146 outward there is no ring.
    for (const Case& c : {Case{0.0f, 0}, Case{30.9f, 0}, Case{31.0f, 1}, Case{53.9f, 1}, Case{54.0f, 2},
                          Case{145.9f, 5}, Case{146.0f, -1}, Case{400.0f, -1}}) {
        EXPECT_EQ(game->RingAtDistance(c.distance), c.ring) << c.distance;
    }
    // A point 31 px right of the centre hovers ring 1.
    game->OnMouseMove(X(31), Y(0));
    EXPECT_EQ(game->hoverRing, 1);
    game->OnMouseMove(X(0), Y(-146));
    EXPECT_EQ(game->hoverRing, -1);
    // lastX records the pointer even when the pointer is over no ring.
    EXPECT_EQ(game->lastX, X(0));
}

TEST_F(SafeTest, DragDirectionByQuadrant) {
    struct Case {
        int32_t x;
        int32_t y;
        int32_t moveX;
        int32_t moveY;
        float turn;  // degrees
    };
    const Case cases[] = {
        {100, 10, 0, 10, 6.0f},    // right half, downward: clockwise
        {-100, 10, 0, 10, -6.0f},  // left half, downward: anticlockwise
        {10, -100, 10, 0, 6.0f},   // top half, rightward: clockwise
        {10, 100, 10, 0, -6.0f},   // bottom half, rightward: anticlockwise
        {40, 10, 0, 10, 6.0f},     // an inner ring turns as far for the same travel
    };
    for (const Case& c : cases) {
        auto game = Running();
        // All rings start at 90° so that each case measures its turn from the same angle.
        SetAngles(*game, {90, 90, 90, 90, 90, 90});
        game->OnMouseDown(X(c.x), Y(c.y), 0, nullptr, nullptr);
        const int32_t ring = game->pressedRing;
        ASSERT_GE(ring, 0);
        game->OnMouseMove(X(c.x + c.moveX), Y(c.y + c.moveY));
        // The inner-ring case at radius 40 also turns 6° for 10 px, so the turn follows pointer
        // travel and not the angle the pointer sweeps around the centre.
        EXPECT_NEAR(game->rings[static_cast<size_t>(ring)].angle, (90.0f + c.turn) * kDeg, 1e-4f)
            << c.x << ", " << c.y;
        // Release clears both dragging and pressedRing.
        game->OnMouseUp(X(c.x + c.moveX), Y(c.y + c.moveY), 0);
        EXPECT_EQ(game->dragging, 0);
        EXPECT_EQ(game->pressedRing, -1);
        // Moves without the button turn nothing.
        const float after = game->rings[static_cast<size_t>(ring)].angle;
        game->OnMouseMove(X(c.x + 30), Y(c.y + 30));
        EXPECT_FLOAT_EQ(game->rings[static_cast<size_t>(ring)].angle, after);
    }
}

TEST_F(SafeTest, TheRatchetClicksAtMostOnceInAHundredAndFiftyMilliseconds) {
    auto game = Running();
    // Ring 4 starts at 240°, and the press at (100, 0) is 100 px out, which lies in ring 4.
    SetAngles(*game, {0, 60, 120, 180, 240, 300});
    game->OnMouseDown(X(100), Y(0), 0, nullptr, nullptr);
    ASSERT_EQ(game->pressedRing, 4);
    // About 10 degrees in 0.1 second, in moves of 1.2 degrees.
    int32_t y = 0;
    // Nine moves of 2 px, at 0.6° per px, add 10.8° and bring ring 4 from 240° to 250.8°. The
    // update after each move is 0.0111 s, about 0.1 s in all.
    for (int i = 0; i < 9; ++i) {
        y += 2;
        game->OnMouseMove(X(100), Y(y));
        game->Update(0.0111f, nullptr, nullptr);
    }
    // Only one ratchet click sounds over those 10.8°.
    EXPECT_EQ(Clicks(*game), 1);
    EXPECT_NEAR(game->rings[4].angle, 250.8f * kDeg, 1e-4f);
    // The next click only once 0.15 s have passed since the last (at the second move).
    game->Update(0.07f, nullptr, nullptr);
    y += 6;
    game->OnMouseMove(X(100), Y(y));
    EXPECT_EQ(Clicks(*game), 2);
}

TEST_F(SafeTest, AlignmentOnTheThreeDegreeGrid) {
    SafeMinigame game("Safe");
    game.Restart();
    struct Case {
        float first;
        float others;
        bool solved;
    };
    // The cases fit each angle snapping to the nearest 3° step, modulo a full turn. 359° and 0°
    // both snap to 0, 1.4° snaps to 0 while 1.6° snaps to 3, and 4.4° snaps to 3 while 4.6° snaps
    // to 6.
    for (const Case& c : {Case{359.0f, 0.0f, true}, Case{0.0f, 359.0f, true}, Case{1.4f, 1.6f, false},
                          Case{1.4f, 0.0f, true}, Case{4.4f, 3.0f, true}, Case{4.6f, 3.0f, false}}) {
        SetAngles(game, {c.first, c.others, c.others, c.others, c.others, c.others});
        EXPECT_EQ(game.IsSolved(), c.solved) << c.first << " / " << c.others;
    }
    // With no rings left, IsSolved reports false.
    game.rings.clear();
    EXPECT_FALSE(game.IsSolved());
}

TEST_F(SafeTest, TheHintPassesOverRingsUnderTwoDegreesApart) {
    auto game = Running();
    // Rings 0 and 1 differ by only 0.2°, and rings 2 to 5 equal ring 1. The hint plays its sounds
    // but changes no angle and adds no effect, and the dial stays unsolved.
    SetAngles(*game, {1.4f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f});
    world.ClearEffects();
    game->UseHint();
    EXPECT_EQ(game->Ids(), (std::vector<int32_t>{kSoundMgHintActivate, kSoundMgRounddoor}));
    EXPECT_NEAR(game->rings[1].angle, 1.6f * kDeg, 1e-6f);
    EXPECT_TRUE(world.Effects().empty());
    EXPECT_FALSE(game->IsSolved());
}

TEST_F(SafeTest, TheHintTurnsTheFirstRingOutOfLineOntoItsInnerNeighbour) {
    auto game = Running();
    // Ring 3 is the first ring whose angle differs from its inner neighbour, so the hint sets it
    // to ring 2's angle and leaves ring 4 at 200°.
    SetAngles(*game, {30, 30, 30, 90, 200, 10});
    world.ClearEffects();
    game->UseHint();
    EXPECT_FLOAT_EQ(game->rings[3].angle, game->rings[2].angle);
    EXPECT_NEAR(game->rings[4].angle, 200.0f * kDeg, 1e-5f);
    // This hint adds 47 effects.
    EXPECT_EQ(world.Effects().size(), 47u);
    // Refused while recharging.
    game->sounds.clear();
    // A second hint at once falls inside the cooldown and plays no sound.
    game->UseHint();
    EXPECT_TRUE(game->sounds.empty());
}

TEST_F(SafeTest, ArrangeSolutionSolvesEveryDial) {
    SafeMinigame game("Safe");
    game.Restart();
    // This mix holds near-misses on the grid, a far-off ring and an angle just below a full turn.
    SetAngles(game, {1.4f, 1.6f, 1.6f, 200.0f, 1.5f, 359.9f});
    game.ArrangeSolution();
    EXPECT_TRUE(game.IsSolved());
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SeedRandom(seed);
        game.Restart();
        // Over 200 seeds, each ring gets a random angle just below a full turn before
        // ArrangeSolution runs.
        for (SafeRing& ring : game.rings) ring.angle = RandomFloat(SafeMinigame::kFullTurn - 1e-4f);
        game.ArrangeSolution();
        EXPECT_TRUE(game.IsSolved()) << "seed " << seed;
    }
}

TEST_F(SafeTest, RestartSpacesEveryRingFromItsInnerNeighbour) {
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        SeedRandom(seed);
        SafeMinigame game("Safe");
        game.Restart();
        ASSERT_EQ(game.rings.size(), 6u);
        // The outermost ring's inner radius is 123.
        EXPECT_FLOAT_EQ(game.rings[5].innerRadius, 123.0f);
        for (size_t i = 1; i < 6; ++i) {
            // Neighbouring rings differ by 50° to 310°, so they are at least 50° apart either way
            // around. Each angle is a whole number of 3° steps.
            const float d = std::fabs(game.rings[i].angle - game.rings[i - 1].angle);
            EXPECT_GE(d, 50.0f * kDeg - 1e-5f);
            EXPECT_LE(d, 310.0f * kDeg + 1e-5f);
            const float steps = game.rings[i].angle / (3.0f * kDeg);
            EXPECT_NEAR(steps, std::round(steps), 1e-3f);
        }
        EXPECT_FALSE(game.IsSolved());
    }
}

TEST_F(SafeTest, FarPointerJumpsKeepTheAngleInRangeAndAfterTheFlashDraggingDoesNothing) {
    auto game = Running();
    game->OnMouseDown(X(100), Y(0), 0, nullptr, nullptr);
    // Jumping the pointer to the int32 extremes while dragging ring 4 must still leave its angle
    // in [0, full turn).
    game->OnMouseMove(2147483647, -2147483647 - 1);
    const float angle = game->rings[4].angle;
    EXPECT_GE(angle, 0.0f);
    EXPECT_LT(angle, SafeMinigame::kFullTurn);
    game->OnMouseUp(X(100), Y(0), 0);
    // ArrangeSolution followed by one Update starts the win, so effectTimer becomes non-negative.
    game->ArrangeSolution();
    game->Update(0.01f, nullptr, nullptr);
    ASSERT_GE(game->effectTimer, 0.0f);
    const float solvedAngle = game->rings[2].angle;
    // (60, 0) lies in ring 2, yet dragging there after the flash starts leaves the angle unchanged
    // and hovers no ring.
    game->OnMouseDown(X(60), Y(0), 0, nullptr, nullptr);
    game->OnMouseMove(X(60), Y(40));
    EXPECT_FLOAT_EQ(game->rings[2].angle, solvedAngle);
    EXPECT_EQ(game->hoverRing, -1);
    // The clone keeps all six rings at the solved angles.
    auto copy = game->Clone();
    auto* safe = dynamic_cast<SafeMinigame*>(copy.get());
    ASSERT_NE(safe, nullptr);
    ASSERT_EQ(safe->rings.size(), 6u);
    EXPECT_FLOAT_EQ(safe->rings[2].angle, solvedAngle);
    device->ClearCallLog();
    EXPECT_EQ(game->Draw(1.0f, device.get()), 0);
}

}  // namespace
