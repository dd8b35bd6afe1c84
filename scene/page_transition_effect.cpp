/*
 * Four scene effects, each bound to a host object by index, draw at that object while a level
 * opens and closes. Update advances the overlay Phase and copies the host's matrix and position,
 * marking the effect dead once the host is gone. Draw turns Progress into overlay-model strengths
 * through the free curve functions and passes them to DrawPage or DrawUpModels, which render
 * loaded models through DrawOverlayModel. The two Up effects also keep camera-facing sprites that
 * Start builds at random and DrawSprites shows only while Progress lies in each sprite's window,
 * so before Start their Draw shows only the models.
 */
#include "scene/page_transition_effect.h"

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"
#include "leveldata/scene_object.h"
#include "leveldata/screen_queries.h"
#include "leveldata/well_known_assets.h"
#include "render/camera.h"
#include "render/material.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/sprite_renderer.h"
#include "scene/billboard.h"
#include "scene/game_world.h"

namespace {
// Half the page rectangle in which the sprites stand.
constexpr float kPageHalfX = 4.157f;
constexpr float kPageHalfY = 2.943f;
// Glyphs take the ten glyph textures in turn (i % 10), so each texture is used three times.
constexpr int32_t kGlyphCount = 30;
// Four edges of 5 pillars plus 30 inside make 50 pillars, within the 60 the Up effects reserve.
constexpr int32_t kEdgePillars = 5;
constexpr int32_t kInnerPillars = 30;

// Centres a draw of RandomFloat(2*half) on zero: with half 2, a draw of 3 gives 1.
float CentredRandom(float half) {
    return RandomFloat(2.0f * half) - half;
}
}  // namespace

// Pillar defaults: width 1 plus up to 0.5, height 4 plus up to 2, and the opening pillar
// animation. Glyphs and closing pillars overwrite the fields they need after construction.
TransitionSprite::TransitionSprite()
    : Width(1.0f + RandomFloat(0.5f)), Height(4.0f + RandomFloat(2.0f)), Image(g_PageOpenPillarAnimation) {}

// ---- Shared --------------------------------------------------------------------------------------

TransitionEffect::TransitionEffect(const char* kindName, int32_t objectIndex) : ObjectIndex(objectIndex) {
    // Dead is cleared only for a non-empty name; otherwise it keeps the value the base class gave
    // it. The effect then stays alive only if the host object exists, whose matrix and position
    // are copied at once.
    if (kindName != nullptr && kindName[0] != '\0') {
        KindName = kindName;
        Dead = 0;
    }
    if (Dead == 0) {
        Dead = 1;
        const SceneObject* host =
            g_GameWorld != nullptr ? g_GameWorld->GetObjectByIndex(ObjectIndex) : nullptr;
        if (host != nullptr) {
            HostMatrix = host->WorldMatrix;
            Position = host->GetPosition();
            Dead = 0;
        }
    }
    Phase = RandomFloat(1.0f);
}

int32_t TransitionEffect::Update(float dt) {
    if (Dead != 0) return kStatusOk;
    // Phase advances 1.35 per unit of dt and wraps with one subtraction: 0.9 with dt 0.1 gives
    // 1.035, then 0.035.
    Phase += 1.35f * dt;
    if (Phase > 1.0f) Phase -= 1.0f;
    const SceneObject* host = g_GameWorld != nullptr ? g_GameWorld->GetObjectByIndex(ObjectIndex) : nullptr;
    // A missing host kills the effect for good, because Update, DrawPage and the Up Draw methods
    // all return early once Dead is set.
    if (host == nullptr) {
        Dead = 1;
        return kStatusOk;
    }
    HostMatrix = host->WorldMatrix;
    Position = host->GetPosition();
    return kStatusOk;
}

