/*
 * Flies an item's picture and/or model from a start point to a target along a cubic Hermite curve
 * whose end tangents are bent 30 to 60 degrees off the straight line, to random sides. Before
 * moving, the item may pulse PulseCount times, Pulse rising 0 to 1 and back. Update advances the
 * pulse, then Progress; Draw shows the pulse glow, the item while Progress is at most 1, and an
 * arrival flash from 0.9 on. Progress runs on to 2 so the flash can finish at the target, then
 * Done is set. The target is refreshed on every Update, so the curve's end follows a moving entry.
 */
#include "leveldata/fly_animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "leveldata/panel_drawing.h"
#include "leveldata/screen_queries.h"
#include "leveldata/well_known_assets.h"
#include "leveldata/world_services.h"
#include "platform/gfx_device.h"
#include "render/scene_frame.h"
#include "render/sprite_renderer.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
// Multiplies degrees into radians.
constexpr float kDegrees = kPi / 180.0f;

// 30 to 60 degrees off the base direction, to either side.
float BentAngle() {
    float angle = (30.0f + RandomFloat(30.0f)) * kDegrees;
    // The bend goes to the other side when RandomInt(2) returns 0.
    if (RandomInt(2) == 0) angle = -angle;
    return angle;
}

}  // namespace

// Standard cubic Hermite: t = 0 gives p0 and t = 1 gives p1, with m0 and m1 as the end tangents.
// At t = 0.5 the weights are 0.5, 0.125, 0.5, -0.125, so the result is the midpoint plus (m0 - m1)
// / 8. Any null pointer returns null and leaves out untouched.
Vector3* HermiteInterpolate(Vector3* out, const Vector3* p0, const Vector3* p1, const Vector3* m0,
                            const Vector3* m1, float t) {
    if (out == nullptr || p0 == nullptr || p1 == nullptr || m0 == nullptr || m1 == nullptr) return nullptr;
    // Clamping holds the point at p1 once t passes 1.
    t = std::clamp(t, 0.0f, 1.0f);
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float h10 = t3 - 2.0f * t2 + t;
    const float h01 = -2.0f * t3 + 3.0f * t2;
    const float h11 = t3 - t2;
    *out = *p0 * h00 + *m0 * h10 + *p1 * h01 + *m1 * h11;
    return out;
}

FlyAnimation::FlyAnimation(int32_t picture, int32_t model, float startX, float startY, float startZ,
                           float targetX, float targetY, float targetZ)
    : Start(startX, startY, startZ),
      Target(targetX, targetY, targetZ),
      Current(startX, startY, startZ),
      Picture(picture),
      Model(model),
      ModelMatrix(IdentityMatrix()) {
    const Vector3 d = Target - Start;
    const float length = VectorLength(d);
    const float base = DirectionAngle(d);
    const float a1 = BentAngle();
    // Each tangent is a unit direction scaled by the flight's length, so the bulge grows with
    // distance; z is 0, so the curve bends only in x and y. The tangents are not recomputed when
    // Update moves the target.
    StartTangent = Vector3(std::cos(base + a1), std::sin(base + a1), 0.0f) * length;
    const float a2 = BentAngle();
    EndTangent = Vector3(std::cos(base + a2), std::sin(base + a2), 0.0f) * length;
    Phase = RandomFloat(kTwoPi);
    // A random start keeps flights made together from sparkling in step.
    SparkleAccumulator = RandomFloat(1.0f);
    // The model matrix is valid before the first Update or Draw.
    UpdateTargetTransform();
}

FlyAnimation::~FlyAnimation() {
    Clear();
}

std::unique_ptr<FlyAnimation> FlyAnimation::Clone() const {
    return std::unique_ptr<FlyAnimation>(new FlyAnimation(*this));
}

int32_t FlyAnimation::Update(float dt, float targetX, float targetY, float targetZ) {
    // Only the curve's end moves; Start and the tangents stay as built.
    Target = Vector3(targetX, targetY, targetZ);
    if (PulseCount >= 1) {
        // One pulse cycle: with PulseSpeed 2 and dt 0.3, Pulse goes 0.6, 1.2 clamped to 1 and
        // reversed, 0.4, then -0.2 clamped to 0, reversed again and PulseCount drops by one.
        Pulse += dt * PulseSpeed;
        if (Pulse >= 1.0f && PulseSpeed > 0.0f) {
            Pulse = 1.0f;
            PulseSpeed = -PulseSpeed;
        } else if (Pulse <= 0.0f && PulseSpeed < 0.0f) {
            Pulse = 0.0f;
            PulseSpeed = -PulseSpeed;
            --PulseCount;
        }
    }
    // The update that ends the last pulse already moves the item.
    if (PulseCount < 1) {
        Progress += dt * Speed;
        // Between 1 and 2 the item is held at the target while the arrival flash plays; at 2
        // Progress is clamped and Done is set.
        if (Progress < 2.0f) {
            if (Progress > 1.0f) {
                Current = Target;
            } else {
                HermiteInterpolate(&Current, &Start, &Target, &StartTangent, &EndTangent, Progress);
            }
        } else {
            Progress = 2.0f;
            Current = Target;
            Done = 1;
        }
        // Sparkles come only while the item is in flight.
        if (Progress <= 1.0f) EmitSparkles(dt);
    }
    UpdateTargetTransform();
    return kStatusOk;
}

