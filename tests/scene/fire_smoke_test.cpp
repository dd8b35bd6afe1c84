/*
 * Tests the fire decoration and the particle effects it spawns. For FireEffect it covers
 * construction and random fields, fading out when the host loses its frame, smoke emission into
 * the current level, the point light and the flat flame matrix. It also covers SmokePuff and
 * FogPuff aging, colour and opacity, the colour helpers, and the snow effect's flake column,
 * brightness and model choice. FireTest puts the fire frame at (1, 2, 3) in the hearth's "burning"
 * scene and a frameless log in "cold", with the camera 10 units back along y looking at the frame.
 * Fires added to CurrentLevel put their puffs in that same effect list.
 */
#include <cmath>

#include "leveldata/object_state.h"
#include "leveldata/well_known_assets.h"
#include "scene/fire_effect.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene_env.h"

namespace {

class FireTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The fourth argument places the Fire01 frame at (1, 2, 3), the position the tests expect
        // the fire to take.
        fireScene = BoxScene("Fire01", {-0.1f, -0.1f, 0.0f}, {0.1f, 0.1f, 0.2f}, {1.0f, 2.0f, 3.0f});
        // This scene has no Fire01 frame, so switching the hearth to "cold" leaves the fire
        // without its frame.
        plainScene = BoxScene("Log", {-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.5f});
        hearth = AddModelObject("Hearth", {{"burning", fireScene}, {"cold", plainScene}});
        fireFrame = FrameId(fireScene, "Fire01");
        // The eye is 10 units from the frame along −y, looking straight at it.
        PlaceCamera(Vector3(1.0f, -8.0f, 3.0f), Vector3(1.0f, 2.0f, 3.0f));
    }
    SceneObject& Hearth() { return *CurrentLevel().Objects[static_cast<size_t>(hearth)]; }

    // A fire whose next update emits one puff.
    std::unique_ptr<FireEffect> FireAboutToSmoke() {
        auto fire = std::make_unique<FireEffect>("Fire", hearth, fireFrame);
        // With the timer just under 1 and rate 1, a 0.01 s update gives 0.999 + 0.01 = 1.009,
        // which crosses 1, emits one puff and wraps to 0.009.
        fire->SmokeTimer = 0.999f;
        fire->SmokeRate = 1.0f;
        return fire;
    }

    int32_t fireScene = -1;
    int32_t plainScene = -1;
    int32_t hearth = -1;
    int32_t fireFrame = -1;
};

TEST_F(FireTest, FireAttachesAtItsFrameAndDrawsItsRandomsInFieldOrder) {
    SeedRandom(77);
    // With seed 77, these five draws are made in the order the constructor is expected to use:
    // FlamePhase, FlickerPhase, FlickerSpeed in 1 to 1.5, SmokeTimer, and SmokeRate in 2.5 to 3.5.
    const float expected[] = {RandomFloat(1.0f), RandomFloat(1.0f), 1.0f + RandomFloat(0.5f),
                              RandomFloat(1.0f), 2.5f + RandomFloat(1.0f)};
    // Reseeding makes the constructor see the same sequence the expected values were drawn from.
    SeedRandom(77);
    FireEffect fire("Fire", hearth, fireFrame);
    EXPECT_EQ(fire.Dead, 0);
    EXPECT_FLOAT_EQ(fire.Position.x, 1.0f);
    EXPECT_FLOAT_EQ(fire.Position.y, 2.0f);
    EXPECT_FLOAT_EQ(fire.Position.z, 3.0f);
    EXPECT_FLOAT_EQ(fire.FlamePhase, expected[0]);
    EXPECT_FLOAT_EQ(fire.FlickerPhase, expected[1]);
    EXPECT_FLOAT_EQ(fire.FlickerSpeed, expected[2]);
    EXPECT_FLOAT_EQ(fire.SmokeTimer, expected[3]);
    EXPECT_FLOAT_EQ(fire.SmokeRate, expected[4]);
    EXPECT_EQ(fire.IsLight(), 1);

    // An empty kind, or a frame id the scene does not have, gives a dead fire.
    EXPECT_EQ(FireEffect("", hearth, fireFrame).Dead, 1);
    EXPECT_EQ(FireEffect("Fire", hearth, 9999).Dead, 1);
}

