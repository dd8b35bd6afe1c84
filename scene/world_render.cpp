// The world's passes: the level into the magnifier's target, the 3D pass with the HUD (normal
// play and mini-game replay) and the queued 2D overlay; the hint pointers.

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/matrix.h"
#include "core/status.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "image/animation.h"
#include "image/texture.h"
#include "leveldata/inventory.h"
#include "leveldata/scene_state.h"
#include "leveldata/well_known_assets.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "render/sprite_renderer.h"
#include "scene/draw_support.h"
#include "scene/game_world.h"
#include "scene/hud.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/level_screen.h"
#include "scene/scene_effect.h"
#include "scene/text_balloons.h"
#include "scene/world_images.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Seconds a hint pointer lives; from here on PointerEnvelope returns 0, so DrawItemPointer and
// DrawHintPointer draw nothing once hintPointerTime reaches it.
constexpr float kPointerLife = 6.5f;

// Fades in over 0.5 s, holds and fades out over the last 0.5 s of the pointer's life.
float PointerEnvelope(float t) {
    if (t < 0.5f) return t / 0.5f;
    if (t < kPointerLife - 0.5f) return 1.0f;
    // Fade-out: at t = 6.25 this gives 1 - (6.25 - 6.0) / 0.5 = 0.5; at t = 0.25 the fade-in gives
    // 0.5 as well.
    if (t < kPointerLife) return 1.0f - (t - (kPointerLife - 0.5f)) / 0.5f;
    return 0.0f;
}

// An entry of the HUD table at its place in its own size.
void DrawHudImage(gfx::Device* device, int32_t entry, int32_t blend, float alpha) {
    SpriteRenderer* sprites = WorldSprites();
    // The entry indexes the HUD table unchecked, so it must lie within its kHudEntryCount entries.
    Texture* texture = WorldTexture(g_HudTextureIds[static_cast<size_t>(entry)]);
    if (sprites == nullptr || texture == nullptr) return;
    int32_t x = 0;
    int32_t y = 0;
    // The replay bottom bar has its own image but borrows the normal bottom bar's position, so
    // both sit in the same place.
    GetHudPosition(entry == kHudReplayBottomBar ? kHudBottomBar : entry, &x, &y);
    // Drawn at the texture's own width and height, unscaled, with full white tint.
    sprites->DrawImage(device, blend, static_cast<float>(x), static_cast<float>(y),
                       static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()), texture, 255,
                       255, 255, alpha, 0);
}

// A button with its additive copy while its marker is hovered.
void DrawHudButton(gfx::Device* device, int32_t entry, const HudMarker* marker) {
    DrawHudImage(device, entry, 0, 1.0f);
    // The hover copy uses blend 3, drawn over the plain image to brighten it; a null marker means
    // the button never shows a hover highlight.
    if (marker != nullptr && marker->hovered != 0) DrawHudImage(device, entry, 3, 1.0f);
}

// Stretches the HUD screen-overlay entry over the whole screen; callers pass 1 minus the
// minigame's alpha, so the overlay fades out as a minigame fades in.
void DrawScreenOverlayImage(gfx::Device* device, float alpha) {
    SpriteRenderer* sprites = WorldSprites();
    Texture* texture = WorldTexture(g_HudTextureIds[kHudScreenOverlay]);
    if (sprites == nullptr || texture == nullptr) return;
    sprites->DrawImage(device, 0, 0.0f, 0.0f, static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight()),
                       texture, 255, 255, 255, alpha, 0);
}

void DrawSidePieces(gfx::Device* device) {
    // The four side pieces appear only on screens wider than 800 pixels; at 800 or narrower they
    // are skipped.
    if (ScreenWidth() <= 800) return;
    for (int32_t entry : {kHudLeftBottomSide, kHudRightBottomSide, kHudLeftTopSide, kHudRightTopSide})
        DrawHudImage(device, entry, 0, 1.0f);
}

