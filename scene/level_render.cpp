// The level's passes: the 3D pass of the frame and the pass into the magnifier's render target,
// and the find lists, labels and elements the world's passes draw of the current level.

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/status.h"
#include "image/animation.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "leveldata/scene_object.h"
#include "leveldata/scene_state.h"
#include "leveldata/target_object.h"
#include "render/camera.h"
#include "render/scene_loader.h"
#include "render/sprite_renderer.h"
#include "scene/draw_support.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/level_text_log.h"
#include "scene/page_transition_effect.h"
#include "scene/scene_effect.h"
#include "scene/screen_vertex.h"
#include "scene/world_draw_services.h"
#include "scene/world_images.h"

namespace {

// Both cameras use this near plane. The scene models get the far plane kSceneFar, and the camera
// is set again with kObjectFar before the level's objects are drawn.
constexpr float kNear = 1.0f;
constexpr float kObjectFar = 15.0f;
constexpr float kSceneFar = 70.0f;

// Each channel moved from base toward glow by k, rounded, cut to 8 bits.
uint32_t BlendAmbient(uint32_t base, uint32_t glow, float k) {
    // Example: base alpha 64, glow alpha 192, k 0.5 gives 64 + 128 × 0.5 = 128. Masking with 0xFF
    // keeps an out-of-range result inside its own byte.
    const auto channel = [k](int32_t from, int32_t to) {
        const float value = RoundToNearest(static_cast<float>(from) + static_cast<float>(to - from) * k);
        return static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu;
    };
    return channel(ColorAlpha(base), ColorAlpha(glow)) << 24 | channel(ColorRed(base), ColorRed(glow)) << 16 |
           channel(ColorGreen(base), ColorGreen(glow)) << 8 | channel(ColorBlue(base), ColorBlue(glow));
}

// The glow strength of the scenes: a triangle wave of the pulse phase times the scene glow.
float SceneGlowFactor() {
    // A glow of zero, below zero or NaN gives 0. Otherwise the phase makes a triangle wave: phase
    // 0 gives 0.5 × glow, 0.25 gives 0.75 × glow, 0.5 gives the full glow, 0.75 drops back to 0.75
    // × glow, and 1 gives 0.5 × glow.
    if (!(g_SceneGlow > 0.0f)) return 0.0f;
    float p = g_SceneGlowPhase / 0.5f;
    if (p > 1.0f) p = 2.0f - p;
    p = std::clamp(p, 0.0f, 1.0f);
    return (p * 0.5f + 0.5f) * g_SceneGlow;
}

// A zero or negative screen height falls back to an aspect of 1.
float Aspect() {
    const int32_t h = ScreenHeight();
    return h > 0 ? static_cast<float>(ScreenWidth()) / static_cast<float>(h) : 1.0f;
}

// Sets the projection, then applies it with the application's current time; callers check
// g_Application first.
void SetCamera(gfx::Device* device, float fieldOfView, float aspect, float nearPlane, float farPlane) {
    Camera& camera = g_Application->GetCamera();
    camera.SetProjection(fieldOfView, aspect, nearPlane, farPlane, device);
    camera.Apply(g_Application->GetTime(), device);
}

}  // namespace

bool Level::IsCurrent() const {
    return g_GameWorld != nullptr && g_GameWorld->GetCurrentLevel() == this;
}

