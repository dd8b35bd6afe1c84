// The crossbow gallery: the rows laid out by Restart, aiming and shooting (while cocking or
// flying only aiming, every button, the pivot itself), the arrow's flight against decoys before
// targets, hit targets passed, arrows lost below, figures wrapping with their newest stuck
// arrows, the hint's count, and the win after the last target has faded.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "core/random.h"
#include "fixtures/mini_boards.h"
#include "leveldata/texture_ids.h"
#include "minigame_env.h"
#include "minigames/arrows_minigame.h"
#include "minigames/minigame_factory.h"
#include "platform/cp1251.h"
#include "scene/sparkle_effect.h"

namespace {

using Arrows = Probe<ArrowsMinigame>;
// kPi is used both to turn degrees into radians and to write the expected aim angles.
constexpr float kPi = std::numbers::pi_v<float>;

// Converts degrees to radians, the unit the angle fields hold. For example, 40 degrees becomes
// about 0.698.
float Degrees(float degrees) {
    return degrees * kPi / 180.0f;
}

// Each test gets the archery images written under the data path and registered, and they are
// forgotten again in TearDown.
class ArrowsTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        mgfix::WriteArcheryImages(DataPath(""));
        mgfix::RegisterArcheryImages();
    }
    void TearDown() override {
        mgfix::ForgetArcheryImages();
        MinigameTest::TearDown();
    }

    // Opened and running, the crossbow cocked.
    std::unique_ptr<Arrows> Ready() {
        // The game is advanced in two steps. After the first, 0.6 s, the crossbow is still in
        // state 0, as the next test checks. After 0.94 s in all, the crossbow and the arrow are
        // both in state 1. The sounds are cleared so a test sees only its own.
        auto game = std::make_unique<Arrows>("arrows");
        game->Open();
        game->Update(0.6f, nullptr, nullptr);
        game->Update(0.34f, nullptr, nullptr);
        EXPECT_EQ(game->crossbowState, 1);
        EXPECT_EQ(game->arrowState, 1);
        game->sounds.clear();
        return game;
    }
    // A figure standing still at angle 0 above the board's middle.
    static std::unique_ptr<ArrowItem> Still(int32_t slot, float pivotY, int32_t left, int32_t right, int32_t height) {
        auto item = std::make_unique<ArrowItem>();
        item->imageSlot = slot;
        item->radius = 1500.0f;
        item->pivot = Vector3(400.0f, pivotY, 0.0f);
        item->hitLineLeft = left;
        item->hitLineRight = right;
        item->hitLineHeight = height;
        return item;
    }
    // Board coordinates are shifted by the board origin into the screen coordinates that
    // OnMouseDown takes. The pivot of the crossbow is at board point (400, 380).
    static void Press(ArrowsMinigame& game, float bx, float by, int32_t button = 0) {
        game.OnMouseDown(Minigame::BoardOriginX() + static_cast<int32_t>(bx),
                         Minigame::BoardOriginY() + static_cast<int32_t>(by), button, nullptr, nullptr);
    }
};