// The shine strength of slot j at the sweep phase t.
float SweepShine(float t, int32_t slot, float intensity) {
    constexpr float kWidth = 0.7f;
    // Seven slots start kStep apart: slot 6 starts at 0.4 and its 0.7-wide window ends at 1.1,
    // exactly the sweep period DrawViewButtons wraps t into.
    constexpr float kStep = (1.1f - 0.7f) / 6.0f;
    const float start = static_cast<float>(slot) * kStep;
    if (!(t >= start && t < start + kWidth)) return 0.0f;
    // k runs from 0 to 2.1 across the window: it rises to 1, is held at 1 between 1.0 and 1.1,
    // then falls as 2.1 - k. For slot 0, t = 0.35 gives k = 1.05, clamped to 1; t = 0.5 gives k =
    // 1.5, so 0.6.
    float k = (t - start) / kWidth * 2.1f;
    if (k > 1.1f) {
        k = 2.1f - k;
    } else if (k > 1.0f) {
        k = 1.0f;
    }
    return k * intensity;
}

Matrix4 Compose(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    // Compose(a, b) is the product a × b in that order; the callers chain scale, then rotation,
    // then the billboard matrix.
    MatrixMultiply(&out, &a, &b);
    return out;
}

}  // namespace

int32_t GameWorld::RenderPrePass(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    // During a minigame replay the level is not drawn, so nothing goes into the magnifier's
    // target.
    if (minigameReplay != 0) return kStatusOk;
    if (Level* level = GetCurrentLevel()) level->RenderPrePass(device);
    return kStatusOk;
}

// A null device fails; a missing application or level draws nothing but still reports success.
int32_t GameWorld::Render(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (g_Application == nullptr) return kStatusOk;
    if (minigameReplay != 0) {
        // The replay scene replaces the level and its HUD entirely for this frame.
        DrawReplay(device);
        return kStatusOk;
    }
    Level* level = GetCurrentLevel();
    if (level == nullptr) return kStatusOk;
    level->Render(device, 0);
    // The HUD is drawn after the level so it covers it.
    DrawHud(*level, device);
    return kStatusOk;
}

void GameWorld::DrawHud(Level& level, gfx::Device* device) {
    const LevelMinigame* minigame = GetActiveMinigame();
    // No active minigame gives an alpha of 0, so the overlay is fully opaque.
    DrawScreenOverlayImage(device, 1.0f - (minigame != nullptr ? minigame->alpha : 0.0f));
    DrawRotationBall(device);
    // Marker slots: 0 magnifier, 1 hint, 2 log, 3 menu, 4 chapters, and 5 onward the view buttons.
    // A slot missing from hudMarkers gives null, so that button simply loses its hover highlight.
    const auto marker = [this](size_t i) { return i < hudMarkers.size() ? hudMarkers[i].get() : nullptr; };
    // Draw order is paint order: each image here covers the ones drawn before it.
    DrawHudImage(device, kHudLeftCorner, 0, 1.0f);
    DrawHudImage(device, kHudRightCorner, 0, 1.0f);
    DrawHudButton(device, kHudLogButton, marker(2));
    DrawHudButton(device, kHudMenuButton, marker(3));
    DrawHudImage(device, kHudBottomBar, 0, 1.0f);
    DrawHudImage(device, kHudTopBar, 0, 1.0f);
    DrawHudButton(device, kHudMagnifierButton, marker(0));
    DrawSidePieces(device);
    DrawViewButtons(level, device);
    DrawHintButton(device);
    DrawHudButton(device, kHudChaptersButton, marker(4));

    // This fixed ambient value applies to the find lists, the inventory, the item pointer and the
    // held item drawn below.
    SavedRenderState ambient(device, gfx::RenderState::Ambient, 0x99999999u);
    level.DrawFindLists(device);
    if (inventory != nullptr) {
        inventory->Draw(1.0f, device);
        inventory->DrawFlyAnimations(1.0f, device);
    }
    // The item pointer fades with g_SceneUnfoldProgress on top of its own envelope.
    DrawItemPointer(g_SceneUnfoldProgress, device);
    // The held item is drawn last so it stays above the rest of the HUD.
    if (heldItem != nullptr) heldItem->DrawAtCursor(1.0f, device);
}

