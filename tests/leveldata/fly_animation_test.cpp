/*
 * Tests a FlyAnimation, which carries an item from a start point to a target point. Construction
 * draws random curve tangents, a phase and a sparkle accumulator. Update first runs a take-off
 * pulse until PulseCount falls to 0, then moves Progress from 0 to 1 along a Hermite curve that
 * follows the current target, and then from 1 to 2 while the item rests at the target. During
 * travel it hands sparkles to the world, and Draw picks its layers from the pulse and the
 * progress. The fixture builds one sprite-sheet animation and one box scene through the
 * application's managers, and it counts draw calls from the device log.
 */
#include "leveldata/fly_animation.h"

#include <cmath>

#include "fixtures/scene3d_writer.h"
#include "fixtures/sprite_sheet_builder.h"
#include "level_env.h"
#include "render/scene_frame.h"

namespace {

// Used to turn tangent angles into degrees and to bound Phase to the range 0 to 2π.
constexpr float kPi = 3.14159265358979f;

class FlyAnimationTest : public LevelTest {
  protected:
    // Runs the take-off pulse to its end.
    static void FinishTakeOff(FlyAnimation& flight, float targetX, float targetY) {
        // Steps in 0.01 s updates until the pulse ends. The cap of 1000 updates keeps a pulse that
        // never ends from hanging the test, so the later assertions fail instead.
        for (int i = 0; i < 1000 && flight.PulseCount > 0; ++i) flight.Update(0.01f, targetX, targetY, 0.0f);
    }
    // A one-frame sprite-sheet animation of an 8 x 8 picture.
    int32_t Animation(const std::string& name) {
        SpriteSheetBuilder layout;
        layout.frameWidth = 8;
        layout.frameHeight = 8;
        layout.parts.push_back(SpriteSheetPart{{SpriteSheetFrameEntry{0, 0, 0}}, std::nullopt});
        // Writes the layout and one white 8 x 8 part picture under fx/, then registers the
        // animation by its .png name; the returned id is used as a sprite.
        WriteData("fx/" + name + ".DAT", layout.Build());
        WritePng("fx/" + name + "_part00.png", texfix::Picture(8, 8, 0xFFFFFFFFu));
        return g_Application->GetAnimationManager().AddSpriteSheetAnimation(("fx/" + name + ".png").c_str(),
                                                                            1, 0, -1, 0, 1, 0, 0);
    }
    // Builds one group with a default material and a box of half-extent 0.5 centred on the origin,
    // then loads it from memory; the returned handle is passed as the model.
    int32_t BoxScene() {
        scene3d::SceneDesc scene;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        group.nodes.push_back(
            scene3d::MeshNode("Box", scene3d::BoxMesh({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})));
        scene.groups.push_back(group);
        const std::string bytes = scene3d::WriteScene(scene);
        return g_Application->GetSceneLoader().LoadFromMemory("box.3D", bytes.data(), bytes.size());
    }
    // Counts plain and indexed draws together, so sprite quads and model passes both show in one
    // number.
    size_t Draws() const { return CountCalls("DrawPrimitive") + CountCalls("DrawIndexedPrimitive"); }
};

TEST_F(FlyAnimationTest, HermiteInterpolateClampsAndFollowsTheCurve) {
    const Vector3 p0(1.0f, 2.0f, 3.0f);
    const Vector3 p1(5.0f, -2.0f, 0.0f);
    const Vector3 m0(10.0f, 0.0f, 0.0f);
    const Vector3 m1(0.0f, 10.0f, 0.0f);
    struct Case {
        float t;
        Vector3 expected;
    };
    // Values of t outside 0 to 1 clamp to the end points. At t = 0.5 the z value is 0.5 × 3 + 0.5
    // × 0 = 1.5, because neither tangent has a z part.
    const Case cases[] = {
        {-0.5f, p0},
        {0.0f, p0},
        {1.0f, p1},
        {1.5f, p1},
        // h00 = 0.5, h10 = 0.125, h01 = 0.5, h11 = -0.125.
        {0.5f, Vector3(0.5f * 1 + 0.125f * 10 + 0.5f * 5, 0.5f * 2 + 0.5f * -2 - 0.125f * 10, 1.5f)},
    };
    for (const Case& c : cases) {
        Vector3 out;
        // On success the function returns the output pointer it was given, and this is checked
        // before the values are.
        ASSERT_EQ(HermiteInterpolate(&out, &p0, &p1, &m0, &m1, c.t), &out);
        EXPECT_FLOAT_EQ(out.x, c.expected.x) << c.t;
        EXPECT_FLOAT_EQ(out.y, c.expected.y) << c.t;
        EXPECT_FLOAT_EQ(out.z, c.expected.z) << c.t;
    }
    Vector3 out;
    // A null output or a null input point makes the function return null.
    EXPECT_EQ(HermiteInterpolate(nullptr, &p0, &p1, &m0, &m1, 0.5f), nullptr);
    EXPECT_EQ(HermiteInterpolate(&out, &p0, nullptr, &m0, &m1, 0.5f), nullptr);
}

TEST_F(FlyAnimationTest, TangentsBendThirtyToSixtyDegreesToEitherSide) {
    bool positive = false;
    bool negative = false;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SeedRandom(seed);
        FlyAnimation flight(-1, -1, 10.0f, 20.0f, 0.0f, 10.0f, 120.0f,
                            0.0f);  // straight down, base 90 degrees
        for (const Vector3& tangent : {flight.StartTangent, flight.EndTangent}) {
            EXPECT_NEAR(VectorLength(tangent), 100.0f, 1e-3f);
            // The start is (10, 20) and the target is (10, 120), so the straight path points along
            // +y at angle π/2. Subtracting π/2 leaves the bend, and within ±60° no wrap of atan2
            // can occur.
            float bend = std::atan2(tangent.y, tangent.x) - kPi / 2.0f;
            const float degrees = std::fabs(bend) * 180.0f / kPi;
            EXPECT_GE(degrees, 30.0f - 1e-3f) << seed;
            EXPECT_LE(degrees, 60.0f + 1e-3f) << seed;
            (bend > 0.0f ? positive : negative) = true;
        }
        EXPECT_GE(flight.Phase, 0.0f);
        EXPECT_LE(flight.Phase, 2.0f * kPi);
        EXPECT_GE(flight.SparkleAccumulator, 0.0f);
        EXPECT_LE(flight.SparkleAccumulator, 1.0f);
    }
    // Across the 40 seeds both signs must appear, so the side the curve bends to is random.
    EXPECT_TRUE(positive);
    EXPECT_TRUE(negative);
}

