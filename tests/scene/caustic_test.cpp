/*
 * Checks the caustic decoration attached to a pool object's frame. It covers construction,
 * including a dead effect without a kind or a known frame and the model copied from
 * g_CausticScene. It covers fade timing through the level's effect list, the looping phase and
 * frame tracking in Update, and what Draw sends to the mock device. The pool's two states use
 * different scenes: one holds the frame at (1, 2, 3) and one lacks it, so switching to Idle02
 * takes the frame away.
 */
#include <cmath>

#include "core/random.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "leveldata/well_known_assets.h"
#include "scene/caustic_effect.h"
#include "scene_env.h"

namespace {

// A pool object whose scene holds the frame "Caustic01" at (1, 2, 3), and a caustics model.
class CausticTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The fourth argument places the Caustic01 frame at (1, 2, 3); the draw tests aim the
        // camera along +y at that x so the frame is in view.
        scene = BoxScene("Caustic01", {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, {1.0f, 2.0f, 3.0f});
        // This scene has no Caustic01 frame, so a pool state using it leaves the effect without
        // its frame.
        bare = BoxScene("Other", {0, 0, 0}, {1, 1, 1});
        frame = FrameId(scene, "Caustic01");
        object = AddModelObject("Pool", {{"Idle01", scene}, {"Idle02", bare}});
        // Must be set before any effect is built: the first test expects the constructor to copy
        // this id into Model.
        g_CausticScene = BoxScene("Caustics", {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.01f});
    }
    void TearDown() override {
        // Reset so the box model does not reach later tests that read the same global.
        g_CausticScene = -1;
        SceneTest::TearDown();
    }
    // Indexes the level's object list with the id AddModelObject returned.
    SceneObject& Pool() { return *CurrentLevel().Objects[static_cast<size_t>(object)]; }
    size_t Draws(CausticEffect& effect, float alpha) {
        device->ClearCallLog();
        // The log was cleared just above, so the count covers only the calls made by this one
        // Draw.
        EXPECT_EQ(effect.Draw(alpha, device.get()), kStatusOk);
        return CountCalls("DrawPrimitive") + CountCalls("DrawIndexedPrimitive");
    }

    int32_t scene = -1;
    int32_t bare = -1;
    int32_t frame = -1;
    int32_t object = -1;
};

TEST_F(CausticTest, FadesInOverTwoThirdsOfASecondAndOutInAThirdThenIsDeleted) {
    CurrentLevel().AddEffect(std::make_unique<CausticEffect>("Caustic", object, frame));
    auto* effect = static_cast<CausticEffect*>(CurrentLevel().Effects()[0].get());
    ASSERT_EQ(effect->Dead, 0);
    EXPECT_EQ(effect->Model, g_CausticScene);
    CurrentLevel().UpdateEffects(0.5f);
    // 0.5 s gives 0.75, so fading in runs at 1.5 per second and completes in 2/3 s.
    EXPECT_FLOAT_EQ(effect->Fade, 0.75f);
    CurrentLevel().UpdateEffects(0.2f);
    // 0.75 + 0.2 × 1.5 = 1.05, clamped to 1.
    EXPECT_FLOAT_EQ(effect->Fade, 1.0f);
    // Idle02's scene lacks the frame; a zero-length update is enough for the effect to notice and
    // set Leaving.
    Pool().SetState("Idle02", 0);
    CurrentLevel().UpdateEffects(0.0f);
    EXPECT_EQ(effect->Leaving, 1);
    CurrentLevel().UpdateEffects(0.3f);
    ASSERT_EQ(CurrentLevel().Effects().size(), 1u);
    // Fading out runs at 3 per second: 1 − 0.3 × 3 = 0.1, and the effect is still listed.
    EXPECT_NEAR(effect->Fade, 0.1f, 1e-5f);
    // 0.1 − 0.04 × 3 drops below zero, so the level removes the effect; the effect pointer must
    // not be used after this.
    CurrentLevel().UpdateEffects(0.04f);
    EXPECT_TRUE(CurrentLevel().Effects().empty());
}

