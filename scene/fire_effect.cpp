/*
 * Runs the particle-like decorations of the scene. A fire follows its frame, cycles flame and
 * flicker phases, lights the scene through EnableLight and DisableLight and, on a random timer,
 * hands new SmokePuff objects to the current level, which owns them from then on. SmokePuff and
 * its FogPuff subclass age and move through the shared Advance, then set their own opacity and
 * colour; Draw only reads what Update computed. The snow effect keeps its flake list at
 * FlakeCount, creating it on the first update and replacing each flake that falls out of its
 * column.
 */
#include "scene/fire_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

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
#include "scene/game_world.h"
#include "scene/level.h"

namespace {
constexpr float kTwoPi = 6.2831855f;

// Truncates before clamping, so 255.9 gives 255 and -0.5 gives 0.
int32_t ClampChannel(float value) {
    const auto channel = static_cast<int32_t>(value);
    return std::clamp(channel, 0, 255);
}

// Draws the quad with the destination blend set to the inverse source alpha, then puts the
// previous destination blend back.
class InverseAlphaBlend {
  public:
    explicit InverseAlphaBlend(gfx::Device* device) : device(device) {
        device->GetRenderState(gfx::RenderState::DestBlend, &saved);
        device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    }
    // Runs when the enclosing scope ends, so every return after construction puts the saved blend
    // back.
    ~InverseAlphaBlend() { device->SetRenderState(gfx::RenderState::DestBlend, saved); }
    InverseAlphaBlend(const InverseAlphaBlend&) = delete;
    InverseAlphaBlend& operator=(const InverseAlphaBlend&) = delete;

  private:
    gfx::Device* device = nullptr;
    uint32_t saved = 0;
};

bool SphereVisible(const Vector3& at, float radius, int32_t transform) {
    // Without an application nothing counts as visible, so callers draw nothing.
    if (g_Application == nullptr) return false;
    return g_Application->GetCamera().IsSphereVisible(at.x, at.y, at.z, radius, transform) != 0;
}

SceneFrame* LoadedScene(int32_t handle) {
    if (g_Application == nullptr) return nullptr;
    return g_Application->GetSceneLoader().GetScene(handle);
}
}  // namespace

// Works on 0x00RRGGBB and leaves the top byte zero: 0xC8C8C8 with k 0.5 gives 0x646464, and with k
// 2 every channel clamps to 255, giving 0xFFFFFF.
uint32_t ScaleColour(uint32_t colour, float k) {
    const int32_t r = ClampChannel(static_cast<float>((colour >> 16) & 0xFF) * k);
    const int32_t g = ClampChannel(static_cast<float>((colour >> 8) & 0xFF) * k);
    const int32_t b = ClampChannel(static_cast<float>(colour & 0xFF) * k);
    return static_cast<uint32_t>((r << 16) | (g << 8) | b);
}

// Example: start 0xC8C8C8, end 0x323C50, t 0.5 gives red 200 + (50 - 200) x 0.5 = 125, green 130,
// blue 140, so 0x7D828C.
uint32_t InterpolateColour(uint32_t start, uint32_t end, float t) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const auto a = static_cast<float>((start >> shift) & 0xFF);
        const auto b = static_cast<float>((end >> shift) & 0xFF);
        out |= static_cast<uint32_t>(static_cast<int32_t>(a + (b - a) * t) & 0xFF) << shift;
    }
    return out;
}

// ---- FireEffect --------------------------------------------------------------------------------

FireEffect::FireEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : FrameBoundEffect(kindName, objectIndex, frameId),
      FlameAnimation(g_FireFlameAnimation),
      SmokeAnimation(g_SmokeAnimation) {
    // Random phases, rates and timer keep fires made together from flickering and smoking in step.
    FlamePhase = RandomFloat(1.0f);
    FlickerPhase = RandomFloat(1.0f);
    FlickerSpeed = 1.0f + RandomFloat(0.5f);
    SmokeTimer = RandomFloat(1.0f);
    SmokeRate = 2.5f + RandomFloat(1.0f);
}

