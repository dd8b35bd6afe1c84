#pragma once
// The base of every decoration effect, the shared behaviour of the effects bound to a frame of a
// scene object's 3D scene, and the two factories that make effects and elements by name.
//
// Calling contract of the owners, per frame: Update (the owner deletes an effect right after the
// update that finds Dead set); EnableLight with a running light index from 1; DrawOpaque;
// DisableLight with the index again from 1; UpdateDepth while the level sorts the blended pass;
// Draw from far to near. World effects get Update and Draw (1.0) in list order only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/matrix.h"
#include "core/vector3.h"

namespace gfx {
class Device;
}
class SceneObject;
class ObjectState;
class SceneFrame;

inline Matrix4 MakeIdentityMatrix() {
    Matrix4 identity;
    MatrixIdentity(&identity);
    return identity;
}

class SceneEffect {
  public:
    SceneEffect() = default;
    virtual ~SceneEffect() = default;
    SceneEffect(const SceneEffect&) = delete;
    SceneEffect& operator=(const SceneEffect&) = delete;

    // Depth = distance from the camera eye to Position when Position lies ahead of the eye,
    // else -1.0.
    virtual int32_t UpdateDepth();
    virtual int32_t IsLight() { return 0; }
    // Return the next free light index.
    virtual int32_t EnableLight(int32_t lightIndex, float /*alpha*/, gfx::Device* /*device*/) {
        return lightIndex;
    }
    virtual int32_t DisableLight(int32_t lightIndex, gfx::Device* /*device*/) { return lightIndex; }
    virtual int32_t Update(float /*dt*/) { return 0; }
    virtual int32_t Draw(float /*alpha*/, gfx::Device* /*device*/) { return 0; }
    virtual int32_t DrawOpaque(float /*alpha*/, gfx::Device* /*device*/) { return 0; }

    // Nonzero: finished (or never attached); the owner deletes it after the update that finds it set.
    int32_t Dead = 1;
    // World position (3D effects) or screen point (2D effects).
    Vector3 Position;
    // Distance from the eye, -1 behind the camera.
    float Depth = -1.0f;
};

// An effect that decorates one frame of a scene object's 3D scene. It keeps the object's index
// in the current level and the frame id, never pointers, and looks both up again on every use:
// when the frame cannot be found at construction the effect is born dead; when it is lost later
// the effect fades out at twice its fade-in rate and dies.
class FrameBoundEffect : public SceneEffect {
  public:
    FrameBoundEffect(const char* kindName, int32_t objectIndex, int32_t frameId);

    // The creator's kind ("CandleFlame", "Lamp", ...); empty: the effect never lives.
    std::string KindName;
    float Fade = 0.0f;
    // Fade-in per second; the fade-out runs at twice this rate.
    float FadeSpeed = 2.0f;
    int32_t Leaving = 0;
    int32_t ObjectIndex = -1;
    int32_t FrameId = -1;
    // The frame's world matrix at the last successful lookup.
    Matrix4 FrameMatrix = MakeIdentityMatrix();

  protected:
    // Object, current state and scene root of the effect's object; false when any is missing.
    bool LookUpScene(SceneObject** object, ObjectState** state, SceneFrame** root) const;
    // Refreshes Position and FrameMatrix from the frame; false (nothing changed) when it is lost.
    bool LocateFrame();
    // First step of an update: fade in, or out while leaving (dead when the fade reaches 0).
    void StepFade(float dt);
    // Last step of an update (skipped once dead): follow the frame, or start leaving.
    void FollowFrame();
    // The current state's opacity when the object has a visible current state, else 0.
    float GetVisibility() const;
    // alpha x Fade x visibility; nothing is drawn when it is 0 or less.
    float GetDrawOpacity(float alpha) const { return alpha * Fade * GetVisibility(); }
};

// "HIGLIGHT_EFFECT" (exact bytes) makes a highlight of the object with that index; every other
// name, null or empty, makes nothing.
std::unique_ptr<SceneEffect> CreateEffectByName(const char* name, int32_t objectIndex);
// No element kinds exist: always null.
std::unique_ptr<SceneEffect> CreateElementByName(const char* name);
