#pragma once
// Decorations of the 3D scenes that live on particles: an open fire at a frame of a scene
// object's model (animated flame, flickering point light, a stream of smoke puffs into the
// current level), the smoke puff itself, the fog puff the fog is made of, and a snowfall of
// small snowflake models around a frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"
#include "scene/scene_effect.h"

// Each channel of a 0x00RRGGBB colour times k, truncated toward zero and clamped to 0..255.
uint32_t ScaleColour(uint32_t colour, float k);
// Each channel start + (end - start) x t, truncated toward zero.
uint32_t InterpolateColour(uint32_t start, uint32_t end, float t);

class FireEffect : public FrameBoundEffect {
  public:
    // Kind "Fire" or "FirePlace"; born dead when unnamed or when the frame cannot be found.
    FireEffect(const char* kindName, int32_t objectIndex, int32_t frameId);

    int32_t IsLight() override { return 1; }
    // A flickering point light at the fire; the index unchanged without a device or beyond the
    // device's active lights.
    int32_t EnableLight(int32_t lightIndex, float alpha, gfx::Device* device) override;
    int32_t DisableLight(int32_t lightIndex, gfx::Device* device) override;
    // Fades, runs the flame and the flicker, follows the frame and emits smoke into the level.
    int32_t Update(float dt) override;
    // The flame as a flat quad or on the camera-facing flame model; kStatusFail without a device.
    int32_t Draw(float alpha, gfx::Device* device) override;

    // Nonzero: a flat quad facing FacingAngle (radians in the x-y plane) whatever the camera.
    int32_t FlatFlame = 0;
    float FacingAngle = 0.0f;
    Matrix4 FlameMatrix = MakeIdentityMatrix();
    // Light colour (red, green, blue) at the bottom and the top of the flicker wave.
    int32_t LightColorLow[3] = {100, 100, 100};
    int32_t LightColorHigh[3] = {255, 255, 255};
    // Flame height; its width is Size x WidthFactor.
    float Size = 0.4f;
    float WidthFactor = 1.2f;
    float FlamePhase = 0.0f;
    float FlickerPhase = 0.0f;
    float FlameSpeed = 0.3f;
    // Drawn anew at every wrap of the flicker phase.
    float FlickerSpeed = 1.0f;
    int32_t FlameAnimation = -1;
    int32_t Smoking = 1;
    // A puff is due whenever it reaches 1.
    float SmokeTimer = 0.0f;
    // Puffs per second, drawn anew after every puff.
    float SmokeRate = 2.5f;
    // Base velocity of the puffs, units per second.
    Vector3 SmokeVelocity{0.7f, 0.35f, 0.7f};
    // Random velocity added to a puff, as a fraction of the base speed.
    float SmokeSpread = 0.1f;
    int32_t SmokeAnimation = -1;
    uint32_t SmokeStartColor = 0xC8C8C8;
    uint32_t SmokeEndColor = 0x323C50;
    float ColorVariance = 0.1f;

  private:
    void EmitPuff();
};

// One smoke particle of the level's effect list: drifts, grows after mid-life, changes colour
// and plays its animation once over its life.
class SmokePuff : public SceneEffect {
  public:
    SmokePuff(int32_t animation, const Vector3& position, const Vector3& velocity, uint32_t startColour,
              uint32_t endColour, float lifetime, float size);

    int32_t Update(float dt) override;
    // A camera-facing quad of edge Size x Growth; kStatusFail without a device.
    int32_t Draw(float alpha, gfx::Device* device) override;

    Matrix4 WorldMatrix = MakeIdentityMatrix();
    Vector3 Velocity;
    float Size = 0.0f;
    // Constant roll of the quad about the view axis.
    float Rotation = 0.0f;
    float Growth = 1.0f;
    // Age / lifetime; the frame fraction of the animation.
    float Progress = 0.0f;
    float Opacity = 0.0f;
    int32_t Animation = -1;
    uint32_t CurrentColor = 0;
    uint32_t StartColor = 0;
    uint32_t EndColor = 0;
    float Age = 0.0f;
    float Lifetime = 0.0f;

  protected:
    // Ages the puff (dead at the end of its life) and moves it; the life fraction.
    float Advance(float dt);
};

// A fog particle: one fixed frame of its animation, fading in and out over its life, confined
// to a box (dead more than two sizes outside it) and fading near the camera.
class FogPuff : public SmokePuff {
  public:
    FogPuff(int32_t animation, const Vector3& position, const Vector3& velocity, uint32_t startColour,
            uint32_t endColour, float lifetime, float size, float boxMinX, float boxMaxX, float boxMinY,
            float boxMaxY, float boxMinZ, float boxMaxZ);

    int32_t Update(float dt) override;

    float PeakOpacity = 0.25f;
    float BoxMinX = 0.0f;
    float BoxMaxX = 0.0f;
    float BoxMinY = 0.0f;
    float BoxMaxY = 0.0f;
    float BoxMinZ = 0.0f;
    float BoxMaxZ = 0.0f;
};

class Snowflake {
  public:
    Snowflake(const Vector3& position, float fallSpeed);
    virtual ~Snowflake() = default;

    Vector3 FlakePosition;
    Vector3 Velocity;
    int32_t Drifting = 0;
    float DriftTimer = 0.0f;
    float DriftRate = 3.0f;
    float Size = 1.0f;
    // Set by drawing from the distance to the eye.
    float Brightness = 0.0f;
    float SpinPhase = 0.0f;
    float SpinSpeed = 0.8f;
    // Into the effect's models; -1 none.
    int32_t ModelIndex = -1;
    float FadeIn = 0.0f;
};

// A column of falling snowflake models around a frame, drawn in the opaque pass. The column is
// Radius wide, starts Height above the frame and ends DepthBelow under it; a flake that falls
// out of it is replaced at once, so the count stays FlakeCount.
class SnowEffect : public FrameBoundEffect {
  public:
    SnowEffect(const char* kindName, int32_t objectIndex, int32_t frameId);

    int32_t Update(float dt) override;
    // kStatusFail without a device.
    int32_t DrawOpaque(float alpha, gfx::Device* device) override;

    // A flake at a random point of the column's top.
    std::unique_ptr<Snowflake> CreateFlake();
    // Fills the list up to FlakeCount (at least one flake) and spreads every flake over the
    // column's height.
    int32_t FillFlakes();

    float FallSpeed = 0.3f;
    float SpeedVariance = 0.2f;
    float Radius = 5.0f;
    float Height = 5.0f;
    float DepthBelow = 0.5f;
    // Scene handles of the flake models.
    std::vector<int32_t> FlakeModels;
    std::vector<std::unique_ptr<Snowflake>> Flakes;
    int32_t FlakeCount = 200;
};
