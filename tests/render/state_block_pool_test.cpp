// The state block pool and its five presets on the recording device.

#include "core/status.h"
#include "sprite_fixture.h"

namespace {

using gfx::RenderState;
using gfx::StageState;

// Runs against the fixture's device with its call log. Tests read that log through CountCalls and
// Calls, and the device's current states through RenderStateOf and StageStateOf.
class StateBlockPoolTest : public SpriteTest {
  protected:
    StateBlockPool& Pool() { return g_Application->GetStateBlockPool(); }

    // The aspect stays 800 / 600 in every test, while the texture caps and the light maximum vary.
    StatePresetSettings Settings(uint32_t textureCaps = 0, uint32_t maxLights = 8) const {
        StatePresetSettings settings;
        settings.aspect = 800.0f / 600.0f;
        settings.textureCaps = textureCaps;
        settings.maxActiveLights = maxLights;
        return settings;
    }
};

TEST_F(StateBlockPoolTest, PresetsAreFiveAndAnIndexPastThemTouchesNoDevice) {
    ASSERT_EQ(RecordStatePresets(Pool(), Settings()), kStatusOk);
    EXPECT_EQ(Pool().GetCount(), 5);
    EXPECT_EQ(CountCalls("CreateStateBlock"), 5u);
    // Cleared so that any device call made by the rejected Apply calls below would show.
    device->ClearCallLog();
    EXPECT_EQ(Pool().Apply(5), kStatusFail);
    EXPECT_EQ(Pool().Apply(-1), kStatusFail);
    EXPECT_TRUE(device->GetCallLog().empty());
    // Recording again replaces them.
    ASSERT_EQ(RecordStatePresets(Pool(), Settings()), kStatusOk);
    EXPECT_EQ(Pool().GetCount(), 5);
    // Recording again deletes the five earlier blocks through the device.
    EXPECT_EQ(CountCalls("DeleteStateBlock"), 5u);
}

// One row of expected states after applying a preset. magFilter is also expected for MinFilter and
// for stage 1, and addressU also for stage 1's AddressV.
struct PresetCase {
    int32_t preset;
    uint32_t lighting, zEnable, zWrite, alphaBlend, alphaTest, srcBlend, destBlend, cull, ambient;
    uint32_t magFilter, addressU;
};

class PresetContentTest : public StateBlockPoolTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetContentTest, EachPresetHoldsItsStates) {
    ASSERT_EQ(RecordStatePresets(Pool(), Settings()), kStatusOk);
    // Scramble the states, then apply the preset.
    device->SetRenderState(RenderState::SrcBlend, gfx::kBlendZero);
    device->SetRenderState(RenderState::CullMode, gfx::kCullCcw);
    device->SetTextureStageState(0, StageState::MagFilter, gfx::kFilterAnisotropic);
    ASSERT_EQ(Pool().Apply(GetParam().preset), 0);
    const PresetCase& c = GetParam();
    EXPECT_EQ(RenderStateOf(RenderState::Lighting), c.lighting);
    EXPECT_EQ(RenderStateOf(RenderState::ZEnable), c.zEnable);
    EXPECT_EQ(RenderStateOf(RenderState::ZWriteEnable), c.zWrite);
    EXPECT_EQ(RenderStateOf(RenderState::AlphaBlendEnable), c.alphaBlend);
    EXPECT_EQ(RenderStateOf(RenderState::AlphaTestEnable), c.alphaTest);
    EXPECT_EQ(RenderStateOf(RenderState::SrcBlend), c.srcBlend);
    EXPECT_EQ(RenderStateOf(RenderState::DestBlend), c.destBlend);
    EXPECT_EQ(RenderStateOf(RenderState::CullMode), c.cull);
    EXPECT_EQ(RenderStateOf(RenderState::Ambient), c.ambient);
    EXPECT_EQ(StageStateOf(0, StageState::MagFilter), c.magFilter);
    EXPECT_EQ(StageStateOf(0, StageState::MinFilter), c.magFilter);
    EXPECT_EQ(StageStateOf(1, StageState::MagFilter), c.magFilter);
    EXPECT_EQ(StageStateOf(0, StageState::AddressU), c.addressU);
    EXPECT_EQ(StageStateOf(1, StageState::AddressV), c.addressU);
    // Checked the same way for every preset: modulated alpha on stage 0 and texture coordinate set
    // 1 on stage 1.
    EXPECT_EQ(StageStateOf(0, StageState::AlphaOp), gfx::kTopModulate);
    EXPECT_EQ(StageStateOf(1, StageState::TexCoordIndex), 1u);
    // After applying any of the five presets, light 0 reads as on and light 8 as off. With the
    // default maximum of 8, lights 1 to 8 are the ones the recording switches off.
    int32_t enabled = 0;
    device->GetLightEnable(0, &enabled);
    EXPECT_NE(enabled, 0);
    device->GetLightEnable(8, &enabled);
    EXPECT_EQ(enabled, 0);
}

