// The application states: the switch between them, the logo sequence, the staged loading and
// the reload after a device reset as the frame's update drives them, and the loading scene.

#include "core/application.h"
#include "flow/game_flow.h"
#include "flow/screen_manager.h"
#include "game/frame.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/panel.h"
#include "image/texture_manager.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "scene/ambient_sound_manager.h"
#include "scene/game_world.h"
#include "sound/sound_system.h"

// Index of the logo on show. UpdateLogos advances it each time the timer passes the end of a
// logo's timeline, and leaves the logo sequence once the index reaches g_LogoCount.
int32_t g_LogoIndex = 0;
// Wait before the logo timer starts. UpdateLogos advances the timer only once this value reaches
// 1.
float g_LogoDelay = 0.0f;

namespace {

// Logo timeline in seconds of frame factor: fade in, hold, fade out.
constexpr float kLogoFadeIn = 0.7f;
// A logo is fully opaque from 0.7 to 2.5 and fades out from 2.5 to 3.5, when the next logo starts
// at 0.
constexpr float kLogoHoldEnd = 2.5f;
constexpr float kLogoEnd = 3.5f;
// Per-frame step of the logo and loading timers, scaled by the frame factor.
constexpr float kTimerStep = 0.04f;

// Sound kind of a state: 0 no game sound, 1 the game, 2 anything else.
int32_t StateKind(int32_t state) {
    if (state == kStateNone || state == kStateLogos || state == kStateLoading || state == kStateReload)
        return 0;
    return state == kStateGame ? 1 : 2;
}

// Null when the panel or its named child is missing, so callers skip the alpha change.
Control* FindChildOf(GuiManager& gui, const char* panel, const char* child) {
    Control* parent = gui.FindControl(panel);
    return parent != nullptr ? parent->FindChild(child) : nullptr;
}

}  // namespace

// Negative states are ignored. The setup for the new state runs first, then the sound reset. Then
// every state-control list shows its controls when its state matches the new one and hides them
// otherwise.
void Application::SwitchState(int32_t newState) {
    if (newState < 0) return;
    CloseModalControl();
    const int32_t oldState = state;
    state = newState;

    GuiManager& gui = *guiManager;
    switch (newState) {
        case kStateLogos:
            // Logo-state controls are created here and again in the general loop below.
            for (const auto& list : stateControls) {
                if (list->state != kStateLogos) continue;
                for (int32_t index : list->controls) {
                    if (Control* control = gui.GetControl(index)) control->Create();
                }
            }
            break;
        case kStateLoading:
            // The tip id is set to -1 and the panel is shown with 0 before any loading stage runs.
            if (Control* panel = gui.FindControl("LoadingPanel01")) {
                panel->Create();
                g_LoadingTipId = -1;
                ShowLoadingPanel(0.0f);
            }
            break;
        case kStateReload:
            // Reload starts from its first step; UpdateReload then advances it through
            // RunReloadStage.
            g_ReloadStep = 0;
            if (Control* panel = gui.FindControl("LoadingPanel02")) {
                panel->Create();
                g_LoadingTipId = -1;
                ShowLoadingPanel2(0.0f);
            }
            break;
        case kStateGame:
            // A paused screen-manager clock is resumed when the game is entered.
            if (g_ScreenManager != nullptr && g_ScreenManager->GetPauseCount() != 0)
                g_ScreenManager->ResumeClock();
            break;
        default:
            break;
    }

    const int32_t kind = StateKind(newState);
    // Sounds and both cached texture ids are reset on entering a kind-0 state or on changing kind.
    // For example, going from the game to a menu stops the music, while going from one menu state
    // to another (both kind 2) keeps it.
    if (kind == 0 || kind != StateKind(oldState)) {
        if (g_AmbientSoundManager != nullptr) g_AmbientSoundManager->StopAll();
        soundSystem->StopAllSounds();
        soundSystem->StopAllMusic();
        g_CachedTextureIds[0] = -1;
        g_CachedTextureIds[1] = -1;
    }

    for (const auto& list : stateControls) {
        for (int32_t index : list->controls) {
            Control* control = gui.GetControl(index);
            if (control == nullptr) continue;
            // Controls of other states drop their vertex buffers and are hidden.
            if (list->state != newState) {
                control->InvalidateDeviceObjects();
                control->SetVisible(0);
                continue;
            }
            control->SetVisible(1);
            control->Create();
            // Non-game controls are centred in the window: a 300-wide control in an 800-wide
            // window gets x 250.
            if (list->state != kStateGame) {
                control->SetX((width - control->GetWidth()) / 2);
                control->SetY((height - control->GetHeight()) / 2);
            }
        }
    }

    if (newState == kStateGame && g_ScreenManager != nullptr) g_ScreenManager->SetEnteredGame(1);
    // Both times are reset so the first update in the new state measures from the switch.
    applicationTime = platform::TickCount();
    lastUpdateTime = applicationTime;
}