TEST_F(FireTest, FireLosingItsFrameFadesOutAndItsPuffsLiveOn) {
    Level& level = CurrentLevel();
    level.AddEffect(FireAboutToSmoke());
    // This is 0.5 s in 0.05 s steps: the fade reaches 1 and the primed timer has emitted at least
    // one puff, which sits after the fire in the list.
    for (int i = 0; i < 10; ++i) level.UpdateEffects(0.05f);
    auto* fire = static_cast<FireEffect*>(level.Effects()[0].get());
    EXPECT_FLOAT_EQ(fire->Fade, 1.0f);
    const size_t withPuffs = level.Effects().size();
    ASSERT_GE(withPuffs, 2u);

    // Stops new puffs, so from here the list can only lose the fire.
    fire->Smoking = 0;
    Hearth().SetState("cold", 0);
    // This update notices the missing frame and sets Leaving.
    level.UpdateEffects(0.05f);
    EXPECT_EQ(fire->Leaving, 1);
    // 0.25 s of fading at 4 per second; the puffs (3 s or more) outlive it.
    level.UpdateEffects(0.1f);
    level.UpdateEffects(0.1f);
    // After the two 0.1 s steps the fire is still first in the list.
    EXPECT_EQ(level.Effects()[0].get(), fire);
    // The 0.06 s step takes the fading past 0.25 s, so the fire is removed while every puff,
    // living 3 s or more, remains.
    level.UpdateEffects(0.06f);
    ASSERT_EQ(level.Effects().size(), withPuffs - 1);
    for (const auto& effect : level.Effects()) EXPECT_NE(dynamic_cast<SmokePuff*>(effect.get()), nullptr);
}

TEST_F(FireTest, PuffStartsAlongTheSmokeDirectionByTheSmallerFlameExtent) {
    struct Case {
        const char* what;
        float size;
        float widthFactor;
        Vector3 velocity;
        float offset;
    };
    // The offset is the smaller of the width (Size × WidthFactor) and the height (Size): 0.9 × 0.8
    // = 0.72 is under 0.9, while 0.4 × 1.2 = 0.48 is over 0.4, so 0.4 is used.
    const Case cases[] = {
        {"narrow flame: the width", 0.9f, 0.8f, Vector3(0.0f, 0.0f, 2.0f), 0.72f},
        {"wide flame: the height", 0.4f, 1.2f, Vector3(0.7f, 0.35f, 0.7f), 0.4f},
        {"no wind: at the fire", 0.4f, 1.2f, Vector3(0.0f, 0.0f, 0.0f), 0.0f},
    };
    for (const Case& c : cases) {
        // Each case adds one more fire, so back() is this case's fire until its puff is appended
        // after it.
        CurrentLevel().AddEffect(FireAboutToSmoke());
        auto* fire = static_cast<FireEffect*>(CurrentLevel().Effects().back().get());
        fire->Size = c.size;
        fire->WidthFactor = c.widthFactor;
        fire->SmokeVelocity = c.velocity;
        const size_t before = CurrentLevel().Effects().size();
        // Calling Update directly still appends the puff to the current level's list.
        fire->Update(0.01f);
        ASSERT_EQ(CurrentLevel().Effects().size(), before + 1) << c.what;
        auto* puff = dynamic_cast<SmokePuff*>(CurrentLevel().Effects().back().get());
        ASSERT_NE(puff, nullptr);
        const Vector3 start = puff->Position;
        // The puff starts that far from the fire along the normalized smoke velocity; for (0.7,
        // 0.35, 0.7) the length is 1.05 and only the direction matters.
        EXPECT_NEAR(VectorLength(start - fire->Position), c.offset, 1e-5f) << c.what;
        if (c.offset > 0.0f) {
            const Vector3 along = NormalizeVector(start - fire->Position);
            const Vector3 wind = NormalizeVector(c.velocity);
            EXPECT_NEAR(DotProduct(along, wind), 1.0f, 1e-5f) << c.what;
        } else {
            // Whatever the spread, a windless puff does not move.
            EXPECT_FLOAT_EQ(VectorLength(puff->Velocity), 0.0f);
            puff->Update(1.0f);
            EXPECT_FLOAT_EQ(VectorLength(puff->Position - start), 0.0f);
        }
        // Lifetime falls in 3 to 4 s and size in 2.5 to 3.5 times the flame size, whatever the
        // case.
        EXPECT_GE(puff->Lifetime, 3.0f);
        EXPECT_LE(puff->Lifetime, 4.0f);
        EXPECT_GE(puff->Size, 2.5f * c.size);
        EXPECT_LE(puff->Size, 3.5f * c.size + 1e-6f);
        // Emitting wrapped the timer back below 1.
        EXPECT_LT(fire->SmokeTimer, 1.0f);
    }
}

