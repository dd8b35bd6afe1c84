/*
 * Flame, torch and lamp effects bound to a scene frame, built on FlickerLightEffect. That base
 * supplies a point light whose colour runs along FlickerWave of FlickerPhase, the billboard
 * matrices, a glow-sphere layer and a centre quad. Each Update steps the fade, then its phases and
 * glow angles, then follows the frame. Each Draw layers sprites and glow spheres at the opacity
 * from GetDrawOpacity. EnableLight and DisableLight take and release light slots, returning the
 * next free index. Small RAII guards save a render state and restore it when they leave scope.
 */
#include "scene/flame_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "leveldata/screen_queries.h"
#include "leveldata/well_known_assets.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/material.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/sprite_renderer.h"
#include "scene/billboard.h"

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;

// An angle kept in [0, 2 pi) after one step.
float WrapAngle(float angle) {
    // Only one 2π is added or removed, so the angle must have moved less than 2π; 6.4 becomes
    // about 0.117.
    if (angle >= kTwoPi) return angle - kTwoPi;
    if (angle < 0.0f) return angle + kTwoPi;
    return angle;
}

// A phase kept below 1 after one step; true when it wrapped.
bool StepPhase(float* phase, float delta) {
    *phase += delta;
    // For example 0.9 + 0.25 gives 0.15 and reports a wrap; only one 1 is subtracted.
    if (*phase >= 1.0f) {
        *phase -= 1.0f;
        return true;
    }
    return false;
}

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    MatrixMultiply(&out, &a, &b);
    return out;
}

Matrix4 Scaling(float x, float y, float z) {
    Matrix4 out;
    MatrixScaling(&out, x, y, z);
    return out;
}

Matrix4 Translation(float x, float y, float z) {
    Matrix4 out;
    MatrixTranslation(&out, x, y, z);
    return out;
}

Matrix4 RotationZ(float angle) {
    Matrix4 out;
    MatrixRotationZ(&out, angle);
    return out;
}

const Camera* GetCamera() {
    return g_Application != nullptr ? &g_Application->GetCamera() : nullptr;
}

SceneFrame* GetSceneRoot(int32_t handle) {
    // A negative handle means no scene and never reaches the loader.
    if (g_Application == nullptr || handle < 0) return nullptr;
    return g_Application->GetSceneLoader().GetScene(handle);
}

// Sets the destination blend factor to inverse source alpha for its lifetime.
class OrdinaryBlend {
  public:
    explicit OrdinaryBlend(gfx::Device* device) : device(device) {
        // The previous value is kept so the destructor restores it even when the caller returns
        // early.
        device->GetRenderState(gfx::RenderState::DestBlend, &saved);
        device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    }
    ~OrdinaryBlend() { device->SetRenderState(gfx::RenderState::DestBlend, saved); }
    OrdinaryBlend(const OrdinaryBlend&) = delete;
    OrdinaryBlend& operator=(const OrdinaryBlend&) = delete;

  private:
    gfx::Device* device = nullptr;
    uint32_t saved = gfx::kBlendOne;
};

// Switches lighting on for its lifetime.
class LightingOn {
  public:
    explicit LightingOn(gfx::Device* device) : device(device) {
        // As with OrdinaryBlend, the old lighting state comes back when the guard leaves scope.
        device->GetRenderState(gfx::RenderState::Lighting, &saved);
        device->SetRenderState(gfx::RenderState::Lighting, 1);
    }
    ~LightingOn() { device->SetRenderState(gfx::RenderState::Lighting, saved); }
    LightingOn(const LightingOn&) = delete;
    LightingOn& operator=(const LightingOn&) = delete;

  private:
    gfx::Device* device = nullptr;
    uint32_t saved = 0;
};
}  // namespace

float FlickerWave(float phase) {
    // Phase 0.25 gives 0.5, 0.5 gives 1 and 0.75 gives 0.5 again.
    float w = phase / 0.5f;
    if (w > 1.0f) w = 2.0f - w;
    return w;
}

float NearFade(float distance, float nearDistance, float radius) {
    // With near 0.1 and radius 0.64, distances up to 0.74 give 0, 0.9 gives (0.9 - 0.74) / 0.32 =
    // 0.5, and 1.06 or more gives 1.
    if (distance <= nearDistance + radius) return 0.0f;
    // The guard avoids dividing by a near-zero half radius; such a glow jumps straight to 1 past
    // the near edge.
    if (distance <= nearDistance + 1.5f * radius && 0.5f * radius > 0.00001f) {
        return (distance - nearDistance - radius) / (0.5f * radius);
    }
    return 1.0f;
}

