/*
 * Drives the sparkle and highlight particle effects by hand inside the scene fixture, stepping
 * Update with chosen time steps and reading their public fields. The sparkle cases cover the end
 * of life, motion, spin, scale, opacity clamping, and the order in which the constructor draws its
 * random values after SeedRandom. The highlight cases add a box-shaped model object through
 * HighlightBox::Object. They then check the burst sized by the box volume on the first update, the
 * waves paced by SpawnAccumulator, the 1.5 s spawning window, removal once the particles are gone,
 * and one draw call per particle. HighlightWaveSize is also checked on its own.
 */
#include <cmath>
#include <limits>

#include "core/random.h"
#include "fixtures/sprite_sheet_builder.h"
#include "image/animation_manager.h"
#include "leveldata/well_known_assets.h"
#include "scene/highlight_effect.h"
#include "scene/sparkle_effect.h"
#include "scene_env.h"

namespace {

using SparkleTest = SceneTest;
using HighlightTest = SceneTest;

TEST_F(SparkleTest, LifeEndsOnlyWhenItPassesOneAndARateOfZeroNeverEnds) {
    SparkleEffect sparkle(10.0f, 20.0f, 0.0f, 15.0f, 0);
    EXPECT_EQ(sparkle.Dead, 0);
    // Only passing 1 ends a sparkle. At LifeRate 0.5 a 2 s step gives exactly 1.0 and the sparkle
    // still draws. The next 0.01 s, which would give 1.005, marks it dead, holds Life at 1.0 and
    // makes Draw fail.
    sparkle.LifeRate = 0.5f;
    sparkle.Update(2.0f);  // exactly 1.0
    EXPECT_FLOAT_EQ(sparkle.Life, 1.0f);
    EXPECT_EQ(sparkle.Dead, 0);
    EXPECT_EQ(sparkle.Draw(1.0f, device.get()), kStatusOk);
    sparkle.Update(0.01f);
    EXPECT_EQ(sparkle.Dead, 1);
    EXPECT_FLOAT_EQ(sparkle.Life, 1.0f);
    EXPECT_EQ(sparkle.Draw(1.0f, device.get()), kStatusFail);

    SparkleEffect ageless(0.0f, 0.0f, 0.0f, 15.0f, 0);
    // With a LifeRate of 0 Life never grows, so a hundred steps leave the sparkle alive; Draw
    // still refuses a null device.
    ageless.LifeRate = 0.0f;
    for (int i = 0; i < 100; ++i) ageless.Update(1.0f);
    EXPECT_EQ(ageless.Dead, 0);
    EXPECT_EQ(ageless.Draw(1.0f, nullptr), kStatusFail);
}

TEST_F(SparkleTest, UpdateMovesSpinsScalesAndClampsOpacity) {
    SparkleEffect sparkle(100.0f, 50.0f, 0.0f, 15.0f, 0);
    sparkle.Velocity = Vector3(40.0f, -20.0f, 0.0f);
    sparkle.Spin = 0.5f;
    sparkle.SizeScaleRate = -2.0f;
    sparkle.OpacityRate = -3.0f;
    const float angle = sparkle.Angle;
    // Each step adds rate × dt. x becomes 100 + 40 × 0.5 = 120, y becomes 50 − 20 × 0.5 = 40, and
    // the angle grows by 0.25. SizeScale drops by 1 to 0, so it starts at 1, while Opacity is held
    // at 0 instead of going below it.
    sparkle.Update(0.5f);
    EXPECT_FLOAT_EQ(sparkle.Position.x, 120.0f);
    EXPECT_FLOAT_EQ(sparkle.Position.y, 40.0f);
    EXPECT_FLOAT_EQ(sparkle.Angle, angle + 0.25f);
    EXPECT_FLOAT_EQ(sparkle.SizeScale, 0.0f);
    EXPECT_FLOAT_EQ(sparkle.Opacity, 0.0f);
    sparkle.Update(0.5f);
    EXPECT_FLOAT_EQ(sparkle.SizeScale, -1.0f);  // may turn negative
    EXPECT_FLOAT_EQ(sparkle.Opacity, 0.0f);
    EXPECT_EQ(sparkle.Dead, 0);  // invisible, still alive until its life ends
    // Advanced is 1 after a step with a non-zero dt and returns to 0 after a zero step.
    EXPECT_EQ(sparkle.Advanced, 1);
    sparkle.Update(0.0f);
    EXPECT_EQ(sparkle.Advanced, 0);
}

TEST_F(SparkleTest, ScatterDrawsGrowthSpinAndDirectionInOrder) {
    // The test draws from seed 77 the same values the constructor draws, in the same order, then
    // reseeds so the constructor sees the same sequence. Moving any draw in the constructor breaks
    // every expectation after it. Growth is 0.175 plus up to 0.25, the spin's sign comes from
    // RandomInt(2), and the velocity is 40 units along the drawn direction in the xy plane.
    SeedRandom(77);
    const float angle = RandomFloat(6.28318530717958647692f);
    const float growth = 0.175f + RandomFloat(0.25f);
    float spin = RandomFloat(0.5f);
    if (RandomInt(2) == 0) spin = -spin;
    const float direction = RandomFloat(6.28318530717958647692f);
    SeedRandom(77);
    SparkleEffect sparkle(0.0f, 0.0f, 0.0f, 10.0f, 1);
    EXPECT_FLOAT_EQ(sparkle.Angle, angle);
    EXPECT_FLOAT_EQ(sparkle.SizeScaleRate, growth);
    EXPECT_FLOAT_EQ(sparkle.Spin, spin);
    EXPECT_NEAR(sparkle.Velocity.x, 40.0f * std::cos(direction), 1e-4f);
    EXPECT_NEAR(sparkle.Velocity.y, 40.0f * std::sin(direction), 1e-4f);
    EXPECT_FLOAT_EQ(sparkle.SpriteSize, 10.0f);
}

// A highlight on an object showing a box of the given size.
class HighlightBox : public HighlightTest {
  protected:
    // Adds an object whose Idle01 state shows a box from the origin to size on each axis, so its
    // volume is size cubed. Its Gone state has no scene. Returns the object's index.
    int32_t Object(const std::string& name, float size) {
        const int32_t scene = BoxScene(name + "Box", {0, 0, 0}, {size, size, size});
        return AddModelObject(name, {{"Idle01", scene}, {"Gone", -1}});
    }
};

TEST_F(HighlightBox, BurstFillsTheBoxAndWavesFollowTenTimesASecond) {
    struct Case {
        const char* what;
        float size;
        size_t burst;
        size_t wave;
    };
    // Counts follow 60 burst and 15 wave particles per unit of volume, held between 6 and 1000 for
    // bursts and between 4 and 250 for waves. The unit box gives 60 and 15, the 0.01 box (volume
    // 1e-6) and the empty box fall to the minimums, and the 100 box (volume 1e6) reaches the caps.
    const Case cases[] = {
        {"unit box", 1.0f, 60, 15},
        {"tiny box", 0.01f, 6, 4},
        {"empty box", 0.0f, 6, 4},
        {"box of a million cubic units", 100.0f, 1000, 250},
    };
    for (const Case& c : cases) {
        const int32_t index = Object(c.what, c.size);
        HighlightEffect effect(index);
        ASSERT_EQ(effect.Dead, 0) << c.what;
        effect.SpawnAccumulator = 0.95f;
        effect.Update(0.001f);
        // Only the burst in the first update, however full the accumulator.
        ASSERT_EQ(effect.Particles.size(), c.burst) << c.what;
        EXPECT_FLOAT_EQ(effect.SpawnAccumulator, 0.95f) << c.what;
        // Burst particles start with Life from 0.1 to 0.4. The 0.001 s step adds at most 0.001
        // because LifeRate is at most 1, and each point lies inside the box within 0.01.
        for (const auto& particle : effect.Particles) {
            EXPECT_GE(particle->Life, 0.1f);
            EXPECT_LE(particle->Life, 0.4f + 0.001f);
            for (float v : {particle->Point.x, particle->Point.y, particle->Point.z}) {
                EXPECT_GE(v, -0.01f) << c.what;
                EXPECT_LE(v, c.size + 0.01f) << c.what;
            }
        }
        effect.Update(0.01f);  // the accumulator passes 1: one wave
        EXPECT_EQ(effect.Particles.size(), c.burst + c.wave) << c.what;
        // 0.95 + 0.01 × 10 = 1.05; the one wave takes 1 off, leaving 0.05.
        EXPECT_NEAR(effect.SpawnAccumulator, 0.05f, 1e-4f) << c.what;
    }
}

TEST_F(HighlightBox, MakesParticlesForOneAndAHalfSecondsThenDiesWhenTheyAreGone) {
    const int32_t index = Object("Chest", 0.01f);
    CurrentLevel().AddEffect(std::make_unique<HighlightEffect>(index));
    auto* effect = static_cast<HighlightEffect*>(CurrentLevel().Effects()[0].get());
    // Starting the accumulator at 0 makes the wave count depend only on elapsed time; the 0.01 box
    // gives bursts of 6 and waves of 4.
    effect->SpawnAccumulator = 0.0f;
    size_t made = 0;
    size_t previous = 0;
    int frames = 0;
    while (!CurrentLevel().Effects().empty() && frames < 200) {
        const float before = effect->Elapsed;
        CurrentLevel().UpdateEffects(0.05f);
        ++frames;
        // Once the level's list is empty the effect may be destroyed, so effect is not read after
        // this.
        if (CurrentLevel().Effects().empty()) break;
        // Only growth seen in frames that began before 1.5 s counts, and particles dying in the
        // same frame hide some new ones. So made is a lower bound, hence the 8 below the burst of
        // 6 plus 14 waves of 4.
        if (before < 1.5f && effect->Particles.size() > previous) made += effect->Particles.size() - previous;
        previous = effect->Particles.size();
        EXPECT_LE(effect->Elapsed, 1.5f);
    }
    EXPECT_TRUE(CurrentLevel().Effects().empty());
    // 1.5 s of particle making plus at most about 1.33 s of the last particles' lives.
    EXPECT_GT(frames, 30);
    // At 0.05 s a frame, 1.5 s is 30 frames, and 1.33 s is about 27 more, allowed as 28.
    EXPECT_LE(frames, 30 + 28);
    EXPECT_GE(made, 6u + 14u * 4u - 8u);
}

TEST_F(HighlightBox, ObjectLosingItsSceneStopsSpawningAndTheHighlightEndsWithItsParticles) {
    const int32_t index = Object("Vase", 1.0f);
    SceneObject& object = *CurrentLevel().Objects[static_cast<size_t>(index)];
    CurrentLevel().AddEffect(std::make_unique<HighlightEffect>(index));
    auto* effect = static_cast<HighlightEffect*>(CurrentLevel().Effects()[0].get());
    CurrentLevel().UpdateEffects(0.05f);
    ASSERT_EQ(effect->Particles.size(), 60u);
    object.SetState("Gone", 0);  // a state without a scene
    CurrentLevel().UpdateEffects(0.05f);
    // A state without a scene ends spawning at once: Elapsed jumps to the 1.5 s end and the
    // particle count can only fall from here.
    EXPECT_FLOAT_EQ(effect->Elapsed, 1.5f);
    const size_t left = effect->Particles.size();
    EXPECT_LE(left, 60u);
    int frames = 0;
    // The cap makes a highlight that never dies fail the test instead of hanging it.
    while (!CurrentLevel().Effects().empty() && frames < 100) {
        const size_t before = effect->Particles.size();
        CurrentLevel().UpdateEffects(0.05f);
        ++frames;
        if (!CurrentLevel().Effects().empty()) {
            EXPECT_LE(effect->Particles.size(), before);
        }
    }
    EXPECT_TRUE(CurrentLevel().Effects().empty());
    EXPECT_LE(frames, 28);
}

// An 8 × 8 one-frame white sprite sheet is written and loaded as the sparkle animation so that
// Draw has a sprite to use; the global goes back to -1 at the end.
TEST_F(HighlightBox, DrawsEveryParticleAtOnceAsAFlare) {
    SpriteSheetBuilder layout;
    layout.frameWidth = 8;
    layout.frameHeight = 8;
    layout.parts.push_back(SpriteSheetPart{{SpriteSheetFrameEntry{0, 0, 0}}, std::nullopt});
    WriteData("fx/flare.DAT", layout.Build());
    WritePng("fx/flare_part00.png", texfix::Picture(8, 8, 0xFFFFFFFFu));
    g_SparkleAnimation =
        g_Application->GetAnimationManager().AddSpriteSheetAnimation("fx/flare.png", 1, 0, -1, 0, 1, 0, 0);
    ASSERT_GE(g_SparkleAnimation, 0);
    PlaceCamera(Vector3(0.5f, -5.0f, 0.5f), Vector3(0.5f, 0.5f, 0.5f));
    HighlightEffect effect(Object("Lamp", 1.0f));
    effect.Update(0.01f);
    ASSERT_EQ(effect.Particles.size(), 60u);
    device->ClearCallLog();
    EXPECT_EQ(effect.Draw(1.0f, device.get()), kStatusOk);
    // One draw per burst particle, of either the plain or the indexed kind.
    EXPECT_EQ(CountCalls("DrawPrimitive") + CountCalls("DrawIndexedPrimitive"), 60u);
    g_SparkleAnimation = -1;
}

// HighlightWaveSize multiplies the volume by the per-unit rate in double, truncates, and holds the
// result between the bounds. A product that is negative, infinite or not a number gives the
// minimum.
TEST(HighlightWaveSize, CountsAreTruncatedInDoubleCappedAndNotANumberGivesTheMinimum) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double volume;
        double density;
        int32_t burst;
        int32_t wave;
    } cases[] = {
        {1.0, 1.0, 60, 15},    {16.6, 1.0, 996, 249},   {16.6f, 1.0, 996, 249}, {2.0, 0.5, 60, 15},
        {1e6, 1.0, 1000, 250}, {1e300, 1.0, 1000, 250}, {1e300, 1e300, 6, 4},   {0.0, 1.0, 6, 4},
        {-5.0, 1.0, 6, 4},     {nan, 1.0, 6, 4},        {inf, 1.0, 6, 4},       {-inf, 1.0, 6, 4},
        {inf, 0.0, 6, 4},      {1.0, nan, 6, 4},
    };
    // 16.6 × 60 = 996 and 16.6 × 15 = 249 after truncation, and the float 16.6f gives the same; 2
    // at half density is 2 × 30 = 60. 1e300 × 60 is finite and capped, while 1e300 × 1e300
    // overflows to infinity and gives the minimum, as does infinity × 0.
    for (const Case& c : cases) {
        EXPECT_EQ(HighlightWaveSize(c.volume, 60.0 * c.density, kHighlightBurstMin, kHighlightBurstMax),
                  c.burst)
            << c.volume << " x " << c.density;
        EXPECT_EQ(HighlightWaveSize(c.volume, 15.0 * c.density, kHighlightWaveMin, kHighlightWaveMax), c.wave)
            << c.volume << " x " << c.density;
    }
}