TEST_F(ArrowsTest, RestartLaysOutTheThreeRowsOnTheirArcs) {
    // A fixed seed makes the random choices reproducible.
    SeedRandom(5);
    Arrows game("arrows");
    game.Open();
    ASSERT_EQ(game.targets.size(), 9u);
    ASSERT_EQ(game.decoys.size(), 12u);
    for (size_t i = 0; i < 9; ++i) {
        const ArrowItem& target = *game.targets[i];
        // Targets are spread from -20 degrees in steps of 40/9 degrees. For example, i = 4 gives
        // 17.78 - 20 = -2.22 degrees.
        EXPECT_NEAR(target.angle, Degrees(static_cast<float>(i) * 40.0f / 9.0f - 20.0f), 1e-6f);
        EXPECT_EQ(target.angularSpeed, 0.06f);
        EXPECT_EQ(target.pivot.y, 1593.0f);
        EXPECT_EQ(target.imageSlot, 11);
        EXPECT_EQ((std::array<int32_t, 3>{target.hitLineLeft, target.hitLineRight, target.hitLineHeight}),
                  (std::array<int32_t, 3>{20, 67, 53}));
    }
    const std::array<int32_t, 3> kinds[4] = {{23, 113, 56}, {24, 132, 53}, {20, 101, 56}, {28, 95, 56}};
    for (size_t i = 0; i < 12; ++i) {
        const ArrowItem& decoy = *game.decoys[i];
        // The first six decoys form the slower row turning the other way, and the last six form
        // the outer row.
        const bool rowA = i < 6;
        EXPECT_EQ(decoy.angularSpeed, rowA ? -0.08f : 0.1f);
        EXPECT_EQ(decoy.pivot.y, rowA ? 1638.0f : 1683.0f);
        EXPECT_EQ(decoy.pivot.x, 400.0f);
        ASSERT_GE(decoy.imageSlot, 12);
        ASSERT_LE(decoy.imageSlot, 15);
        EXPECT_EQ((std::array<int32_t, 3>{decoy.hitLineLeft, decoy.hitLineRight, decoy.hitLineHeight}),
                  kinds[decoy.imageSlot - 12]);
        // In each row of six, the first four stand at -20, -10, 0 and 10 degrees. The last two
        // only have to lie within plus or minus 20 degrees.
        if (i % 6 < 4) {
            EXPECT_NEAR(decoy.angle, Degrees(static_cast<float>(i % 6) * 10.0f - 20.0f), 1e-6f);
        } else {
            EXPECT_GE(decoy.angle, Degrees(-20.0f));
            EXPECT_LE(decoy.angle, Degrees(20.0f));
        }
    }
    // Straight above their pivots the rows' base points stand at heights 93, 138 and 183.
    for (const auto& [pivot, height] : {std::pair{1593.0f, 93.0f}, {1638.0f, 138.0f}, {1683.0f, 183.0f}})
        EXPECT_EQ(pivot - 1500.0f, height);
}

TEST_F(ArrowsTest, APressWhileCockingOrFlyingOnlyAimsAndEveryButtonShoots) {
    auto game = std::make_unique<Arrows>("arrows");
    game->Open();
    game->Update(0.6f, nullptr, nullptr);
    ASSERT_EQ(game->crossbowState, 0);
    game->sounds.clear();
    // Relative to the pivot this press is 100 right and 100 up. It aims, but the crossbow is not
    // cocked, so nothing is shot and no sound plays.
    Press(*game, 500.0f, 280.0f);  // up and to the right
    EXPECT_NEAR(game->aimAngle, 2.0f * kPi + kPi / 4.0f, 1e-5f);  // 7/4 pi + pi/2, not wrapped
    EXPECT_EQ(game->arrowState, 0);
    EXPECT_TRUE(game->sounds.empty());
    for (int32_t button : {0, 1, 2}) {
        SCOPED_TRACE(button);
        auto ready = Ready();
        // The press is straight above the pivot. The arrow starts at y 390 and moves up.
        Press(*ready, 400.0f, 100.0f, button);
        EXPECT_EQ(ready->arrowState, 2);
        EXPECT_EQ(ready->crossbowState, 2);
        EXPECT_NEAR(ready->arrowPosition.y, 390.0f, 1e-4f);  // 10 pixels behind the pivot
        EXPECT_EQ(ready->Ids(), std::vector<int32_t>{kSoundMgArcheryShot});
        // In flight a press turns the crossbow only.
        Press(*ready, 100.0f, 380.0f);
        // A press straight left of the pivot aims at 3/2 pi. The flying arrow's direction stays
        // (0, -1), and no second sound plays.
        EXPECT_NEAR(ready->aimAngle, kPi / 2.0f + kPi, 1e-5f);
        EXPECT_NEAR(ready->arrowDirection.y, -1.0f, 1e-6f);
        EXPECT_EQ(ready->sounds.size(), 1u);
    }
}

TEST_F(ArrowsTest, APressOnThePivotShootsNothing) {
    auto game = Ready();
    // A press exactly on the pivot gives no direction, so the cocked crossbow keeps its arrow.
    Press(*game, 400.0f, 380.0f);
    EXPECT_EQ(game->arrowState, 1);
    EXPECT_EQ(game->crossbowState, 1);
    EXPECT_TRUE(game->sounds.empty());
}