// ---- The shared light and billboards ----------------------------------------------------------

FlickerLightEffect::FlickerLightEffect(const char* kindName, int32_t objectIndex, int32_t frameId,
                                       float flickerBase, float flickerRange)
    : FrameBoundEffect(kindName, objectIndex, frameId),
      flickerBase(flickerBase),
      flickerRange(flickerRange) {}

void FlickerLightEffect::StepFlicker(float dt) {
    // A new speed is drawn only on a wrap, so each flicker cycle runs at one speed.
    if (StepPhase(&FlickerPhase, dt * FlickerSpeed)) FlickerSpeed = flickerBase + RandomFloat(flickerRange);
}

int32_t FlickerLightEffect::EnableLight(int32_t lightIndex, float alpha, gfx::Device* device) {
    // Skipped effects return the index unchanged so the next light gets this slot; a light that is
    // set returns the index plus one.
    if (device == nullptr || g_Application == nullptr || !GivesLight()) return lightIndex;
    if (lightIndex < 0 || lightIndex >= g_Application->GetMaxActiveLights()) return lightIndex;
    const float intensity = GetDrawOpacity(alpha);
    const float w = FlickerWave(FlickerPhase);
    // Interpolates low to high by w, scales by opacity and truncates: low 100, high 255, w 0.5,
    // intensity 1 gives 177.5, stored as 177.
    auto channel = [&](int32_t low, int32_t high) {
        return static_cast<float>(
            static_cast<int32_t>((static_cast<float>(low) + static_cast<float>(high - low) * w) * intensity));
    };
    gfx::Light light;
    light.type = gfx::LightType::Point;
    light.diffuse.r = channel(LightColorLow.r, LightColorHigh.r);
    light.diffuse.g = channel(LightColorLow.g, LightColorHigh.g);
    light.diffuse.b = channel(LightColorLow.b, LightColorHigh.b);
    light.diffuse.a = 0.0f;
    light.position = gfx::Vec3{Position.x, Position.y, Position.z};
    // Range and attenuation are fixed for every effect in the family.
    light.range = 10.0f;
    light.attenuation0 = 0.0f;
    light.attenuation1 = 300.0f;
    light.attenuation2 = 180.0f;
    const auto index = static_cast<uint32_t>(lightIndex);
    device->SetLight(index, light);
    device->LightEnable(index, true);
    return lightIndex + 1;
}

int32_t FlickerLightEffect::DisableLight(int32_t lightIndex, gfx::Device* device) {
    // The same tests as EnableLight, so walking the effects in the same order disables exactly the
    // slots that were enabled.
    if (device == nullptr || g_Application == nullptr || !GivesLight()) return lightIndex;
    if (lightIndex < 0 || lightIndex >= g_Application->GetMaxActiveLights()) return lightIndex;
    device->LightEnable(static_cast<uint32_t>(lightIndex), false);
    return lightIndex + 1;
}

float FlickerLightEffect::EyeDistance() const {
    const Camera* camera = GetCamera();
    // Gives 0 when there is no camera.
    return camera != nullptr ? (Position - camera->GetEye()).Length() : 0.0f;
}

Matrix4 FlickerLightEffect::FullBillboard() const {
    return MakeFullBillboard(Position);
}

Matrix4 FlickerLightEffect::UprightBillboard() const {
    Matrix4 tilt;
    Matrix4 billboard;
    // A tilt factor of 0.25 leans the sprite a quarter of the way toward the eye's elevation.
    MakeUprightBillboard(Position, 0.25f, &tilt, &billboard);
    return ComposeMatrices(tilt, billboard);
}