// A 1000 box has volume 1e9, so the burst stops at its cap of 1000.
TEST_F(HighlightBox, HugeBoxFromSceneDataMakesABoundedWave) {
    const int32_t index = Object("Hall", 1000.0f);
    HighlightEffect effect(index);
    effect.Update(0.01f);
    EXPECT_EQ(effect.Particles.size(), 1000u);
}

// Index 42 names no object, so the highlight is dead from construction and the level drops it on
// its first effects update. Unlike a dead sparkle, a dead highlight still returns kStatusOk from
// Draw when given a device.
TEST_F(HighlightTest, HighlightOfAMissingObjectIsBornDeadAndNullDeviceIsRefused) {
    HighlightEffect missing(42);
    EXPECT_EQ(missing.Dead, 1);
    CurrentLevel().AddEffect(std::make_unique<HighlightEffect>(42));
    CurrentLevel().UpdateEffects(0.05f);
    EXPECT_TRUE(CurrentLevel().Effects().empty());
    EXPECT_EQ(missing.Draw(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(missing.Draw(1.0f, device.get()), kStatusOk);
}

// Mirrors the particle constructor's draws from seed 5. They are: size 0.75 plus up to 0.75, a
// negative SizeRate, a heading a and an elevation b giving a velocity of length 0.5, the sprite
// angle, a spin of either sign, and a LifeRate of 0.75 plus up to 0.25.
TEST_F(HighlightTest, ParticleDrawsItsRandomValuesInFieldOrder) {
    SeedRandom(5);
    const float size = 0.75f + RandomFloat(0.75f);
    const float rate = -(0.175f + RandomFloat(0.25f));
    const float a = RandomFloat(6.28318530717958647692f);
    const float b = RandomFloat(6.28318530717958647692f);
    const float angle = RandomFloat(6.28318530717958647692f);
    float spin = RandomFloat(0.5f);
    if (RandomInt(2) == 0) spin = -spin;
    const float lifeRate = 0.75f + RandomFloat(0.25f);
    SeedRandom(5);
    HighlightParticle particle(1.0f, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(particle.ParticleSize, size);
    EXPECT_FLOAT_EQ(particle.SizeRate, rate);
    EXPECT_NEAR(particle.Velocity.x, 0.5f * std::cos(b) * std::cos(a), 1e-5f);
    EXPECT_NEAR(particle.Velocity.y, 0.5f * std::cos(b) * std::sin(a), 1e-5f);
    EXPECT_NEAR(particle.Velocity.z, 0.5f * std::sin(b), 1e-5f);
    EXPECT_FLOAT_EQ(particle.Angle, angle);
    EXPECT_FLOAT_EQ(particle.Spin, spin);
    EXPECT_FLOAT_EQ(particle.LifeRate, lifeRate);
    EXPECT_FLOAT_EQ(particle.Life, 0.0f);
    EXPECT_EQ(particle.Point.x, 1.0f);
}

}  // namespace