// The start and the target are the same point, so both tangents are zero and Current never leaves
// (300, 200).
TEST_F(FlyAnimationTest, AFlightOntoItsOwnPointPulsesSparklesFlashesAndEnds) {
    UseScreen(1024, 768);
    FlyAnimation flight(-1, -1, 300.0f, 200.0f, 0.0f, 300.0f, 200.0f, 0.0f);
    EXPECT_FLOAT_EQ(VectorLength(flight.StartTangent), 0.0f);
    EXPECT_FLOAT_EQ(VectorLength(flight.EndTangent), 0.0f);
    int updates = 0;
    int crossedOne = -1;
    size_t sparklesAtRest = 0;
    float peak = 0.0f;
    while (flight.Done == 0 && updates < 1000) {
        const float before = flight.Progress;
        flight.Update(0.01f, 300.0f, 200.0f, 0.0f);
        ++updates;
        // Tracks the largest pulse value, which must reach exactly 1.
        peak = std::max(peak, flight.Pulse);
        EXPECT_FLOAT_EQ(flight.Current.x, 300.0f);
        EXPECT_FLOAT_EQ(flight.Current.y, 200.0f);
        if (before <= 1.0f && flight.Progress > 1.0f) {
            crossedOne = updates;
            // Takes a snapshot of the sparkle count at the moment travel ends. The equality check
            // at the end then shows that no sparkle is added during the rest.
            sparklesAtRest = world.sparkles.size();
        }
    }
    EXPECT_FLOAT_EQ(peak, 1.0f);
    // 2/3 s of take-off, 1 s of travel, 1 s at rest.
    EXPECT_NEAR(updates, 267, 2);
    EXPECT_NEAR(crossedOne, 167, 2);
    EXPECT_FLOAT_EQ(flight.Progress, 2.0f);
    // About 25 waves of one to three sparkles during the travel, none at rest.
    EXPECT_GE(sparklesAtRest, 20u);
    EXPECT_LE(sparklesAtRest, 80u);
    EXPECT_EQ(world.sparkles.size(), sparklesAtRest);
}

