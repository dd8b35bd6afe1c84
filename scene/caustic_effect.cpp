/*
 * Keeps an animated model attached to a frame of a scene object and draws it half-transparent.
 * Update fades the effect, wraps the animation phase and calls FollowFrame, which Draw needs
 * because it builds the model's world matrix from FrameMatrix plus a fixed offset. Draw changes
 * the device's destination blend only after every early return, and puts the old value back once
 * the model is rendered.
 */
#include "scene/caustic_effect.h"

#include <cstring>

#include "core/application.h"
#include "core/matrix.h"
#include "core/random.h"
#include "core/status.h"
#include "leveldata/well_known_assets.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"

namespace {

// Copies raw bytes, sizeof out.m of them, so the matrix type and the device matrix must share one
// element layout.
gfx::Matrix ToDevice(const Matrix4& matrix) {
    gfx::Matrix out;
    std::memcpy(out.m, matrix.m, sizeof out.m);
    return out;
}

}  // namespace

CausticEffect::CausticEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : FrameBoundEffect(kindName, objectIndex, frameId) {
    FadeSpeed = 1.5f;
    // The first update takes the frame's matrix again.
    FrameMatrix = MakeIdentityMatrix();
    Model = g_CausticScene;
    // A random start phase keeps caustics made at the same moment out of step.
    Phase = RandomFloat(1.0f);
    PhaseSpeed = 0.75f;
}

int32_t CausticEffect::Update(float dt) {
    StepFade(dt);
    Phase += dt * PhaseSpeed;
    // Subtracting keeps the overshoot, e.g. 0.9 + 0.2 = 1.1 wraps to 0.1; only one wrap happens
    // per update.
    if (Phase >= 1.0f) Phase -= 1.0f;
    FollowFrame();
    return kStatusOk;
}

int32_t CausticEffect::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const float a = GetDrawOpacity(alpha) * 0.5f;
    if (a <= 0.0f || g_Application == nullptr) return kStatusOk;
    SceneFrame* model = g_Application->GetSceneLoader().GetScene(Model);
    if (model == nullptr) return kStatusOk;
    // The model sits 0.93 units down the frame's y axis and 4.76 units along its z axis.
    Matrix4 offset;
    MatrixTranslation(&offset, 0.0f, -0.93f, 4.76f);
    Matrix4 world;
    // The offset is applied first, in the frame's own axes, and FrameMatrix then carries it into
    // the world.
    MatrixMultiply(&world, &offset, &FrameMatrix);
    device->SetTransform(gfx::TransformType::World, ToDevice(world));
    const float radius = model->GetBoundingRadiusAtTime(Phase);
    // The world transform is already set, and the test is given the origin rather than a world
    // position.
    if (g_Application->GetCamera().IsSphereVisible(0.0f, 0.0f, 0.0f, radius, 1) == 0) return kStatusOk;
    uint32_t destBlend = 0;
    device->GetRenderState(gfx::RenderState::DestBlend, &destBlend);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    model->SetVertexColour(255, 255, 255, a);
    model->RenderAtTimeFaded(Phase, 0, device, &world, 1.0f, 0, 0);
    device->SetRenderState(gfx::RenderState::DestBlend, destBlend);
    return kStatusOk;
}