TEST_F(FireTest, DueSmokeWithoutALevelIsSkippedButTheTimerStillRuns) {
    auto fire = FireAboutToSmoke();
    // With no current level, the due puff has nowhere to go.
    world.currentLevel = -1;
    fire->Update(0.01f);
    // Restored before the checks so CurrentLevel is valid again.
    world.currentLevel = 0;
    // 0.999 + 0.01 − 1 = 0.009: the timer wraps as if a puff had been emitted, and the rate is no
    // longer 1 but at least 2.5.
    EXPECT_NEAR(fire->SmokeTimer, 0.009f, 1e-5f);
    EXPECT_GE(fire->SmokeRate, 2.5f);
    EXPECT_TRUE(CurrentLevel().Effects().empty());

    // A fire born dead (no such frame) leaves no stray puff at the origin.
    FireEffect unattached("Fire", hearth, 9999);
    unattached.SmokeTimer = 0.999f;
    unattached.Update(0.01f);
    EXPECT_TRUE(CurrentLevel().Effects().empty());
}

TEST_F(FireTest, LightFollowsTheFlickerWaveAndIsSetEvenWhenDark) {
    FireEffect fire("Fire", hearth, fireFrame);
    // Full fade, so only the case's alpha scales the light.
    fire.Fade = 1.0f;
    struct Case {
        const char* what;
        float flicker;
        float alpha;
        float red;
    };
    // Red runs from 100 at the bottom of the flicker wave to 255 at the top; halfway gives 100 +
    // 155 × 0.5 = 177.5, truncated to 177, and alpha 0.5 gives 88.75, truncated to 88.
    const Case cases[] = {
        {"bottom of the wave", 0.0f, 1.0f, 100.0f},       {"half way up", 0.25f, 1.0f, 177.0f},
        {"top of the wave", 0.5f, 1.0f, 255.0f},          {"half way down", 0.75f, 1.0f, 177.0f},
        {"half strength, truncated", 0.25f, 0.5f, 88.0f}, {"alpha 0: set, black", 0.5f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        fire.FlickerPhase = c.flicker;
        // EnableLight fills the given slot and returns the next index, so slot 1 gives 2.
        EXPECT_EQ(fire.EnableLight(1, c.alpha, device.get()), 2) << c.what;
        gfx::Light light;
        ASSERT_EQ(device->GetLight(1, &light), 0);
        int32_t enabled = 0;
        device->GetLightEnable(1, &enabled);
        EXPECT_NE(enabled, 0) << c.what;
        EXPECT_EQ(light.type, gfx::LightType::Point);
        EXPECT_FLOAT_EQ(light.diffuse.r, c.red) << c.what;
        EXPECT_FLOAT_EQ(light.range, 10.0f);
        EXPECT_FLOAT_EQ(light.attenuation1, 300.0f);
        EXPECT_FLOAT_EQ(light.attenuation2, 180.0f);
        // The light sits at the fire's height, z = 3.
        EXPECT_FLOAT_EQ(light.position.z, 3.0f);
    }
    // Disabling also returns the next index and turns the slot off.
    EXPECT_EQ(fire.DisableLight(1, device.get()), 2);
    int32_t enabled = 1;
    device->GetLightEnable(1, &enabled);
    EXPECT_EQ(enabled, 0);

    // At the device's light limit, or with no device, both calls return the index unchanged and
    // touch no light.
    const int32_t max = g_Application->GetMaxActiveLights();
    device->ClearCallLog();
    EXPECT_EQ(fire.EnableLight(max, 1.0f, device.get()), max);
    EXPECT_EQ(fire.DisableLight(max, device.get()), max);
    EXPECT_EQ(fire.EnableLight(1, 1.0f, nullptr), 1);
    EXPECT_EQ(fire.DisableLight(1, nullptr), 1);
    EXPECT_EQ(CountCalls("SetLight") + CountCalls("LightEnable"), 0u);
}

TEST_F(FireTest, FlatFlameFacesItsAngleAndStandsOnTheFrame) {
    FireEffect fire("Fire", hearth, fireFrame);
    fire.Fade = 1.0f;
    fire.FlatFlame = 1;
    fire.FacingAngle = 4.712389f;
    fire.Size = 0.5f;
    EXPECT_EQ(fire.Draw(1.0f, device.get()), kStatusOk);
    // Maps a point in the quad's local x-y plane through the FlameMatrix that Draw built.
    auto at = [&](float x, float y) {
        Vector3 out;
        const Vector3 in(x, y, 0.0f);
        Vec3TransformCoord(&out, &in, &fire.FlameMatrix);
        return out;
    };
    // Local y 0.5 is the quad's bottom edge and lands on the frame at (1, 2, 3); y −0.5 is the top
    // edge, one Size of 0.5 higher.
    const Vector3 bottom = at(0.0f, 0.5f);
    const Vector3 top = at(0.0f, -0.5f);
    const Vector3 side = at(0.5f, 0.0f);
    EXPECT_NEAR(bottom.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bottom.y, 2.0f, 1e-5f);
    EXPECT_NEAR(bottom.z, 3.0f, 1e-5f);
    EXPECT_NEAR(top.z - bottom.z, 0.5f, 1e-5f);
    EXPECT_NEAR(top.y, 2.0f, 1e-5f);
    // The quad lies in the x-z plane: its width runs along x.
    EXPECT_NEAR(side.y, 2.0f, 1e-5f);
    // Half the width is 0.5 × 1.2 × 0.5 = 0.3 from the frame along x; which side depends on the
    // angle, hence fabs.
    EXPECT_NEAR(std::fabs(side.x - 1.0f), 0.5f * 1.2f * 0.5f, 1e-5f);
    // The destination blend is back as it was.
    uint32_t blend = 0;
    device->GetRenderState(gfx::RenderState::DestBlend, &blend);
    // Draw must not leave the destination blend at inverse source alpha.
    EXPECT_NE(blend, gfx::kBlendInvSrcAlpha);
    EXPECT_EQ(fire.Draw(1.0f, nullptr), kStatusFail);
}

TEST_F(FireTest, FireOutOfViewOrFadedBuildsNoFlame) {
    FireEffect fire("Fire", hearth, fireFrame);
    fire.Fade = 0.0f;
    fire.FlatFlame = 1;
    EXPECT_EQ(fire.Draw(1.0f, device.get()), kStatusOk);
    // m[12] is the x translation; it stays 0 because a faded fire returns before the flame matrix
    // is built.
    EXPECT_FLOAT_EQ(fire.FlameMatrix.m[12], 0.0f);
    fire.Fade = 1.0f;
    // Looking toward y = −20 turns away from the fire at y = 2.
    PlaceCamera(Vector3(1.0f, -8.0f, 3.0f), Vector3(1.0f, -20.0f, 3.0f));
    EXPECT_EQ(fire.Draw(1.0f, device.get()), kStatusOk);
    EXPECT_FLOAT_EQ(fire.FlameMatrix.m[12], 0.0f);
}

TEST_F(FireTest, SmokePuffAgesGrowsAndChangesColour) {
    struct Case {
        float age;
        float growth;
        float opacity;
        uint32_t colour;
        int32_t dead;
    };
    // Start 0xC8C8C8, end 0x323C50, lifetime 4.
    const Case cases[] = {
        {0.5f, 1.0f, 0.5f, 0xB5B6B9, 0},  {1.0f, 1.0f, 1.0f, 0xA2A5AA, 0}, {2.0f, 1.0f, 1.0f, 0x7D828C, 0},
        {3.0f, 1.75f, 1.0f, 0x575F6E, 0}, {5.0f, 2.5f, 1.0f, 0x323C50, 1},
    };
    // Colours interpolate per channel by progress and truncate: at age 2 (progress 0.5), red goes
    // from 200 to 200 − 150 × 0.5 = 125 = 0x7D. Growth stays 1 until mid-life, then reaches 1.75
    // at age 3 and 2.5 at the end. Opacity is half at 0.5 s and full by 1 s.
    for (const Case& c : cases) {
        SmokePuff puff(-1, Vector3(0, 0, 0), Vector3(1.0f, 0.0f, 0.5f), 0xC8C8C8, 0x323C50, 4.0f, 1.0f);
        EXPECT_EQ(puff.Dead, 0);
        puff.Update(c.age);
        // Age stops at the lifetime of 4, but position keeps moving at x velocity 1, so at age 5
        // the puff is dead with x = 5.
        const float age = std::min(c.age, 4.0f);
        EXPECT_FLOAT_EQ(puff.Age, age);
        EXPECT_FLOAT_EQ(puff.Progress, age / 4.0f);
        EXPECT_FLOAT_EQ(puff.Growth, c.growth) << c.age;
        EXPECT_FLOAT_EQ(puff.Opacity, c.opacity) << c.age;
        EXPECT_EQ(puff.CurrentColor, c.colour) << c.age;
        EXPECT_EQ(puff.Dead, c.dead) << c.age;
        EXPECT_FLOAT_EQ(puff.Position.x, c.age);
    }
}

TEST_F(FireTest, PuffWithoutLifetimeStaysAtProgressZeroAndDiesAtOnce) {
    // Zero, tiny and negative lifetimes each end the puff on its first update without advancing
    // Progress or the colour.
    for (float lifetime : {0.0f, 0.00001f, -1.0f}) {
        SmokePuff puff(-1, Vector3(), Vector3(), 0xFFFFFF, 0, lifetime, 1.0f);
        puff.Update(0.02f);
        EXPECT_EQ(puff.Dead, 1) << lifetime;
        EXPECT_FLOAT_EQ(puff.Progress, 0.0f) << lifetime;
        EXPECT_EQ(puff.CurrentColor, 0xFFFFFFu) << lifetime;
    }
}

TEST_F(FireTest, ColourScalingTruncatesAndClamps) {
    // Each byte is scaled and truncated: 200 × 1.25 = 250 = 0xFA; 0x80 × 2 = 256 clamps to 0xFF;
    // 50 × 0.75 = 37.5 becomes 37 = 0x25; a negative factor clamps every byte to 0.
    EXPECT_EQ(ScaleColour(0xC8C8C8, 1.25f), 0xFAFAFAu);
    EXPECT_EQ(ScaleColour(0xFF8001, 2.0f), 0xFFFF02u);
    EXPECT_EQ(ScaleColour(0x323C50, 0.75f), 0x252D3Cu);
    EXPECT_EQ(ScaleColour(0xFFFFFFFF, -1.0f), 0u);
    // Halfway from 0 to 255 is 127.5, truncated to 0x7F.
    EXPECT_EQ(InterpolateColour(0x000000, 0xFF0000, 0.5f), 0x7F0000u);
}

TEST_F(FireTest, FogPuffEdgeFactorTakesTheLastApplyingSide) {
    // The eye is over 100 units away, far beyond the near fade, so only the edge factor acts.
    PlaceCamera(Vector3(5.0f, -100.0f, 5.0f), Vector3(5.0f, 5.0f, 5.0f));
    struct Case {
        const char* what;
        Vector3 at;
        float edge;
        int32_t dead;
    };
    // Bounds are 0 to 10 on each axis and size is 1; a puff lying d past a side gets 1 − d / 2, so
    // 1 gives 0.5, 1.5 gives 0.25 and 0.5 gives 0.75. The z side is checked after x and its factor
    // wins. More than two sizes out kills the puff, even when a later side overwrites the factor.
    const Case cases[] = {
        {"inside", Vector3(5.0f, 5.0f, 5.0f), 1.0f, 0},
        {"below min x by one size", Vector3(-1.0f, 5.0f, 5.0f), 0.5f, 0},
        {"below min x, above max z: max z runs last", Vector3(-1.0f, 5.0f, 10.5f), 0.75f, 0},
        {"above max y by 1.5", Vector3(5.0f, 11.5f, 5.0f), 0.25f, 0},
        {"beyond two sizes below min z", Vector3(5.0f, 5.0f, -2.5f), 0.0f, 1},
        {"beyond two sizes, then inside range of a later side", Vector3(-2.5f, 5.0f, 10.5f), 0.75f, 1},
    };
    for (const Case& c : cases) {
        FogPuff puff(-1, c.at, Vector3(), 0xFFFFFF, 0xFFFFFF, 10.0f, 1.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f,
                     10.0f);
        // Mid-life of a 10 s puff, where the life fade is at full strength.
        puff.Update(5.0f);
        EXPECT_EQ(puff.Dead, c.dead) << c.what;
        EXPECT_NEAR(puff.Opacity, c.edge * puff.PeakOpacity, 1e-6f) << c.what;
    }
}

TEST_F(FireTest, FogPuffKeepsItsFrameAndFadesOverItsLifeAndNearTheEye) {
    PlaceCamera(Vector3(0.0f, -100.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    FogPuff puff(-1, Vector3(), Vector3(), 0xFFFFFF, 0, 10.0f, 1.0f, -5, 5, -5, 5, -5, 5);
    // Progress is drawn in 0.25 to 0.75 at construction and then stays fixed.
    EXPECT_GE(puff.Progress, 0.25f);
    EXPECT_LE(puff.Progress, 0.75f);
    EXPECT_GE(puff.PeakOpacity, 0.25f);
    EXPECT_LE(puff.PeakOpacity, 0.35f);
    const float frame = puff.Progress;
    // Cumulative ages are 1, 5 and 9: opacity is half the peak after 1 s, full at 5 and half again
    // at 9.
    const float lives[][2] = {{1.0f, 0.5f}, {4.0f, 1.0f}, {4.0f, 0.5f}};
    for (const auto& step : lives) {
        puff.Update(step[0]);
        EXPECT_FLOAT_EQ(puff.Progress, frame);
        EXPECT_FLOAT_EQ(puff.Growth, 1.0f);
        EXPECT_NEAR(puff.Opacity, step[1] * puff.PeakOpacity, 1e-5f) << puff.Age;
    }
    // Near fade: within the near distance plus its size it vanishes, then fades in over half a size.
    const float nearDistance = g_Application->GetCamera().GetNearDistance();
    // With size 1, a gap of 0.9 lies within near distance plus size; 1.25 is a quarter size beyond
    // it, halfway through the half-size fade-in; 2.0 is past it.
    const float gaps[][2] = {{0.9f, 0.0f}, {1.25f, 0.5f}, {2.0f, 1.0f}};
    for (const auto& gap : gaps) {
        // Bounds of ±500 keep the edge factor at 1, so only the near fade changes opacity.
        FogPuff close(-1, Vector3(0.0f, -100.0f + nearDistance + gap[0], 0.0f), Vector3(), 0, 0, 10.0f, 1.0f,
                      -500, 500, -500, 500, -500, 500);
        close.Update(5.0f);
        EXPECT_NEAR(close.Opacity, gap[1] * close.PeakOpacity, 1e-4f) << gap[0];
    }
}

class SnowTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The Snow01 frame sits at (0, 0, 1), so the column's axis runs along x = y = 0.
        const int32_t scene =
            BoxScene("Snow01", {-0.1f, -0.1f, 0.0f}, {0.1f, 0.1f, 0.1f}, {0.0f, 0.0f, 1.0f});
        sky = AddModelObject("Sky", {{"winter", scene}});
        frame = FrameId(scene, "Snow01");
        PlaceCamera(Vector3(0.0f, -20.0f, 2.0f), Vector3(0.0f, 0.0f, 2.0f));
    }
    int32_t sky = -1;
    int32_t frame = -1;
};

TEST_F(SnowTest, SnowfallKeepsItsCountInsideTheColumn) {
    SnowEffect snow("Snow", sky, frame);
    ASSERT_EQ(snow.Dead, 0);
    // Four flake models are set, and no flakes exist until the first update.
    EXPECT_EQ(snow.FlakeModels.size(), 4u);
    EXPECT_TRUE(snow.Flakes.empty());
    for (int i = 0; i < 200; ++i) {
        // The column is filled to 200 flakes on the first update and stays at 200 as flakes are
        // replaced.
        snow.Update(0.05f);
        ASSERT_EQ(snow.Flakes.size(), 200u);
    }
    for (const auto& flake : snow.Flakes) {
        const float z = flake->FlakePosition.z;
        // Flakes stay within Height above and DepthBelow below the frame, with 0.05 of slack
        // below.
        EXPECT_LE(z, snow.Position.z + snow.Height + 1e-4f);
        EXPECT_GE(z, snow.Position.z - snow.DepthBelow - 0.05f);
        EXPECT_GE(flake->ModelIndex, 0);
        EXPECT_LT(flake->ModelIndex, 4);
        EXPECT_LE(flake->FadeIn, 1.0f);  // replaced flakes fade in anew
        // The horizontal distance from the column axis stays within Radius, with 10 units of
        // slack.
        EXPECT_LE(std::hypot(flake->FlakePosition.x, flake->FlakePosition.y), snow.Radius + 10.0f);
    }
}

TEST_F(SnowTest, FlakeBrightnessDependsOnTheDistanceToTheEye) {
    SnowEffect snow("Snow", sky, frame);
    snow.Fade = 1.0f;
    const Vector3 eye = g_Application->GetCamera().GetEye();
    // Brightness is 1 within 5 of the eye and 0.3 from 7.5 on, linear between: 6 gives 1 − 0.28 =
    // 0.72 and 7 gives 0.44.
    const float cases[][2] = {{4.0f, 1.0f}, {6.0f, 0.72f}, {7.0f, 0.44f}, {8.0f, 0.3f}, {50.0f, 0.3f}};
    for (const auto& c : cases) {
        snow.Flakes.push_back(std::make_unique<Snowflake>(eye + Vector3(0.0f, c[0], 0.0f), 0.3f));
    }
    // Brightness is computed during DrawOpaque, so it is read only after this call.
    EXPECT_EQ(snow.DrawOpaque(1.0f, device.get()), kStatusOk);
    for (size_t i = 0; i < snow.Flakes.size(); ++i) {
        EXPECT_NEAR(snow.Flakes[i]->Brightness, cases[i][1], 1e-5f) << cases[i][0];
    }
    EXPECT_EQ(snow.DrawOpaque(1.0f, nullptr), kStatusFail);
}

TEST_F(SnowTest, FlakeWithAModelIndexOutOfRangeIsNotDrawn) {
    SnowEffect snow("Snow", sky, frame);
    snow.Fade = 1.0f;
    // Only one model is set, so index 0 is the only valid index.
    snow.FlakeModels = {BoxScene("Flake", {-1, -1, -1}, {1, 1, 1})};
    const Vector3 at(0.0f, 0.0f, 2.0f);
    auto drawsFor = [&](std::initializer_list<int32_t> indices) {
        snow.Flakes.clear();
        for (int32_t index : indices) {
            snow.Flakes.push_back(std::make_unique<Snowflake>(at, 0.3f));
            snow.Flakes.back()->ModelIndex = index;
            snow.Flakes.back()->FadeIn = 1.0f;
        }
        device->ClearCallLog();
        EXPECT_EQ(snow.DrawOpaque(1.0f, device.get()), kStatusOk);
        return CountCalls("DrawIndexedPrimitive") + CountCalls("DrawPrimitive");
    };
    const size_t one = drawsFor({0});
    EXPECT_GE(one, 1u);
    // Indices −1, 1 and 4 are skipped: the mixed list draws exactly as much as index 0 alone, and
    // a list with only out-of-range indices draws nothing.
    EXPECT_EQ(drawsFor({-1, 1, 0, 4}), one);
    EXPECT_EQ(drawsFor({-1, 1}), 0u);
}

}  // namespace