int32_t FireEffect::Update(float dt) {
    StepFade(dt);
    FlamePhase += dt * FlameSpeed;
    if (FlamePhase >= 1.0f) FlamePhase -= 1.0f;
    FlickerPhase += dt * FlickerSpeed;
    if (FlickerPhase >= 1.0f) {
        FlickerPhase -= 1.0f;
        // Each wrap draws a new speed of 1 plus RandomFloat(0.5), so the flicker period changes
        // from one cycle to the next.
        FlickerSpeed = 1.0f + RandomFloat(0.5f);
    }
    FollowFrame();
    if (Smoking != 0) {
        // At most one puff is emitted per update, even when dt x SmokeRate exceeds 1.
        SmokeTimer += dt * SmokeRate;
        if (SmokeTimer >= 1.0f) {
            SmokeTimer -= 1.0f;
            SmokeRate = 2.5f + RandomFloat(1.0f);
            // A fire that never found its frame has no place to smoke from.
            if (Dead == 0 || Leaving != 0) EmitPuff();
        }
    }
    return kStatusOk;
}

void FireEffect::EmitPuff() {
    Level* level = g_GameWorld != nullptr ? g_GameWorld->GetCurrentLevel() : nullptr;
    if (level == nullptr) return;
    // The puff starts the smaller of flame height and flame width away from the fire, along the
    // smoke velocity.
    const float offset = std::min(Size, Size * WidthFactor);
    const Vector3 start = Position + NormalizeVector(SmokeVelocity) * offset;
    const float a1 = RandomFloat(kTwoPi);
    const float a2 = RandomFloat(kTwoPi);
    // A unit vector: cos a2 scales the x-y part, so its squared length is cos² a2 + sin² a2 = 1.
    const Vector3 direction(std::cos(a1) * std::cos(a2), std::sin(a1) * std::cos(a2), std::sin(a2));
    const Vector3 velocity =
        SmokeVelocity + direction * RandomFloat(VectorLength(SmokeVelocity) * SmokeSpread);
    // The factor is centred on 1: with ColorVariance 0.1 it is 0.95 plus RandomFloat(0.1).
    const float k1 = 1.0f - 0.5f * ColorVariance + RandomFloat(ColorVariance);
    const uint32_t startColour = ScaleColour(SmokeStartColor, k1);
    const float k2 = 1.0f - 0.5f * ColorVariance + RandomFloat(ColorVariance);
    const uint32_t endColour = ScaleColour(SmokeEndColor, k2);
    // With the default Size 0.4 this gives a puff of 0.4 x (2.5 + RandomFloat(1)); the lifetime is
    // 3 plus RandomFloat(1) seconds.
    const float size = (2.5f + RandomFloat(1.0f)) * Size;
    const float lifetime = 3.0f + RandomFloat(1.0f);
    // With nothrow, a failed allocation yields null and the puff is skipped instead of throwing.
    std::unique_ptr<SmokePuff> puff(new (std::nothrow) SmokePuff(SmokeAnimation, start, velocity, startColour,
                                                                 endColour, lifetime, size));
    if (puff != nullptr) level->AddEffect(std::move(puff));
}

int32_t FireEffect::EnableLight(int32_t lightIndex, float alpha, gfx::Device* device) {
    // Returning the index unchanged on any bail-out leaves the slot free for the next effect; a
    // used slot returns the next index.
    if (device == nullptr || g_Application == nullptr || lightIndex < 0 ||
        lightIndex >= g_Application->GetMaxActiveLights()) {
        return lightIndex;
    }
    const float intensity = alpha * Fade * GetVisibility();
    // A triangle wave over the flicker phase: phase 0.25 gives 0.5, 0.5 gives 1 and 0.75 gives
    // 1.5, folded back to 0.5.
    float wave = FlickerPhase / 0.5f;
    if (wave > 1.0f) wave = 2.0f - wave;
    float channels[3] = {};
    for (int c = 0; c < 3; ++c) {
        const auto low = static_cast<float>(LightColorLow[c]);
        const auto high = static_cast<float>(LightColorHigh[c]);
        // Channels stay on the 0..255 scale of the colour tables: low 100, high 255, wave 0.5 and
        // intensity 1 give 177.5, truncated to 177.
        channels[c] = static_cast<float>(static_cast<int32_t>((low + (high - low) * wave) * intensity));
    }
    gfx::Light light;
    light.type = gfx::LightType::Point;
    light.diffuse = gfx::ColorValue{channels[0], channels[1], channels[2], 0.0f};
    light.position = gfx::Vec3{Position.x, Position.y, Position.z};
    light.range = 10.0f;
    light.attenuation1 = 300.0f;
    light.attenuation2 = 180.0f;
    device->SetLight(static_cast<uint32_t>(lightIndex), light);
    device->LightEnable(static_cast<uint32_t>(lightIndex), true);
    return lightIndex + 1;
}