void FlickerLightEffect::DrawGlowLayer(gfx::Device* device, const Matrix4& matrix, int32_t animation,
                                       float time) {
    SceneFrame* sphere = GetSceneRoot(g_GlowSphereScene);
    if (sphere == nullptr || g_Application == nullptr) return;
    MaterialManager& materials = g_Application->GetMaterialManager();
    // Nothing is drawn while the glow material is not loaded.
    if (materials.GetMaterial(g_GlowSphereMaterial) == nullptr) return;
    // These overrides are not reset here, so every caller sets them again before it renders.
    materials.SetOverrideAnimation(g_GlowSphereMaterial, animation);
    materials.SetOverrideTexture(g_GlowSphereMaterial, -1);
    sphere->RenderAtTimeFaded(time, 0, device, &matrix, 1.0f, 0, 0);
}

void FlickerLightEffect::DrawCenter(gfx::Device* device, float size, int32_t animation, float time,
                                    float factor) {
    const Camera* camera = GetCamera();
    SceneFrame* quad = GetSceneRoot(g_FlatQuadScene);
    if (camera == nullptr || quad == nullptr) return;
    // g_Application is non-null here because GetSceneRoot returns null without it.
    MaterialManager& materials = g_Application->GetMaterialManager();
    if (materials.GetMaterial(g_FlatQuadMaterial) == nullptr) return;
    if (camera->IsSphereVisible(Position.x, Position.y, Position.z, size, 0) == 0) return;
    const Matrix4 matrix = Multiply(Scaling(size, size, size), FullBillboard());
    materials.SetOverrideAnimation(g_FlatQuadMaterial, animation);
    materials.SetOverrideTexture(g_FlatQuadMaterial, -1);
    // Lighting is on only for this render and is restored when the guard leaves scope.
    LightingOn lighting(device);
    quad->RenderAtTimeFaded(time, 0, device, &matrix, factor, 0, 0);
}

// ---- Candle -----------------------------------------------------------------------------------

CandleFlameEffect::CandleFlameEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : FlickerLightEffect(kindName, objectIndex, frameId, 0.5f, 0.3f),
      FlameAnimation(g_CandleFlameAnimation),
      GlowAnimationA(g_CandleGlowAnimationA),
      GlowAnimationB(g_CandleGlowAnimationB) {
    // Random starts and speeds keep several candles from flickering in step.
    FlamePhase = RandomFloat(1.0f);
    FlickerPhase = RandomFloat(1.0f);
    GlowTime = RandomFloat(1.0f);
    FlickerSpeed = 0.5f + RandomFloat(0.3f);
    GlowAngleA = RandomFloat(kTwoPi);
    GlowAngleB = RandomFloat(kTwoPi);
    GlowSpinA = 0.4f + RandomFloat(0.2f);
    // Layer B always spins the opposite way to layer A.
    GlowSpinB = -0.4f - RandomFloat(0.2f);
}

int32_t CandleFlameEffect::Update(float dt) {
    StepFade(dt);
    GlowAngleA = WrapAngle(GlowAngleA + dt * GlowSpinA);
    GlowAngleB = WrapAngle(GlowAngleB + dt * GlowSpinB);
    // The wrap result is ignored; only the flicker draws a new speed on a wrap.
    StepPhase(&FlamePhase, dt * FlameSpeed);
    StepFlicker(dt);
    StepPhase(&GlowTime, dt * GlowTimeSpeed);
    FollowFrame();
    return kStatusOk;
}

namespace {
// The flame sprite of candles and torches, raised by `lift` in its own space.
void DrawFlame(gfx::Device* device, const Vector3& at, const Matrix4& upright, float size, float widthFactor,
               float lift, int32_t animation, float phase, float opacity, Matrix4* flameMatrix) {
    const Camera* camera = GetCamera();
    if (camera == nullptr) return;
    const float width = size * widthFactor;
    // Culling uses the larger of height and width so the whole sprite is covered.
    const float radius = std::max(size, width);
    if (camera->IsSphereVisible(at.x, at.y, at.z, radius, 0) == 0) return;
    *flameMatrix = Multiply(Multiply(Translation(0.0f, lift, 0.0f), Scaling(width, size, size)), upright);
    SpriteRenderer* sprites = GetScreenRenderer();
    if (sprites == nullptr) return;
    OrdinaryBlend blend(device);
    // Drawn in white with no mirroring, under inverse-source-alpha blending.
    sprites->DrawAnimQuad3D(device, flameMatrix, opacity, animation, phase, 0xFFFFFF, 0);
}
}  // namespace