void GameWorld::DrawRotationBall(gfx::Device* device) {
    SceneFrame* ball = g_Application->GetSceneLoader().GetScene(g_InterfaceBallScene);
    if (ball == nullptr) return;
    Camera& camera = g_Application->GetCamera();
    const int32_t w = ScreenWidth();
    const int32_t h = ScreenHeight();
    Vector3 direction;
    Vector3 origin;
    // The ray passes through the horizontal centre of the screen, 56.5 pixels above the bottom
    // edge; if the ray cannot be computed, no ball is drawn.
    if (camera.ComputePickRay(w / 2, static_cast<int32_t>(static_cast<float>(h) - 56.5f), &direction, &origin) < 0)
        return;
    const Vector3 unit = NormalizeVector(direction);
    // The ball is placed 9 units along the ray from the camera's origin.
    const Vector3 position = origin + unit * 9.0f;
    Vector3 up;
    Vector3 view;
    camera.GetUpVector(&up);
    camera.GetViewDirection(&view);
    const Vector3 right = CrossProduct(up, view);
    // The up vector is rebuilt to be perpendicular to the ray, so the look-at below is well
    // defined. Inverting that look-at gives a world matrix that turns the ball to face the camera.
    const Vector3 ballUp = CrossProduct(right, direction);
    Matrix4 look;
    MatrixLookAtLH(&look, &position, &origin, &ballUp);
    Matrix4 billboard;
    MatrixInverse(&billboard, nullptr, &look);
    const float radius = ball->GetBoundingRadiusAtTime(0.0f);
    // A model whose radius exceeds 0.9 is first scaled down to radius 0.9.
    float s = radius > 0.9f ? 0.9f / radius : 1.0f;
    Vector3 p0;
    Vector3 p1;
    const Vector3 edge = position + NormalizeVector(CrossProduct(direction, ballUp)) * (radius * s);
    camera.ProjectToScreen(&p0, position.x, position.y, position.z, w, h, 0);
    camera.ProjectToScreen(&p1, edge.x, edge.y, edge.z, w, h, 0);
    // d is the ball's projected radius in pixels, from the screen distance between its centre and
    // an edge point.
    const float d = VectorLength(Vector3(p0.x - p1.x, p0.y - p1.y, p0.z - p1.z));
    // The ball is rescaled so its radius spans 54 pixels: a projected radius of 27 pixels doubles
    // s. The threshold avoids dividing by a near-zero d.
    if (d > 0.00001f) s = s * 54.0f / d;
    const auto orient = [&](float share) {
        Matrix4 scale;
        Matrix4 turnY;
        Matrix4 turnX;
        MatrixScaling(&scale, s, s, s);
        // share scales the yaw and pitch, so the glass turns only 0.35 of the ball's rotation.
        MatrixRotationY(&turnY, -share * yaw);
        MatrixRotationX(&turnX, -share * pitch);
        return Compose(Compose(Compose(scale, turnY), turnX), billboard);
    };
    // The scene time is passed as a whole number, truncated from the application time.
    const auto time = static_cast<int32_t>(g_Application->GetTime());
    const Matrix4 world = orient(1.0f);
    SavedRenderState ambient(device, gfx::RenderState::Ambient, 0xFFFFFFFFu);
    SavedLightEnable lightOff(device, 0, false);
    // With depth test Greater, this first pass draws only the parts of the ball lying behind what
    // the depth buffer already holds. It is drawn with multisampling off.
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpGreater);
    {
        SavedRenderState multisample(device, gfx::RenderState::MultisampleAntialias, 0);
        ball->RenderAtTimeFaded(0.0f, time, device, &world, 1.0f, 0, 0);
    }
    // The depth function is set directly rather than saved, and is left at LessEqual; the second
    // pass then draws the ball's visible parts normally.
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
    ball->RenderAtTimeFaded(0.0f, time, device, &world, 1.0f, 0, 0);
    if (SceneFrame* glass = g_Application->GetSceneLoader().GetScene(g_InterfaceBallGlassScene)) {
        SavedRenderState blending(device, gfx::RenderState::AlphaBlendEnable, 1);
        // The glass is blended at 0.4 fade with depth testing off, so it lays over the ball
        // without being hidden by it.
        SavedRenderState depth(device, gfx::RenderState::ZEnable, 0);
        const Matrix4 glassWorld = orient(0.35f);
        glass->RenderAtTimeFaded(0.0f, time, device, &glassWorld, 0.4f, 0, 0);
    }
    // The ambient and light states are restored explicitly before returning.
    ambient.Restore();
    lightOff.Restore();
}

