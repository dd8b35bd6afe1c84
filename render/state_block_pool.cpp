/*
 * Keeps a growable list of device state-block tokens, each addressed by its position, and records
 * the five preset blocks into it. Every pool operation first calls EndRecord, so a recording left
 * open by BeginRecord is appended as a block before the next operation runs. The device is fetched
 * from the application on each call, and without one the operations fail without touching the
 * list. Preset recording sets states directly on the device and then captures the whole state with
 * Create(0), so after DeleteAll empties the list, each preset's index is the order of its Create
 * call.
 */
#include "render/state_block_pool.h"

#include <cstring>

#include "core/application.h"
#include "core/matrix.h"
#include "core/status.h"
#include "platform/gfx_device.h"

namespace {

// Null when there is no application object, so every caller checks the result before using it.
gfx::Device* AppDevice() {
    return g_Application != nullptr ? g_Application->GetDevice() : nullptr;
}

}  // namespace

StateBlockPool::StateBlockPool() {
    // Reserves capacity only; the pool starts empty.
    tokens.reserve(1000);
}

StateBlockPool::~StateBlockPool() {
    // Each block is handed back to the device; without a device, Delete makes no device call.
    DeleteAll();
}

bool StateBlockPool::IsValidIndex(int32_t index) const {
    // Indices are positions in tokens, so -1 and anything at or past the size are rejected.
    return index >= 0 && index < static_cast<int32_t>(tokens.size());
}

uint32_t StateBlockPool::GetToken(int32_t index) const {
    return IsValidIndex(index) ? tokens[index] : 0;
}

// The EndRecord call may append a recorded block first, so the index returned here already counts
// it.
int32_t StateBlockPool::Create(int32_t kind) {
    EndRecord();
    gfx::Device* device = AppDevice();
    if (device == nullptr) return -1;
    gfx::StateBlockType type = gfx::StateBlockType::All;
    if (kind == 1) type = gfx::StateBlockType::PixelState;
    if (kind == 2) type = gfx::StateBlockType::VertexState;
    uint32_t token = 0;
    // On failure nothing is pushed, so the indices of the blocks already held stay unchanged.
    if (Failed(device->CreateStateBlock(type, &token))) return -1;
    tokens.push_back(token);
    // The new token is last, so its index is size minus one; after the five presets the next
    // Create returns 5.
    return static_cast<int32_t>(tokens.size()) - 1;
}

int32_t StateBlockPool::Apply(int32_t index) {
    EndRecord();
    gfx::Device* device = AppDevice();
    if (device == nullptr || !IsValidIndex(index)) return kStatusFail;
    return device->ApplyStateBlock(tokens[index]);
}

int32_t StateBlockPool::Capture(int32_t index) {
    EndRecord();
    gfx::Device* device = AppDevice();
    if (device == nullptr || !IsValidIndex(index)) return kStatusFail;
    return device->CaptureStateBlock(tokens[index]);
}

int32_t StateBlockPool::Delete(int32_t index) {
    EndRecord();
    gfx::Device* device = AppDevice();
    if (device == nullptr || !IsValidIndex(index)) return kStatusFail;
    // While the device is lost, the token is not passed to the device, and the slot stays in the
    // list, so later indices keep their meaning.
    if (g_Application->IsDeviceLost() != 0) return kStatusOk;
    return device->DeleteStateBlock(tokens[index]);
}

int32_t StateBlockPool::DeleteAll() {
    EndRecord();
    // Per-index results are ignored; each Delete's own EndRecord does nothing because the
    // recording was closed above, so an open recording's block is deleted along with the rest.
    for (int32_t index = 0; index < static_cast<int32_t>(tokens.size()); ++index) Delete(index);
    // Clearing after the loop restarts numbering, so the next block created gets index 0.
    tokens.clear();
    return kStatusOk;
}

int32_t StateBlockPool::BeginRecord() {
    EndRecord();
    gfx::Device* device = AppDevice();
    // On failure recordingIndex stays -1, because EndRecord just reset it.
    if (device == nullptr || Failed(device->BeginStateBlock())) return -1;
    // The predicted index holds because every other operation calls EndRecord before it can push a
    // token, so nothing else lands first.
    recordingIndex = static_cast<int32_t>(tokens.size());
    return recordingIndex;
}