// The rows differ where the presets do. Preset 1 filters by point, 2 turns blending off, and 3
// adds with a destination factor of One. Preset 4 is lit, depth-tested and culled clockwise, with
// wrap addressing and blending off.
INSTANTIATE_TEST_SUITE_P(
    Presets, PresetContentTest,
    ::testing::Values(PresetCase{0, 0, gfx::kZFalse, 0, 1, 1, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha,
                                 gfx::kCullNone, 0x77777777u, gfx::kFilterLinear, gfx::kAddressClamp},
                      PresetCase{1, 0, gfx::kZFalse, 0, 1, 1, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha,
                                 gfx::kCullNone, 0x77777777u, gfx::kFilterPoint, gfx::kAddressClamp},
                      PresetCase{2, 0, gfx::kZFalse, 0, 0, 1, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha,
                                 gfx::kCullNone, 0x77777777u, gfx::kFilterLinear, gfx::kAddressClamp},
                      PresetCase{3, 0, gfx::kZFalse, 0, 1, 1, gfx::kBlendSrcAlpha, gfx::kBlendOne,
                                 gfx::kCullNone, 0x77777777u, gfx::kFilterLinear, gfx::kAddressClamp},
                      PresetCase{4, 1, gfx::kZTrue, 1, 0, 0, gfx::kBlendOne, gfx::kBlendOne, gfx::kCullCw,
                                 0x22222222u, gfx::kFilterLinear, gfx::kAddressWrap}));

TEST_F(StateBlockPoolTest, PresetsCarryTheirTransformsAndLights) {
    ASSERT_EQ(RecordStatePresets(Pool(), Settings()), kStatusOk);
    gfx::Light light;
    gfx::Matrix projection;
    // The 2D preset's light points at (300, _, 500); the 3D preset's at the negation.
    Pool().Apply(kPreset2DAlpha);
    device->GetLight(0, &light);
    EXPECT_EQ(light.type, gfx::LightType::Directional);
    EXPECT_EQ(light.direction.x, 300.0f);
    EXPECT_EQ(light.direction.z, 500.0f);
    device->GetTransform(gfx::TransformType::Projection, &projection);
    // Element [3][2] of the projection is compared between the two presets, so the 3D preset must
    // carry a projection of its own.
    const float nearOf2D = projection.m[3][2];
    Pool().Apply(kPreset3DScene);
    device->GetLight(0, &light);
    EXPECT_EQ(light.direction.x, -300.0f);
    EXPECT_EQ(light.direction.z, -500.0f);
    device->GetTransform(gfx::TransformType::Projection, &projection);
    EXPECT_NE(projection.m[3][2], nearOf2D);
    // The recording leaves preset 4's states on the device.
}

TEST_F(StateBlockPoolTest, CameraCallbackSetsTheProjectionOfPresetsZeroAndFour) {
    StatePresetSettings settings = Settings();
    std::vector<std::array<float, 4>> calls;
    settings.setCamera = [&](float fov, float aspect, float zNear, float zFar) {
        calls.push_back({fov, aspect, zNear, zFar});
    };
    ASSERT_EQ(RecordStatePresets(Pool(), settings), kStatusOk);
    // The callback runs twice, in order: first with preset 0's values, then with preset 4's. The
    // numbers are compared exactly.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::array<float, 4>{0.6021386f, 800.0f / 600.0f, 0.1f, 100.0f}));
    EXPECT_EQ(calls[1], (std::array<float, 4>{1.0471976f, 800.0f / 600.0f, 1.0f, 20.0f}));
}

TEST_F(StateBlockPoolTest, SquareOnlyDeviceKeepsLinearFilteringInPresetOne) {
    // With square-only texture caps, preset 1 must apply exactly the same states as preset 0.
    ASSERT_EQ(RecordStatePresets(Pool(), Settings(gfx::kTextureCapsSquareOnly)), kStatusOk);
    // Applies a preset, then reads nine render states and six states on each of stages 0 and 1: 21
    // values in a fixed order.
    auto snapshot = [&](int32_t preset) {
        Pool().Apply(preset);
        std::vector<uint32_t> values;
        for (RenderState state :
             {RenderState::Lighting, RenderState::ZEnable, RenderState::ZWriteEnable,
              RenderState::AlphaBlendEnable, RenderState::AlphaTestEnable, RenderState::SrcBlend,
              RenderState::DestBlend, RenderState::Ambient, RenderState::CullMode}) {
            values.push_back(RenderStateOf(state));
        }
        for (uint32_t stage = 0; stage < 2; ++stage) {
            for (StageState state : {StageState::MagFilter, StageState::MinFilter, StageState::MipFilter,
                                     StageState::AddressU, StageState::AddressV, StageState::AlphaOp}) {
                values.push_back(StageStateOf(stage, state));
            }
        }
        return values;
    };
    EXPECT_EQ(snapshot(kPreset2DAlphaPoint), snapshot(kPreset2DAlpha));
}

TEST_F(StateBlockPoolTest, LightsUpToTheMaximumAreDisabled) {
    ASSERT_EQ(RecordStatePresets(Pool(), Settings(0, 3)), kStatusOk);
    // Light 0 on and lights 1 to 3 off, in presets 0 and 4.
    const std::vector<std::string> once = {"LightEnable(0, 1)", "LightEnable(1, 0)", "LightEnable(2, 0)",
                                           "LightEnable(3, 0)"};
    // Calls keeps the order of the log, so the vector comparison fails on any extra, missing or
    // reordered LightEnable call.
    std::vector<std::string> expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(Calls("LightEnable"), expected);
}