// Makes the material of the frame named "Box08[C]" show the overlay animation's frame at Phase. If
// the scene, that frame or the animation is missing, no override is set, and a missing scene draws
// nothing.
void TransitionEffect::DrawOverlayModel(int32_t scene, int32_t overlayAnimation, float modelTime,
                                        float strength, float alpha, gfx::Device* device) {
    if (g_Application == nullptr) return;
    SceneFrame* model = g_Application->GetSceneLoader().GetScene(scene);
    SpriteSheetAnimation* animation = g_Application->GetAnimationManager().GetAnimation(overlayAnimation);
    const SceneFrame* carrier = model != nullptr ? model->FindByName("Box08[C]") : nullptr;
    Material* material = carrier != nullptr
                             ? g_Application->GetMaterialManager().GetMaterial(carrier->GetMaterial())
                             : nullptr;
    if (animation != nullptr && material != nullptr) {
        material->SetOverrideAnimation(-1);
        material->SetOverrideTexture(animation->GetTextureIndexAt(Phase));
    }
    if (model == nullptr) return;
    Camera& camera = g_Application->GetCamera();
    const float fieldOfView = g_Application->GetFieldOfView();
    const float aspect =
        static_cast<float>(g_Application->GetWidth()) / static_cast<float>(g_Application->GetHeight());
    // The projection is set to near 0.2 and far 30 for the model, and afterwards to near 1 and far
    // 15, not back to its earlier values. The vertex alpha is alpha times strength, so 0.8 * 0.5
    // gives 0.4.
    camera.SetProjection(fieldOfView, aspect, 0.2f, 30.0f, device);
    camera.Apply(g_Application->GetTime(), device);
    model->SetVertexColour(255, 255, 255, alpha * strength);
    model->RenderAtTimeFaded(modelTime, 0, device, &HostMatrix, 1.0f, 0, 0);
    camera.SetProjection(fieldOfView, aspect, 1.0f, 15.0f, device);
    camera.Apply(g_Application->GetTime(), device);
}

void TransitionEffect::DrawSprites(const std::vector<std::unique_ptr<TransitionSprite>>& sprites, bool glyphs,
                                   float alpha, gfx::Device* device) {
    SpriteRenderer* renderer = GetScreenRenderer();
    for (const auto& sprite : sprites) {
        // tau is Progress mapped into the sprite's window: window 0.2..0.8 at progress 0.5 gives
        // 0.5. Outside the window LocalTime is pinned to 0 or 1 and the sprite is skipped.
        // LocalTime is updated even when there is no renderer.
        const float tau = (Progress - sprite->WindowStart) / (sprite->WindowEnd - sprite->WindowStart);
        // An empty window (tau not a number) shows nothing either.
        if (!(tau >= 0.0f)) {
            sprite->LocalTime = 0.0f;
            continue;
        }
        if (tau > 1.0f) {
            sprite->LocalTime = 1.0f;
            continue;
        }
        sprite->LocalTime = tau;
        float envelope = 1.0f;
        // Glyphs rise with tau, their anchor at 0.3 + 4*tau above the host position (2.3 at tau
        // 0.5), ignoring Offset.z.
        Vector3 anchor = Position + Vector3(sprite->Offset.x, sprite->Offset.y, 0.3f + 4.0f * tau);
        if (glyphs) {
            // Glyphs fade in over the first 15% of the window and out over the last 30%: tau 0.85
            // gives (1 - 0.85)/0.3 = 0.5.
            if (tau < 0.15f) {
                envelope = tau / 0.15f;
            } else if (tau > 0.7f) {
                envelope = (1.0f - tau) / 0.3f;
            }
        } else {
            anchor = Position + sprite->Offset + Vector3(0.0f, 0.0f, 0.3f);
        }
        Matrix4 lift;
        // The 0.5 lift comes before the scale, so it grows with the sprite. The order lift, scale,
        // tilt, billboard keeps the anchor at the quad's bottom edge.
        MatrixTranslation(&lift, 0.0f, 0.5f, 0.0f);
        Matrix4 scale;
        MatrixScaling(&scale, sprite->Width, sprite->Height, sprite->Height);
        Matrix4 tilt;
        Matrix4 billboard;
        MakeUprightBillboard(anchor, 0.25f, &tilt, &billboard);
        const Matrix4 world = ComposeMatrices(ComposeMatrices(ComposeMatrices(lift, scale), tilt), billboard);
        if (renderer == nullptr) continue;
        if (glyphs) {
            Texture* texture = g_Application != nullptr
                                   ? g_Application->GetTextureManager().GetTexture(sprite->Image)
                                   : nullptr;
            // Glyphs are textures faded by the envelope. Pillars are animations at 0.4 of the
            // alpha, with their frame chosen by tau.
            renderer->DrawTextureQuad3D(device, &world, alpha * envelope * sprite->Opacity, texture, 0xFFFFFF,
                                        0);
        } else {
            renderer->DrawAnimQuad3D(device, &world, 0.4f * alpha * sprite->Opacity, sprite->Image, tau,
                                     0xFFFFFF, 0);
        }
    }
}

int32_t TransitionEffect::DrawPage(float strength, float reverseTime, int32_t overlayAnimation, float alpha,
                                   gfx::Device* device) {
    // A dead effect or missing device is an error, while zero alpha or strength is a quiet
    // success. The model time 1 - reverseTime runs back from 1 to 0 as reverseTime rises.
    if (Dead != 0 || device == nullptr) return kStatusFail;
    if (!(alpha > 0.0f) || !(strength > 0.0f)) return kStatusOk;
    DrawOverlayModel(g_PageOverlaySceneA, overlayAnimation, 1.0f - reverseTime, strength, alpha, device);
    return kStatusOk;
}