int32_t CandleFlameEffect::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const float a = GetDrawOpacity(alpha);
    if (a <= 0.0f) return kStatusOk;
    const Camera* camera = GetCamera();
    if (camera == nullptr) return kStatusOk;
    // The candle lifts its flame 0.1 in sprite space; the torch uses 0.45.
    DrawFlame(device, Position, UprightBillboard(), Size, WidthFactor, 0.1f, FlameAnimation, FlamePhase, a,
              &FlameMatrix);

    // The glow radius is four times the flame height: Size 0.16 gives 0.64.
    const float g = 4.0f * Size;
    const float n = NearFade(EyeDistance(), camera->GetNearDistance(), g);
    if (camera->IsSphereVisible(Position.x, Position.y, Position.z, g, 0) == 0) return kStatusOk;
    SceneFrame* sphere = GetSceneRoot(g_GlowSphereScene);
    if (sphere == nullptr) return kStatusOk;
    const Matrix4 placed =
        Multiply(Multiply(Translation(0.0f, 0.04f, 0.0f), Scaling(g, g, g)), FullBillboard());
    // One vertex colour serves both layers: at most 0.18 of the opacity, faded near the eye.
    sphere->SetVertexColour(255, 255, 255, a * 0.18f * n);
    // Both layers share one placement and differ only in their z rotation; GlowMatrix ends up
    // holding layer B.
    GlowMatrix = Multiply(RotationZ(GlowAngleA), placed);
    DrawGlowLayer(device, GlowMatrix, GlowAnimationA, GlowTime);
    GlowMatrix = Multiply(RotationZ(GlowAngleB), placed);
    DrawGlowLayer(device, GlowMatrix, GlowAnimationB, GlowTime);
    return kStatusOk;
}

// ---- Torch ------------------------------------------------------------------------------------

TorchEffect::TorchEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : FlickerLightEffect(kindName, objectIndex, frameId, 1.0f, 0.5f), FlameAnimation(g_TorchFlameAnimation) {
    FlamePhase = RandomFloat(1.0f);
    FlickerPhase = RandomFloat(1.0f);
    FlickerSpeed = 1.0f + RandomFloat(0.5f);
}

int32_t TorchEffect::Update(float dt) {
    StepFade(dt);
    StepPhase(&FlamePhase, dt * FlameSpeed);
    StepFlicker(dt);
    FollowFrame();
    return kStatusOk;
}

int32_t TorchEffect::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const float a = GetDrawOpacity(alpha);
    if (a <= 0.0f) return kStatusOk;
    DrawFlame(device, Position, UprightBillboard(), Size, WidthFactor, 0.45f, FlameAnimation, FlamePhase, a,
              &FlameMatrix);
    return kStatusOk;
}

// ---- Lamp with light meshes -------------------------------------------------------------------

LampGlowEffect::LampGlowEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : FlickerLightEffect(kindName, objectIndex, frameId, 0.5f, 0.3f) {
    // High now equals the default low of 100, so the light stays at 100 times the opacity whatever
    // the flicker phase.
    LightColorHigh = EffectLightColor{100, 100, 100};
    PulsePhase = RandomFloat(1.0f);
    FlickerPhase = RandomFloat(1.0f);
    FlickerSpeed = 0.5f + RandomFloat(0.3f);
}

int32_t LampGlowEffect::Update(float dt) {
    StepFade(dt);
    StepPhase(&PulsePhase, dt * PulseSpeed);
    // The flicker is held still while the lamp gives no light.
    if (LightOn != 0) StepFlicker(dt);
    FollowFrame();
    return kStatusOk;
}