TEST_F(FlyAnimationTest, TheUpdateThatEndsThePulseAlreadyFlies) {
    // Steps of 1/8 s are exact: the pulse rises 0.375 an update, peaks in the third and is back
    // at 0 in the sixth, which also moves the item by one step.
    FlyAnimation flight(-1, -1, 0.0f, 0.0f, 0.0f, 160.0f, 80.0f, 0.0f);
    constexpr float kStep = 0.125f;
    for (int32_t update = 1; update <= 5; ++update) {
        flight.Update(kStep, 160.0f, 80.0f, 0.0f);
        ASSERT_EQ(flight.PulseCount, 1) << update;
        EXPECT_FLOAT_EQ(flight.Progress, 0.0f) << update;
        EXPECT_FLOAT_EQ(flight.Current.x, 0.0f) << update;
    }
    flight.Update(kStep, 160.0f, 80.0f, 0.0f);
    EXPECT_EQ(flight.PulseCount, 0);
    EXPECT_FLOAT_EQ(flight.Pulse, 0.0f);
    // The update that ends the pulse also spends its full step on travel. One second of travel at
    // 1/8 s a step takes 8 steps, so Progress reaches 1 at update 6 + 7 = 13, and the rest ends 8
    // updates later at update 21.
    EXPECT_FLOAT_EQ(flight.Progress, 0.125f);
    EXPECT_GT(VectorLength(flight.Current), 0.0f);
    // Seven more steps reach the cell (update 13), eight more end the rest (update 21).
    int32_t landed = 0;
    int32_t done = 0;
    for (int32_t update = 7; update <= 30 && done == 0; ++update) {
        const float before = flight.Progress;
        flight.Update(kStep, 160.0f, 80.0f, 0.0f);
        // The check fires only on the crossing update; at that moment Current equals the target
        // exactly.
        if (landed == 0 && before < 1.0f && flight.Progress >= 1.0f) {
            landed = update;
            EXPECT_FLOAT_EQ(flight.Current.x, 160.0f);
            EXPECT_FLOAT_EQ(flight.Current.y, 80.0f);
        }
        if (flight.Done != 0) done = update;
    }
    EXPECT_EQ(landed, 13);
    EXPECT_EQ(done, 21);
    EXPECT_FLOAT_EQ(flight.Progress, 2.0f);
    EXPECT_FLOAT_EQ(flight.Current.x, 160.0f);
    EXPECT_FLOAT_EQ(flight.Current.y, 80.0f);
}

TEST_F(FlyAnimationTest, TheFlightFollowsAMovingTarget) {
    FlyAnimation flight(-1, -1, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f);
    FinishTakeOff(flight, 100.0f, 0.0f);
    // As with the 1/8 s steps, the update that ends the pulse advances Progress by its whole 0.01.
    EXPECT_FLOAT_EQ(flight.Progress, 0.01f);
    EXPECT_LT(flight.Current.x, 1.0f);
    float target = 100.0f;
    // The target moves 1 unit in x each update and jumps to y 50. Once Progress passes 1, Current
    // sits on the latest target, so the end of the curve follows the target.
    while (flight.Progress <= 1.0f) {
        target += 1.0f;
        flight.Update(0.01f, target, 50.0f, 0.0f);
    }
    EXPECT_FLOAT_EQ(flight.Current.x, target);
    EXPECT_FLOAT_EQ(flight.Current.y, 50.0f);
    // After landing, a jump of the target is followed at once, and the Target field takes the new
    // value.
    flight.Update(0.01f, 400.0f, 60.0f, 0.0f);
    EXPECT_FLOAT_EQ(flight.Current.x, 400.0f);
    EXPECT_FLOAT_EQ(flight.Target.y, 60.0f);
}

TEST_F(FlyAnimationTest, NarrowScreensSparkleAtAReducedRate) {
    struct Case {
        int32_t width;
        int32_t height;
        float expected;
    };
    // The accumulator grows by rate × dt: 25 × 0.01 = 0.25 at a width of 1024 and above. Below
    // 1024 it grows by 0.78125 times that, about 0.195, and the 1023-wide case shows the threshold
    // is the width.
    const Case cases[] = {{800, 600, 0.78125f * 25.0f * 0.01f},
                          {1023, 768, 0.78125f * 25.0f * 0.01f},
                          {1024, 768, 25.0f * 0.01f},
                          {1280, 720, 25.0f * 0.01f}};
    for (const Case& c : cases) {
        UseScreen(c.width, c.height);
        FlyAnimation flight(-1, -1, 0.0f, 0.0f, 0.0f, 50.0f, 50.0f, 0.0f);
        // Clearing PulseCount skips the take-off, and zeroing the accumulator lets a single
        // update's growth be read directly.
        flight.PulseCount = 0;
        flight.SparkleAccumulator = 0.0f;
        flight.Update(0.01f, 50.0f, 50.0f, 0.0f);
        EXPECT_NEAR(flight.SparkleAccumulator, c.expected, 1e-6f) << c.width;
    }
}

