#pragma once
// The base of every decoration effect: a dead flag its owner deletes it by, a position and the
// camera depth that orders the blended pass. Only the parts the world's effect list needs are
// here so far; the depth computation and the effects themselves come with the scenes.

#include <cstdint>

#include "core/vector3.h"

namespace gfx {
class Device;
}

class SceneEffect {
  public:
    SceneEffect() = default;
    virtual ~SceneEffect() = default;
    SceneEffect(const SceneEffect&) = delete;
    SceneEffect& operator=(const SceneEffect&) = delete;

    virtual int32_t UpdateDepth() { return 0; }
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