void FlyAnimation::EmitSparkles(float dt) {
    const bool narrow = g_Application != nullptr && g_Application->GetWidth() < 1024;
    const float k = narrow ? 0.78125f : 1.0f;
    // The rate is scaled by 0.78125 on screens narrower than 1024.
    SparkleAccumulator += k * SparkleRate * dt;
    if (!(SparkleAccumulator > 1.0f)) return;
    // At most one burst per call, even if the accumulator has passed 2.
    SparkleAccumulator -= 1.0f;
    // Each burst places 1 + RandomInt(3) sparkles on a 10-unit circle around the current point.
    const int32_t count = 1 + RandomInt(3);
    for (int32_t i = 0; i < count; ++i) {
        const float angle = RandomFloat(kTwoPi);
        if (g_WorldServices != nullptr) {
            g_WorldServices->AddFlightSparkle(Current.x + 10.0f * std::cos(angle),
                                              Current.y + 10.0f * std::sin(angle), Current.z);
        }
    }
}

// Rebuilds the model matrix from Current, the angles and Pulse; the constructor and every Update
// call it so Draw uses the latest place.
int32_t FlyAnimation::UpdateTargetTransform() {
    // The item grows by a quarter at the height of its take-off pulse.
    ModelMatrix = PlaceModelAtScreenPoint(SceneByHandle(Model), 0.0f, Current.x, Current.y, kItemSize,
                                          Vector3(), Vector3(AngleX, AngleY, AngleZ), 1.0f + 0.25f * Pulse);
    return kStatusOk;
}

int32_t FlyAnimation::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    SpriteRenderer* sprites = GetScreenRenderer();

    if (PulseCount > 0 && sprites != nullptr && g_FlyGlowAnimation >= 0) {
        // k fades the glow in: rising Pulse 0.25 gives k 0.5, t 0.25 and size factor f 0.475.
        float k = Pulse < 0.5f ? Pulse / 0.5f : 1.0f;
        float t = Pulse;
        float f = 0.7f * Pulse + 0.3f;
        if (PulseSpeed < 0.0f) {
            // On the way down t runs 1 to 2, so after halving, the glow animation plays 0 to 0.5
            // rising and 0.5 to 1 falling: once over a whole pulse.
            t = 2.0f - Pulse;
            f = 0.4f * Pulse + 0.6f;
            if (Pulse < 0.7f) k = Pulse / 0.7f;
        }
        t = std::clamp(t / 2.0f, 0.0f, 1.0f);
        const float t1 = 0.55f * t;
        float t2 = t1 + 0.3f;
        // The second glow runs 0.3 ahead of the first and wraps past 1.
        if (t2 > 1.0f) t2 -= 1.0f;
        const float glowAlpha = alpha * k * 0.6f;
        sprites->DrawAnimSprite(device, 3, Current.x, Current.y, 3.0f * kItemSize * f,
                                Phase + 0.55f * kPi / 2.0f, g_FlyGlowAnimation, t1, 255, 220, 0, 0,
                                glowAlpha);
        sprites->DrawAnimSprite(device, 3, Current.x, Current.y, 3.5f * kItemSize * f, Phase,
                                g_FlyGlowAnimation, t2, 255, 147, 50, 0, glowAlpha);
    }

    // The item itself is drawn only while in flight; glow adds a brighter pass that grows with
    // Pulse.
    if (Progress <= 1.0f) {
        const float glow = alpha * Pulse;
        if (Picture >= 0 && sprites != nullptr) {
            sprites->DrawAnimSprite(device, 0, Current.x, Current.y, -1.0f, AngleZ, Picture, 0.0f, 255, 255,
                                    255, 0, alpha);
            if (glow > 0.0f) {
                sprites->DrawAnimSprite(device, 3, Current.x, Current.y, -1.0f, AngleZ, Picture, 0.0f, 255,
                                        255, 255, 0, glow);
            }
        }
        DrawModel(alpha, glow, device);
    }

    if (PulseCount < 1 && Progress >= 0.9f && sprites != nullptr && g_FlyArrivalAnimation >= 0) {
        // Maps Progress 0.9 to 2 onto the flash's 0 to 1; Progress 1.45 gives 0.5.
        const float f = std::clamp((Progress - 0.9f) / 1.1f, 0.0f, 1.0f);
        sprites->DrawAnimSprite(device, 3, Target.x, Target.y, kItemSize * 3.5f, Phase, g_FlyArrivalAnimation,
                                f, 255, 255, 255, 0, alpha * FlashAlpha);
    }
    return kStatusOk;
}

// The model is drawn where the scene hides it (depth greater) and again where it does not, so
// that the parts behind the scene show too.
void FlyAnimation::DrawModel(float alpha, float glow, gfx::Device* device) {
    SceneFrame* root = SceneByHandle(Model);
    if (root == nullptr) return;
    uint32_t multisample = 0;
    // Multisampling is saved, turned off for the model passes and restored at the end.
    device->GetRenderState(gfx::RenderState::MultisampleAntialias, &multisample);
    device->SetRenderState(gfx::RenderState::MultisampleAntialias, 0);
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpGreater);
    root->RenderAtTimeFaded(0.0f, 0, device, &ModelMatrix, alpha, 0, 0);
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
    root->RenderAtTimeFaded(0.0f, 0, device, &ModelMatrix, alpha, 0, 0);
    // An extra blended pass at GlowLevel strength; blending is restored to its saved value
    // afterwards.
    if (GlowLevel > 0.0f) {
        uint32_t blending = 0;
        device->GetRenderState(gfx::RenderState::AlphaBlendEnable, &blending);
        device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
        root->RenderAtTimeFaded(0.0f, 0, device, &ModelMatrix, alpha * GlowLevel, 0, 0);
        device->SetRenderState(gfx::RenderState::AlphaBlendEnable, blending);
    }
    // A further blended pass at the pulse glow's strength.
    if (glow > 0.0f) {
        device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
        root->RenderAtTimeFaded(0.0f, 0, device, &ModelMatrix, glow, 0, 0);
        device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    }
    device->SetRenderState(gfx::RenderState::MultisampleAntialias, multisample);
}