// The first scene under the glow ambient, the key light, the second scene (again additively
// while glowing) and the depth reset.
void Level::DrawScenes(gfx::Device* device, float colourFactor, bool prePass) {
    const Matrix4& base = g_Application->GetIdentityMatrix();
    const auto time = static_cast<int32_t>(g_Application->GetTime());
    SceneLoader& scenes = g_Application->GetSceneLoader();
    // In the pre-pass, RenderPrePass has already set the camera, with half the field of view and
    // an aspect of 1.
    if (!prePass) SetCamera(device, g_Application->GetFieldOfView(), Aspect(), kNear, kSceneFar);
    const float k = SceneGlowFactor();
    const uint32_t ambient = k > 0.0f ? BlendAmbient(g_SceneAmbientBase, g_SceneAmbientGlow, k) : g_SceneAmbientBase;

    // Light 0 is off while the first scene draws, so only the ambient, glowing or not, lights it.
    // The light and the default ambient come back before the second scene.
    SavedLightEnable lightOff(device, 0, false);
    device->SetRenderState(gfx::RenderState::Ambient, ambient);
    scenes.RenderSceneFaded(SceneHandle, time, device, &base, colourFactor, 0, 0);
    lightOff.Restore();
    device->SetRenderState(gfx::RenderState::Ambient, g_DefaultAmbient);

    Vector3 eye;
    Vector3 target;
    if (g_GameWorld != nullptr) {
        eye = prePass ? g_GameWorld->GetMagnifierCameraEye() : g_GameWorld->GetCameraEye();
        target = prePass ? g_GameWorld->GetMagnifierCameraTarget() : g_GameWorld->GetCameraLookAt();
    }
    // The key light points from the eye to the target, taken from the magnifier's camera in the
    // pre-pass and from the world camera otherwise.
    const Vector3 d(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    SavedLight key(device, 0, SceneKeyLight(d.x, d.y, d.z));
    scenes.RenderSceneFaded(SecondSceneHandle, time, device, &base, colourFactor, 0, 0);
    // While glowing, the second scene is drawn a second time with additive blending, its colour
    // scaled by k.
    if (k > 0.0f) {
        SavedRenderState blend(device, gfx::RenderState::AlphaBlendEnable, 1);
        scenes.RenderSceneFaded(SecondSceneHandle, time, device, &base, colourFactor * k, 0, 0);
    }
    if (SpriteRenderer* sprites = WorldSprites()) {
        // The pre-pass overlay is sized 256 by 256, the main pass overlay to the screen.
        if (prePass) {
            sprites->DrawScreenOverlay(device, 256, 256);
        } else {
            sprites->DrawScreenOverlay(device, ScreenWidth(), ScreenHeight());
        }
    }
    // The key light is restored only after the overlay, so the overlay is drawn under it.
    key.Restore();
}

// Buckets from far to near, each bucket from its last entry to its first.
void Level::DrawBlendedEffects(gfx::Device* device, float alpha) {
    for (SceneEffect* effect : SortEffectsByDepth(g_Application->GetCamera().GetFarDistance())) {
        effect->Draw(alpha, device);
    }
}

void Level::DrawPageTransition(gfx::Device* device, float alpha) {
    // Progress is split so that each effect runs from 0 to 1. Opening at p 0.735 gives the up
    // effect (0.735 − 0.47) / 0.53 = 0.5; closing at p 0.7 gives (0.7 − 0.4) / 0.6 = 0.5. The up
    // effect takes the page effect's phase, and depth testing is off while it draws. Other
    // statuses draw nothing.
    const float p = Transition;
    const float step = WorldTimeFactor();
    const auto run = [&](TransitionEffect* effect, float progress) {
        if (effect == nullptr) return;
        effect->Progress = progress;
        effect->Update(step);
        effect->Draw(alpha, device);
    };
    if (Status == kLevelOpening3D) {
        if (p <= 0.47f) {
            run(startPageEffect.get(), p / 0.47f);
            if (startPageEffect != nullptr && startUpEffect != nullptr) startUpEffect->Phase = startPageEffect->Phase;
        } else {
            SavedRenderState depth(device, gfx::RenderState::ZEnable, 0);
            run(startUpEffect.get(), (p - 0.47f) / 0.53f);
        }
    } else if (Status == kLevelClosing3D) {
        if (p <= 0.4f) {
            run(finishPageEffect.get(), p / 0.4f);
            if (finishPageEffect != nullptr && finishUpEffect != nullptr)
                finishUpEffect->Phase = finishPageEffect->Phase;
        } else {
            SavedRenderState depth(device, gfx::RenderState::ZEnable, 0);
            run(finishUpEffect.get(), (p - 0.4f) / 0.6f);
        }
    }
}

// The blended effects far to near under additive, unlit states without depth writes, then the
// hint pointer and (in the main pass of a 3D level) the page transition. The two passes set the
// states back in different orders.
void Level::DrawBlendedPass(gfx::Device* device, float effectAlpha, int32_t lightCount, float alpha, bool prePass) {
    SavedRenderState lighting(device, gfx::RenderState::Lighting, 0);
    SavedRenderState blending(device, gfx::RenderState::AlphaBlendEnable, 1);
    SavedRenderState depthWrite(device, gfx::RenderState::ZWriteEnable, 0);
    SavedRenderState ambient(device, gfx::RenderState::Ambient, 0xFFFFFFFFu);
    // The count of lights the effects ended with, as DisableLight returned it.
    g_SceneLightCount = lightCount;
    g_SceneAmbient = ambient.Value();
    SavedLightEnable lightZero(device, 0, false);
    SavedRenderState source(device, gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    SavedRenderState destination(device, gfx::RenderState::DestBlend, gfx::kBlendOne);
    SavedStageState alphaOp(device, 0, gfx::StageState::AlphaOp, gfx::kTopModulate);
    DrawBlendedEffects(device, effectAlpha);
    if (g_GameWorld != nullptr) g_GameWorld->DrawHintPointer(effectAlpha, device);
    if (!prePass && Is3D != 0) DrawPageTransition(device, alpha);
    if (!prePass) lighting.Restore();
    blending.Restore();
    source.Restore();
    destination.Restore();
    alphaOp.Restore();
    depthWrite.Restore();
    ambient.Restore();
    lighting.Restore();
    lightZero.Restore();
}

int32_t Level::Render(gfx::Device* device, int32_t useFade) {
    // Fails without a device or application, and succeeds without drawing anything while the level
    // is not running.
    if (device == nullptr || g_Application == nullptr) return kStatusFail;
    if (Running == 0) return kStatusOk;
    const float a = useFade != 0 ? Fade : 1.0f;
    LevelMinigame* minigame = GetActiveMinigame();
    const float fov = g_Application->GetFieldOfView();
    // While a mini-game takes input, the level's scenes, objects and effects are not drawn; only
    // the object camera is set for the mini-game.
    if (minigame != nullptr && minigame->inputEnabled != 0) {
        SetCamera(device, fov, Aspect(), kNear, kObjectFar);
    } else {
        const float effectAlpha = g_SceneUnfoldProgress * a;
        int32_t light = 1;
        // The light counter starts at 1 and passes through each effect's EnableLight, leaving
        // index 0 to the key light DrawScenes sets.
        for (const auto& effect : effects) light = effect->EnableLight(light, effectAlpha, device);
        if (Is3D != 0) DrawScenes(device, a, false);
        SetCamera(device, fov, Aspect(), kNear, kObjectFar);
        // Objects that report transparency are skipped in this pass.
        for (const auto& object : Objects) {
            if (object->IsTransparent() == 0) object->Draw(a, device);
        }
        for (const auto& effect : effects) effect->DrawOpaque(effectAlpha, device);
        light = 1;
        // The disable walk restarts from 1, and its final value reaches DrawBlendedPass as the
        // light count.
        for (const auto& effect : effects) light = effect->DisableLight(light, device);

        DrawBlendedPass(device, effectAlpha, light, a, false);
        if (Is3D != 0 && g_GameWorld != nullptr) g_GameWorld->DrawMagnifier(a, device);
    }
    // The mini-game is drawn over the level whether or not it takes input, and the log only for
    // the current level.
    if (minigame != nullptr) minigame->Draw(a, device);
    if (IsCurrent()) DrawTextLog(device, a);
    return kStatusOk;
}

int32_t Level::RenderPrePass(gfx::Device* device) {
    if (device == nullptr || g_Application == nullptr) return kStatusFail;
    if (Running == 0) return kStatusOk;
    const LevelMinigame* minigame = GetActiveMinigame();
    if (minigame != nullptr && minigame->inputEnabled != 0) return kStatusOk;
    // The pre-pass uses half the field of view and a square aspect for the magnifier. Scenes use
    // far 70, then objects get a tighter 0.05 to 12 range. Fade is not applied.
    const float fov = g_Application->GetFieldOfView() / 2.0f;
    SetCamera(device, fov, 1.0f, kNear, kSceneFar);
    const float effectAlpha = g_SceneUnfoldProgress;
    int32_t light = 1;
    for (const auto& effect : effects) light = effect->EnableLight(light, effectAlpha, device);
    DrawScenes(device, 1.0f, true);
    SetCamera(device, fov, 1.0f, 0.05f, 12.0f);
    for (const auto& object : Objects) {
        if (object->IsTransparent() == 0) object->Draw(1.0f, device);
    }
    for (const auto& effect : effects) effect->DrawOpaque(effectAlpha, device);
    light = 1;
    for (const auto& effect : effects) light = effect->DisableLight(light, device);

    DrawBlendedPass(device, effectAlpha, light, 1.0f, true);
    return kStatusOk;
}

int32_t Level::DrawFindLists(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (Running == 0) return kStatusOk;
    // Panels and fly animations are drawn in two separate loops, so every list's flying images lie
    // above every panel.
    for (const auto& list : TargetObjects) list->DrawPanel(1.0f, device);
    for (const auto& list : TargetObjects) list->DrawFlyAnimations(1.0f, device);
    return kStatusOk;
}

int32_t Level::DrawFindListLabels(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (Running == 0) return kStatusOk;
    SpriteRenderer* sprites = WorldSprites();
    for (const auto& list : TargetObjects) list->DrawLabels(1.0f, sprites);
    return kStatusOk;
}

int32_t Level::DrawElements(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (Running == 0) return kStatusOk;
    for (const auto& element : elements) element->Draw(1.0f, device);
    return kStatusOk;
}

// The panel at the left edge with up to eight rows of previews, the close button, the dividers
// and the highlighted row.
void Level::DrawTextLog(gfx::Device* device, float alpha) {
    SpriteRenderer* sprites = WorldSprites();
    if (sprites == nullptr) return;
    const LogPanelOrigin origin = LogPanelOriginFor(LogSlide, ScreenHeight());
    const float x0 = origin.x;
    const float y0 = origin.y;
    const auto image = [&](int32_t handle, int32_t blend, float x, float y, float w, float h) {
        Texture* texture = WorldTexture(handle);
        if (texture == nullptr) return;
        if (w < 0.0f) {
            w = static_cast<float>(texture->GetWidth());
            h = static_cast<float>(texture->GetHeight());
        }
        sprites->DrawImage(device, blend, x, y, w, h, texture, 255, 255, 255, alpha, 0);
    };
    // The panel is always drawn; the close button and rows follow only while LogSlide is above 0.
    // A negative width in image means the texture's own size.
    image(g_TextPanelTexture, 0, x0 - 2.0f, y0, -1.0f, -1.0f);
    if (!(LogSlide > 0.0f)) return;
    image(g_TextPanelCloseTexture, 0, x0 + 196.0f, y0 + 8.0f, -1.0f, -1.0f);
    if (LogCloseHovered != 0) image(g_TextPanelCloseTexture, 3, x0 + 196.0f, y0 + 8.0f, -1.0f, -1.0f);
    const int32_t count = static_cast<int32_t>(Log.size());
    // At most eight rows from LogScroll, floored at 0. Example: scroll 3 with 12 entries draws
    // entries 3 to 10, with entry 3 at y0 + 13 and each next one 37 lower.
    const int32_t first = std::max(LogScroll, 0);
    const int32_t end = std::min(first + 8, count);
    FontManager& fonts = g_Application->GetFontManager();
    for (int32_t i = first; i < end; ++i) {
        const int32_t r = i - first;
        const float ry = y0 + 13.0f + 37.0f * static_cast<float>(r);
        const LevelLogEntry& entry = *Log[static_cast<size_t>(i)];
        const bool highlighted = i == LogHighlight;
        int32_t font = 1;
        if (highlighted) {
            font = 2;
            image(g_TextPanelRowTexture, 3, x0 + 15.0f, ry, 174.0f, 29.0f);
        }
        // A negative speaker shows the hero avatar.
        const int32_t portrait = entry.Speaker < 0 ? g_HeroAvatarAnimation : entry.Speaker;
        if (WorldAnimation(portrait) != nullptr) {
            sprites->DrawAnimImage(device, 0, x0 + 15.0f, ry, 29.0f, 29.0f, portrait, 1.0f, 255, 255, 255, alpha, 0);
            if (highlighted)
                sprites->DrawAnimImage(device, 3, x0 + 15.0f, ry, 29.0f, 29.0f, portrait, 1.0f, 255, 255, 255, alpha,
                                       0);
        }
        // A divider goes under every drawn row but the last.
        if (i + 1 != end)
            image(g_TextPanelDividerTexture, 0, x0 + 16.0f, y0 + 44.0f + 37.0f * static_cast<float>(r), 172.0f, 4.0f);
        const char* preview = entry.Preview.c_str();
        // The scale starts at 0.6 and shrinks to fit a height of 29, then a width of 140. Example:
        // a 60-high preview is 36 at 0.6, so s becomes 29 / 36 × 0.6 ≈ 0.483, and the width is
        // measured at that scale.
        float s = 0.6f;
        const float height = static_cast<float>(fonts.GetTextHeight(1, preview)) * s;
        if (height >= 29.0f) s = 29.0f / height * s;
        const float width = static_cast<float>(fonts.GetTextWidth(1, preview)) * s;
        if (width >= 140.0f) s = 140.0f / width * s;
        // The highlighted row uses font 2. The text's alpha is squared, so it fades faster than
        // the images.
        fonts.DrawTextImmediate(font, 0, x0 + 49.0f + 70.0f, ry + 14.5f, preview, 0xFFFFFFu, alpha * alpha, 1, 1, s);
    }
}
