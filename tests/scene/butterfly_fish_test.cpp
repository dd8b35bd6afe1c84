/*
 * Tests for the butterfly and fish scene effects, both built on a lamp object in a small test
 * scene. The fixture gives the lamp two states: Idle01 uses a scene that holds the frame, and
 * Idle02 uses one without it, so switching to Idle02 makes an effect lose its frame and start
 * leaving. Butterfly tests drive ButterflyEffect through Update and ChooseWaypoint and then read
 * the public Butterfly fields. Fish tests set up the school with FillSchool, force a spawn by
 * setting SpawnTimer just below 1, and seed the random generator so the newborn fish can be
 * predicted. Drawing tests count the device's logged draw and render-state calls.
 */
#include <cmath>

#include "core/random.h"
#include "fixtures/sprite_sheet_builder.h"
#include "image/animation_manager.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "scene/butterfly_effect.h"
#include "scene/fish_effect.h"
#include "scene_env.h"

namespace {

// Used to fold heading differences into a half turn either way and to bound the turn per waypoint.
constexpr float kPi = 3.14159265358979f;

// A lamp object whose scene holds the frame "Lamp01" at (1, 2, 3); the effects are built on it.
class CreatureTest : public SceneTest {
  protected:
    // The box around Lamp01 spans ±0.1 and the frame sits at (1, 2, 3); "bare" has only the frame
    // "Other", so the Idle02 state has no Lamp01. Scenes are built before FrameId and
    // AddModelObject because both take their ids.
    void SetUp() override {
        SceneTest::SetUp();
        scene = BoxScene("Lamp01", {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, {1.0f, 2.0f, 3.0f});
        bare = BoxScene("Other", {0, 0, 0}, {1, 1, 1});
        frame = FrameId(scene, "Lamp01");
        object = AddModelObject("Lamp", {{"Idle01", scene}, {"Idle02", bare}});
    }
    // Tests change Visible and OpacityChannel through this reference to hide or fade the lamp
    // during drawing.
    ObjectState& State() { return *CurrentLevel().Objects[static_cast<size_t>(object)]->GetCurrentState(); }

    // All four ids stay -1 until SetUp fills them.
    int32_t scene = -1;
    int32_t bare = -1;
    int32_t frame = -1;
    int32_t object = -1;
};

using ButterflyTest = CreatureTest;
using FishTest = CreatureTest;

// Compares each component separately with the float tolerance of EXPECT_FLOAT_EQ, so the failure
// shows which axis is off.
void ExpectSame(const Vector3& a, const Vector3& b) {
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
}

// Returns the signed shortest turn. fmod keeps the sign of to - from, so one fold either way is
// enough: from 3.0 to -3.0 gives -6.0, which is below -pi, and adding 2pi gives about 0.283.
float HeadingTurn(float from, float to) {
    float turn = std::fmod(to - from, 2.0f * kPi);
    if (turn > kPi) turn -= 2.0f * kPi;
    if (turn < -kPi) turn += 2.0f * kPi;
    return turn;
}

// The flock size is drawn in [2, 5] at construction, but no butterflies exist until the first
// Update.
TEST_F(ButterflyTest, FlockAppearsAtTheFirstUpdateAndACountBelowOneRetriesEveryUpdate) {
    ButterflyEffect effect("ButterFly", object, frame);
    ASSERT_EQ(effect.Dead, 0);
    EXPECT_GE(effect.Count, 2);
    EXPECT_LE(effect.Count, 5);
    EXPECT_TRUE(effect.Butterflies.empty());
    effect.Update(0.01f);
    EXPECT_EQ(effect.Butterflies.size(), static_cast<size_t>(effect.Count));
    for (const auto& b : effect.Butterflies) {
        // One of the four well-known butterfly models.
        EXPECT_GE(b->ModelIndex, 0);
        EXPECT_LT(b->ModelIndex, 4);
        EXPECT_GE(b->SizeFactor, 1.0f);
        EXPECT_LE(b->SizeFactor, 1.5f);
    }

    // A zero count spawns nothing on three updates in a row, yet the effect still has not spawned.
    // Raising Count afterwards makes the very next Update create the flock.
    ButterflyEffect empty("ButterFly", object, frame);
    empty.Count = 0;
    for (int i = 0; i < 3; ++i) {
        empty.Update(0.01f);
        EXPECT_TRUE(empty.Butterflies.empty());
    }
    empty.Count = 3;
    empty.Update(0.01f);
    EXPECT_EQ(empty.Butterflies.size(), 3u);
}

TEST_F(ButterflyTest, WaypointsTurnAtMostAQuarterCircleAndStayOnTheFlightCylinder) {
    struct Case {
        float radius, above, below;
    };
    // The three cases are a symmetric band, a band only above the frame, and a band only below it.
    const Case cases[] = {{0.12f, 0.15f, 0.15f}, {1.0f, 0.5f, 0.0f}, {0.3f, 0.0f, 0.4f}};
    for (const Case& c : cases) {
        ButterflyEffect effect("ButterFly", object, frame);
        effect.FlightRadius = c.radius;
        effect.FlightAbove = c.above;
        effect.FlightBelow = c.below;
        Butterfly b;
        b.Heading = 1.0f;
        // Each call must move the old Target and Tangent into PrevTarget and PrevTangent. Over 500
        // calls, every new waypoint must lie on the circle of FlightRadius, inside the height
        // band, and no more than a quarter turn from the last heading.
        for (int i = 0; i < 500; ++i) {
            const Vector3 lastTarget = b.Target;
            const Vector3 lastTangent = b.Tangent;
            effect.ChooseWaypoint(b);
            EXPECT_LE(std::fabs(HeadingTurn(b.PrevHeading, b.Heading)), kPi / 2.0f + 1e-4f);
            EXPECT_NEAR(std::hypot(b.Target.x, b.Target.y), c.radius, 1e-5f);
            EXPECT_GE(b.Target.z, -c.below - 1e-6f);
            EXPECT_LE(b.Target.z, c.above + 1e-6f);
            const float tangent = b.Tangent.Length();
            EXPECT_GE(tangent, 0.3f - 1e-5f);
            EXPECT_LE(tangent, 0.6f + 1e-5f);
            // The tangent lies along the heading.
            EXPECT_NEAR(b.Tangent.x * std::sin(b.Heading) - b.Tangent.y * std::cos(b.Heading), 0.0f, 1e-5f);
            ExpectSame(b.PrevTarget, lastTarget);
            ExpectSame(b.PrevTangent, lastTangent);
        }
    }
}

// The path must start and end at the two waypoints. At each end its derivative must be three times
// the matching tangent.
TEST_F(ButterflyTest, PathRunsFromWaypointToWaypointWithThreeTimesTheTangents) {
    Butterfly b;
    b.PrevTarget = Vector3(0.1f, -0.2f, 0.05f);
    b.PrevTangent = Vector3(0.3f, 0.1f, 0.0f);
    b.Target = Vector3(-0.1f, 0.2f, -0.1f);
    b.Tangent = Vector3(0.0f, -0.4f, 0.2f);
    const Vector3 start = b.PathPoint(0.0f);
    const Vector3 end = b.PathPoint(1.0f);
    EXPECT_NEAR((start - b.PrevTarget).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((end - b.Target).Length(), 0.0f, 1e-6f);
    // One-sided differences with h = 1e-3 carry an error of order h, and the 5e-3 tolerance allows
    // for it.
    const float h = 1e-3f;
    const Vector3 leaving = (b.PathPoint(h) - start) / h;
    const Vector3 arriving = (end - b.PathPoint(1.0f - h)) / h;
    EXPECT_NEAR((leaving - b.PrevTangent * 3.0f).Length(), 0.0f, 5e-3f);
    EXPECT_NEAR((arriving - b.Tangent * 3.0f).Length(), 0.0f, 5e-3f);
}

TEST_F(ButterflyTest, FinishedSegmentContinuesFromItsEndPointAndTangent) {
    ButterflyEffect effect("ButterFly", object, frame);
    effect.Count = 1;
    effect.Update(0.0f);
    ASSERT_EQ(effect.Butterflies.size(), 1u);
    Butterfly& b = *effect.Butterflies[0];
    const Vector3 target = b.Target;
    const Vector3 tangent = b.Tangent;
    // 0.99 plus 0.5 s at speed 1 passes 1, so this Update ends the segment and picks a new
    // waypoint.
    b.PathTime = 0.99f;
    b.PathSpeed = 1.0f;
    effect.Update(0.5f);
    // The new segment restarts at time 0 with a fresh speed in [1, 1.5]. The finished waypoint and
    // its tangent become the start of the new segment.
    EXPECT_FLOAT_EQ(b.PathTime, 0.0f);
    EXPECT_GE(b.PathSpeed, 1.0f);
    EXPECT_LE(b.PathSpeed, 1.5f);
    ExpectSame(b.PrevTarget, target);
    ExpectSame(b.PrevTangent, tangent);
    // The butterfly was left at the old waypoint, which is where the new segment starts.
    EXPECT_NEAR((b.Location - target).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((b.PathPoint(0.0f) - b.Location).Length(), 0.0f, 1e-6f);
}

// The facing either jumps straight to the flight direction or moves part of the way there,
// depending on the time step. A still butterfly aims for zero. With dt 0.1 it moves halfway, so
// (1,0,0) becomes (0.5,0,0) when still and (0.5,0.5,0) when heading to (0,1,0).
TEST_F(ButterflyTest, FacingSnapsToTheFlightOrEasesTowardIt) {
    struct Case {
        const char* what;
        bool still;
        float dt;
        Vector3 facing;
    };
    // Moving along +y; the facing starts along +x.
    const Case cases[] = {
        {"still, small step: snaps to zero", true, 0.01f, Vector3(0.0f, 0.0f, 0.0f)},
        {"still, larger step: eases halfway", true, 0.1f, Vector3(0.5f, 0.0f, 0.0f)},
        {"moving, small step: snaps to the direction", false, 0.001f, Vector3(0.0f, 1.0f, 0.0f)},
        {"moving, larger step: eases", false, 0.1f, Vector3(0.5f, 0.5f, 0.0f)},
    };
    for (const Case& c : cases) {
        ButterflyEffect effect("ButterFly", object, frame);
        effect.Count = 1;
        effect.Update(0.0f);
        Butterfly& b = *effect.Butterflies[0];
        b.Facing = Vector3(1.0f, 0.0f, 0.0f);
        b.PathTime = 0.0f;
        b.PathSpeed = 1.0f;
        b.PrevTarget = Vector3(0.0f, 0.0f, 0.0f);
        // A straight line along +y at constant speed, or a point.
        b.Target = c.still ? Vector3() : Vector3(0.0f, 1.0f, 0.0f);
        // Tangents of 1/3 give end derivatives of 3 × 1/3 = 1, which equals the chord (0,1,0). The
        // segment is then a straight line run at constant speed, so the flight direction is +y
        // throughout.
        b.PrevTangent = c.still ? Vector3() : Vector3(0.0f, 1.0f / 3.0f, 0.0f);
        b.Tangent = b.PrevTangent;
        b.Location = Vector3();
        effect.Update(c.dt);
        EXPECT_NEAR(b.Facing.x, c.facing.x, 1e-4f) << c.what;
        EXPECT_NEAR(b.Facing.y, c.facing.y, 1e-4f) << c.what;
        EXPECT_NEAR(b.Facing.z, c.facing.z, 1e-4f) << c.what;
    }
}

TEST_F(ButterflyTest, FlockFollowsItsFrameAndFadesOutWhenTheFrameIsLost) {
    ButterflyEffect effect("ButterFly", object, frame);
    // Fade reaches 0.5 after 0.25 s. Row 3 of FrameMatrix holds the frame's translation (1, 2, 3).
    effect.Update(0.25f);
    EXPECT_FLOAT_EQ(effect.Fade, 0.5f);
    EXPECT_NEAR(effect.FrameMatrix.At(3, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(effect.FrameMatrix.At(3, 1), 2.0f, 1e-5f);
    EXPECT_NEAR(effect.FrameMatrix.At(3, 2), 3.0f, 1e-5f);
    // Idle02 has no Lamp01 frame, so the next Update sets Leaving. A further 0.2 s then finishes
    // the fade and sets Dead.
    CurrentLevel().Objects[static_cast<size_t>(object)]->SetState("Idle02", 0);
    effect.Update(0.0f);
    EXPECT_EQ(effect.Leaving, 1);
    effect.Update(0.2f);
    EXPECT_EQ(effect.Dead, 1);
}

TEST_F(ButterflyTest, DrawsOneModelPerButterflyOnlyWhenVisible) {
    PlaceCamera(Vector3(1.0f, -5.0f, 3.0f), Vector3(1.0f, 2.0f, 3.0f));
    const int32_t model = BoxScene("Wing", {-1, -1, -1}, {1, 1, 1});
    // The log is cleared first so that only this DrawOpaque call's indexed and non-indexed draws
    // are counted.
    auto drawsFor = [&](ButterflyEffect& effect, float alpha) {
        device->ClearCallLog();
        EXPECT_EQ(effect.DrawOpaque(alpha, device.get()), kStatusOk);
        return CountCalls("DrawPrimitive") + CountCalls("DrawIndexedPrimitive");
    };
    ButterflyEffect one("ButterFly", object, frame);
    one.Models = {model};
    one.Count = 1;
    one.Update(1.0f);
    // The single-butterfly flock gives the draw count per model. The larger flock must match it
    // once for each butterfly whose ModelIndex points at the real model.
    const size_t perButterfly = drawsFor(one, 1.0f);
    ASSERT_GT(perButterfly, 0u);

    ButterflyEffect flock("ButterFly", object, frame);
    // Butterflies given index 1 meet a -1 entry and must add no draws.
    flock.Models = {model, -1};
    flock.Count = 4;
    flock.Update(1.0f);
    size_t withModel = 0;
    for (const auto& b : flock.Butterflies) withModel += b->ModelIndex == 0 ? 1 : 0;
    EXPECT_EQ(drawsFor(flock, 1.0f), withModel * perButterfly);
    // Zero alpha draws nothing, and a null device returns kStatusFail.
    EXPECT_EQ(drawsFor(flock, 0.0f), 0u);
    EXPECT_EQ(flock.DrawOpaque(1.0f, nullptr), kStatusFail);

    ButterflyEffect modelless("ButterFly", object, frame);
    modelless.Models.clear();
    modelless.Update(1.0f);
    EXPECT_EQ(drawsFor(modelless, 1.0f), 0u);

    // A hidden lamp state suppresses drawing even though the flock exists.
    State().Visible = 0;
    EXPECT_EQ(drawsFor(one, 1.0f), 0u);
    State().Visible = 1;
    // The camera at y = -5 looks toward y = -10, while the lamp is at y = 2.
    PlaceCamera(Vector3(1.0f, -5.0f, 3.0f), Vector3(1.0f, -10.0f, 3.0f));  // looking away
    EXPECT_EQ(drawsFor(one, 1.0f), 0u);
}

// Puts fish of the given kinds into the school, all in the middle of the window.
void FillSchool(FishEffect& effect, const std::vector<int32_t>& kinds) {
    // Every fish starts at the window centre with DepthScale 0.75. Only a newborn, which starts at
    // x = ±1.5, is found later by its |x| > 1.
    effect.School.clear();
    for (int32_t kind : kinds) {
        auto fish = std::make_unique<Fish>();
        fish->Kind = kind;
        fish->Offset = Vector3();
        fish->DepthScale = 0.75f;
        effect.School.push_back(std::move(fish));
    }
}

// A newborn takes the kind held by the fewest fish only when that kind is strictly rarest. For
// {0,0,1,2}, kinds 1 and 2 tie; for {2} and the empty school, 0 and 1 tie; in each case the fish
// keeps its random kind. For {0,0,1,1,2}, kind 2 is strictly rarest.
TEST_F(FishTest, NewFishTakesTheStrictlyRarestKindElseKeepsItsRandomOne) {
    struct Case {
        std::vector<int32_t> kinds;
        int32_t expected;  // -1: the fish's own random kind
    };
    const Case cases[] = {
        {{0, 0, 1, 2}, -1}, {{0, 1}, 2}, {{1, 2}, 0},          {{0, 2, 2}, 1},
        {{2}, -1},          {{}, -1},    {{0, 0, 1, 1, 2}, 2},
    };
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (const Case& c : cases) {
            FishEffect effect("Fish", object, frame);
            FillSchool(effect, c.kinds);
            effect.SpawnTimer = 0.99f;
            SeedRandom(seed);
            // Building the probe after seeding uses up the same random draws as the newborn's
            // construction, and the height is the draw after that. Reseeding lets Update replay
            // the same sequence.
            const Fish probe;  // the values the next fish draws, in the same order
            const float height = RandomFloat(1.2f) - 0.6f;
            SeedRandom(seed);
            effect.Update(0.1f);
            ASSERT_EQ(effect.School.size(), c.kinds.size() + 1);
            const Fish* born = nullptr;
            for (const auto& fish : effect.School) {
                if (std::fabs(fish->Offset.x) > 1.0f) born = fish.get();
            }
            ASSERT_NE(born, nullptr);
            EXPECT_EQ(born->Kind, c.expected >= 0 ? c.expected : probe.Kind) << "seed " << seed;
            EXPECT_EQ(born->Direction, probe.Direction);
            EXPECT_FLOAT_EQ(born->DepthScale, probe.DepthScale);
            EXPECT_FLOAT_EQ(born->Offset.z, height);
        }
    }
}

TEST_F(FishTest, FishCrossesTheWindowFromItsBirthSideAndLeavesPastTheOtherEdge) {
    for (int32_t direction : {1, -1}) {
        // Seeds are tried until the newborn swims in the wanted direction. It must start at -1.5 ×
        // direction with a height in [-0.6, 0.6].
        for (uint32_t seed = 1; seed < 40; ++seed) {
            FishEffect effect("Fish", object, frame);
            effect.SpawnTimer = 0.999f;
            SeedRandom(seed);
            effect.Update(0.01f);
            ASSERT_EQ(effect.School.size(), 1u);
            if (effect.School[0]->Direction != direction) continue;
            Fish& fish = *effect.School[0];
            EXPECT_FLOAT_EQ(fish.Offset.x, -1.5f * static_cast<float>(direction));
            EXPECT_GE(fish.Offset.z, -0.6f);
            EXPECT_LE(fish.Offset.z, 0.6f);
            fish.SwimSpeed = 1.0f;
            fish.DepthScale = 1.0f;
            // SpawnTimer is reset so that neither of the next two updates adds a fish.
            effect.SpawnTimer = 0.0f;
            // 0.3 units per second: just short of the far edge, then across it.
            fish.Offset.x = 1.49f * static_cast<float>(direction);
            effect.Update(0.01f);
            ASSERT_EQ(effect.School.size(), 1u);
            // 0.3 × 0.01 = 0.003 moves the fish from 1.49 to 1.493, still inside. The next 0.1 s
            // adds 0.03 and reaches 1.523, past 1.5, so the fish is removed.
            EXPECT_NEAR(fish.Offset.x, 1.493f * static_cast<float>(direction), 1e-5f);
            effect.Update(0.1f);
            EXPECT_TRUE(effect.School.empty());
            break;
        }
    }
}

// Twelve spawns into a school of three must leave 15 fish in ascending DepthScale order. The two
// fish that share 0.8 must keep their original order.
TEST_F(FishTest, SchoolStaysSortedByDepthAndEqualDepthsKeepTheirOrder) {
    FishEffect effect("Fish", object, frame);
    FillSchool(effect, {0, 1, 2});
    const float depths[] = {0.6f, 0.8f, 0.8f};
    for (size_t i = 0; i < 3; ++i) effect.School[i]->DepthScale = depths[i];
    const Fish* first08 = effect.School[1].get();
    const Fish* second08 = effect.School[2].get();
    for (int born = 0; born < 12; ++born) {
        effect.SpawnTimer = 0.999f;
        effect.Update(0.01f);
    }
    ASSERT_EQ(effect.School.size(), 15u);
    for (size_t i = 1; i < effect.School.size(); ++i) {
        EXPECT_LE(effect.School[i - 1]->DepthScale, effect.School[i]->DepthScale);
    }
    size_t firstAt = 0;
    size_t secondAt = 0;
    for (size_t i = 0; i < effect.School.size(); ++i) {
        if (effect.School[i].get() == first08) firstAt = i;
        if (effect.School[i].get() == second08) secondAt = i;
    }
    EXPECT_LT(firstAt, secondAt);
}

TEST_F(FishTest, FishKeepSwimmingAndSpawningWhileTheEffectFadesOut) {
    FishEffect effect("Fish", object, frame);
    // The first Update lets the effect appear before the school is replaced and the frame is taken
    // away.
    effect.Update(1.0f);
    FillSchool(effect, {0});
    CurrentLevel().Objects[static_cast<size_t>(object)]->SetState("Idle02", 0);
    effect.Update(0.0f);
    ASSERT_EQ(effect.Leaving, 1);
    Fish* swimmer = effect.School[0].get();
    swimmer->SwimSpeed = 1.0f;
    swimmer->DepthScale = 1.0f;
    effect.SpawnTimer = 0.999f;
    // While leaving, the old fish still swims 0.3 × 0.1 = 0.03 in its direction and a new one
    // still spawns. Dead is set only after the next 0.2 s.
    effect.Update(0.1f);
    EXPECT_EQ(effect.Dead, 0);
    EXPECT_EQ(effect.School.size(), 2u);
    EXPECT_NEAR(swimmer->Offset.x, 0.03f * static_cast<float>(swimmer->Direction), 1e-6f);
    effect.Update(0.2f);
    EXPECT_EQ(effect.Dead, 1);
}

TEST_F(FishTest, DrawsEachVisibleFishUnderInverseSourceAlphaAndRestoresTheBlend) {
    SpriteSheetBuilder layout;
    layout.frameWidth = 8;
    layout.frameHeight = 8;
    // A one-part, one-frame 8×8 white sprite sheet gives each fish kind something to draw.
    layout.parts.push_back(SpriteSheetPart{{SpriteSheetFrameEntry{0, 0, 0}}, std::nullopt});
    WriteData("fx/fish.DAT", layout.Build());
    WritePng("fx/fish_part00.png", texfix::Picture(8, 8, 0xFFFFFFFFu));
    const int32_t animation =
        g_Application->GetAnimationManager().AddSpriteSheetAnimation("fx/fish.png", 1, 0, -1, 0, 1, 0, 0);
    ASSERT_GE(animation, 0);
    PlaceCamera(Vector3(1.0f, -5.0f, 3.0f), Vector3(1.0f, 2.0f, 3.0f));
    FishEffect effect("Fish", object, frame);
    effect.Update(1.0f);
    for (int32_t& id : effect.FishAnimations) id = animation;
    FillSchool(effect, {0, 1, 2});
    // The camera is at y = -5 looking toward +y, so a fish at y = -20 is behind it and only two
    // fish draw.
    effect.School[2]->Offset = Vector3(0.0f, -20.0f, 0.0f);  // behind the eye
    // Setting DestBlend to 2 beforehand lets the test check that Draw puts back the value it
    // found.
    device->SetRenderState(gfx::RenderState::DestBlend, 2);
    device->ClearCallLog();
    EXPECT_EQ(effect.Draw(1.0f, device.get()), kStatusOk);
    EXPECT_EQ(CountCalls("DrawPrimitive"), 2u);
    uint32_t blend = 0;
    device->GetRenderState(gfx::RenderState::DestBlend, &blend);
    EXPECT_EQ(blend, 2u);
    const auto states = Calls("SetRenderState");
    size_t inverse = 0;
    for (const auto& text : states) inverse += text.find("DestBlend") != std::string::npos ? 1 : 0;
    EXPECT_EQ(inverse, 4u);  // set and restored around each drawn fish

    // A null device fails. Zero opacity on the lamp state draws no fish but still returns
    // kStatusOk.
    EXPECT_EQ(effect.Draw(1.0f, nullptr), kStatusFail);
    State().OpacityChannel.Current = 0.0f;
    device->ClearCallLog();
    EXPECT_EQ(effect.Draw(1.0f, device.get()), kStatusOk);
    EXPECT_EQ(CountCalls("DrawPrimitive"), 0u);
}

}  // namespace