TEST_F(ArrowsTest, AnArrowCrossingADecoyAndATargetInOneFrameSticksInTheDecoy) {
    auto game = Ready();
    game->targets.clear();
    game->decoys.clear();
    game->targets.push_back(Still(11, 1593.0f, 20, 67, 53));   // hit line at y 40
    game->decoys.push_back(Still(12, 1683.0f, 23, 113, 56));  // hit line at y 127
    Press(*game, 400.0f, 100.0f);
    // The tip is 28 above the arrow's position. In 0.15 s it moves 135, to y 7, which is 900 per
    // second. In that one frame it crosses the decoy's hit line at 127 before the target's line at
    // 40.
    game->arrowPosition = Vector3(400.0f, 170.0f, 0.0f);  // tip at 142
    game->sounds.clear();
    game->Update(0.15f, nullptr, nullptr);  // the tip travels to 7
    EXPECT_EQ(game->arrowState, 0);
    EXPECT_EQ(game->targets[0]->isHit, 0);
    ASSERT_EQ(game->decoys[0]->stuckOffsets.size(), 1u);
    // The arrow flew straight up through the pivot's x of 400, so it sticks at offset 0 on the
    // decoy.
    EXPECT_NEAR(game->decoys[0]->stuckOffsets[0].x, 0.0f, 1e-3f);
    // The crossbow, released, reloads in the same frame now that the arrow is gone.
    EXPECT_EQ(game->Ids(), (std::vector<int32_t>{kSoundMgArcheryMiss, kSoundMgArcheryReload}));
}

TEST_F(ArrowsTest, AnArrowPassesAHitTargetAndAHitSticksWithSparklesDriftingRight) {
    auto game = Ready();
    game->targets.clear();
    game->decoys.clear();
    game->targets.push_back(Still(11, 1593.0f, 20, 67, 53));
    game->targets.push_back(Still(11, 1593.0f, 20, 67, 53));
    // The first target is already hit, so the arrow passes it and goes on to the second target at
    // the same place.
    game->targets[0]->isHit = 1;  // still fading
    Press(*game, 410.0f, 100.0f);
    game->sounds.clear();
    // The flight is stepped in frames of 0.02 s until the arrow stops, for at most 20 frames.
    for (int32_t i = 0; i < 20 && game->arrowState == 2; ++i) game->Update(0.02f, nullptr, nullptr);
    EXPECT_TRUE(game->targets[0]->stuckOffsets.empty());
    EXPECT_EQ(game->targets[1]->isHit, 1);
    ASSERT_EQ(game->targets[1]->stuckOffsets.size(), 1u);
    ASSERT_EQ(game->Ids().front(), kSoundMgArcheryHit);
    ASSERT_EQ(world.Effects().size(), 16u);
    float drift = 0.0f;
    for (const auto& effect : world.Effects()) drift += dynamic_cast<const SparkleEffect&>(*effect).Velocity.x;
    // The hit makes 16 sparkles, and their average x velocity must lie above 60.
    EXPECT_GT(drift / 16.0f, 60.0f);  // 100 added to a drift of 40 in a random direction
}

TEST_F(ArrowsTest, AShotDownwardIsLostSilentlyWhenItLeavesTheAreaAtY540) {
    auto game = Ready();
    // A press below the pivot starts the arrow 10 above it, at y 370.
    Press(*game, 400.0f, 430.0f);
    EXPECT_NEAR(game->arrowPosition.y, 370.0f, 1e-4f);
    game->sounds.clear();
    // At 900 per second, 0.188 s moves the arrow 169.2 to y 539.2, still inside the area. One more
    // millisecond takes it past 540, where it is lost without a miss sound.
    game->Update(0.188f, nullptr, nullptr);  // to 539.2
    EXPECT_EQ(game->arrowState, 2);
    game->Update(0.001f, nullptr, nullptr);
    EXPECT_EQ(game->arrowState, 0);
    // Then the crossbow reloads.
    game->Update(0.2f, nullptr, nullptr);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgArcheryReload});
}

TEST_F(ArrowsTest, AFigureLeavingItsArcComesBackAtTheOtherEndWithItsNewestOneOrTwoArrows) {
    auto game = Ready();
    for (float speed : {0.1f, -0.08f}) {
        ArrowItem& item = *game->decoys[0];
        item.angularSpeed = speed;
        // About 20 degrees, at the edge of the arc. One frame of 0.02 s takes the decoy 0.002
        // beyond it at speed 0.1, or 0.0016 beyond the other end at speed -0.08. The angle then
        // wraps back by 40 degrees.
        item.angle = speed > 0.0f ? 0.349f : -0.349f;
        item.stuckOffsets.clear();
        item.stuckVariants.clear();
        // Five stuck arrows with offsets x 0 to 4. The one with x 4 is the newest, and it must be
        // the last one kept after the wrap, with the variants trimmed to the same count.
        for (int32_t i = 0; i < 5; ++i) {
            item.stuckOffsets.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
            item.stuckVariants.push_back(i % 3);
        }
        game->Update(0.02f, nullptr, nullptr);
        EXPECT_NEAR(item.angle, speed > 0.0f ? 0.349f + 0.002f - Degrees(40.0f) : -0.349f - 0.0016f + Degrees(40.0f),
                    1e-5f);
        ASSERT_GE(item.stuckOffsets.size(), 1u);
        ASSERT_LE(item.stuckOffsets.size(), 2u);
        EXPECT_EQ(item.stuckOffsets.back().x, 4.0f);
        EXPECT_EQ(item.stuckVariants.size(), item.stuckOffsets.size());
    }
}