void TransitionEffect::DrawUpModels(float handOverStrength, int32_t overlayAnimation, float alpha,
                                    gfx::Device* device) {
    float strengthA = 0.0f;
    float strengthB = 0.0f;
    // Only models with positive strength are drawn, both at model time 0.
    UpOverlayStrengths(Progress, handOverStrength, &strengthA, &strengthB);
    if (strengthA > 0.0f)
        DrawOverlayModel(g_PageOverlaySceneA, overlayAnimation, 0.0f, strengthA, alpha, device);
    if (strengthB > 0.0f)
        DrawOverlayModel(g_PageOverlaySceneB, overlayAnimation, 0.0f, strengthB, alpha, device);
}

// Appends without clearing, so callers clear the vector first. hx and hy keep the full pillar
// width inside the page: width 1.2 gives hx = 4.157 - 0.6 = 3.557. Edge pillars sit on their edge
// at a random point along it.
void TransitionEffect::BuildPillars(std::vector<std::unique_ptr<TransitionSprite>>* pillars, bool closing) {
    // Right, left, top and bottom edges, then the inside of the page.
    for (int32_t side = 0; side < 5; ++side) {
        const int32_t count = side < 4 ? kEdgePillars : kInnerPillars;
        for (int32_t i = 0; i < count; ++i) {
            auto pillar = std::make_unique<TransitionSprite>();
            const float hx = kPageHalfX - pillar->Width / 2.0f;
            const float hy = kPageHalfY - pillar->Width / 2.0f;
            switch (side) {
                case 0:
                    pillar->Offset = Vector3(hx, CentredRandom(hy), 0.0f);
                    break;
                case 1:
                    pillar->Offset = Vector3(-hx, CentredRandom(hy), 0.0f);
                    break;
                case 2:
                    pillar->Offset = Vector3(CentredRandom(hx), hy, 0.0f);
                    break;
                case 3:
                    pillar->Offset = Vector3(CentredRandom(hx), -hy, 0.0f);
                    break;
                default: {
                    // y is drawn into a local first because C++ leaves argument evaluation order
                    // unspecified, so this fixes which random draw becomes y.
                    const float y = CentredRandom(hy);
                    pillar->Offset = Vector3(CentredRandom(hx), y, 0.0f);
                    break;
                }
            }
            pillars->push_back(std::move(pillar));
        }
    }
    for (const auto& pillar : *pillars) {
        if (closing) pillar->Image = g_PageClosePillarAnimation;
        // start lies in 0..0.4 and end in 0.6..1. A window shorter than 0.6 is stretched to 0.6
        // and capped at 1: start 0.35 with end 0.8 becomes 0.35..0.95.
        const float start = RandomFloat(0.4f);
        float end = 0.6f + RandomFloat(0.4f);
        if (start + 0.6f > end) {
            end = start + 0.6f;
            if (end > 1.0f) end = 1.0f;
        }
        pillar->WindowStart = start;
        pillar->WindowEnd = end;
        pillar->Opacity = RandomInt(2) == 0 ? 0.6f + RandomFloat(0.4f) : 0.8f + RandomFloat(0.2f);
    }
}

// Strength rises from 0 to 1 up to progress 0.5, holds until 0.55, falls to 0.15 by 0.75 and stays
// there: progress 0.65 gives 0.15 + 0.85*0.5 = 0.575. reverseTime runs 0..1 over 0.638..1, so
// progress 0.819 gives 0.5.
void StartPageStrength(float p, float* strength, float* reverseTime) {
    if (p < 0.5f) {
        *strength = p / 0.5f;
    } else if (p < 0.55f) {
        *strength = 1.0f;
    } else if (p < 0.75f) {
        *strength = 0.15f + 0.85f * (1.0f - (p - 0.55f) / 0.2f);
    } else {
        *strength = 0.15f;
    }
    *reverseTime = p >= 0.638f ? (p - 0.638f) / 0.362f : 0.0f;
}

// Model A falls linearly from handOverStrength to 0 over progress 0..0.15: with 0.35 at progress
// 0.075 it is 0.175. Model B rises to 1 by 0.3, holds through 0.8 and falls to 0 at 1, so progress
// 0.9 gives 0.5.
void UpOverlayStrengths(float p, float handOverStrength, float* strengthA, float* strengthB) {
    *strengthA = p < 0.15f ? handOverStrength - handOverStrength * p / 0.15f : 0.0f;
    if (p < 0.3f) {
        *strengthB = p / 0.3f;
    } else if (p <= 0.8f) {
        *strengthB = 1.0f;
    } else {
        *strengthB = (1.0f - p) / 0.2f;
    }
}

