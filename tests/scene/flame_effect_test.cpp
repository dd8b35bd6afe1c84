/*
 * Tests the candle, torch, lamp-glow and lamp-halo effects, plus one fire effect used only as a
 * light giver, all bound to a frame of a model object. The fixture builds a candle object whose
 * "Lit" state shows a scene holding the "Flame01" frame and whose "Gone" state shows a scene
 * without it. Burning makes an effect already faded in on that frame. Light tests pass a running
 * slot index from effect to effect through EnableLight and DisableLight and read the slots back
 * from the device. Draw tests inspect the recording device's call log, render states and material
 * overrides.
 */
#include "scene/flame_effect.h"

#include <cmath>
#include <memory>
#include <vector>

#include "leveldata/object_state.h"
#include "leveldata/well_known_assets.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/mesh_sequence.h"
#include "scene/fire_effect.h"
#include "scene_env.h"

namespace {

// Used to check that the glow angles wrap back into one turn.
constexpr float kTwoPi = 6.28318530717958647692f;

class FlameTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Every asset id the effects read is reset to -1 before each test; tests that need one,
        // such as the glow sphere or an animation, set it themselves.
        for (int32_t* id :
             {&g_GlowSphereScene, &g_GlowSphereMaterial, &g_FlatQuadScene, &g_FlatQuadMaterial,
              &g_CandleFlameAnimation, &g_TorchFlameAnimation, &g_CandleGlowAnimationA,
              &g_CandleGlowAnimationB, &g_LampGlowAnimationA, &g_LampGlowAnimationB, &g_FountainWaterScene}) {
            *id = -1;
        }
        // The camera sits 5 units down the y axis looking at the origin, level with the flame,
        // which lies inside the small box around the origin.
        PlaceCamera(Vector3(0.0f, -5.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
        // "Flame01" is the frame every effect attaches to; "Other" has no such frame, so switching
        // the candle to "Gone" takes the frame away.
        scene = BoxScene("Flame01", {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
        other = BoxScene("Other", {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
        frame = FrameId(scene, "Flame01");
        object = AddModelObject("Candle", {{"Lit", scene}, {"Gone", other}});
    }
    void TearDown() override {
        // Some tests point the glow sphere ids at scenes built in this fixture, so they are
        // cleared before the fixture goes.
        for (int32_t* id : {&g_GlowSphereScene, &g_GlowSphereMaterial}) *id = -1;
        SceneTest::TearDown();
    }

    // The candle's current state; tests change its opacity and visibility to see how the light
    // follows them.
    ObjectState& State() { return *CurrentLevel().Objects[static_cast<size_t>(object)]->GetCurrentState(); }

    // A lit, fully faded-in effect of the class on the candle's frame.
    template <typename Effect>
    std::unique_ptr<Effect> Burning() {
        // Setting Fade to 1 skips the fade-in, so light and draw results come out at full strength
        // from the first call.
        auto effect = std::make_unique<Effect>("CandleFlame", object, frame);
        effect->Fade = 1.0f;
        return effect;
    }

    // Reads through the application's device, which the slot-limit tests swap for a limited one.
    static gfx::Light LightAt(int32_t index) {
        gfx::Light light;
        g_Application->GetDevice()->GetLight(static_cast<uint32_t>(index), &light);
        return light;
    }
    static int32_t LightEnabled(int32_t index) {
        int32_t enabled = 0;
        g_Application->GetDevice()->GetLightEnable(static_cast<uint32_t>(index), &enabled);
        return enabled;
    }
    // Counts logged device calls whose text contains the given piece, e.g. "DestBlend, 6".
    size_t CountCalls(const std::string& text) const {
        size_t count = 0;
        for (const auto& call : device->GetCallLog()) {
            if (call.Text().find(text) != std::string::npos) ++count;
        }
        return count;
    }

    int32_t scene = -1;
    int32_t other = -1;
    int32_t frame = -1;
    int32_t object = -1;
};

TEST(FlameShapes, WaveRisesOverTheFirstHalfAndNearFadeOpensOverHalfARadius) {
    const std::pair<float, float> waves[] = {
        {0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 1.0f}, {0.75f, 0.5f}, {0.999f, 0.002f}};
    for (const auto& [phase, wave] : waves) EXPECT_NEAR(FlickerWave(phase), wave, 1e-5f) << phase;
    struct Case {
        float distance, nearDistance, radius, fade;
    };
    const Case cases[] = {
        {4.0f, 1.0f, 2.0f, 1.0f},  // near + 1.5 R: full strength
        {3.5f, 1.0f, 2.0f, 0.5f},  // near + 1.25 R: half
        {3.0f, 1.0f, 2.0f, 0.0f},  // near + R: gone
        {0.5f, 1.0f, 2.0f, 0.0f}, {9.0f, 1.0f, 2.0f, 1.0f},
        {1.5f, 1.0f, 0.0f, 1.0f},  // no radius: nothing to fade over
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(NearFade(c.distance, c.nearDistance, c.radius), c.fade, 1e-5f) << c.distance;
    }
}

// Animation ids are read from the globals when the effect is built, which is why they are set
// first. Flicker speeds are drawn at random inside each class's range.
TEST_F(FlameTest, ClassesStartWithTheirDefaultsAndAttachToTheFrame) {
    g_CandleFlameAnimation = 3;
    g_TorchFlameAnimation = 4;
    g_LampGlowAnimationA = 5;
    CandleFlameEffect candle("CandleFlame", object, frame);
    TorchEffect torch("Torch", object, frame);
    LampGlowEffect glow("Lamp", object, frame);
    LampHaloEffect halo("LampBig", object, frame);
    for (FrameBoundEffect* effect : std::initializer_list<FrameBoundEffect*>{&candle, &torch, &glow, &halo}) {
        EXPECT_EQ(effect->Dead, 0) << effect->KindName;
        EXPECT_EQ(effect->IsLight(), 1) << effect->KindName;
    }
    EXPECT_EQ(candle.FlameAnimation, 3);
    EXPECT_EQ(torch.FlameAnimation, 4);
    EXPECT_EQ(halo.GlowAnimationA, 5);
    EXPECT_FLOAT_EQ(candle.Size, 0.16f);
    EXPECT_FLOAT_EQ(torch.Size, 0.75f);
    EXPECT_FLOAT_EQ(torch.WidthFactor, 0.6f);
    EXPECT_EQ(candle.LightColorHigh.g, 255);
    EXPECT_EQ(glow.LightColorHigh.g, 100);
    EXPECT_EQ(halo.LightColorHigh.b, 100);
    EXPECT_GE(candle.FlickerSpeed, 0.5f);
    EXPECT_LE(candle.FlickerSpeed, 0.8f);
    EXPECT_GE(torch.FlickerSpeed, 1.0f);
    EXPECT_LE(torch.FlickerSpeed, 1.5f);
    EXPECT_LT(candle.GlowSpinB, -0.39f);
    EXPECT_LT(halo.GlowSpinB, -0.19f);
    // The candle's frame world matrix is taken at attachment by every class.
    EXPECT_EQ(TorchEffect("", object, frame).Dead, 1);
    EXPECT_EQ(LampHaloEffect("Lamp", object, frame + 50).Dead, 1);
}

// Diffuse red runs from the low colour, 100 here, to the high colour along the flicker wave, then
// is scaled by the state's opacity and the pass alpha and truncated. At phase 0.25 the wave is
// 0.5, so 100 + 155 x 0.5 = 177.5, which becomes 177. At half opacity 255 x 0.5 = 127.5 becomes
// 127, and at alpha 0.2 the result is 51. A hidden state keeps its slot, enabled but black. Each
// call returns the next free slot, 2 after using slot 1.
TEST_F(FlameTest, LightColourRunsOnTheFlickerWaveAndShrinksWithOpacity) {
    struct Case {
        const char* what;
        float phase;
        float opacity;
        int32_t visible;
        float alpha;
        float red;
    };
    const Case cases[] = {
        {"top of the wave", 0.5f, 1.0f, 1, 1.0f, 255.0f},
        {"bottom of the wave", 0.0f, 1.0f, 1, 1.0f, 100.0f},
        {"quarter: halfway, truncated", 0.25f, 1.0f, 1, 1.0f, 177.0f},
        {"half opacity", 0.5f, 0.5f, 1, 1.0f, 127.0f},
        {"faded pass", 0.5f, 1.0f, 1, 0.2f, 51.0f},
        {"hidden state: black but enabled", 0.5f, 1.0f, 0, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        auto candle = Burning<CandleFlameEffect>();
        candle->FlickerPhase = c.phase;
        candle->LightColorHigh = EffectLightColor{255, 200, 150};
        State().OpacityChannel.Current = c.opacity;
        State().Visible = c.visible;
        EXPECT_EQ(candle->EnableLight(1, c.alpha, device.get()), 2) << c.what;
        const gfx::Light light = LightAt(1);
        EXPECT_EQ(light.type, gfx::LightType::Point) << c.what;
        EXPECT_FLOAT_EQ(light.diffuse.r, c.red) << c.what;
        EXPECT_FLOAT_EQ(light.specular.r, 0.0f) << c.what;
        EXPECT_EQ(LightEnabled(1), 1) << c.what;
        EXPECT_FLOAT_EQ(light.range, 10.0f);
        EXPECT_FLOAT_EQ(light.attenuation1, 300.0f);
        EXPECT_FLOAT_EQ(light.attenuation2, 180.0f);
        EXPECT_EQ(candle->DisableLight(1, device.get()), 2) << c.what;
        EXPECT_EQ(LightEnabled(1), 0) << c.what;
    }
    // Equal low and high colours do not flicker.
    auto lamp = Burning<LampGlowEffect>();
    for (float phase : {0.0f, 0.3f, 0.5f}) {
        lamp->FlickerPhase = phase;
        State().Visible = 1;
        State().OpacityChannel.Current = 1.0f;
        lamp->EnableLight(1, 1.0f, device.get());
        EXPECT_FLOAT_EQ(LightAt(1).diffuse.g, 100.0f) << phase;
    }
}

// The device allows 3 lights. The dark fireplace is no light, so it takes no slot and the index
// stays 1. The candle and torch take slots 1 and 2. The halo then meets index 3, which equals the
// limit, and gets nothing. A null device also leaves the index unchanged.
TEST_F(FlameTest, LightSlotsRunOutAndADarkLampLeavesItsSlotToTheNext) {
    gfx::Caps caps = gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal);
    caps.maxActiveLights = 3;
    auto limited = gfx::CreateRecordingDevice(gfx::PresentParameters{}, caps);
    g_Application->SetDevice(limited.get());
    ASSERT_EQ(g_Application->GetMaxActiveLights(), 3);

    auto fireplace = Burning<LampGlowEffect>();
    fireplace->LightOn = 0;
    auto first = Burning<CandleFlameEffect>();
    auto second = Burning<TorchEffect>();
    auto third = Burning<LampHaloEffect>();
    EXPECT_EQ(fireplace->IsLight(), 0);
    int32_t index = 1;
    index = fireplace->EnableLight(index, 1.0f, limited.get());
    EXPECT_EQ(index, 1);
    index = first->EnableLight(index, 1.0f, limited.get());
    index = second->EnableLight(index, 1.0f, limited.get());
    EXPECT_EQ(index, 3);
    index = third->EnableLight(index, 1.0f, limited.get());
    EXPECT_EQ(index, 3) << "no slot left";
    EXPECT_EQ(first->EnableLight(1, 1.0f, nullptr), 1);

    // Disabling walks the same list with the same counting, so it ends at the same index and
    // clears slot 2.
    index = 1;
    for (FlickerLightEffect* effect : std::initializer_list<FlickerLightEffect*>{fireplace.get(), first.get(),
                                                                                 second.get(), third.get()}) {
        index = effect->DisableLight(index, limited.get());
    }
    EXPECT_EQ(index, 3);
    int32_t enabled = 1;
    limited->GetLightEnable(2, &enabled);
    EXPECT_EQ(enabled, 0);
    g_Application->SetDevice(device.get());
}

// Eight of the nine effects give light: the candle, the torch, the lit lamp, the halo, the fire
// and three more candles. With a limit of 1 only slot 0 exists and it is never handed out, so none
// is lit and the index stays 1. With a limit of 8, slots 1 to 7 light the first seven givers, the
// index ends at 8, and the last candle goes without.
TEST_F(FlameTest, LightSlotsBelowTheDeviceLimitOnlyWithLimitsOneAndEight) {
    // Nine light givers in list order, a dark fireplace among them.
    struct Case {
        int32_t limit;
        int32_t nextIndex;
        int32_t lit;
    } cases[] = {{1, 1, 0}, {8, 8, 7}};
    for (const Case& c : cases) {
        gfx::Caps caps = gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal);
        caps.maxActiveLights = static_cast<uint32_t>(c.limit);
        auto limited = gfx::CreateRecordingDevice(gfx::PresentParameters{}, caps);
        g_Application->SetDevice(limited.get());
        ASSERT_EQ(g_Application->GetMaxActiveLights(), c.limit);

        std::vector<std::unique_ptr<SceneEffect>> effects;
        effects.push_back(Burning<CandleFlameEffect>());
        effects.push_back(Burning<TorchEffect>());
        auto fireplace = Burning<LampGlowEffect>();
        fireplace->LightOn = 0;
        effects.push_back(std::move(fireplace));
        effects.push_back(Burning<LampGlowEffect>());
        effects.push_back(Burning<LampHaloEffect>());
        auto fire = std::make_unique<FireEffect>("Fire", object, frame);
        fire->Fade = 1.0f;
        effects.push_back(std::move(fire));
        for (int i = 0; i < 3; ++i) effects.push_back(Burning<CandleFlameEffect>());

        int32_t index = 1;
        for (const auto& effect : effects) index = effect->EnableLight(index, 1.0f, limited.get());
        EXPECT_EQ(index, c.nextIndex) << c.limit;
        int32_t lit = 0;
        // Every enabled slot must lie in 1 up to the limit minus one.
        for (uint32_t slot = 0; slot < 16; ++slot) {
            int32_t enabled = 0;
            limited->GetLightEnable(slot, &enabled);
            lit += enabled;
            if (enabled != 0) {
                EXPECT_GE(slot, 1u) << "slot 0 is the scene's main light";
                EXPECT_LT(slot, static_cast<uint32_t>(c.limit));
            }
        }
        EXPECT_EQ(lit, c.lit) << c.limit;
        // After disabling in the same order all sixteen slots read disabled.
        index = 1;
        for (const auto& effect : effects) index = effect->DisableLight(index, limited.get());
        EXPECT_EQ(index, c.nextIndex) << c.limit;
        for (uint32_t slot = 0; slot < 16; ++slot) {
            int32_t enabled = 0;
            limited->GetLightEnable(slot, &enabled);
            EXPECT_EQ(enabled, 0) << c.limit << " slot " << slot;
        }
        g_Application->SetDevice(device.get());
    }
}

// In 0.1 s glow angle A moves 0.04 from 2π - 0.01 to 2π + 0.03 and wraps to 0.03. Angle B moves
// from 0.01 to -0.03 and wraps to 2π - 0.03. The flame phase goes from 0.99 to 1.05, leaving 0.05.
// The flicker phase goes 0.99 + 0.5 x 0.1 = 1.04, leaving 0.04, and that wrap draws a new speed in
// 0.5 to 0.8. GlowTime only accumulates.
TEST_F(FlameTest, AnglesAndPhasesWrapAndTheFlickerSpeedIsDrawnAnewAtEachWrap) {
    auto candle = Burning<CandleFlameEffect>();
    candle->GlowAngleA = kTwoPi - 0.01f;
    candle->GlowSpinA = 0.4f;
    candle->GlowAngleB = 0.01f;
    candle->GlowSpinB = -0.4f;
    candle->FlamePhase = 0.99f;
    candle->FlickerPhase = 0.99f;
    candle->FlickerSpeed = 0.5f;
    candle->GlowTime = 0.2f;
    candle->Update(0.1f);
    EXPECT_NEAR(candle->GlowAngleA, 0.03f, 1e-4f);
    EXPECT_NEAR(candle->GlowAngleB, kTwoPi - 0.03f, 1e-4f);
    EXPECT_NEAR(candle->FlamePhase, 0.05f, 1e-5f);
    EXPECT_NEAR(candle->FlickerPhase, 0.04f, 1e-5f);
    EXPECT_NEAR(candle->GlowTime, 0.3f, 1e-5f);
    EXPECT_NE(candle->FlickerSpeed, 0.5f);
    EXPECT_GE(candle->FlickerSpeed, 0.5f);
    EXPECT_LE(candle->FlickerSpeed, 0.8f);

    // 0.9 + 1.0 x 0.2 passes 1, so the torch draws a new speed in its own range of 1.0 to 1.5.
    auto torch = Burning<TorchEffect>();
    torch->FlickerPhase = 0.9f;
    torch->FlickerSpeed = 1.0f;
    torch->Update(0.2f);
    EXPECT_GE(torch->FlickerSpeed, 1.0f);
    EXPECT_LE(torch->FlickerSpeed, 1.5f);

    // A dark lamp pulses but does not flicker.
    auto lamp = Burning<LampGlowEffect>();
    // With the light off the flicker phase stays frozen, while the pulse phase still advances and
    // wraps below 1.
    lamp->LightOn = 0;
    lamp->FlickerPhase = 0.5f;
    lamp->PulsePhase = 0.9f;
    lamp->Update(0.8f);
    EXPECT_FLOAT_EQ(lamp->FlickerPhase, 0.5f);
    EXPECT_NEAR(lamp->PulsePhase, 0.1f, 1e-5f);
}

TEST_F(FlameTest, LosingTheFrameFadesEveryClassOutAndTheLampFollowsTheFrameMatrix) {
    auto lamp = Burning<LampGlowEffect>();
    SceneObject& candle = *CurrentLevel().Objects[static_cast<size_t>(object)];
    // Each update copies the object's world matrix into the lamp's frame matrix, so a translation
    // of 2 in x shows in both FrameMatrix and Position.
    candle.WorldMatrix.At(3, 0) = 2.0f;
    lamp->Update(0.01f);
    EXPECT_NEAR(lamp->FrameMatrix.At(3, 0), 2.0f, 1e-5f);
    EXPECT_NEAR(lamp->Position.x, 2.0f, 1e-5f);

    auto halo = Burning<LampHaloEffect>();
    // "Gone" shows a scene without the frame. The first update marks each effect as leaving, and a
    // further 0.25 s finishes the fade and kills it.
    candle.SetState("Gone", 0);
    for (FrameBoundEffect* effect : std::initializer_list<FrameBoundEffect*>{lamp.get(), halo.get()}) {
        effect->Update(0.01f);
        EXPECT_EQ(effect->Leaving, 1);
        effect->Update(0.25f);
        EXPECT_EQ(effect->Dead, 1);
    }
}

TEST_F(FlameTest, DrawsFailWithoutADeviceAndDrawNothingWhileHidden) {
    auto candle = Burning<CandleFlameEffect>();
    auto torch = Burning<TorchEffect>();
    auto lamp = Burning<LampGlowEffect>();
    auto halo = Burning<LampHaloEffect>();
    // These settings give the lamp and halo draw paths assets to use, so the failure must come
    // from the missing device itself.
    lamp->CenterAnimation = 0;
    halo->CenterAnimation = 0;
    lamp->LightModelA = scene;
    const std::initializer_list<SceneEffect*> all = {candle.get(), torch.get(), lamp.get(), halo.get()};
    for (SceneEffect* effect : all) EXPECT_EQ(effect->Draw(1.0f, nullptr), kStatusFail);
    // With the state hidden, every Draw returns success without making a single device call.
    State().Visible = 0;
    device->ClearCallLog();
    for (SceneEffect* effect : all) EXPECT_EQ(effect->Draw(1.0f, device.get()), kStatusOk);
    EXPECT_TRUE(device->GetCallLog().empty());
}

TEST_F(FlameTest, CandleDrawsItsFlameWithOrdinaryBlendingAndBothGlowLayers) {
    // The glow sphere is a box scene using material 0, so the glow's material overrides can be
    // read back afterwards.
    g_GlowSphereScene = BoxScene("GeoSphere01[C]", {-1, -1, -1}, {1, 1, 1});
    g_GlowSphereMaterial = 0;
    ASSERT_NE(g_Application->GetMaterialManager().GetMaterial(0), nullptr);
    auto candle = Burning<CandleFlameEffect>();
    candle->GlowAnimationA = 7;
    candle->GlowAnimationB = 8;
    // A DestBlend of kBlendOne is set before drawing so the test can check that the candle puts it
    // back after drawing with value 6.
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendOne);
    device->ClearCallLog();
    EXPECT_EQ(candle->Draw(1.0f, device.get()), kStatusOk);
    uint32_t blend = 0;
    device->GetRenderState(gfx::RenderState::DestBlend, &blend);
    EXPECT_EQ(blend, gfx::kBlendOne);
    EXPECT_GE(CountCalls("DestBlend, 6"), 1u);
    const Material* material = g_Application->GetMaterialManager().GetMaterial(0);
    // Material 0 is left with the second glow layer's animation, 8, and no texture override.
    EXPECT_EQ(material->GetOverrideAnimation(), 8);
    EXPECT_EQ(material->GetOverrideTexture(), -1);
    // Flame: upright, raised 0.1 in its own space and scaled to the flame size.
    EXPECT_NEAR(candle->FlameMatrix.At(3, 2), 0.1f * 0.16f, 1e-4f);
    // The glow sits raised by 0.04 of its size (4 x the flame size) in front of the flame.
    const Vector3 offset =
        Vector3(candle->GlowMatrix.At(3, 0), candle->GlowMatrix.At(3, 1), candle->GlowMatrix.At(3, 2)) -
        candle->Position;
    EXPECT_NEAR(offset.Length(), 0.04f * 4.0f * 0.16f, 1e-4f);
}

// The tilt is the angle between the flame's up row and world z. Seen level it is 0, from straight
// above it is π/8 (a quarter of π/2), and from 45 degrees up it is π/16. The tiny y offset keeps
// the eye a hair off the exact vertical.
TEST_F(FlameTest, FlameSeenFromStraightAboveTiltsAQuarterOfTheRightAngle) {
    struct Case {
        const char* what;
        Vector3 eye;
        float tilt;
    };
    const Case cases[] = {
        {"level with the flame", Vector3(0.0f, -5.0f, 0.0f), 0.0f},
        {"from straight above", Vector3(0.0f, -0.001f, 5.0f), 3.14159265f / 8.0f},
        {"from 45 degrees up", Vector3(0.0f, -5.0f, 5.0f), 3.14159265f / 16.0f},
    };
    for (const Case& c : cases) {
        PlaceCamera(c.eye, Vector3(0.0f, 0.0f, 0.0f));
        auto torch = Burning<TorchEffect>();
        torch->Draw(1.0f, device.get());
        // The flame's local up axis (row 1), against the scene's up axis z.
        const Vector3 up(torch->FlameMatrix.At(1, 0), torch->FlameMatrix.At(1, 1),
                         torch->FlameMatrix.At(1, 2));
        ASSERT_GT(up.Length(), 0.0f) << c.what;
        EXPECT_NEAR(std::acos(up.z / up.Length()), c.tilt, 1e-3f) << c.what;
    }
}

// The halo's size is 1.5 here. The alpha byte is 255 x 0.75 x 0.25 x NearFade: at full strength
// 47.8 gives 47, at half 23.9 gives 23, and at near + size it is 0. The colour bits stay white
// throughout.
TEST_F(FlameTest, HaloFadesOutAsTheCameraComesWithinHalfItsSizeOfTheNearPlane) {
    g_GlowSphereScene = BoxScene("GeoSphere01[C]", {-1, -1, -1}, {1, 1, 1});
    g_GlowSphereMaterial = 0;
    SceneFrame* sphere = g_Application->GetSceneLoader().GetScene(g_GlowSphereScene);
    ASSERT_GT(sphere->GetChildCount(), 0);
    const Mesh* mesh = sphere->GetChild(0)->Meshes().GetAtIndex(0);
    ASSERT_NE(mesh, nullptr);
    const float nearDistance = g_Application->GetCamera().GetNearDistance();
    struct Case {
        const char* what;
        float distance;
        uint32_t alphaByte;
    };
    // Pulse at the bottom of its wave: 0.75 of the opacity, times the halo's 0.25.
    const Case cases[] = {
        {"at near + 1.5 x size: full", nearDistance + 1.5f * 1.5f, 47},
        {"at near + 1.25 x size: half", nearDistance + 1.25f * 1.5f, 23},
        {"at near + size: gone", nearDistance + 1.5f, 0},
    };
    for (const Case& c : cases) {
        PlaceCamera(Vector3(0.0f, -c.distance, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
        auto halo = Burning<LampHaloEffect>();
        halo->PulsePhase = 0.0f;
        // The vertex colour is reset before each draw so every case reads only the alpha that draw
        // wrote.
        sphere->SetVertexColour(0, 0, 0, 1.0f);
        EXPECT_EQ(halo->Draw(1.0f, device.get()), kStatusOk) << c.what;
        EXPECT_EQ(mesh->GetDiffuseColor() >> 24, c.alphaByte) << c.what;
        EXPECT_EQ(mesh->GetDiffuseColor() & 0xFFFFFFu, 0xFFFFFFu) << c.what;
    }
}

}  // namespace