void GameWorld::DrawViewButtons(const Level& level, gfx::Device* device) {
    SpriteRenderer* sprites = WorldSprites();
    if (sprites == nullptr) return;
    float shown = 1.0f;
    // While the level's 3D view opens or closes, the buttons stay hidden until Transition passes
    // 0.5 and then grow as a square: Transition 0.75 gives f = 0.5 and shown = 0.25.
    if (level.Status == kLevelOpening3D || level.Status == kLevelClosing3D) {
        shown = 0.0f;
        if (level.Transition > 0.5f) {
            const float f = (level.Transition - 0.5f) / 0.5f;
            shown = f * f;
        }
    }
    // sweepTime wrapped into [0, 1.1): a sweepTime of 2.5 gives 2.5 - 2 × 1.1 = 0.3; the clamp
    // absorbs float rounding at the edges.
    const float t = std::clamp(sweepTime - std::floor(sweepTime / 1.1f) * 1.1f, 0.0f, 1.1f);
    const int32_t current = GetCurrentScreenIndex();
    // At most six view buttons are drawn, however many screens the level has.
    const auto count = std::min<int32_t>(static_cast<int32_t>(level.Screens.size()), 6);
    for (int32_t i = 0; i < count; ++i) {
        Texture* picture = WorldTexture(level.Screens[static_cast<size_t>(i)]->Texture);
        // A screen without a picture gets no button, but the loop index still advances, so later
        // buttons keep their positions.
        if (picture == nullptr) continue;
        int32_t x = 0;
        int32_t y = 0;
        GetViewButtonPosition(i, &x, &y);
        const auto draw = [&](int32_t blend, float alpha) {
            sprites->DrawImage(device, blend, static_cast<float>(x), static_cast<float>(y),
                               static_cast<float>(picture->GetWidth()), static_cast<float>(picture->GetHeight()),
                               picture, 255, 255, 255, alpha, 0);
        };
        draw(0, shown);
        const size_t markerIndex = static_cast<size_t>(i) + 5;
        // The current screen gets a full additive copy; another screen that is hovered gets half
        // strength.
        if (i == current) {
            draw(3, shown);
        } else if (markerIndex < hudMarkers.size() && hudMarkers[markerIndex]->hovered != 0) {
            draw(3, 0.5f * shown);
        }
        // Buttons 0-2 take sweep slots 0-2 and buttons 3-5 take slots 4-6, leaving slot 3 for the
        // emblem, so the shine passes through the emblem midway.
        const float k = SweepShine(t, i < 3 ? i : i + 1, sweepIntensity);
        if (k > 0.0f) draw(3, k * shown);
    }
    // The emblem is always drawn additively, and gets a second additive copy while the sweep
    // passes over its slot.
    DrawHudImage(device, kHudEmblem, 3, 1.0f);
    const float k = SweepShine(t, 3, sweepIntensity);
    if (k > 0.0f) DrawHudImage(device, kHudEmblem, 3, k);
}

