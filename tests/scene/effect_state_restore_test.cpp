// Every Draw and DrawOpaque of the decoration effects leaves the render states and texture-stage
// states as it found them, on every way out: assets missing or present, hidden, faded out,
// looking away.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "leveldata/object_state.h"
#include "leveldata/well_known_assets.h"
#include "platform/gfx_types.h"
#include "scene/butterfly_effect.h"
#include "scene/caustic_effect.h"
#include "scene/fire_effect.h"
#include "scene/fish_effect.h"
#include "scene/flame_effect.h"
#include "scene/fog_effect.h"
#include "scene/highlight_effect.h"
#include "scene/page_transition_effect.h"
#include "scene/sparkle_effect.h"
#include "scene/water_flow_effect.h"
#include "scene_env.h"

namespace {

// A flattened copy of every render state and every texture-stage state, compared with the
// defaulted ==.
struct DeviceStates {
    std::vector<uint32_t> render;
    std::vector<uint32_t> stages;
    bool operator==(const DeviceStates&) const = default;
};

// Reads render states 0 to kRenderStateCount − 1, then each stage in order with all of its states,
// so stages[stage × kStageStateCount + s] holds state s of that stage.
DeviceStates Snapshot(gfx::Device* device) {
    DeviceStates states;
    for (uint32_t s = 0; s < gfx::kRenderStateCount; ++s) {
        uint32_t value = 0;
        device->GetRenderState(static_cast<gfx::RenderState>(s), &value);
        states.render.push_back(value);
    }
    for (uint32_t stage = 0; stage < gfx::kMaxTextureStages; ++stage) {
        for (uint32_t s = 0; s < gfx::kStageStateCount; ++s) {
            uint32_t value = 0;
            device->GetTextureStageState(stage, static_cast<gfx::StageState>(s), &value);
            states.stages.push_back(value);
        }
    }
    return states;
}

// The render states and texture-stage states that differ, by index.
std::string Differences(const DeviceStates& before, const DeviceStates& after) {
    // Both snapshots come from Snapshot, so the vectors have equal lengths and can be indexed
    // together; an empty result means nothing differs.
    std::string out;
    for (size_t i = 0; i < before.render.size(); ++i) {
        if (before.render[i] != after.render[i]) out += " render state " + std::to_string(i);
    }
    for (size_t i = 0; i < before.stages.size(); ++i) {
        if (before.stages[i] != after.stages[i]) out += " stage state " + std::to_string(i);
    }
    return out;
}

class StateRestoreTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The host's only state uses this scene, so every frame-bound effect finds its Anchor01
        // frame here.
        anchorScene = BoxScene("Anchor01", {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
        // This box stands in for every well-known model whenever a case has assets present.
        model = BoxScene("GeoSphere01[C]", {-1, -1, -1}, {1, 1, 1});
        object = AddModelObject("Host", {{"Shown", anchorScene}});
        frame = FrameId(anchorScene, "Anchor01");
    }
    void TearDown() override {
        // Sets the globals back to −1 so the box model does not reach later tests.
        UseAssets(false);
        SceneTest::TearDown();
    }

    // Every well-known model the effects draw: the box model, or none.
    void UseAssets(bool present) {
        // An id and material of −1 mark missing assets, which every Draw path must handle on the
        // "assets missing" case.
        const int32_t id = present ? model : -1;
        const int32_t material = present ? 0 : -1;
        for (int32_t* scene :
             {&g_GlowSphereScene, &g_FlatQuadScene, &g_FlameSphereScene, &g_CausticScene,
              &g_FountainWaterScene, &g_PageOverlaySceneA, &g_PageOverlaySceneB, &g_InterfaceBallScene}) {
            *scene = id;
        }
        // Every entry of both arrays is set, so no butterfly or snowflake slot keeps an id from an
        // earlier case.
        for (int32_t& scene : g_ButterflyScenes) scene = id;
        for (int32_t& scene : g_SnowflakeScenes) scene = id;
        g_GlowSphereMaterial = material;
        g_FlatQuadMaterial = material;
    }

    // Each built effect on the host, brought to a drawable state.
    std::vector<std::unique_ptr<SceneEffect>> Effects() {
        std::vector<std::unique_ptr<SceneEffect>> effects;
        // Sets Fade to 1 so frame-bound effects skip their fade-in; the puffs, highlight and page
        // effects below are pushed directly without it.
        auto bound = [&](auto effect) {
            effect->Fade = 1.0f;
            effects.push_back(std::move(effect));
        };
        bound(std::make_unique<CandleFlameEffect>("CandleFlame", object, frame));
        bound(std::make_unique<TorchEffect>("Torch", object, frame));
        auto glow = std::make_unique<LampGlowEffect>("Lamp", object, frame);
        // Copied from the global at build time, so UseAssets must run before Effects for the lamp
        // to follow the case.
        glow->LightModelA = g_GlowSphereScene;
        glow->LightModelB = g_GlowSphereScene;
        glow->CenterAnimation = 0;
        bound(std::move(glow));
        auto halo = std::make_unique<LampHaloEffect>("Lamp", object, frame);
        halo->CenterAnimation = 0;
        bound(std::move(halo));
        bound(std::make_unique<FireEffect>("Fire", object, frame));
        auto flat = std::make_unique<FireEffect>("Fire", object, frame);
        // A second fire with FlatFlame set, so both flame drawing paths are checked.
        flat->FlatFlame = 1;
        bound(std::move(flat));
        bound(std::make_unique<CausticEffect>("Caustic", object, frame));
        bound(std::make_unique<FogEffect>("Fog", object, frame));
        bound(std::make_unique<WaterFlowEffect>("Fountain", object, frame));
        auto fish = std::make_unique<FishEffect>("Fish", object, frame);
        // Forty 0.1 s updates run the fish for 4 s before drawing.
        for (int i = 0; i < 40; ++i) fish->Update(0.1f);
        bound(std::move(fish));
        auto butterflies = std::make_unique<ButterflyEffect>("ButterFly", object, frame);
        butterflies->Update(0.1f);
        bound(std::move(butterflies));
        auto snow = std::make_unique<SnowEffect>("Snow", object, frame);
        // Twenty flakes are filled at once with FadeIn 1, so they draw at full strength without
        // waiting for snowfall updates.
        snow->FlakeCount = 20;
        snow->FillFlakes();
        for (auto& flake : snow->Flakes) flake->FadeIn = 1.0f;
        bound(std::move(snow));
        effects.push_back(std::make_unique<TransparentObjectEffect>("TransparentObject", object));
        // Lifetime 4 and size 0.5 at the host's position; one 1 s update leaves it a quarter of
        // the way through its life.
        auto puff = std::make_unique<SmokePuff>(-1, Position(), Vector3(), 0xFFFFFF, 0, 4.0f, 0.5f);
        puff->Update(1.0f);
        effects.push_back(std::move(puff));
        // Lifetime 10 with bounds of ±5 on each axis; the 5 s update puts it at mid-life.
        auto fogPuff = std::make_unique<FogPuff>(-1, Position(), Vector3(), 0xFFFFFF, 0, 10.0f, 1.0f, -5, 5,
                                                 -5, 5, -5, 5);
        fogPuff->Update(5.0f);
        effects.push_back(std::move(fogPuff));
        auto highlight = std::make_unique<HighlightEffect>(object);
        highlight->Update(0.01f);
        effects.push_back(std::move(highlight));
        auto startUp = std::make_unique<StartUpEffect>("StartUp", object);
        // Start followed by Progress 0.5 puts each page transition halfway through.
        startUp->Start();
        startUp->Progress = 0.5f;
        effects.push_back(std::move(startUp));
        auto startPage = std::make_unique<StartPageEffect>("StartPage", object);
        startPage->Start();
        startPage->Progress = 0.5f;
        effects.push_back(std::move(startPage));
        auto finishUp = std::make_unique<FinishUpEffect>("FinishUp", object);
        finishUp->Start();
        finishUp->Progress = 0.5f;
        effects.push_back(std::move(finishUp));
        auto finishPage = std::make_unique<FinishPageEffect>("FinishPage", object);
        finishPage->Start();
        finishPage->Progress = 0.5f;
        effects.push_back(std::move(finishPage));
        return effects;
    }

    // Reads the level's first object rather than the stored object id.
    Vector3 Position() { return CurrentLevel().Objects[0]->GetPosition(); }
    ObjectState& State() { return *CurrentLevel().Objects[0]->GetCurrentState(); }

    int32_t anchorScene = -1;
    int32_t model = -1;
    int32_t object = -1;
    int32_t frame = -1;
};

TEST_F(StateRestoreTest, EveryDrawRestoresTheStatesItChangesOnEveryReturnPath) {
    struct Case {
        const char* what;
        bool assets;
        float alpha;
        int visible;
        Vector3 lookAt;
    } cases[] = {
        {"assets present, in view", true, 1.0f, 1, Vector3(0.0f, 0.0f, 2.0f)},
        {"assets missing", false, 1.0f, 1, Vector3(0.0f, 0.0f, 2.0f)},
        {"faded out", true, 0.0f, 1, Vector3(0.0f, 0.0f, 2.0f)},
        {"host hidden", true, 1.0f, 0, Vector3(0.0f, 0.0f, 2.0f)},
        {"looking away", true, 1.0f, 1, Vector3(0.0f, -30.0f, 2.0f)},
    };
    for (const Case& c : cases) {
        UseAssets(c.assets);
        // The camera sits 12 behind the origin; looking at y = 0 keeps the host in view, and y =
        // −30 turns the view away from it.
        PlaceCamera(Vector3(0.0f, -12.0f, 3.0f), c.lookAt);
        State().Visible = c.visible;
        auto effects = Effects();
        // Only the first case meets all four conditions; a lookAt.y of 0 marks the in-view cases.
        const bool fullPath = c.assets && c.alpha > 0.0f && c.visible != 0 && c.lookAt.y == 0.0f;
        // The blended pass's states, then a few the effects might touch set to odd values.
        device->SetRenderState(gfx::RenderState::Lighting, 0);
        device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
        device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
        device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendOne);
        device->SetRenderState(gfx::RenderState::Ambient, 0xFFFFFFFF);
        // Clears the log after the setup calls, so the counts below cover only the effects' own
        // calls.
        device->ClearCallLog();
        for (size_t i = 0; i < effects.size(); ++i) {
            SceneEffect& effect = *effects[i];
            // Marks where this effect's calls begin in the shared log.
            const size_t logged = device->GetCallLog().size();
            const DeviceStates before = Snapshot(device.get());
            effect.Draw(c.alpha, device.get());
            const DeviceStates afterDraw = Snapshot(device.get());
            // Draw must leave every state exactly as the snapshot taken before it.
            EXPECT_TRUE(afterDraw == before)
                << c.what << ", effect " << i << " Draw:" << Differences(before, afterDraw);
            // DrawOpaque is compared against the same earlier snapshot, so the two calls together
            // must leave nothing changed.
            effect.DrawOpaque(c.alpha, device.get());
            const DeviceStates afterOpaque = Snapshot(device.get());
            EXPECT_TRUE(afterOpaque == before)
                << c.what << ", effect " << i << " DrawOpaque:" << Differences(before, afterOpaque);
            // A SetRenderState call counts even when a later call restores the value, which is how
            // the full path changes states yet passes the checks above.
            size_t changed = 0;
            for (size_t k = logged; k < device->GetCallLog().size(); ++k) {
                changed += device->GetCallLog()[k].name == "SetRenderState" ? 1 : 0;
            }
            // All but the fog, the see-through object and the 2D highlight change states on
            // their full path: that path did run.
            const bool changesNothing = dynamic_cast<FogEffect*>(&effect) != nullptr ||
                                        dynamic_cast<TransparentObjectEffect*>(&effect) != nullptr ||
                                        dynamic_cast<HighlightEffect*>(&effect) != nullptr;
            if (fullPath && !changesNothing) {
                EXPECT_GT(changed, 0u) << "effect " << i;
            }
        }
        // Totals across every effect in this case, checked only on the full path.
        size_t stateChanges = 0;
        size_t draws = 0;
        for (const auto& call : device->GetCallLog()) {
            stateChanges += call.name == "SetRenderState" ? 1 : 0;
            // A substring match, so any call whose name contains either word counts once.
            draws += call.name.find("DrawPrimitive") != std::string::npos ||
                             call.name.find("DrawIndexedPrimitive") != std::string::npos
                         ? 1
                         : 0;
        }
        if (fullPath) {
            // The full paths did run.
            EXPECT_GE(stateChanges, 10u);
            EXPECT_GE(draws, 10u);
        }
    }
}

}  // namespace
