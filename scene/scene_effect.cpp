/*
 * Computes the sort depth of effects and implements the frame-bound effect's lookup, fade and
 * visibility, plus the two name factories. A FrameBoundEffect resolves its object by index every
 * time, then the object's current state, then that state's model scene. A frame that disappears
 * therefore shows up as a failed lookup, which FollowFrame turns into Leaving and StepFade into
 * Dead.
 */
#include "scene/scene_effect.h"

#include <cstring>

#include "core/application.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "scene/game_world.h"
#include "scene/highlight_effect.h"

int32_t SceneEffect::UpdateDepth() {
    Depth = -1.0f;
    if (g_Application == nullptr) return 0;
    const Camera& camera = g_Application->GetCamera();
    const Vector3 offset = Position - camera.GetEye();
    Vector3 view;
    camera.GetViewDirection(&view);
    // A point level with or behind the eye keeps -1. With view (0,0,1), offset (0,0,-5) gives dot
    // -5, so Depth stays -1, while offset (3,0,4) gives dot 4 and Depth 5.
    if (DotProduct(view, offset) > 0.0f) Depth = offset.Length();
    return 0;
}

FrameBoundEffect::FrameBoundEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : ObjectIndex(objectIndex), FrameId(frameId) {
    if (kindName != nullptr) KindName = kindName;
    // Without a kind, the effect keeps its default Dead value of 1 and the frame is never looked
    // up.
    if (KindName.empty()) return;
    // Only a frame found at construction makes the effect live.
    Dead = LocateFrame() ? 0 : 1;
}

// On false, the outputs written before the missing link stay set, so callers should read them only
// on true.
bool FrameBoundEffect::LookUpScene(SceneObject** object, ObjectState** state, SceneFrame** root) const {
    if (g_GameWorld == nullptr || g_Application == nullptr) return false;
    *object = g_GameWorld->GetObjectByIndex(ObjectIndex);
    if (*object == nullptr) return false;
    *state = (*object)->GetCurrentState();
    if (*state == nullptr) return false;
    *root = g_Application->GetSceneLoader().GetScene((*state)->Model);
    return *root != nullptr;
}

bool FrameBoundEffect::LocateFrame() {
    SceneObject* object = nullptr;
    ObjectState* state = nullptr;
    SceneFrame* root = nullptr;
    if (!LookUpScene(&object, &state, &root)) return false;
    // Position and matrix are both sampled at the state's current time, relative to the object's
    // world matrix.
    const float t = state->TimeChannel.Current;
    Vector3 position;
    // A zero result counts as lost and leaves Position alone; a failed matrix lookup alone keeps
    // the previous FrameMatrix and still returns true.
    if (root->FindPositionAtTime(FrameId, t, &object->WorldMatrix, &position) == 0) return false;
    Position = position;
    Matrix4 matrix;
    if (root->FindWorldMatrixAtTime(FrameId, t, &object->WorldMatrix, &matrix) != 0) FrameMatrix = matrix;
    return true;
}

void FrameBoundEffect::StepFade(float dt) {
    if (Leaving != 0) {
        // With FadeSpeed 2 and dt 0.1, Fade drops by 0.4 per step: from 1 it goes to 0.6, then
        // 0.2, and on the third step it is clamped to 0 and the effect dies.
        Fade -= 2.0f * FadeSpeed * dt;
        if (Fade <= 0.0f) {
            Fade = 0.0f;
            Dead = 1;
        }
    } else {
        Fade += FadeSpeed * dt;
        if (Fade > 1.0f) Fade = 1.0f;
    }
}

void FrameBoundEffect::FollowFrame() {
    if (Dead != 0) return;
    // Nothing here clears Leaving, so once the frame is lost the effect fades out even if the
    // frame comes back.
    if (!LocateFrame()) Leaving = 1;
}

float FrameBoundEffect::GetVisibility() const {
    if (g_GameWorld == nullptr) return 0.0f;
    const SceneObject* object = g_GameWorld->GetObjectByIndex(ObjectIndex);
    if (object == nullptr) return 0.0f;
    const ObjectState* state = object->GetCurrentState();
    if (state == nullptr || state->Visible == 0) return 0.0f;
    // The opacity is returned unclamped.
    return state->OpacityChannel.Current;
}

std::unique_ptr<SceneEffect> CreateEffectByName(const char* name, int32_t objectIndex) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    // The match is byte-exact, so any other spelling or letter case gives null.
    if (std::strcmp(name, "HIGLIGHT_EFFECT") != 0) return nullptr;
    return std::make_unique<HighlightEffect>(objectIndex);
}

std::unique_ptr<SceneEffect> CreateElementByName(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    // "Test" is the one name looked at, and it makes nothing either.
    return nullptr;
}