void GameWorld::DrawHintButton(gfx::Device* device) {
    SpriteRenderer* sprites = WorldSprites();
    Texture* button = WorldTexture(g_HudTextureIds[kHudHintButton]);
    int32_t x = 0;
    int32_t y = 0;
    GetHudPosition(kHudHintButton, &x, &y);
    float p = hintFlashPhase / 0.5f;
    // p is a triangle over hintFlashPhase: 0.25 gives 0.5, 0.5 gives 1, 0.75 gives 0.5, and 1
    // gives 0. Past 1 it is negative, so nothing flashes.
    if (p > 1.0f) p = 2.0f - p;
    if (p > 0.0f && sprites != nullptr && button != nullptr && WorldAnimation(g_FlyGlowAnimation) != nullptr) {
        // The glow reaches its full 0.6 once p reaches 0.5. It is sized at 1.4 times the button's
        // larger side and centred on the button.
        const float g = 0.6f * (p < 0.5f ? p / 0.5f : 1.0f);
        const float size = static_cast<float>(std::max(button->GetWidth(), button->GetHeight())) * 1.4f;
        const auto cx = static_cast<float>(x + button->GetWidth() / 2);
        const auto cy = static_cast<float>(y + button->GetHeight() / 2);
        // The two glow sprites turn in opposite directions with different tints, and are drawn
        // even while the hint is recharging.
        sprites->DrawAnimSprite(device, 3, cx, cy, size, hintFlashPhase * kPi / 2.0f + 0.55f * kPi / 2.0f,
                                g_FlyGlowAnimation, 0.3f, 255, 220, 0, 0, g);
        sprites->DrawAnimSprite(device, 3, cx, cy, size, -(hintFlashPhase * kPi / 2.0f), g_FlyGlowAnimation, 0.8f,
                                255, 147, 50, 0, g);
    }
    // A ready hint shows the plain button, a hover highlight from marker 1, and two stacked
    // additive copies at strength p while flashing.
    if (hintRechargeTime <= 0.0f) {
        DrawHudImage(device, kHudHintButton, 0, 1.0f);
        if (hudMarkers.size() > 1 && hudMarkers[1]->hovered != 0) DrawHudImage(device, kHudHintButton, 3, 1.0f);
        if (p > 0.0f) {
            DrawHudImage(device, kHudHintButton, 3, p);
            DrawHudImage(device, kHudHintButton, 3, p);
        }
        return;
    }
    DrawHudImage(device, kHudHintButton, 0, 1.0f);
    // While recharging, the HUD table's recharge entry is treated as an animation handle, and the
    // button gets no hover or flash copies.
    const int32_t recharge = g_HudTextureIds[kHudHintRecharge];
    const SpriteSheetAnimation* animation = WorldAnimation(recharge);
    if (animation == nullptr || sprites == nullptr) return;
    GetHudPosition(kHudHintRecharge, &x, &y);
    // The frame runs from 0 to 1 as the recharge completes: with a period of 60 and 15 remaining,
    // it is 1 - 15/60 = 0.75. A zero period shows the last frame.
    const float frame = hintRechargePeriod != 0.0f ? 1.0f - hintRechargeTime / hintRechargePeriod : 1.0f;
    sprites->DrawAnimImage(device, 0, static_cast<float>(x), static_cast<float>(y),
                           static_cast<float>(animation->GetFrameWidth()), static_cast<float>(animation->GetFrameHeight()),
                           recharge, frame, 255, 255, 255, 1.0f, 0);
}

