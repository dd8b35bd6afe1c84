#pragma once
// The burning and glowing decorations of the 3D scenes: candle flames with a soft double glow,
// torches, lamps with light meshes and lamps with a turning double halo. Each is bound to a frame
// of a scene object's scene and can give the scene a point light that flickers in colour.

#include <cstdint>

#include "core/matrix.h"
#include "scene/scene_effect.h"

// A light colour on the 0..255 scale.
struct EffectLightColor {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
};

// Rises from 0 to 1 over the first half of the phase and falls back over the second.
float FlickerWave(float phase);
// Strength of a glow of the radius at the distance from the eye: 0 up to near + radius, rising to
// 1 at near + 1.5 x radius.
float NearFade(float distance, float nearDistance, float radius);

// The point light shared by the family: its colour runs between the low and the high colour on
// the flicker wave and shrinks with the draw opacity; it takes one light slot while it is given.
class FlickerLightEffect : public FrameBoundEffect {
  public:
    FlickerLightEffect(const char* kindName, int32_t objectIndex, int32_t frameId, float flickerBase,
                       float flickerRange);

    int32_t IsLight() override { return GivesLight() ? 1 : 0; }
    int32_t EnableLight(int32_t lightIndex, float alpha, gfx::Device* device) override;
    int32_t DisableLight(int32_t lightIndex, gfx::Device* device) override;

    EffectLightColor LightColorLow{100, 100, 100};
    EffectLightColor LightColorHigh{255, 255, 255};
    float FlickerPhase = 0.0f;
    // Drawn anew from base + RandomFloat(range) whenever the flicker phase wraps.
    float FlickerSpeed = 0.0f;

  protected:
    virtual bool GivesLight() const { return true; }
    // Advances the flicker phase, drawing a new speed when it wraps.
    void StepFlicker(float dt);
    // Full billboard (facing the eye) at Position.
    Matrix4 FullBillboard() const;
    // Upright billboard (turned about the scene's z axis toward the eye, tilted a quarter of the
    // elevation toward it): rotation R x B.
    Matrix4 UprightBillboard() const;
    float EyeDistance() const;
    // One layer of the shared glow sphere with the animation as its texture, rendered at the
    // time with the matrix; the caller sets the sphere's vertex colour.
    void DrawGlowLayer(gfx::Device* device, const Matrix4& matrix, int32_t animation, float time);
    // The flat quad under scaling (size) x full billboard, textured by the animation, with
    // lighting on and the colour factor.
    void DrawCenter(gfx::Device* device, float size, int32_t animation, float time, float factor);

  private:
    float flickerBase = 0.5f;
    float flickerRange = 0.3f;
};

class CandleFlameEffect : public FlickerLightEffect {
  public:
    CandleFlameEffect(const char* kindName, int32_t objectIndex, int32_t frameId);

    int32_t Update(float dt) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    Matrix4 FlameMatrix = MakeIdentityMatrix();
    Matrix4 GlowMatrix = MakeIdentityMatrix();
    // Flame height; the width is Size x WidthFactor.
    float Size = 0.16f;
    float WidthFactor = 1.0f;
    float FlamePhase = 0.0f;
    float GlowTime = 0.0f;
    float FlameSpeed = 0.6f;
    float GlowTimeSpeed = 1.0f;
    int32_t FlameAnimation = -1;
    int32_t GlowAnimationA = -1;
    int32_t GlowAnimationB = -1;
    float GlowAngleA = 0.0f;
    float GlowAngleB = 0.0f;
    // Radians per second; the layers turn opposite ways.
    float GlowSpinA = 0.0f;
    float GlowSpinB = 0.0f;
};

class TorchEffect : public FlickerLightEffect {
  public:
    TorchEffect(const char* kindName, int32_t objectIndex, int32_t frameId);

    int32_t Update(float dt) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    Matrix4 FlameMatrix = MakeIdentityMatrix();
    float Size = 0.75f;
    float WidthFactor = 0.6f;
    float FlamePhase = 0.0f;
    float FlameSpeed = 0.4f;
    int32_t FlameAnimation = -1;
};

class LampGlowEffect : public FlickerLightEffect {
  public:
    LampGlowEffect(const char* kindName, int32_t objectIndex, int32_t frameId);

    int32_t Update(float dt) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // Brightness pulse, also the animation time of the meshes.
    float PulsePhase = 0.0f;
    float PulseSpeed = 0.25f;
    // Pre-modelled light meshes drawn in the frame's matrix (scene handles, -1 none).
    int32_t LightModelA = -1;
    int32_t LightModelB = -1;
    float LightModelFactorA = 1.0f;
    float LightModelFactorB = 1.0f;
    float CenterSize = 1.0f;
    int32_t CenterAnimation = -1;
    // Zero for lamps (fireplaces) that must not light the scene.
    int32_t LightOn = 1;

  protected:
    bool GivesLight() const override { return LightOn != 0; }
};

class LampHaloEffect : public FlickerLightEffect {
  public:
    LampHaloEffect(const char* kindName, int32_t objectIndex, int32_t frameId);

    int32_t Update(float dt) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    Matrix4 HaloMatrix = MakeIdentityMatrix();
    float HaloSize = 1.5f;
    float PulsePhase = 0.0f;
    float PulseSpeed = 0.25f;
    int32_t GlowAnimationA = -1;
    int32_t GlowAnimationB = -1;
    float GlowAngleA = 0.0f;
    float GlowAngleB = 0.0f;
    float GlowSpinA = 0.0f;
    float GlowSpinB = 0.0f;
    // Centre sprite size as a fraction of HaloSize.
    float CenterSize = 0.3f;
    int32_t CenterAnimation = -1;
};