TEST_F(ArrowsTest, HintsHitFourFourAndOneTargets) {
    auto game = Ready();
    std::vector<int32_t> hits;
    for (int32_t hint = 0; hint < 3; ++hint) {
        // The cooldown is zeroed before each call so that every hint acts. The three hints hit 4,
        // 4 and the last 1 of the nine targets, giving totals of 4, 8 and 9, and no decoy gets an
        // arrow.
        game->hintCooldown = 0.0f;
        game->UseHint();
        int32_t count = 0;
        for (const auto& target : game->targets) count += target->isHit;
        hits.push_back(count);
    }
    EXPECT_EQ(hits, (std::vector<int32_t>{4, 8, 9}));
    EXPECT_TRUE(game->decoys[0]->stuckOffsets.empty());
}

TEST_F(ArrowsTest, TheWinStartsOnlyOnceTheLastHitTargetHasFadedOut) {
    // The text numbered 150 is the one the win shows in a balloon.
    AddText(150, "Bullseye");
    auto game = Ready();
    for (size_t i = 0; i + 1 < game->targets.size(); ++i) {
        game->targets[i]->opacity = 0.0f;
        game->targets[i]->isHit = 1;
    }
    // The last target is hit but not faded. After 0.4 s the win has not started (timer -1). Only
    // after a further 0.11 s does the timer start at 0.
    game->targets.back()->isHit = 1;
    game->Update(0.4f, nullptr, nullptr);
    EXPECT_EQ(game->effectTimer, -1.0f);
    game->Update(0.11f, nullptr, nullptr);
    EXPECT_EQ(game->effectTimer, 0.0f);
    // Moving the pointer still turns the crossbow during the win.
    game->OnMouseMove(Minigame::BoardOriginX() + 100, Minigame::BoardOriginY() + 380);
    EXPECT_NEAR(game->aimAngle, 1.5f * kPi, 1e-5f);
    // 1.9 s into the win the state becomes 2. After a further 0.2 s the game counts as solved and
    // shows text 150.
    game->Update(1.9f, nullptr, nullptr);
    EXPECT_EQ(game->state, 2);
    game->Update(0.2f, nullptr, nullptr);
    EXPECT_EQ(game->solved, 1);
    ASSERT_EQ(world.textBalloons.size(), 1u);
    EXPECT_EQ(world.textBalloons[0]->Text, "Bullseye");
}

TEST_F(ArrowsTest, TheCloneCarriesTheGalleryAndArrangeSolutionClearsIt) {
    auto game = Ready();
    // A shot aimed up and to the left, advanced 0.05 s, so the clone is taken while the arrow is
    // in flight.
    Press(*game, 300.0f, 100.0f);
    game->Update(0.05f, nullptr, nullptr);
    auto copy = game->Clone();
    auto& arrows = dynamic_cast<ArrowsMinigame&>(*copy);
    EXPECT_EQ(arrows.targets.size(), 9u);
    EXPECT_EQ(arrows.decoys[3]->angle, game->decoys[3]->angle);
    EXPECT_EQ(arrows.arrowState, 2);
    EXPECT_EQ(arrows.arrowPosition.x, game->arrowPosition.x);
    // Image slot 11 maps to entry 11 of the gallery's texture ids.
    EXPECT_EQ(arrows.GetImageId(11), g_TextureIds.TexIvanhoeRobin[11]);
    arrows.ArrangeSolution();
    EXPECT_TRUE(arrows.AllTargetsGone());
    // The Windows-1251 title alone, passed to CreateMinigame, yields an ArrowsMinigame.
    static constexpr const auto& title = "Айвенго. Стрелы Робин Гуда"_cp1251;
    EXPECT_NE(dynamic_cast<ArrowsMinigame*>(CreateMinigame(title).get()), nullptr);
}

}  // namespace