int32_t FireEffect::DisableLight(int32_t lightIndex, gfx::Device* device) {
    // The same guards and the same index + 1 return as EnableLight keep a disabling pass in step
    // with the enabling pass.
    if (device == nullptr || g_Application == nullptr || lightIndex < 0 ||
        lightIndex >= g_Application->GetMaxActiveLights()) {
        return lightIndex;
    }
    device->LightEnable(static_cast<uint32_t>(lightIndex), false);
    return lightIndex + 1;
}

int32_t FireEffect::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const float a = GetDrawOpacity(alpha);
    // The negated test also rejects a NaN opacity.
    if (!(a > 0.0f)) return kStatusOk;
    // The culling sphere's radius is the larger of flame height and flame width.
    if (!SphereVisible(Position, std::max(Size, Size * WidthFactor), 0)) return kStatusOk;
    Matrix4 scale;
    MatrixScaling(&scale, Size * WidthFactor, Size, Size);
    if (FlatFlame != 0) {
        Matrix4 lift;
        // The shift of -0.5 along local y comes before scaling, so it moves the quad by half the
        // flame height.
        MatrixTranslation(&lift, 0.0f, -0.5f, 0.0f);
        const Vector3 target = Position + Vector3(std::cos(FacingAngle), std::sin(FacingAngle), 0.0f);
        const Vector3 down(0.0f, 0.0f, -1.0f);
        Matrix4 look;
        // A view from Position toward a point one unit along FacingAngle with -z as up; its
        // inverse turns the quad to face that way, whatever the camera.
        MatrixLookAtLH(&look, &Position, &target, &down);
        Matrix4 facing = MakeIdentityMatrix();
        MatrixInverse(&facing, nullptr, &look);
        FlameMatrix = ComposeMatrices(ComposeMatrices(lift, scale), facing);
        SpriteRenderer* sprites = GetScreenRenderer();
        if (sprites == nullptr) return kStatusOk;
        // The blend is set only once the quad will really be drawn, and is restored on return.
        InverseAlphaBlend blend(device);
        sprites->DrawAnimQuad3D(device, &FlameMatrix, a, FlameAnimation, FlamePhase, 0xFFFFFF, 0);
        return kStatusOk;
    }
    Matrix4 lift;
    MatrixTranslation(&lift, 0.0f, 0.08f, 0.0f);
    Matrix4 tilt;
    Matrix4 billboard;
    MakeUprightBillboard(Position, 1.0f, &tilt, &billboard);
    // Order matters: lift, then scale, then tilt, then the upright billboard at Position.
    FlameMatrix = ComposeMatrices(ComposeMatrices(ComposeMatrices(lift, scale), tilt), billboard);
    SceneFrame* model = LoadedScene(g_FlameSphereScene);
    if (model != nullptr) {
        const SceneFrame* carrier = model->FindByName("GeoSphere01[C]");
        // g_Application is non-null here, because LoadedScene returned a model.
        Material* material = carrier != nullptr
                                 ? g_Application->GetMaterialManager().GetMaterial(carrier->GetMaterial())
                                 : nullptr;
        if (material != nullptr) {
            // Every fire draws the same model and so the same material, so each one sets its own
            // animation again right before rendering.
            material->SetOverrideAnimation(FlameAnimation);
            material->SetOverrideTexture(-1);
        }
    }
    if (model == nullptr) return kStatusOk;
    InverseAlphaBlend blend(device);
    model->SetVertexColour(255, 255, 255, a);
    model->RenderAtTimeFaded(FlamePhase, 0, device, &FlameMatrix, 1.0f, 0, 0);
    return kStatusOk;
}

// ---- SmokePuff ---------------------------------------------------------------------------------