int32_t LampGlowEffect::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const float w = FlickerWave(PulsePhase);
    const float a1 = GetDrawOpacity(alpha);
    // The pulse keeps the meshes between 0.65 and 1 of the opacity; phase 0.5 gives w = 1 and full
    // opacity.
    const float a = (0.35f * w + 0.65f) * a1;
    // The centre sprite uses the unpulsed opacity a1.
    if (a1 > 0.0f && CenterAnimation >= 0) DrawCenter(device, CenterSize, CenterAnimation, PulsePhase, a1);
    const Camera* camera = GetCamera();
    if (a <= 0.0f || camera == nullptr) return kStatusOk;
    LightingOn lighting(device);
    const std::pair<int32_t, float> meshes[] = {{LightModelA, LightModelFactorA},
                                                {LightModelB, LightModelFactorB}};
    for (const auto& [model, factor] : meshes) {
        SceneFrame* root = GetSceneRoot(model);
        if (root == nullptr) continue;
        gfx::Matrix world;
        // The device world transform is set to the frame matrix before testing a sphere at the
        // local origin.
        std::memcpy(world.m, FrameMatrix.m, sizeof world.m);
        device->SetTransform(gfx::TransformType::World, world);
        float radius = root->GetBoundingRadiusAtTime(PulsePhase);
        if (camera->IsSphereVisible(0.0f, 0.0f, 0.0f, radius, 1) == 0) continue;
        // The radius grows by the largest absolute diagonal entry, at least 1; a diagonal of 2, 1,
        // 1 doubles it. It affects only the near fade.
        radius *= std::max({1.0f, std::fabs(FrameMatrix.At(0, 0)), std::fabs(FrameMatrix.At(1, 1)),
                            std::fabs(FrameMatrix.At(2, 2))});
        const float n = NearFade(EyeDistance(), camera->GetNearDistance(), radius);
        // Each mesh draws at the pulsed opacity times its own factor and the near fade.
        root->RenderAtTimeFaded(PulsePhase, 0, device, &FrameMatrix, a * factor * n, 0, 0);
    }
    return kStatusOk;
}

// ---- Lamp with a halo -------------------------------------------------------------------------

LampHaloEffect::LampHaloEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : FlickerLightEffect(kindName, objectIndex, frameId, 0.5f, 0.3f),
      GlowAnimationA(g_LampGlowAnimationA),
      GlowAnimationB(g_LampGlowAnimationB) {
    // As in LampGlowEffect, equal low and high colours keep the light colour steady.
    LightColorHigh = EffectLightColor{100, 100, 100};
    PulsePhase = RandomFloat(1.0f);
    FlickerPhase = RandomFloat(1.0f);
    FlickerSpeed = 0.5f + RandomFloat(0.3f);
    GlowAngleA = RandomFloat(kTwoPi);
    GlowAngleB = RandomFloat(kTwoPi);
    // The halo turns at about half the candle glow's speed.
    GlowSpinA = 0.2f + RandomFloat(0.1f);
    GlowSpinB = -0.2f - RandomFloat(0.1f);
}

int32_t LampHaloEffect::Update(float dt) {
    StepFade(dt);
    GlowAngleA = WrapAngle(GlowAngleA + dt * GlowSpinA);
    GlowAngleB = WrapAngle(GlowAngleB + dt * GlowSpinB);
    StepPhase(&PulsePhase, dt * PulseSpeed);
    StepFlicker(dt);
    FollowFrame();
    return kStatusOk;
}

int32_t LampHaloEffect::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const float w = FlickerWave(PulsePhase);
    const float a1 = GetDrawOpacity(alpha);
    // The halo pulses between 0.75 and 1 of the opacity.
    const float a = (0.25f * w + 0.75f) * a1;
    if (a1 > 0.0f && CenterAnimation >= 0) {
        // The centre scales with the halo: 0.3 × 1.5 gives 0.45.
        DrawCenter(device, CenterSize * HaloSize, CenterAnimation, PulsePhase, a1);
    }
    const Camera* camera = GetCamera();
    if (a <= 0.0f || camera == nullptr) return kStatusOk;
    const float g = HaloSize;
    const float n = NearFade(EyeDistance(), camera->GetNearDistance(), g);
    if (camera->IsSphereVisible(Position.x, Position.y, Position.z, g, 0) == 0) return kStatusOk;
    SceneFrame* sphere = GetSceneRoot(g_GlowSphereScene);
    if (sphere == nullptr) return kStatusOk;
    const Matrix4 placed = Multiply(Scaling(g, g, g), FullBillboard());
    // At most a quarter of the pulsed opacity, faded near the eye.
    sphere->SetVertexColour(255, 255, 255, a * 0.25f * n);
    HaloMatrix = Multiply(RotationZ(GlowAngleA), placed);
    // The pulse phase also serves as the glow layers' animation time.
    DrawGlowLayer(device, HaloMatrix, GlowAnimationA, PulsePhase);
    HaloMatrix = Multiply(RotationZ(GlowAngleB), placed);
    DrawGlowLayer(device, HaloMatrix, GlowAnimationB, PulsePhase);
    return kStatusOk;
}