void GameWorld::DrawReplay(gfx::Device* device) {
    LevelMinigame* minigame = replayMinigame.get();
    // The background is drawn only while there is no minigame or it is not yet fully opaque; once
    // its alpha reaches 1 it covers everything behind it.
    if (minigame == nullptr || minigame->alpha < 1.0f) {
        Camera& camera = g_Application->GetCamera();
        // A zero screen height falls back to an aspect of 1.
        const float aspect = ScreenHeight() > 0 ? static_cast<float>(ScreenWidth()) / ScreenHeight() : 1.0f;
        // The environment and table are drawn with a far plane of 70; the book-opening scene below
        // uses 15.
        camera.SetProjection(g_Application->GetFieldOfView(), aspect, 1.0f, 70.0f, device);
        camera.Apply(g_Application->GetTime(), device);
        SceneLoader& scenes = g_Application->GetSceneLoader();
        const Matrix4& identity = g_Application->GetIdentityMatrix();
        const auto time = static_cast<int32_t>(g_Application->GetTime());
        // The ambient is set directly, not saved. The environment is drawn with light 0 off.
        device->SetRenderState(gfx::RenderState::Ambient, 0x60606060u);
        {
            SavedLightEnable lightOff(device, 0, false);
            scenes.RenderSceneAtTimeFaded(g_ReplayEnvironmentScene, 0.0f, time, device, &identity, 1.0f, 0, 0);
        }
        device->SetRenderState(gfx::RenderState::Ambient, 0x22222222u);
        {
            const Vector3 eye = GetCameraEye();
            const Vector3 target = GetCameraLookAt();
            const bool lights = g_Application->GetMaxActiveLights() >= 1;
            std::unique_ptr<SavedLight> key;
            // The key light, aimed from the camera eye toward its target, is set only when the
            // device supports at least one active light.
            if (lights)
                key = std::make_unique<SavedLight>(
                    device, 0, SceneKeyLight(target.x - eye.x, target.y - eye.y, target.z - eye.z));
            scenes.RenderSceneAtTimeFaded(g_ReplayTableScene, 0.0f, time, device, &identity, 1.0f, 0, 0);
            if (SpriteRenderer* sprites = WorldSprites()) sprites->DrawScreenOverlay(device, ScreenWidth(), ScreenHeight());
        }
        camera.SetProjection(g_Application->GetFieldOfView(), aspect, 1.0f, 15.0f, device);
        camera.Apply(g_Application->GetTime(), device);
        // The book-opening scene is drawn at time 1, not the first argument of 0 that the other
        // scenes use.
        scenes.RenderSceneAtTimeFaded(g_BookOpeningScene, 1.0f, time, device, &identity, 1.0f, 0, 0);
        SpriteRenderer* sprites = WorldSprites();
        if (Texture* black = WorldTexture(g_BlackTexture); black != nullptr && sprites != nullptr) {
            // A black sheet at 0.35 alpha darkens the whole background under the minigame.
            sprites->DrawImage(device, 0, 0.0f, 0.0f, static_cast<float>(ScreenWidth()),
                               static_cast<float>(ScreenHeight()), black, 255, 255, 255, 0.35f, 0);
        }
    }
    if (minigame != nullptr) minigame->Draw(1.0f, device);
    // The replay HUD is a subset of the normal one: no left corner, view buttons or rotation ball,
    // and it uses the replay bottom bar.
    DrawScreenOverlayImage(device, 1.0f - (minigame != nullptr ? minigame->alpha : 0.0f));
    DrawHudImage(device, kHudRightCorner, 0, 1.0f);
    DrawHudImage(device, kHudReplayBottomBar, 0, 1.0f);
    DrawHudImage(device, kHudTopBar, 0, 1.0f);
    DrawSidePieces(device);
    DrawHintButton(device);
    DrawHudButton(device, kHudChaptersButton, hudMarkers.size() > 4 ? hudMarkers[4].get() : nullptr);
}