void Application::UpdateLogos() {
    float alpha = 0.0f;
    // In full-screen mode the first logo waits about a second for the display to settle.
    if (fullScreen == 0) g_LogoDelay = 1.0f;
    // With fullScreen 0 the delay is already 1, so the timer advances from the first frame.
    g_LogoDelay += kTimerStep * frameFactor;
    if (g_LogoDelay >= 1.0f) g_LogoTimer += kTimerStep * frameFactor;

    Control* logo = FindChildOf(*guiManager, "LogoPanel01", "LogoPanel");
    // At the end of a logo the alpha stays 0 for that frame. The next logo's image goes into the
    // same panel and its timeline restarts at 0.
    if (g_LogoTimer >= kLogoEnd) {
        g_LogoTimer = 0.0f;
        ++g_LogoIndex;
        if (g_LogoIndex < g_LogoCount) {
            if (logo != nullptr) {
                logo->SetAlpha(0.0f);
                const std::string name = LogoImageName(g_LogoIndex);
                if (auto* panel = dynamic_cast<Panel*>(logo)) {
                    panel->SetImage(textureManager->FindByName(name.c_str()));
                }
            }
        } else {
            SwitchState(kStateLoading);
        }
    } else if (g_LogoTimer < kLogoFadeIn) {
        alpha = g_LogoTimer / kLogoFadeIn;
    } else if (g_LogoTimer < kLogoHoldEnd) {
        alpha = 1.0f;
    } else {
        // Fades linearly: at timer 3.0, alpha is 1 - (3.0 - 0.7 - 1.8) = 0.5.
        alpha = 1.0f - (g_LogoTimer - kLogoFadeIn - 1.8f) / 1.0f;
    }
    if (logo != nullptr) logo->SetAlpha(alpha);
}

void Application::UpdateLoading() {
    float alpha = 0.0f;
    // UpdateLogos sets the timer to 0 before switching here, so the cover fades over the first
    // 0.7.
    g_LogoTimer += kTimerStep * frameFactor;
    if (g_LogoTimer < kLogoFadeIn) {
        // The black cover fades away from the loading panel.
        alpha = 1.0f - g_LogoTimer / kLogoFadeIn;
    } else {
        // The clock is measured once; a negative value marks it as not yet measured.
        if (g_CpuClockMhz < 0) g_CpuClockMhz = static_cast<int32_t>(MeasureCpuClock());
        // Once the cover has faded, one startup stage runs per update. A failed status from a
        // stage ends loading: the saved state is entered, then the game state, and the screen
        // manager is initialised.
        if (Failed(RunStartupStage())) {
            SwitchState(savedState);
            SwitchState(kStateGame);
            if (g_ScreenManager != nullptr) g_ScreenManager->Init();
        }
    }
    if (Control* cover = FindChildOf(*guiManager, "LoadingPanel01", "BlackPanel01")) cover->SetAlpha(alpha);
}

void Application::UpdateReload() {
    // One reload stage runs per update. When one reports failure, the saved state comes back and
    // the world gets a count of 3 pending relayouts.
    if (Failed(RunReloadStage())) {
        SwitchState(savedState);
        if (g_GameWorld != nullptr) g_GameWorld->pendingRelayouts = 3;
    }
}

int32_t Application::RenderLoadingScene(uint32_t time, gfx::Device* target) {
    if (target == nullptr) return kStatusFail;
    // The near plane is 0.2 and the far plane 40, with the aspect taken from the window size; this
    // needs a non-zero height.
    camera->SetProjection(GetFieldOfView(), static_cast<float>(width) / static_cast<float>(height), 0.2f,
                          40.0f, target);
    camera->Apply(time, target);
    uint32_t ambient = 0;
    // The device's ambient is saved here and restored at the end for later passes. The first
    // corridor scene draws with the darker ambient, the second with the brighter one.
    target->GetRenderState(gfx::RenderState::Ambient, &ambient);
    target->SetRenderState(gfx::RenderState::Ambient, 0x32323232u);
    if (SceneFrame* scene = sceneLoader->GetScene(g_CorridorSceneIds[0])) {
        scene->RenderAtTimeFaded(0.0f, 0, target, &identityMatrix, 0.6f, 0, 0);
    }
    target->SetRenderState(gfx::RenderState::Ambient, 0x96969696u);
    if (SceneFrame* scene = sceneLoader->GetScene(g_CorridorSceneIds[1])) {
        scene->RenderAtTimeFaded(0.0f, 0, target, &identityMatrix, 0.6f, 0, 0);
    }
    target->SetRenderState(gfx::RenderState::Ambient, ambient);
    return kStatusOk;
}