SmokePuff::SmokePuff(int32_t animation, const Vector3& position, const Vector3& velocity,
                     uint32_t startColour, uint32_t endColour, float lifetime, float size)
    : Velocity(velocity),
      Size(size),
      Rotation(RandomFloat(kTwoPi)),
      Animation(animation),
      CurrentColor(startColour),
      StartColor(startColour),
      EndColor(endColour),
      Lifetime(lifetime) {
    // Dead and Position belong to the base effect, so they are set here rather than in the
    // initialiser list.
    Dead = 0;
    Position = position;
}

float SmokePuff::Advance(float dt) {
    Age += dt;
    // Age stops at Lifetime and the puff is marked dead, yet it still moves on that last update.
    if (Age >= Lifetime) {
        Age = Lifetime;
        Dead = 1;
    }
    // A lifetime of 0.00001 or less gives a life fraction of 0 rather than dividing by it.
    const float t = Lifetime > 0.00001f ? Age / Lifetime : 0.0f;
    Position += Velocity * dt;
    return t;
}

int32_t SmokePuff::Update(float dt) {
    const float t = Advance(dt);
    // Growth stays 1 until mid-life, then rises linearly to 2.5: t 0.75 gives 1 + 0.25 x 3 = 1.75.
    if (t > 0.5f) Growth = 1.0f + (t - 0.5f) * 1.5f / 0.5f;
    Progress = t;
    // Fades in over the first quarter of life: t 0.1 gives 0.4.
    Opacity = t < 0.25f ? t / 0.25f : 1.0f;
    CurrentColor = InterpolateColour(StartColor, EndColor, t);
    return kStatusOk;
}

int32_t SmokePuff::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    // Puffs have no fade of their own; only the caller's alpha and Opacity count.
    const float a = alpha * Opacity;
    if (!(a > 0.0f)) return kStatusOk;
    const float s = Size * Growth;
    if (!SphereVisible(Position, s, 0)) return kStatusOk;
    Matrix4 roll;
    MatrixRotationZ(&roll, Rotation);
    Matrix4 scale;
    MatrixScaling(&scale, s, s, s);
    // Roll, then scale, then a billboard that fully faces the camera at Position.
    WorldMatrix = ComposeMatrices(ComposeMatrices(roll, scale), MakeFullBillboard(Position));
    SpriteRenderer* sprites = GetScreenRenderer();
    if (sprites == nullptr) return kStatusOk;
    InverseAlphaBlend blend(device);
    // Progress as the frame fraction plays the animation once over the puff's life.
    sprites->DrawAnimQuad3D(device, &WorldMatrix, a, Animation, Progress, CurrentColor, 0);
    return kStatusOk;
}

// ---- FogPuff -----------------------------------------------------------------------------------

FogPuff::FogPuff(int32_t animation, const Vector3& position, const Vector3& velocity, uint32_t startColour,
                 uint32_t endColour, float lifetime, float size, float boxMinX, float boxMaxX, float boxMinY,
                 float boxMaxY, float boxMinZ, float boxMaxZ)
    : SmokePuff(animation, position, velocity, startColour, endColour, lifetime, size),
      PeakOpacity(0.25f + RandomFloat(0.1f)),
      BoxMinX(boxMinX),
      BoxMaxX(boxMaxX),
      BoxMinY(boxMinY),
      BoxMaxY(boxMaxY),
      BoxMinZ(boxMinZ),
      BoxMaxZ(boxMaxZ) {
    // FogPuff::Update never changes Progress, so the puff shows this one frame for its whole life.
    Progress = 0.25f + RandomFloat(0.5f);
}

