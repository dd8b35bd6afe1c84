/*
 * Holds two effects of the blended pass. TransparentObjectEffect re-checks, in its constructor and
 * in each Update, that its object, current state and tagged state scene exist, copying the
 * object's position, and dies once they don't. Its Draw has the object draw itself.
 * WaterFlowEffect loops a phase through 0..1 and draws the shared fountain water scene at the
 * frame matrix, culled by a sphere. It is blended with a temporarily changed destination blend.
 */
#include "scene/water_flow_effect.h"

#include <cstring>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "leveldata/well_known_assets.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "scene/game_world.h"

TransparentObjectEffect::TransparentObjectEffect(const char* kindName, int32_t objectIndex)
    : ObjectIndex(objectIndex) {
    if (kindName != nullptr) KindName = kindName;
    // Without a kind name the object is not looked up, and Dead stays as the base class set it.
    if (KindName.empty()) return;
    Dead = LocateObject() ? 0 : 1;
}

bool TransparentObjectEffect::LocateObject() {
    if (g_GameWorld == nullptr || g_Application == nullptr) return false;
    const SceneObject* object = g_GameWorld->GetObjectByIndex(ObjectIndex);
    if (object == nullptr) return false;
    const ObjectState* state = object->GetCurrentState();
    if (state == nullptr) return false;
    SceneFrame* root = g_Application->GetSceneLoader().GetScene(state->Model);
    if (root == nullptr || root->IsNmTagged() == 0) return false;
    Position = object->GetPosition();
    return true;
}

int32_t TransparentObjectEffect::Update(float /*dt*/) {
    // Once dead it stops looking, so an object that returns does not revive the effect.
    if (Dead != 0) return kStatusOk;
    if (!LocateObject()) Dead = 1;
    return kStatusOk;
}

int32_t TransparentObjectEffect::Draw(float /*alpha*/, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (g_GameWorld == nullptr) return kStatusOk;
    SceneObject* object = g_GameWorld->GetObjectByIndex(ObjectIndex);
    if (object != nullptr) object->Draw(1.0f, device);
    return kStatusOk;
}

WaterFlowEffect::WaterFlowEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : FrameBoundEffect(kindName, objectIndex, frameId),
      FlowPhase(RandomFloat(1.0f)),
      WaterModel(g_FountainWaterScene) {}

int32_t WaterFlowEffect::Update(float dt) {
    StepFade(dt);
    FlowPhase += dt * FlowSpeed;
    // The phase wraps by one step: 0.9 + 0.37 × 0.5 = 1.085 becomes 0.085.
    if (FlowPhase >= 1.0f) FlowPhase -= 1.0f;
    FollowFrame();
    return kStatusOk;
}

int32_t WaterFlowEffect::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const float a = GetDrawOpacity(alpha);
    if (a <= 0.0f || g_Application == nullptr || WaterModel < 0) return kStatusOk;
    SceneFrame* root = g_Application->GetSceneLoader().GetScene(WaterModel);
    if (root == nullptr) return kStatusOk;
    gfx::Matrix world;
    std::memcpy(world.m, FrameMatrix.m, sizeof world.m);
    // The world transform must be set first, because the culling sphere is centred on the origin
    // of this frame.
    device->SetTransform(gfx::TransformType::World, world);
    const float radius = root->GetBoundingRadiusAtTime(FlowPhase);
    if (g_Application->GetCamera().IsSphereVisible(0.0f, 0.0f, 0.0f, radius, 1) == 0) return kStatusOk;
    uint32_t savedBlend = gfx::kBlendOne;
    // The destination blend is saved and restored so later blended draws keep their mode; the
    // water is tinted to 75% of the fade opacity.
    device->GetRenderState(gfx::RenderState::DestBlend, &savedBlend);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    root->SetVertexColour(255, 255, 255, a * 0.75f);
    root->RenderAtTimeFaded(FlowPhase, 0, device, &FrameMatrix, 1.0f, 0, 0);
    device->SetRenderState(gfx::RenderState::DestBlend, savedBlend);
    return kStatusOk;
}