TEST_F(FlyAnimationTest, SparklesAreGivenToTheWorldAroundTheItem) {
    FlyAnimation flight(-1, -1, 0.0f, 0.0f, 0.0f, 200.0f, 100.0f, 0.0f);
    flight.PulseCount = 0;
    // At 0.999, one update carries the accumulator past 1. That releases one to three sparkles,
    // each 10 units from Current, and leaves the accumulator below 1.
    flight.SparkleAccumulator = 0.999f;
    flight.Update(0.01f, 200.0f, 100.0f, 0.0f);
    ASSERT_GE(world.sparkles.size(), 1u);
    ASSERT_LE(world.sparkles.size(), 3u);
    EXPECT_LT(flight.SparkleAccumulator, 1.0f);
    for (const Vector3& point : world.sparkles) {
        EXPECT_NEAR(VectorLength(point - flight.Current), 10.0f, 1e-3f);
    }
    // Without a world the flight sheds none and goes on.
    const size_t shed = world.sparkles.size();
    // With no world services the update still drains the accumulator. The pointer is restored
    // before the checks so that the code after them sees the fixture's world.
    g_WorldServices = nullptr;
    flight.SparkleAccumulator = 0.999f;
    flight.Update(0.01f, 200.0f, 100.0f, 0.0f);
    g_WorldServices = &world;
    EXPECT_EQ(world.sparkles.size(), shed);
    EXPECT_LT(flight.SparkleAccumulator, 1.0f);
}

TEST_F(FlyAnimationTest, ACloneContinuesExactlyWhereTheFlightWas) {
    FlyAnimation flight(-1, -1, 10.0f, 500.0f, 0.0f, 700.0f, 40.0f, 0.0f);
    for (int i = 0; i < 100; ++i) flight.Update(0.01f, 700.0f, 40.0f, 0.0f);
    ASSERT_GT(flight.Progress, 0.0f);
    ASSERT_LT(flight.Progress, 1.0f);
    // The copy is taken mid-travel. In the lockstep loop it must match the original through the
    // landing and the rest, so all state that moves the item is carried over.
    const std::unique_ptr<FlyAnimation> copy = flight.Clone();
    EXPECT_FLOAT_EQ(copy->Phase, flight.Phase);
    EXPECT_FLOAT_EQ(copy->SparkleAccumulator, flight.SparkleAccumulator);
    for (int i = 0; i < 150; ++i) {
        flight.Update(0.01f, 700.0f, 40.0f, 0.0f);
        copy->Update(0.01f, 700.0f, 40.0f, 0.0f);
        ASSERT_FLOAT_EQ(copy->Current.x, flight.Current.x) << i;
        ASSERT_FLOAT_EQ(copy->Current.y, flight.Current.y) << i;
        ASSERT_FLOAT_EQ(copy->Progress, flight.Progress) << i;
    }
}

TEST_F(FlyAnimationTest, TheModelFacesTheCameraTwentyNinePixelsInRadius) {
    const int32_t model = BoxScene();
    const float radius = g_Application->GetSceneLoader().GetScene(model)->GetBoundingRadiusAtTime(0.0f);
    ASSERT_GT(radius, 0.0f);
    Camera& camera = g_Application->GetCamera();
    for (const Vector3& at : {Vector3(400.0f, 300.0f, 0.0f), Vector3(650.0f, 120.0f, 0.0f)}) {
        FlyAnimation flight(-1, model, at.x, at.y, 0.0f, at.x, at.y, 0.0f);
        // The translation of the model matrix is read from row 3.
        const Vector3 origin(flight.ModelMatrix.At(3, 0), flight.ModelMatrix.At(3, 1),
                             flight.ModelMatrix.At(3, 2));
        Vector3 centre;
        // The centre projects onto the requested screen point in an 800 x 600 view, and the origin
        // lies 9 units from the eye.
        camera.ProjectToScreen(&centre, origin.x, origin.y, origin.z, 800, 600, 0);
        EXPECT_NEAR(centre.x, at.x, 1.0f);
        EXPECT_NEAR(centre.y, at.y, 1.0f);
        EXPECT_NEAR(VectorLength(camera.GetEye() - origin), 9.0f, 1e-3f);
        const Vector3 local(radius, 0.0f, 0.0f);
        Vector4 edge;
        Vec3Transform(&edge, &local, &flight.ModelMatrix);
        Vector3 edgeOnScreen;
        camera.ProjectToScreen(&edgeOnScreen, edge.x, edge.y, edge.z, 800, 600, 0);
        // The size is measured at the unscaled radius, so off the centre the perspective bends it a little.
        EXPECT_NEAR(VectorLength(edgeOnScreen - centre), 29.0f, at.x == 400.0f ? 0.05f : 1.0f);
    }
    // With no model (-1) the model matrix stays the identity.
    FlyAnimation flat(-1, -1, 400.0f, 300.0f, 0.0f, 400.0f, 300.0f, 0.0f);
    Matrix4 identity;
    MatrixIdentity(&identity);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(flat.ModelMatrix.m[i], identity.m[i]);
}