int32_t StateBlockPool::EndRecord() {
    if (recordingIndex == -1) return -1;
    // Cleared before any device call, so a missing device or a refused EndStateBlock drops the
    // recording instead of leaving it open.
    recordingIndex = -1;
    gfx::Device* device = AppDevice();
    if (device == nullptr) return -1;
    uint32_t token = 0;
    if (Failed(device->EndStateBlock(&token))) return -1;
    tokens.push_back(token);
    return static_cast<int32_t>(tokens.size()) - 1;
}

int32_t StateBlockPool::InitDeviceObjects() {
    // Only closes a pending recording; no blocks are created here.
    EndRecord();
    return kStatusOk;
}

int32_t StateBlockPool::RestoreDeviceObjects() {
    EndRecord();
    return kStatusOk;
}

int32_t StateBlockPool::InvalidateDeviceObjects() {
    // After this the pool is empty, so Apply fails for every preset number until the presets are
    // recorded again.
    EndRecord();
    DeleteAll();
    return kStatusOk;
}

// ---- Presets --------------------------------------------------------------------------------

gfx::Material StatePresetSettings::DefaultMaterial() {
    gfx::Material material;
    // Only diffuse and ambient are set; every other member keeps gfx::Material's own defaults.
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    return material;
}

namespace {

using gfx::RenderState;
using gfx::StageState;

void SetCamera(gfx::Device* device, const StatePresetSettings& settings, float fieldOfView, float zNear,
               float zFar) {
    // A caller-supplied camera takes over completely, and no projection is set here.
    if (settings.setCamera) {
        settings.setCamera(fieldOfView, settings.aspect, zNear, zFar);
        return;
    }
    Matrix4 projection;
    MatrixPerspectiveFovRH(&projection, fieldOfView, settings.aspect, zNear, zFar);
    gfx::Matrix matrix;
    // Copies the raw elements, so the two matrix types must share the element layout that sizeof
    // matrix.m covers.
    std::memcpy(matrix.m, projection.m, sizeof matrix.m);
    device->SetTransform(gfx::TransformType::Projection, matrix);
}

void SetLights(gfx::Device* device, const StatePresetSettings& settings, gfx::Vec3 direction) {
    gfx::Light light;
    light.type = gfx::LightType::Directional;
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.direction = direction;
    device->SetLight(0, light);
    device->LightEnable(0, true);
    // Lights 1 through maxActiveLights inclusive are turned off; with the default of 1 only light
    // 1 is, and with 0 none are.
    for (uint32_t index = 1; index <= settings.maxActiveLights; ++index) device->LightEnable(index, false);
}

void SetStageFilters(gfx::Device* device, uint32_t stage, uint32_t filter, uint32_t address) {
    device->SetTextureStageState(stage, StageState::MagFilter, filter);
    device->SetTextureStageState(stage, StageState::MinFilter, filter);
    device->SetTextureStageState(stage, StageState::MipFilter, filter);
    device->SetTextureStageState(stage, StageState::AddressU, address);
    device->SetTextureStageState(stage, StageState::AddressV, address);
}

// Shared by presets 0 and 1, and reaches presets 2 and 3 through Apply(kPreset2DAlpha): lighting
// and depth are off, and colour is blended by source alpha over inverse source alpha.
void Set2DBlendStates(gfx::Device* device) {
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::ZEnable, gfx::kZFalse);
    device->SetRenderState(RenderState::ZWriteEnable, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::AlphaTestEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
}

void RecordPreset0(gfx::Device* device, const StatePresetSettings& settings) {
    if (settings.setMultisample) device->SetRenderState(RenderState::MultisampleAntialias, 1);
    Set2DBlendStates(device);
    device->SetRenderState(RenderState::Ambient, settings.ambient2D);
    device->SetRenderState(RenderState::CullMode, gfx::kCullNone);
    for (uint32_t stage = 0; stage < 2; ++stage) {
        // Stage 1 reads texture coordinate set 1; stage 0 is not given a coordinate index here.
        if (stage == 1) device->SetTextureStageState(1, StageState::TexCoordIndex, 1);
        SetStageFilters(device, stage, gfx::kFilterLinear, gfx::kAddressClamp);
        device->SetTextureStageState(stage, StageState::BorderColor, 0);
        // Both stages multiply the incoming value by the texture for colour and alpha arguments,
        // while the colour operation itself is left as the device holds it.
        device->SetTextureStageState(stage, StageState::AlphaOp, gfx::kTopModulate);
        device->SetTextureStageState(stage, StageState::ColorArg1, gfx::kTaCurrent);
        device->SetTextureStageState(stage, StageState::ColorArg2, gfx::kTaTexture);
        device->SetTextureStageState(stage, StageState::AlphaArg1, gfx::kTaCurrent);
        device->SetTextureStageState(stage, StageState::AlphaArg2, gfx::kTaTexture);
    }
    device->SetTransform(gfx::TransformType::World, gfx::Matrix::Identity());
    SetCamera(device, settings, 0.6021386f, 0.1f, 100.0f);
    device->SetMaterial(settings.material);
    SetLights(device, settings, {300.0f, -300.0f, 500.0f});
}

void RecordPreset1(gfx::Device* device, const StatePresetSettings& settings) {
    // Builds on the device state left by preset 0, since only the blend states and stage 0's alpha
    // operation are set again, so the block captured next still holds preset 0's camera, lights
    // and stage settings.
    Set2DBlendStates(device);
    device->SetTextureStageState(0, StageState::AlphaOp, gfx::kTopModulate);
    // Only min and mag filters change, so the mip filter stays linear from preset 0.
    if ((settings.textureCaps & gfx::kTextureCapsSquareOnly) == 0) {
        for (uint32_t stage = 0; stage < 2; ++stage) {
            device->SetTextureStageState(stage, StageState::MagFilter, gfx::kFilterPoint);
            device->SetTextureStageState(stage, StageState::MinFilter, gfx::kFilterPoint);
        }
    }
}

// Lit 3D drawing: depth tested less-or-equal with writes on, blending and alpha test off,
// clockwise faces culled, and wrap addressing on both stages.
void RecordPreset4(gfx::Device* device, const StatePresetSettings& settings) {
    device->SetRenderState(RenderState::Lighting, 1);
    device->SetRenderState(RenderState::ZEnable, gfx::kZTrue);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::ZFunc, gfx::kCmpLessEqual);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(RenderState::AlphaTestEnable, 0);
    device->SetRenderState(RenderState::SrcBlend, gfx::kBlendOne);
    device->SetRenderState(RenderState::DestBlend, gfx::kBlendOne);
    device->SetRenderState(RenderState::Ambient, settings.sceneAmbient);
    device->SetRenderState(RenderState::CullMode, gfx::kCullCw);
    SetStageFilters(device, 0, gfx::kFilterLinear, gfx::kAddressWrap);
    device->SetTextureStageState(1, StageState::TexCoordIndex, 1);
    SetStageFilters(device, 1, gfx::kFilterLinear, gfx::kAddressWrap);
    device->SetTextureStageState(1, StageState::ColorArg1, gfx::kTaCurrent);
    device->SetTextureStageState(1, StageState::ColorArg2, gfx::kTaTexture);
    device->SetTransform(gfx::TransformType::World, gfx::Matrix::Identity());
    SetCamera(device, settings, settings.sceneFieldOfView, 1.0f, 20.0f);
    device->SetMaterial(settings.material);
    // The light points the opposite way to preset 0's.
    SetLights(device, settings, {-300.0f, 300.0f, -500.0f});
}

}  // namespace

int32_t RecordStatePresets(StateBlockPool& pool, const StatePresetSettings& settings) {
    // Emptying first makes the Create calls below land at indices 0 to 4, matching StatePreset.
    pool.DeleteAll();
    gfx::Device* device = AppDevice();
    if (device == nullptr) return kStatusFail;

    RecordPreset0(device, settings);
    pool.Create(0);

    RecordPreset1(device, settings);
    pool.Create(0);

    // Preset 2 starts from preset 0's captured state and only turns blending off.
    pool.Apply(kPreset2DAlpha);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    pool.Create(0);

    pool.Apply(kPreset2DAlpha);
    // Preset 3 is preset 0 with the destination factor one, adding source-alpha-weighted colour to
    // what is already drawn.
    device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, gfx::kBlendOne);
    device->SetTextureStageState(0, StageState::AlphaOp, gfx::kTopModulate);
    pool.Create(0);

    // Recorded last, so its states remain on the device when this returns.
    RecordPreset4(device, settings);
    pool.Create(0);
    return kStatusOk;
}