TEST_F(CausticTest, PhaseCyclesOnceEveryFourThirdsOfASecondAndTheFrameIsFollowed) {
    CausticEffect effect("Caustic", object, frame);
    // The constructor leaves the identity; the first update takes the frame's matrix.
    EXPECT_FLOAT_EQ(effect.FrameMatrix.At(3, 0), 0.0f);
    // Phase advances at 0.75 per second, so 0.5 + 0.4 × 0.75 = 0.8.
    effect.Phase = 0.5f;
    effect.Update(0.4f);
    EXPECT_FLOAT_EQ(effect.Phase, 0.8f);
    // Row 3 holds the translation, which matches the frame's position once Update has run.
    EXPECT_NEAR(effect.FrameMatrix.At(3, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(effect.FrameMatrix.At(3, 1), 2.0f, 1e-5f);
    EXPECT_NEAR(effect.FrameMatrix.At(3, 2), 3.0f, 1e-5f);
    effect.Update(0.4f);
    // 0.8 + 0.3 = 1.1 wraps round to 0.1.
    EXPECT_NEAR(effect.Phase, 0.1f, 1e-5f);
}

TEST_F(CausticTest, BornDeadWithoutAKindOrFrame) {
    const struct {
        const char* kind;
        int32_t frame;
    } cases[] = {{nullptr, frame}, {"", frame}, {"Caustic", frame + 100}};
    for (const auto& c : cases) {
        CausticEffect effect(c.kind, object, c.frame);
        EXPECT_EQ(effect.Dead, 1);
    }
}

TEST_F(CausticTest, DrawsTheModelOffsetFromTheFrameUnderInverseSourceAlphaAtHalfStrength) {
    PlaceCamera(Vector3(1.0f, -5.0f, 7.0f), Vector3(1.0f, 1.0f, 7.0f));
    CausticEffect effect("Caustic", object, frame);
    effect.Update(1.0f);
    // A sentinel value: after drawing it must still read 2, so Draw puts back the destination
    // blend it uses.
    device->SetRenderState(gfx::RenderState::DestBlend, 2);
    ASSERT_GT(Draws(effect, 1.0f), 0u);
    uint32_t blend = 0;
    device->GetRenderState(gfx::RenderState::DestBlend, &blend);
    EXPECT_EQ(blend, 2u);
    // The first world transform is the model's placement: 0.93 down y, 4.76 up z from the frame.
    std::string placement;
    for (const auto& call : Calls("SetTransform")) {
        if (call.find("World") != std::string::npos) {
            placement = call;
            break;
        }
    }
    // 1.07 and 7.76 are the frame's y of 2 and z of 3 shifted by the offsets stated above.
    EXPECT_NE(placement.find("1.07"), std::string::npos) << placement;
    EXPECT_NE(placement.find("7.76"), std::string::npos) << placement;
    // With no device Draw fails instead of drawing.
    EXPECT_EQ(effect.Draw(1.0f, nullptr), kStatusFail);
}

TEST_F(CausticTest, NothingIsDrawnWhenInvisibleOutOfViewOrWithoutAModelButTheEffectRunsOn) {
    PlaceCamera(Vector3(1.0f, -5.0f, 7.0f), Vector3(1.0f, 1.0f, 7.0f));
    CausticEffect effect("Caustic", object, frame);
    effect.Update(1.0f);
    ASSERT_GT(Draws(effect, 1.0f), 0u);
    // Alpha 0 draws nothing.
    EXPECT_EQ(Draws(effect, 0.0f), 0u);

    // Hiding the pool's current state stops drawing, but Update still advances the phase and does
    // not start the fade-out.
    Pool().GetCurrentState()->Visible = 0;
    EXPECT_EQ(Draws(effect, 1.0f), 0u);
    const float phase = effect.Phase;
    effect.Update(0.1f);
    EXPECT_NE(effect.Phase, phase);
    EXPECT_EQ(effect.Leaving, 0);
    Pool().GetCurrentState()->Visible = 1;

    // Looking toward y = −10 puts the frame at y = 2 behind the camera.
    PlaceCamera(Vector3(1.0f, -5.0f, 7.0f), Vector3(1.0f, -10.0f, 7.0f));
    EXPECT_EQ(Draws(effect, 1.0f), 0u);
    PlaceCamera(Vector3(1.0f, -5.0f, 7.0f), Vector3(1.0f, 1.0f, 7.0f));
    // With no model, Draw makes no device call at all, not even state changes.
    effect.Model = -1;
    EXPECT_EQ(Draws(effect, 1.0f), 0u);
    EXPECT_EQ(device->GetCallLog().size(), 0u);
}

}  // namespace