int32_t GameWorld::RenderOverlay(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (g_Application == nullptr) return kStatusOk;
    const auto markerAt = [&](size_t index, int32_t entry) {
        // Marker slots that hudMarkers does not have are skipped silently.
        if (index >= hudMarkers.size()) return;
        int32_t x = 0;
        int32_t y = 0;
        GetHudPosition(entry, &x, &y);
        hudMarkers[index]->Draw(static_cast<float>(x), static_cast<float>(y), 1.0f, device);
    };
    if (minigameReplay != 0) {
        markerAt(1, kHudHintButton);
        if (hudMarkers.size() > 4) {
            // The chapters marker shows text 210 during the replay only; its own text number is
            // put back right after drawing.
            const int32_t saved = hudMarkers[4]->textNumber;
            hudMarkers[4]->textNumber = 210;
            markerAt(4, kHudChaptersButton);
            hudMarkers[4]->textNumber = saved;
        }
    } else {
        float a = 1.0f;
        Level* level = GetCurrentLevel();
        if (level != nullptr) {
            // a is the level's fade; with no level it stays 1, so no veil is drawn.
            a = level->Fade;
            level->DrawElements(device);
            level->DrawFindListLabels(device);
            if (inventory != nullptr) inventory->DrawLabels(1.0f, WorldSprites());
            const auto count = std::min<int32_t>(static_cast<int32_t>(level->Screens.size()), 6);
            const int32_t shown = GetCurrentScreenIndex();
            for (int32_t i = 0; i < count; ++i) {
                Texture* picture = WorldTexture(level->Screens[static_cast<size_t>(i)]->Texture);
                const size_t index = static_cast<size_t>(i) + 5;
                if (picture == nullptr || index >= hudMarkers.size()) continue;
                int32_t x = 0;
                int32_t y = 0;
                GetViewButtonPosition(i, &x, &y);
                HudMarker& marker = *hudMarkers[index];
                // The shown screen's marker draws with text 29. Every view-button marker is then
                // left at 30, whatever it held before.
                if (i == shown) marker.textNumber = 29;
                // Each view-button marker is centred on its button picture.
                marker.Draw(static_cast<float>(x + picture->GetWidth() / 2),
                            static_cast<float>(y + picture->GetHeight() / 2), 1.0f, device);
                marker.textNumber = 30;
            }
        }
        markerAt(0, kHudMagnifierButton);
        markerAt(1, kHudHintButton);
        markerAt(2, kHudLogButton);
        markerAt(3, kHudMenuButton);
        markerAt(4, kHudChaptersButton);
        // The black veil of a level fading in or out; once the level is fully shown it would
        // blend nothing over the whole screen, every frame.
        SpriteRenderer* sprites = WorldSprites();
        Texture* black = a < 1.0f ? WorldTexture(g_BlackTexture) : nullptr;
        if (black != nullptr && sprites != nullptr) {
            sprites->QueueImage(device, 0, 0.0f, 0.0f, static_cast<float>(ScreenWidth()),
                                static_cast<float>(ScreenHeight()), black, 255, 255, 255, 1.0f - a, 0);
        }
    }
    GuiManager& gui = g_Application->GetGuiManager();
    // GUI panels, effects and the first text balloon come after the veil, so they are not darkened
    // by it.
    for (int32_t id : panelIds) {
        if (Control* panel = gui.GetControl(id)) panel->Render(g_Application->GetTime(), device);
    }
    DrawEffects(device);
    // Only the balloon at the front of the queue is drawn.
    if (!textBalloons.empty() && textBalloons.front() != nullptr) textBalloons.front()->Draw(1.0f, device);
    return kStatusOk;
}

int32_t GameWorld::DrawItemPointer(float factor, gfx::Device* device) {
    if (minigameReplay != 0) return kStatusOk;
    const float a = PointerEnvelope(hintPointerTime) * factor;
    // Nothing is drawn unless the envelope times factor is positive and the hint targets an
    // inventory item.
    if (!(a > 0.0f) || hintOnItem == 0 || device == nullptr) return kStatusOk;
    SpriteRenderer* sprites = WorldSprites();
    if (sprites == nullptr) return kStatusOk;
    // Pixel size from the item size, held between 128 and 256: 40 gives 102.4, so 128; 80 gives
    // 204.8; 120 gives 307.2, so 256.
    const float size = std::clamp(hintItemSize * 2.56f, 128.0f, 256.0f);
    for (int32_t i = 0; i < 3; ++i) {
        // Glows use phases 3-5 at 1.1 times the size, tinted and at 0.3 alpha; rings use phases
        // 0-2 untinted at 0.7 alpha. Only the first three ring textures are used.
        if (Texture* glow = WorldTexture(g_HintGlowTextures[i]))
            sprites->DrawTextureSprite(device, 3, hintItemPosition.x, hintItemPosition.y, 1.1f * size,
                                       hintItemPhases[3 + i], glow, 255, 192, 0, 0, 0.3f * a);
    }
    for (int32_t i = 0; i < 3; ++i) {
        if (Texture* ring = WorldTexture(g_HintRingTextures[i]))
            sprites->DrawTextureSprite(device, 3, hintItemPosition.x, hintItemPosition.y, size, hintItemPhases[i],
                                       ring, 255, 255, 255, 0, 0.7f * a);
    }
    return kStatusOk;
}