TEST_F(FlyAnimationTest, DrawingShowsGlowItemAndFlashByPhase) {
    const int32_t sprite = Animation("item");
    g_FlyGlowAnimation = sprite;
    g_FlyArrivalAnimation = sprite;
    FlyAnimation flight(sprite, -1, 100.0f, 100.0f, 0.0f, 300.0f, 300.0f, 0.0f);
    // With a null device Draw fails before drawing anything.
    EXPECT_EQ(flight.Draw(1.0f, nullptr), kStatusFail);
    struct Case {
        const char* what;
        int32_t pulseCount;
        float pulse;
        float progress;
        size_t draws;
    };
    const Case cases[] = {
        {"take-off: two glows, the picture and its glow", 1, 0.5f, 0.0f, 4},
        {"take-off at rest level: the glows and the picture", 1, 0.0f, 0.0f, 3},
        {"travel: the picture", 0, 0.0f, 0.5f, 1},
        {"arriving: the picture and the flash", 0, 0.0f, 0.95f, 2},
        {"resting: the flash", 0, 0.0f, 1.5f, 1},
    };
    for (const Case& c : cases) {
        // The fields are set directly to choose a phase without running Update.
        flight.PulseCount = c.pulseCount;
        flight.Pulse = c.pulse;
        flight.Progress = c.progress;
        device->ClearCallLog();
        EXPECT_EQ(flight.Draw(1.0f, device.get()), kStatusOk);
        EXPECT_EQ(Draws(), c.draws) << c.what;
    }
}

TEST_F(FlyAnimationTest, TheModelIsDrawnInFrontOfAndBehindTheScene) {
    FlyAnimation flight(-1, BoxScene(), 400.0f, 300.0f, 0.0f, 500.0f, 300.0f, 0.0f);
    // Non-default states are set before drawing, so the checks below show that Draw puts them back
    // afterwards.
    device->SetRenderState(gfx::RenderState::MultisampleAntialias, 1);
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    struct Case {
        float glowLevel;
        float pulse;
        size_t renders;
    };
    // A glow level adds one model pass, and a pulse on top of it adds another: 2, 3 and 4 passes.
    for (const Case& c : {Case{0.0f, 0.0f, 2}, Case{0.5f, 0.0f, 3}, Case{0.5f, 0.5f, 4}}) {
        flight.GlowLevel = c.glowLevel;
        flight.Pulse = c.pulse;
        flight.PulseCount = 0;
        device->ClearCallLog();
        flight.Draw(1.0f, device.get());
        EXPECT_EQ(Draws(), c.renders) << c.glowLevel << " " << c.pulse;
        // Collects the SetRenderState calls that mention ZFunc. Exactly two are expected, and
        // ZFunc ends at less-or-equal.
        const std::vector<std::string> zfuncs = [&] {
            std::vector<std::string> out;
            for (const std::string& call : Calls("SetRenderState")) {
                if (call.find("ZFunc") != std::string::npos) out.push_back(call);
            }
            return out;
        }();
        ASSERT_EQ(zfuncs.size(), 2u);
        uint32_t value = 0;
        device->GetRenderState(gfx::RenderState::ZFunc, &value);
        EXPECT_EQ(value, gfx::kCmpLessEqual);
        device->GetRenderState(gfx::RenderState::MultisampleAntialias, &value);
        EXPECT_EQ(value, 1u);
        device->GetRenderState(gfx::RenderState::AlphaBlendEnable, &value);
        EXPECT_EQ(value, 0u);
    }
}

}  // namespace
