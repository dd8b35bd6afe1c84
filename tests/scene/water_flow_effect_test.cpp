/*
 * Tests two effects on the scene-effect base. One keeps an object drawn as see-through while its
 * current scene's root carries a flag. The other draws a separate water model in a frame's matrix
 * with a flow phase that wraps. Around each test the fixture clears the global fountain water
 * scene handle and puts the camera 5 units down the y axis, and it counts the recording device's
 * calls by a substring of their logged text.
 */
#include "scene/water_flow_effect.h"

#include <memory>
#include <string>

#include "leveldata/object_state.h"
#include "leveldata/well_known_assets.h"
#include "scene_env.h"

namespace {

class WaterTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The handle is a global, so it is reset on both sides of each test to keep one test's
        // scene out of the next.
        g_FountainWaterScene = -1;
        PlaceCamera(Vector3(0.0f, -5.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override {
        g_FountainWaterScene = -1;
        SceneTest::TearDown();
    }

    // A box scene whose root carries the see-through tag.
    static int32_t GlassScene(const std::string& name) {
        const int32_t handle = BoxScene(name, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        // The box is built like any other; only the root's flag, set here, tells it apart from a
        // plain BoxScene.
        g_Application->GetSceneLoader().GetScene(handle)->SetNmFlag(1);
        return handle;
    }
    SceneObject& Object(int32_t index) { return *CurrentLevel().Objects[static_cast<size_t>(index)]; }
    // Counts the log entries whose text holds the substring. "DrawIndexedPrimitive" does not
    // contain "DrawPrimitive", so adding the two counts counts each draw once.
    size_t CountCalls(const std::string& text) const {
        size_t count = 0;
        for (const auto& call : device->GetCallLog()) {
            if (call.Text().find(text) != std::string::npos) ++count;
        }
        return count;
    }
};

TEST_F(WaterTest, TransparentObjectLivesOnlyWhileItsSceneIsTagged) {
    const int32_t glass = GlassScene("Glass[NM]");
    const int32_t plain = BoxScene("Glass", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    const int32_t index =
        AddModelObject("Vase", {{"Clear", glass}, {"Solid", plain}}, Vector3(1.0f, 2.0f, 3.0f));
    const int32_t solid = AddModelObject("Stone", {{"Solid", plain}});
    struct Case {
        const char* what;
        const char* kind;
        int32_t object;
        int32_t dead;
    };
    // The effect lives only when it has a kind, an existing object, and an object whose current
    // scene is flagged.
    const Case cases[] = {
        {"tagged scene", "TransparentObject", index, 0},
        {"no kind", nullptr, index, 1},
        {"empty kind", "", index, 1},
        {"untagged scene", "TransparentObject", solid, 1},
        {"no such object", "TransparentObject", 40, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(TransparentObjectEffect(c.kind, c.object).Dead, c.dead) << c.what;

    CurrentLevel().AddEffect(std::make_unique<TransparentObjectEffect>("TransparentObject", index));
    const SceneEffect& effect = *CurrentLevel().Effects()[0];
    EXPECT_NEAR(effect.Position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(effect.Position.z, 3.0f, 1e-5f);
    // While the effect is on the level, its object reports itself transparent.
    EXPECT_EQ(Object(index).IsTransparent(), 1);
    CurrentLevel().UpdateEffects(0.04f);
    ASSERT_EQ(CurrentLevel().Effects().size(), 1u);

    // Switched to an untagged scene: the opaque pass draws it again, the effect goes at once.
    Object(index).SetState("Solid", 0);
    EXPECT_EQ(Object(index).IsTransparent(), 0);
    // Even an update with zero time removes the effect once the scene is no longer flagged.
    CurrentLevel().UpdateEffects(0.0f);
    EXPECT_TRUE(CurrentLevel().Effects().empty());
}

// A null device fails, and a pass alpha of 0 still draws the object. Once the object is gone, Draw
// returns OK with no calls, and the next update marks the effect dead.
TEST_F(WaterTest, TransparentObjectDrawsItsObjectWhateverThePassAlpha) {
    const int32_t glass = GlassScene("Glass[NM]");
    const int32_t index = AddModelObject("Vase", {{"Clear", glass}});
    TransparentObjectEffect effect("TransparentObject", index);
    ASSERT_EQ(effect.Dead, 0);
    EXPECT_EQ(effect.Draw(1.0f, nullptr), kStatusFail);
    device->ClearCallLog();
    EXPECT_EQ(effect.Draw(0.0f, device.get()), kStatusOk);
    EXPECT_GE(CountCalls("DrawIndexedPrimitive") + CountCalls("DrawPrimitive"), 1u);

    // The object removed: nothing drawn, dead at the next update.
    CurrentLevel().Objects.clear();
    device->ClearCallLog();
    EXPECT_EQ(effect.Draw(1.0f, device.get()), kStatusOk);
    EXPECT_TRUE(device->GetCallLog().empty());
    effect.Update(0.0f);
    EXPECT_EQ(effect.Dead, 1);
}

// The constructor takes the global fountain water scene as its model and a flow speed of 0.37. The
// frame matrix's translation row holds the object's x of 0.5, and the flow phase starts within [0,
// 1].
TEST_F(WaterTest, WaterFlowWrapsItsPhaseAndKeepsFlowingWhileHidden) {
    const int32_t scene = BoxScene("Fountain01", {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
    g_FountainWaterScene = BoxScene("Water", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    const int32_t index = AddModelObject("Fountain", {{"Idle", scene}}, Vector3(0.5f, 0.0f, 0.0f));
    WaterFlowEffect water("Fountain", index, FrameId(scene, "Fountain01"));
    ASSERT_EQ(water.Dead, 0);
    EXPECT_EQ(water.WaterModel, g_FountainWaterScene);
    EXPECT_FLOAT_EQ(water.FlowSpeed, 0.37f);
    EXPECT_NEAR(water.FrameMatrix.At(3, 0), 0.5f, 1e-5f);
    EXPECT_GE(water.FlowPhase, 0.0f);
    EXPECT_LE(water.FlowPhase, 1.0f);

    water.FlowPhase = 0.99f;
    water.FlowSpeed = 0.5f;
    water.Update(0.04f);
    // 0.99 + 0.5 × 0.04 = 1.01, which wraps to 0.01; the fade rises by 0.04 × 2 = 0.08.
    EXPECT_NEAR(water.FlowPhase, 0.01f, 1e-5f);
    EXPECT_NEAR(water.Fade, 0.08f, 1e-5f);

    // With the state hidden, Draw issues nothing but Update still advances the flow: 0.01 + 0.5 ×
    // 0.5 = 0.26, and the effect stays alive.
    Object(index).GetCurrentState()->Visible = 0;
    device->ClearCallLog();
    EXPECT_EQ(water.Draw(1.0f, device.get()), kStatusOk);
    EXPECT_TRUE(device->GetCallLog().empty());
    water.Update(0.5f);
    EXPECT_NEAR(water.FlowPhase, 0.26f, 1e-5f);
    EXPECT_EQ(water.Dead, 0);
}

TEST_F(WaterTest, WaterDrawsWithOrdinaryBlendingInTheFrameMatrixAndSkipsAMissingModel) {
    const int32_t scene = BoxScene("WaterFall01", {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
    const int32_t index = AddModelObject("Fall", {{"Idle", scene}});
    // With the water scene handle left at -1, this effect has no model: it draws nothing yet stays
    // alive.
    WaterFlowEffect water("WaterFall", index, FrameId(scene, "WaterFall01"));
    water.Fade = 1.0f;
    EXPECT_EQ(water.Draw(1.0f, nullptr), kStatusFail);

    device->ClearCallLog();
    EXPECT_EQ(water.Draw(1.0f, device.get()), kStatusOk) << "no water model";
    EXPECT_TRUE(device->GetCallLog().empty());
    water.Update(0.0f);
    EXPECT_EQ(water.Dead, 0);

    water.WaterModel = BoxScene("Jet", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    // DestBlend is set to one beforehand. The log then shows the draw setting DestBlend to 6, and
    // the read-back shows the old value put back afterwards.
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendOne);
    device->ClearCallLog();
    EXPECT_EQ(water.Draw(1.0f, device.get()), kStatusOk);
    EXPECT_GE(CountCalls("DestBlend, 6"), 1u);
    EXPECT_GE(CountCalls("DrawIndexedPrimitive") + CountCalls("DrawPrimitive"), 1u);
    uint32_t blend = 0;
    device->GetRenderState(gfx::RenderState::DestBlend, &blend);
    EXPECT_EQ(blend, gfx::kBlendOne);

    // Behind the camera the model is culled before any drawing.
    PlaceCamera(Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, 10.0f, 0.0f));
    device->ClearCallLog();
    water.Draw(1.0f, device.get());
    EXPECT_EQ(CountCalls("DrawIndexedPrimitive") + CountCalls("DrawPrimitive"), 0u);
}

}  // namespace