void FinishPageStrength(float p, float* strength, float* reverseTime) {
    if (p < 0.5f) {
        *strength = p;
    } else if (p < 0.65f) {
        *strength = 0.35f + 0.15f * (1.0f - (p - 0.5f) / 0.15f);
    } else {
        *strength = 0.35f;
    }
    *reverseTime = p >= 0.375f ? (p - 0.375f) / 0.625f : 0.0f;
}

// ---- The four effects ----------------------------------------------------------------------------

StartPageEffect::StartPageEffect(const char* kindName, int32_t objectIndex)
    : TransitionEffect(kindName, objectIndex) {}

// The Page effects keep no sprites, so Start only draws a new Phase.
int32_t StartPageEffect::Start() {
    Phase = RandomFloat(1.0f);
    return kStatusOk;
}

int32_t StartPageEffect::Draw(float alpha, gfx::Device* device) {
    float strength = 0.0f;
    float reverseTime = 0.0f;
    StartPageStrength(Progress, &strength, &reverseTime);
    return DrawPage(strength, reverseTime, g_PageOpenOverlayAnimation, alpha, device);
}

FinishPageEffect::FinishPageEffect(const char* kindName, int32_t objectIndex)
    : TransitionEffect(kindName, objectIndex) {}

int32_t FinishPageEffect::Start() {
    Phase = RandomFloat(1.0f);
    return kStatusOk;
}

int32_t FinishPageEffect::Draw(float alpha, gfx::Device* device) {
    float strength = 0.0f;
    float reverseTime = 0.0f;
    FinishPageStrength(Progress, &strength, &reverseTime);
    return DrawPage(strength, reverseTime, g_PageCloseOverlayAnimation, alpha, device);
}

StartUpEffect::StartUpEffect(const char* kindName, int32_t objectIndex)
    : TransitionEffect(kindName, objectIndex) {
    Pillars.reserve(60);
    Glyphs.reserve(kGlyphCount);
}

// Clears and rebuilds both vectors, so repeated calls never accumulate sprites. Each glyph is
// 0.15..0.3 wide and 1.8 times as tall.
int32_t StartUpEffect::Start() {
    Phase = RandomFloat(1.0f);
    Pillars.clear();
    Glyphs.clear();
    for (int32_t i = 0; i < kGlyphCount; ++i) {
        auto glyph = std::make_unique<TransitionSprite>();
        const float w = 0.15f + RandomFloat(0.15f);
        glyph->Width = w;
        glyph->Height = 1.8f * w;
        const float hx = kPageHalfX - w / 2.0f;
        const float hy = kPageHalfY - w / 2.0f;
        const float y = CentredRandom(hy);
        glyph->Offset = Vector3(CentredRandom(hx), y, 0.3f);
        glyph->Image = g_PageGlyphTextures[i % 10];
        // A window of length 0.2..0.4 starts early enough to end by 0.8: with length 0.3 it starts
        // at most at 0.5.
        const float length = 0.2f + RandomFloat(0.2f);
        glyph->WindowStart = RandomFloat(0.8f - length);
        glyph->WindowEnd = glyph->WindowStart + length;
        glyph->Opacity = 0.7f + RandomFloat(0.3f);
        Glyphs.push_back(std::move(glyph));
    }
    BuildPillars(&Pillars, false);
    return kStatusOk;
}

int32_t StartUpEffect::Draw(float alpha, gfx::Device* device) {
    if (Dead != 0 || device == nullptr) return kStatusFail;
    if (!(alpha > 0.0f)) return kStatusOk;
    // 0.15 equals the strength StartPageStrength holds from progress 0.75 on.
    DrawUpModels(0.15f, g_PageOpenOverlayAnimation, alpha, device);
    DrawSprites(Glyphs, true, alpha, device);
    DrawSprites(Pillars, false, alpha, device);
    return kStatusOk;
}

FinishUpEffect::FinishUpEffect(const char* kindName, int32_t objectIndex)
    : TransitionEffect(kindName, objectIndex) {
    Pillars.reserve(60);
}

int32_t FinishUpEffect::Start() {
    Phase = RandomFloat(1.0f);
    Pillars.clear();
    BuildPillars(&Pillars, true);
    return kStatusOk;
}

int32_t FinishUpEffect::Draw(float alpha, gfx::Device* device) {
    if (Dead != 0 || device == nullptr) return kStatusFail;
    if (!(alpha > 0.0f)) return kStatusOk;
    // 0.35 equals the strength FinishPageStrength holds from progress 0.65 on.
    DrawUpModels(0.35f, g_PageCloseOverlayAnimation, alpha, device);
    DrawSprites(Pillars, false, alpha, device);
    return kStatusOk;
}
