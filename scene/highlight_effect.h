#pragma once
// A 1.5-second burst of glittering flares over the bounding box of a 3D scene object, made when
// the object enters a state that names it. It lives in the level's effect list and owns its
// particles.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"
#include "scene/scene_effect.h"

class HighlightParticle {
  public:
    // A particle at a point of the object's space with random size, drift and spin.
    HighlightParticle(float x, float y, float z);
    virtual ~HighlightParticle() = default;

    int32_t Expired = 0;
    float ParticleSize = 0.0f;
    float SizeRate = 0.0f;
    // Units per second in the object's space.
    Vector3 Velocity;
    Vector3 Point;
    float Angle = 0.0f;
    float Spin = 0.0f;
    // Age 0..1, also the animation fraction.
    float Life = 0.0f;
    float LifeRate = 0.0f;
};

// Particles of the first burst and of each later wave: the box of a scene file may be of any size.
constexpr int32_t kHighlightBurstMin = 6;
constexpr int32_t kHighlightBurstMax = 1000;
constexpr int32_t kHighlightWaveMin = 4;
constexpr int32_t kHighlightWaveMax = 250;

// trunc(volume x perUnit) within [minimum, maximum], computed in double; a product that is not
// a finite number gives the minimum.
int32_t HighlightWaveSize(double volume, double perUnit, int32_t minimum, int32_t maximum);

class HighlightEffect : public SceneEffect {
  public:
    // Born dead when the object, its current state or its scene cannot be found.
    explicit HighlightEffect(int32_t objectIndex);

    int32_t Update(float dt) override;
    // Each particle as an additive flare at its projected screen point; kStatusFail without a
    // device.
    int32_t Draw(float alpha, gfx::Device* device) override;

    Matrix4 ObjectMatrix = MakeIdentityMatrix();
    std::vector<std::unique_ptr<HighlightParticle>> Particles;
    int32_t FollowObject = 1;
    // Seconds since the burst; negative until the first update.
    float Elapsed = -1.0f;
    // Seconds during which particles are made.
    float Duration = 1.5f;
    // A spawn wave happens whenever it reaches 1.
    float SpawnAccumulator = 0.0f;
    float SpawnRate = 10.0f;
    float BurstDensity = 1.0f;
    float SpawnDensity = 1.0f;
    // The object's box in its scene's space.
    BoundingBox Box;
    int32_t ObjectIndex = -1;

  private:
    // Refreshes ObjectMatrix and Position from the object and, when it has a scene, Box.
    // Returns 0 without the object, 1 with the object only, 2 with the box refreshed too.
    int32_t LookUpObject();
    void Spawn(int32_t count, bool burst);
};