TEST_F(StateBlockPoolTest, CreateKindsSelectTheBlockType) {
    struct Case {
        int32_t kind;
        std::string call;
    };
    // Kinds 0, 1 and 2 select full, pixel and vertex blocks; an unknown kind such as 7 falls back
    // to a full block.
    const Case cases[] = {{0, "CreateStateBlock(All)"},
                          {1, "CreateStateBlock(PixelState)"},
                          {2, "CreateStateBlock(VertexState)"},
                          {7, "CreateStateBlock(All)"}};
    for (const Case& c : cases) {
        device->ClearCallLog();
        const int32_t index = Pool().Create(c.kind);
        // Each new block is appended, so its index is the count minus one.
        EXPECT_EQ(index, Pool().GetCount() - 1);
        EXPECT_EQ(Calls("CreateStateBlock"), std::vector<std::string>{c.call});
    }
}

TEST_F(StateBlockPoolTest, FailuresAppendNothing) {
    // Only the next CreateStateBlock fails. The first Create returns -1 and appends nothing; the
    // second succeeds and gets index 0.
    device->FailCalls("CreateStateBlock", 1);
    EXPECT_EQ(Pool().Create(0), -1);
    EXPECT_EQ(Pool().GetCount(), 0);
    EXPECT_EQ(Pool().Create(0), 0);

    // Without a device every operation fails, recording the presets included.
    g_Application->SetDevice(nullptr);
    EXPECT_EQ(Pool().Create(0), -1);
    EXPECT_EQ(Pool().BeginRecord(), -1);
    EXPECT_EQ(Pool().Apply(0), kStatusFail);
    EXPECT_EQ(Pool().Capture(0), kStatusFail);
    EXPECT_EQ(Pool().Delete(0), kStatusFail);
    EXPECT_EQ(RecordStatePresets(Pool(), Settings()), kStatusFail);
    // Restored so the fixture's own teardown finds the device.
    g_Application->SetDevice(device.get());
}

TEST_F(StateBlockPoolTest, DeletingWhileTheDeviceIsLostSkipsTheDeviceButEmptiesThePool) {
    ASSERT_EQ(RecordStatePresets(Pool(), Settings()), kStatusOk);
    g_Application->SetDeviceLost(1);
    device->ClearCallLog();
    // While the device is lost, deleting one block reports success yet leaves the block and its
    // token in place. DeleteAll empties the pool without a single device call.
    EXPECT_EQ(Pool().Delete(2), kStatusOk);
    EXPECT_EQ(Pool().GetCount(), 5);
    EXPECT_NE(Pool().GetToken(2), 0u);
    EXPECT_EQ(Pool().DeleteAll(), kStatusOk);
    EXPECT_EQ(Pool().GetCount(), 0);
    EXPECT_EQ(CountCalls("DeleteStateBlock"), 0u);
    g_Application->SetDeviceLost(0);

    ASSERT_EQ(RecordStatePresets(Pool(), Settings()), kStatusOk);
    device->ClearCallLog();
    // Once the device is back, invalidating deletes all five blocks through the device and empties
    // the pool.
    EXPECT_EQ(Pool().InvalidateDeviceObjects(), kStatusOk);
    EXPECT_EQ(Pool().GetCount(), 0);
    EXPECT_EQ(CountCalls("DeleteStateBlock"), 5u);
}

TEST_F(StateBlockPoolTest, AnOpenRecordingIsClosedBeforeTheNextOperation) {
    Pool().Create(0);
    // The recording takes the next slot, 1, and stays open.
    EXPECT_EQ(Pool().BeginRecord(), 1);
    EXPECT_EQ(Pool().GetRecordingIndex(), 1);
    device->SetRenderState(RenderState::CullMode, gfx::kCullCcw);
    device->ClearCallLog();
    // Apply closes the open recording first. The log then holds exactly EndStateBlock followed by
    // ApplyStateBlock with preset 0's token.
    EXPECT_EQ(Pool().Apply(0), 0);
    // The recording was ended (appending its block) before preset 0 was applied.
    EXPECT_EQ(Pool().GetCount(), 2);
    EXPECT_EQ(Pool().GetRecordingIndex(), -1);
    ASSERT_EQ(device->GetCallLog().size(), 2u);
    EXPECT_EQ(device->GetCallLog()[0].name, "EndStateBlock");
    EXPECT_EQ(device->GetCallLog()[1].Text(), "ApplyStateBlock(" + std::to_string(Pool().GetToken(0)) + ")");
    // Applying the recorded block sets what was recorded.
    EXPECT_EQ(Pool().Apply(1), 0);
    EXPECT_EQ(RenderStateOf(RenderState::CullMode), gfx::kCullCcw);
    // With no recording open, EndRecord returns -1.
    EXPECT_EQ(Pool().EndRecord(), -1);
}

}  // namespace
