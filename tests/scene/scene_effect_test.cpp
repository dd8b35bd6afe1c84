/*
 * Tests the scene-effect base types on the fixture's level: how an effect's depth is measured from
 * the camera, and how the level orders effects for blended drawing. It also covers when a
 * frame-bound effect starts alive and where it stands, how it fades in and out as its frame comes
 * and goes, and how its draw opacity combines with its object's state. The last tests check which
 * names the factory and the game world turn into effects. Two small subclasses drive the base: an
 * effect at a fixed point, and a frame-bound effect that steps its fade and then follows its
 * frame.
 */
#include "scene/scene_effect.h"

#include <cstring>

#include "scene/game_world.h"
#include "scene/highlight_effect.h"
#include "scene_env.h"

namespace {

// An effect at a fixed point, for the depth order.
class PointEffect : public SceneEffect {
  public:
    // Dead is cleared so the level's sort takes the effect into account; the position never
    // changes afterwards.
    explicit PointEffect(const Vector3& at) {
        Dead = 0;
        Position = at;
    }
};

// A frame-bound effect driven exactly as every decoration drives the shared steps.
class FrameEffect : public FrameBoundEffect {
  public:
    using FrameBoundEffect::FrameBoundEffect;
    using FrameBoundEffect::GetDrawOpacity;
    // The fade is stepped before the frame is followed; the timings in the fade-out test are
    // worked out for this order.
    int32_t Update(float dt) override {
        StepFade(dt);
        FollowFrame();
        return 0;
    }
};

using EffectTest = SceneTest;

// The eye is at (0,-10,0) and looks along +y. An effect ahead of the eye gets its full distance as
// depth: at (3,-6,0) it is 3 aside and 4 ahead, and its depth is 5, not 4. Anything level with the
// eye or behind it gets -1.
TEST_F(EffectTest, DepthIsTheDistanceAheadOfTheEyeAndMinusOneLevelWithOrBehindIt) {
    PlaceCamera(Vector3(0.0f, -10.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    struct Case {
        const char* what;
        Vector3 at;
        float depth;
    };
    const Case cases[] = {
        {"at the eye", Vector3(0.0f, -10.0f, 0.0f), -1.0f},
        {"beside the eye, perpendicular to the view", Vector3(5.0f, -10.0f, 0.0f), -1.0f},
        {"behind the eye", Vector3(0.0f, -12.0f, 0.0f), -1.0f},
        {"ahead on the axis", Vector3(0.0f, -5.0f, 0.0f), 5.0f},
        {"ahead and aside", Vector3(3.0f, -6.0f, 0.0f), 5.0f},
    };
    for (const Case& c : cases) {
        PointEffect effect(c.at);
        // Depth is set to a value no case expects, so each check shows that UpdateDepth wrote it.
        effect.Depth = 123.0f;
        EXPECT_EQ(effect.UpdateDepth(), 0);
        EXPECT_FLOAT_EQ(effect.Depth, c.depth) << c.what;
    }
}

// The eye is at the origin and looks along +y, so an effect's depth is its y. The far distance of
// 15 drops 15.01 and 20, and the effect at -3 gets depth -1 and is not drawn either.
TEST_F(EffectTest, BlendedOrderIsFarToNearWithTiesInReverseListOrderAndSkipsTheFarPlane) {
    PlaceCamera(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    Level& level = CurrentLevel();
    const float depths[] = {2.0f, 2.0f, 2.004f, 14.99f, 15.01f, 20.0f, -3.0f, 7.0f};
    std::vector<SceneEffect*> made;
    for (float depth : depths) {
        auto effect = std::make_unique<PointEffect>(Vector3(0.0f, depth, 0.0f));
        made.push_back(effect.get());
        level.AddEffect(std::move(effect));
    }
    // Buckets are depth × 1000 / far, cut to an integer: 2.0 gives 133.3 and 2.004 gives 133.6,
    // both 133. Within a bucket the later-added effect comes first, so the order is made[2],
    // made[1], made[0].
    const std::vector<SceneEffect*> order = level.SortEffectsByDepth(15.0f);
    // 2.0, 2.0 and 2.004 share bucket 133; 15.01, 20 and the one behind are not drawn.
    const std::vector<SceneEffect*> expected = {made[3], made[7], made[2], made[1], made[0]};
    EXPECT_EQ(order, expected);
    EXPECT_FLOAT_EQ(made[6]->Depth, -1.0f);
}

// Each row leaves out one thing the constructor needs: a kind, a frame that exists, an object
// index in range, or a current state. Any of these gives an effect that is born dead with fade 0.
TEST_F(EffectTest, FrameBoundEffectIsBornAliveOnlyWithAKindAnObjectAStateAndTheFrame) {
    const int32_t scene =
        BoxScene("CandleFlame01", {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, {1.0f, 2.0f, 3.0f});
    const int32_t frame = FrameId(scene, "CandleFlame01");
    ASSERT_GE(frame, 0);
    const int32_t object = AddModelObject("Candle", {{"Idle01", scene}}, Vector3(10.0f, 0.0f, 0.0f));
    const int32_t stateless = AddModelObject("Stateless", {{"Idle01", scene}});
    // A current index of -1 leaves the object with no current state while its states stay in
    // place.
    CurrentLevel().Objects[static_cast<size_t>(stateless)]->CurrentIndex = -1;

    struct Case {
        const char* what;
        const char* kind;
        int32_t object;
        int32_t frame;
        int32_t dead;
    };
    const Case cases[] = {
        {"all present", "CandleFlame", object, frame, 0},
        {"null kind", nullptr, object, frame, 1},
        {"empty kind", "", object, frame, 1},
        {"frame id absent", "CandleFlame", object, frame + 100, 1},
        {"object index out of range", "CandleFlame", 50, frame, 1},
        {"object without a current state", "CandleFlame", stateless, frame, 1},
    };
    for (const Case& c : cases) {
        FrameEffect effect(c.kind, c.object, c.frame);
        EXPECT_EQ(effect.Dead, c.dead) << c.what;
        EXPECT_FLOAT_EQ(effect.Fade, 0.0f) << c.what;
    }
    FrameEffect alive("CandleFlame", object, frame);
    // The frame's origin in world space: the node's offset moved with the object.
    EXPECT_NEAR(alive.Position.x, 11.0f, 1e-4f);
    // The node sits at (1,2,3) in its scene and the object at (10,0,0), so the frame's origin is
    // at (11,2,3).
    EXPECT_NEAR(alive.Position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(alive.Position.z, 3.0f, 1e-4f);
}

// One effect has an empty kind and the other an object index past the empty object list; both are
// born dead and a single update pass removes both.
TEST_F(EffectTest, EffectBornDeadIsDeletedAtTheNextUpdatePass) {
    CurrentLevel().AddEffect(std::make_unique<FrameEffect>("", 0, 0));
    CurrentLevel().AddEffect(std::make_unique<FrameEffect>("Lamp", 7, 0));
    ASSERT_EQ(CurrentLevel().Effects().size(), 2u);
    CurrentLevel().UpdateEffects(0.04f);
    EXPECT_TRUE(CurrentLevel().Effects().empty());
}

// The fade rises by 2 per second and, once the effect is leaving, falls by 4 per second, so a full
// fade goes out in a quarter second.
TEST_F(EffectTest, LosingTheFrameFadesOutInAQuarterSecondAndSwitchingBackDoesNotRevive) {
    const int32_t withFrame = BoxScene("Lamp01", {0, 0, 0}, {1, 1, 1});
    const int32_t withoutFrame = BoxScene("Other", {0, 0, 0}, {1, 1, 1});
    const int32_t index = AddModelObject("Lamp", {{"Idle01", withFrame}, {"Idle02", withoutFrame}});
    SceneObject& object = *CurrentLevel().Objects[static_cast<size_t>(index)];
    CurrentLevel().AddEffect(std::make_unique<FrameEffect>("Lamp", index, FrameId(withFrame, "Lamp01")));
    auto* effect = static_cast<FrameEffect*>(CurrentLevel().Effects()[0].get());

    CurrentLevel().UpdateEffects(0.25f);
    // 0.25 s at 2 per second gives 0.5; the next 0.5 s would pass 1, and the fade stops at 1.
    EXPECT_FLOAT_EQ(effect->Fade, 0.5f);
    CurrentLevel().UpdateEffects(0.5f);
    EXPECT_FLOAT_EQ(effect->Fade, 1.0f);
    EXPECT_EQ(effect->Leaving, 0);

    object.SetState("Idle02", 0);
    CurrentLevel().UpdateEffects(0.05f);  // still fading in at the step; the lookup fails
    EXPECT_EQ(effect->Leaving, 1);
    object.SetState("Idle01", 0);
    CurrentLevel().UpdateEffects(0.1f);
    // The frame is back, but Leaving stays set and the fade keeps falling: 1 − 0.1 × 4 = 0.6.
    EXPECT_NEAR(effect->Fade, 0.6f, 1e-5f);
    EXPECT_EQ(effect->Leaving, 1);
    CurrentLevel().UpdateEffects(0.1f);
    // After this step the fade is near 0.2 and the effect is still listed; the next 0.1 s takes it
    // below zero and the effect is removed.
    ASSERT_EQ(CurrentLevel().Effects().size(), 1u);
    CurrentLevel().UpdateEffects(0.1f);
    EXPECT_TRUE(CurrentLevel().Effects().empty());
}

// The draw opacity is the fade times the object's opacity times the pass alpha: 0.5 × 0.4 × 1 =
// 0.2, and with a pass alpha of 0.5 it is 0.1. A hidden state gives 0, and so does an object with
// no current state, even while that state object still says visible.
TEST_F(EffectTest, DrawOpacityTakesOnlyTheObjectsOwnVisibleFlagAndOpacity) {
    const int32_t scene = BoxScene("Fish01", {0, 0, 0}, {1, 1, 1});
    const int32_t index = AddModelObject("Pond", {{"Idle01", scene}});
    FrameEffect effect("Fish", index, FrameId(scene, "Fish01"));
    effect.Fade = 0.5f;
    ObjectState& state = *CurrentLevel().Objects[static_cast<size_t>(index)]->GetCurrentState();
    state.OpacityChannel.Current = 0.4f;
    EXPECT_FLOAT_EQ(effect.GetDrawOpacity(1.0f), 0.2f);
    EXPECT_FLOAT_EQ(effect.GetDrawOpacity(0.5f), 0.1f);
    state.Visible = 0;
    EXPECT_FLOAT_EQ(effect.GetDrawOpacity(1.0f), 0.0f);
    CurrentLevel().Objects[static_cast<size_t>(index)]->CurrentIndex = -1;
    state.Visible = 1;
    EXPECT_FLOAT_EQ(effect.GetDrawOpacity(1.0f), 0.0f);
}

// Only this exact, case-sensitive name gives a highlight. Lower case, the other spelling
// HIGHLIGHT_EFFECT, a trailing space and a truncated form all give null, and CreateElementByName
// gives null for every name tried here.
TEST_F(EffectTest, EffectFactoryMakesAHighlightOnlyForTheExactName) {
    const int32_t scene = BoxScene("Box", {0, 0, 0}, {1, 1, 1});
    const int32_t index = AddModelObject("Chest", {{"Idle01", scene}});
    auto made = CreateEffectByName("HIGLIGHT_EFFECT", index);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<HighlightEffect*>(made.get()), nullptr);
    EXPECT_EQ(made->Dead, 0);
    for (const char* name : {static_cast<const char*>(nullptr), "", "higlight_effect", "HIGHLIGHT_EFFECT",
                             "HIGLIGHT_EFFECT ", "HIGLIGHT_EFFEC", "Test"}) {
        EXPECT_EQ(CreateEffectByName(name, index), nullptr) << (name != nullptr ? name : "(null)");
    }
    for (const char* name : {static_cast<const char*>(nullptr), "", "Test", "HIGLIGHT_EFFECT"}) {
        EXPECT_EQ(CreateElementByName(name), nullptr) << (name != nullptr ? name : "(null)");
    }
}

// A separate world with one level takes over the object and stands in g_GameWorld for the test;
// the pointer is put back at the end. An unknown effect or element name still returns 0 but adds
// nothing, and only the null name fails. Once no level is current, creation fails and index
// lookups give null.
TEST_F(EffectTest, WorldAddsTheNamedEffectOfAnObjectToTheCurrentLevel) {
    const int32_t scene = BoxScene("Box", {0, 0, 0}, {1, 1, 1});
    const int32_t index = AddModelObject("Chest", {{"Idle01", scene}});
    SceneObject* object = CurrentLevel().Objects[static_cast<size_t>(index)].get();
    GameWorld plain;
    plain.levels.push_back(std::make_unique<Level>());
    plain.currentLevel = 0;
    // Moving the unique_ptr hands over ownership only, so `object` still points at the same object
    // while the fixture's slot is left empty.
    plain.levels[0]->Objects.push_back(std::move(CurrentLevel().Objects[static_cast<size_t>(index)]));
    GameWorld* saved = g_GameWorld;
    g_GameWorld = &plain;
    EXPECT_EQ(plain.CreateObjectEffect("HIGLIGHT_EFFECT", object), 0);
    EXPECT_EQ(plain.CreateObjectEffect("Unknown", object), 0);
    EXPECT_EQ(plain.CreateObjectElement("Test", object), 0);
    EXPECT_EQ(plain.CreateObjectEffect(nullptr, object), kStatusFail);
    ASSERT_EQ(plain.levels[0]->Effects().size(), 1u);
    EXPECT_EQ(plain.levels[0]->Effects()[0]->Dead, 0);
    EXPECT_TRUE(plain.levels[0]->Elements().empty());
    plain.currentLevel = -1;
    EXPECT_EQ(plain.CreateObjectEffect("HIGLIGHT_EFFECT", object), kStatusFail);
    EXPECT_EQ(plain.GetObjectByIndex(0), nullptr);
    g_GameWorld = saved;
}

}  // namespace