int32_t FogPuff::Update(float dt) {
    const float t = Advance(dt);
    // Example: BoxMinX 0 and Size 1 give a margin of 2; x = -0.5 makes edge 1 - 0.5 / 2 = 0.75,
    // and x below -2 kills the puff.
    const float margin = 2.0f * Size;
    float edge = 1.0f;
    const auto below = [&](float bound, float c) {
        if (c < bound - margin) {
            edge = 0.0f;
            Dead = 1;
        } else if (c < bound) {
            edge = 1.0f - (bound - c) / margin;
        }
    };
    const auto above = [&](float bound, float c) {
        if (c > bound + margin) {
            edge = 0.0f;
            Dead = 1;
        } else if (c > bound) {
            edge = 1.0f - (c - bound) / margin;
        }
    };
    below(BoxMinX, Position.x);
    below(BoxMinY, Position.y);
    below(BoxMinZ, Position.z);
    above(BoxMaxX, Position.x);
    above(BoxMaxY, Position.y);
    above(BoxMaxZ, Position.z);

    float nearFade = 1.0f;
    if (g_Application != nullptr) {
        const Camera& camera = g_Application->GetCamera();
        const float distance = VectorLength(Position - camera.GetEye());
        const float nearDistance = camera.GetNearDistance();
        // Example: near distance 0.1 and Size 1: at distance 1.1 or closer the puff is invisible,
        // and at 1.35 nearFade is (1.35 - 0.1 - 1) / 0.5 = 0.5.
        if (distance <= nearDistance + Size) {
            nearFade = 0.0f;
        } else if (distance <= nearDistance + 1.5f * Size && 0.5f * Size > 0.00001f) {
            nearFade = (distance - nearDistance - Size) / (0.5f * Size);
        }
    }
    float life = 1.0f;
    // Fades in over the first 20% of life and out over the last 20%: t 0.9 gives 0.5.
    if (t < 0.2f) {
        life = t / 0.2f;
    } else if (t > 0.8f) {
        life = 1.0f - (t - 0.8f) / 0.2f;
    }
    Opacity = std::clamp(edge * PeakOpacity * nearFade * life, 0.0f, 1.0f);
    CurrentColor = InterpolateColour(StartColor, EndColor, t);
    return kStatusOk;
}

// ---- Snow --------------------------------------------------------------------------------------

Snowflake::Snowflake(const Vector3& position, float fallSpeed)
    : FlakePosition(position),
      Velocity(0.0f, 0.0f, -fallSpeed),
      DriftTimer(RandomFloat(1.0f)),
      DriftRate(3.0f + RandomFloat(1.0f)),
      Size(1.0f + RandomFloat(0.5f)),
      SpinPhase(RandomFloat(1.0f)),
      SpinSpeed(0.8f + RandomFloat(0.4f)) {}

SnowEffect::SnowEffect(const char* kindName, int32_t objectIndex, int32_t frameId)
    : FrameBoundEffect(kindName, objectIndex, frameId) {
    // The model list holds every snowflake scene plus the interface ball scene.
    FlakeModels.reserve(10);
    for (int32_t scene : g_SnowflakeScenes) FlakeModels.push_back(scene);
    FlakeModels.push_back(g_InterfaceBallScene);
    Flakes.reserve(500);
}

std::unique_ptr<Snowflake> SnowEffect::CreateFlake() {
    const float a = RandomFloat(kTwoPi);
    // The radius is drawn uniformly, so flakes gather more densely near the column's centre than
    // near its rim.
    const float r = RandomFloat(Radius);
    const Vector3 point = Position + Vector3(r * std::cos(a), r * std::sin(a), Height);
    // With SpeedVariance 0.2 the fall speed factor is 0.9 plus RandomFloat(0.2).
    const float k = 1.0f - 0.5f * SpeedVariance + RandomFloat(SpeedVariance);
    std::unique_ptr<Snowflake> flake(new (std::nothrow) Snowflake(point, k * FallSpeed));
    if (flake != nullptr && !FlakeModels.empty()) {
        // Without models ModelIndex stays -1, and DrawOpaque skips such flakes.
        flake->ModelIndex = RandomInt(static_cast<int32_t>(FlakeModels.size()));
    }
    return flake;
}

int32_t SnowEffect::FillFlakes() {
    // The do-while makes at least one flake even when FlakeCount is below 1, and stops early if
    // allocation fails.
    do {
        std::unique_ptr<Snowflake> flake = CreateFlake();
        if (flake == nullptr) break;
        Flakes.push_back(std::move(flake));
    } while (static_cast<int32_t>(Flakes.size()) < FlakeCount);
    for (const auto& flake : Flakes) {
        // Spreads the flakes from Height above the frame down to DepthBelow under it (defaults: +5
        // down to -0.5), so the column starts full instead of every flake starting at the top.
        flake->FlakePosition.z = Position.z + Height - RandomFloat(Height + DepthBelow);
    }
    return kStatusOk;
}