int32_t GameWorld::DrawHintPointer(float alpha, gfx::Device* device) {
    if (minigameReplay != 0 || device == nullptr || g_Application == nullptr) return kStatusOk;
    float e = PointerEnvelope(hintPointerTime) * alpha;
    if (!(e > 0.0f)) return kStatusOk;
    // An inventory hint of 1 switches to the blue tint and ring textures 3-5; any other value uses
    // the orange tint and rings 0-2.
    const bool blue = inventoryHint == 1;
    const uint8_t r = blue ? 50 : 255;
    const uint8_t g = blue ? 150 : 192;
    const uint8_t b = blue ? 255 : 0;
    const int32_t* rings = blue ? g_HintRingTextures + 3 : g_HintRingTextures;
    // The target's scale applies only when a frame id is set (0 or more); otherwise a fixed 1.1 is
    // used.
    float s = hintTargetRadius * 2.56f * (hintFrameId >= 0 ? hintTargetScale : 1.1f);
    SpriteRenderer* sprites = WorldSprites();
    if (sprites == nullptr) return kStatusOk;
    const Vector3& p = hintTargetPosition;
    if (hintOn2DObject != 0) {
        // For a 2D target, s is in pixels and held between 128 and 256; the rings are drawn at 0.7
        // of the glow's envelope.
        s = std::clamp(s, 128.0f, 256.0f);
        for (int32_t i = 0; i < 3; ++i) {
            if (Texture* glow = WorldTexture(g_HintGlowTextures[i]))
                sprites->DrawTextureSprite(device, 3, p.x, p.y, 1.1f * s, hintTargetPhases[3 + i], glow, r, g, b, 0,
                                           0.3f * e);
        }
        e *= 0.7f;
        for (int32_t i = 0; i < 3; ++i) {
            if (Texture* ring = WorldTexture(rings[i]))
                sprites->DrawTextureSprite(device, 3, p.x, p.y, s, hintTargetPhases[i], ring, 255, 255, 255, 0, e);
        }
        return kStatusOk;
    }
    // A hint with neither a 2D nor a 3D target draws nothing.
    if (hintOn3DObject == 0) return kStatusOk;
    // For a 3D target, s is in world units, held between 1 and 3; a target whose sphere of that
    // radius is off screen draws nothing.
    s = std::clamp(s, 1.0f, 3.0f);
    Camera& camera = g_Application->GetCamera();
    if (camera.IsSphereVisible(p.x, p.y, p.z, s, 0) == 0) return kStatusOk;
    const Vector3 eye = camera.GetEye();
    Vector3 up;
    Vector3 view;
    camera.GetUpVector(&up);
    camera.GetViewDirection(&view);
    const Vector3 side = CrossProduct(up, view);
    const Vector3 billboardUp = CrossProduct(side, Vector3(eye.x - p.x, eye.y - p.y, eye.z - p.z));
    Matrix4 look;
    // As with the rotation ball, the inverted look-at turns each quad to face the camera eye.
    MatrixLookAtLH(&look, &p, &eye, &billboardUp);
    Matrix4 billboard;
    MatrixInverse(&billboard, nullptr, &look);
    // Depth testing is off, so the pointer shows even when the object sits behind other geometry.
    SavedRenderState depth(device, gfx::RenderState::ZEnable, 0);
    const auto quad = [&](int32_t texture, float size, float angle, float alpha, uint32_t colour) {
        Texture* image = WorldTexture(texture);
        if (image == nullptr) return;
        Matrix4 scale;
        Matrix4 turn;
        MatrixScaling(&scale, size, size, size);
        MatrixRotationZ(&turn, angle);
        const Matrix4 world = Compose(Compose(scale, turn), billboard);
        sprites->DrawTextureQuad3D(device, &world, alpha, image, colour, 0);
    };
    // Red goes in the low byte, green in the next and blue in the third. The glows are drawn at
    // 2.2 times s and half alpha, the rings at 2.0 times s, untinted.
    const uint32_t tint = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
    for (int32_t i = 0; i < 3; ++i) quad(g_HintGlowTextures[i], 2.2f * s, hintTargetPhases[3 + i], 0.5f * e, tint);
    e *= 0.7f;
    for (int32_t i = 0; i < 3; ++i) quad(rings[i], 2.0f * s, hintTargetPhases[i], e, 0xFFFFFFu);
    return kStatusOk;
}