int32_t SnowEffect::Update(float dt) {
    StepFade(dt);
    // A dead effect still fades, but its flakes stop moving.
    if (Dead != 0) return kStatusOk;
    FollowFrame();
    if (Flakes.empty()) FillFlakes();
    for (size_t i = 0; i < Flakes.size(); ++i) {
        Snowflake& flake = *Flakes[i];
        flake.SpinPhase += dt * flake.SpinSpeed;
        if (flake.SpinPhase >= 1.0f) flake.SpinPhase -= 1.0f;
        // Each new flake fades in over half a second.
        flake.FadeIn = std::min(flake.FadeIn + 2.0f * dt, 1.0f);
        flake.FlakePosition.z += dt * flake.Velocity.z;
        if (flake.Drifting != 0) {
            // The triangle wave ramps the sideways speed up and back down over one drift window.
            float k = flake.DriftTimer / 0.5f;
            if (k > 1.0f) k = 2.0f - k;
            flake.FlakePosition.x += k * flake.Velocity.x * dt;
            flake.FlakePosition.y += k * flake.Velocity.y * dt;
        }
        flake.DriftTimer += dt * flake.DriftRate;
        if (flake.DriftTimer >= 1.0f) {
            flake.DriftTimer = 0.0f;
            flake.DriftRate = 3.0f + RandomFloat(1.0f);
            // Flakes alternate between falling straight and drifting, each window lasting 1 /
            // DriftRate seconds.
            flake.Drifting = flake.Drifting != 0 ? 0 : 1;
            if (flake.Drifting != 0) {
                const float a = RandomFloat(kTwoPi);
                // Velocity.z is negative, so w is too; that only turns the random direction by
                // half a turn, and the sideways speed is 0.4 to 0.6 of the fall speed.
                const float w = (0.4f + RandomFloat(0.2f)) * flake.Velocity.z;
                flake.Velocity.x = std::cos(a) * w;
                flake.Velocity.y = std::sin(a) * w;
            }
        }
        if (flake.FlakePosition.z < Position.z - DepthBelow) {
            // Keeps the old flake when no new one can be made.
            std::unique_ptr<Snowflake> fresh = CreateFlake();
            if (fresh != nullptr) Flakes[i] = std::move(fresh);
        }
    }
    return kStatusOk;
}

int32_t SnowEffect::DrawOpaque(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const float a = GetDrawOpacity(alpha);
    if (!(a > 0.0f) || g_Application == nullptr) return kStatusOk;
    const Vector3 eye = g_Application->GetCamera().GetEye();
    for (const auto& flake : Flakes) {
        const float d = VectorLength(flake->FlakePosition - eye);
        // Full brightness within Radius, falling linearly to 0.3 at 1.5 x Radius: Radius 5 and d 6
        // give 0.3 + 0.7 x 1.5 / 2.5 = 0.72.
        if (d < Radius) {
            flake->Brightness = 1.0f;
        } else if (d < 1.5f * Radius && Radius > 0.00001f) {
            flake->Brightness = 0.3f + 0.7f * (1.5f * Radius - d) / (0.5f * Radius);
        } else {
            flake->Brightness = 0.3f;
        }
        // Opacity and fade-in shrink the flake rather than blend it, since this is the opaque
        // pass.
        const float s = 0.3f * flake->Size * a * flake->FadeIn;
        Matrix4 scale;
        MatrixScaling(&scale, s, s, s);
        const Matrix4 world = ComposeMatrices(scale, MakeFullBillboard(flake->FlakePosition));
        if (flake->ModelIndex < 0 || flake->ModelIndex >= static_cast<int32_t>(FlakeModels.size())) continue;
        SceneFrame* model = LoadedScene(FlakeModels[static_cast<size_t>(flake->ModelIndex)]);
        if (model == nullptr) continue;
        gfx::Matrix deviceWorld;
        std::memcpy(deviceWorld.m, world.m, sizeof deviceWorld.m);
        device->SetTransform(gfx::TransformType::World, deviceWorld);
        const float radius = model->GetBoundingRadiusAtTime(flake->SpinPhase);
        // As in the caustic effect, the world transform is set first and the sphere is tested at
        // the origin with flag 1.
        if (!SphereVisible(Vector3(), radius, 1)) continue;
        // Brightness goes in as the fade argument of the render.
        model->RenderAtTimeFaded(flake->SpinPhase, 0, device, &world, flake->Brightness, 0, 0);
    }
    return kStatusOk;
}
