// The run loop and the frame: the device test with the recovery from a lost or reset device,
// the order of work inside one frame and the drawn cursor.

#include <algorithm>

#include "core/application.h"
#include "core/game_options.h"
#include "flow/game_flow.h"
#include "flow/screen_manager.h"
#include "game/frame.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "minigames/minigame.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/state_block_pool.h"
#include "scene/ambient_sound_manager.h"
#include "scene/game_world.h"
#include "sound/sound_system.h"

// Cleared once the low-detail prompt has been pushed; nothing in this file sets it again.
int32_t g_LowFpsPromptArmed = 1;
int32_t g_CpuClockMhz = -1;

namespace {

// One reference step in Update. The frame factor is the elapsed time divided by 40, capped at 1.5:
// 20 ticks give 0.5, and 100 ticks give 2.5, which is capped to 1.5.
constexpr float kFrameStep = 40.0f;
constexpr float kMaxFrameFactor = 1.5f;

// In these states Run keeps drawing while the window is inactive, and Update collects no frame
// statistics.
bool IsBusyState(int32_t state) {
    return state == kStateLogos || state == kStateLoading || state == kStateReload;
}

// Wraps a plain callback for the camera; its status result is discarded.
void UseView(Camera& camera, int32_t (*callback)(uint32_t, CameraRecord*)) {
    camera.SetViewCallback([callback](uint32_t time, CameraRecord* record) { callback(time, record); });
}

}  // namespace

// All pending messages are dispatched before a frame is drawn, and a frame is drawn only when the
// queue is empty. The Quit message is never dispatched; its wParam becomes the return value, which
// is 0 after a Destroy.
int32_t Application::Run() {
    if (window != nullptr) window->Show();
    platform::Message message;
    while (message.kind != platform::MessageKind::Quit) {
        if (active != 0 || IsBusyState(state)) {
            if (platform::PollMessage(&message)) {
                if (message.kind != platform::MessageKind::Quit) platform::DispatchMessage(message);
                continue;
            }
            message = platform::Message{};
            // A failed frame destroys the window; the Destroy message then runs Shutdown(1) and
            // posts the quit.
            if (Failed(RunFrame()) && window != nullptr) platform::DestroyWindow(window);
            // Closing this way goes through Shutdown(0), so the settings are saved.
            if (quitRequest != 0 && window != nullptr)
                platform::SendMessage(window, platform::MessageKind::Close);
        } else {
            // Inactive in the game: wait for the next message without drawing.
            if (platform::WaitMessage(&message)) platform::DispatchMessage(message);
        }
    }
    return static_cast<int32_t>(static_cast<intptr_t>(message.wParam));
}

// During logos or loading, loading starts again with its fade-in already done. The stage is capped
// at 9, so stage 14 falls back to 9 while stage 5 is kept, and only the later, device-dependent
// stages repeat. In any other state the current state is remembered for after the reload. A second
// reset during a reload keeps the state saved by the first, rather than saving kStateReload.
void Application::EnterReloadAfterReset() {
    if (state == kStateLoading || state == kStateLogos) {
        // Loading starts again, its fade-in counted as done; the device-dependent stages repeat.
        savedState = kStateGame;
        SwitchState(kStateLoading);
        ShowLoadingPanel(0.0f);
        g_LogoTimer = 0.7f;
        if (g_StartupStage >= 9) g_StartupStage = 9;
    } else {
        if (state != kStateReload) savedState = state;
        SwitchState(kStateReload);
    }
}

// A lost device draws nothing and reports success. The screen clock is paused only while the pause
// count is 0, so repeated lost frames do not stack pauses. A device that needs a reset is
// re-created in the same order as SetFullscreen. Any other negative condition is returned, and Run
// then destroys the window.
int32_t Application::RunFrame() {
    if (device == nullptr) return kStatusFail;
    deviceLost = 0;
    const int32_t condition = device->TestCooperativeLevel();
    if (condition == gfx::kErrDeviceLost) {
        if (g_ScreenManager != nullptr && g_ScreenManager->GetPauseCount() == 0)
            g_ScreenManager->PauseClock();
        deviceLost = 1;
        return kStatusOk;
    }
    if (condition == gfx::kErrDeviceNotReset) {
        deviceLost = 1;
        PauseClock();
        InvalidateDeviceObjects();
        ReleaseDevice();
        if (Failed(CreateDevice())) {
            Shutdown(0);
            return kStatusFail;
        }
        ReadBackBufferDesc();
        ApplyGamma();
        InitRenderStates();
        EnterReloadAfterReset();
        ResumeClock();
        return kStatusOk;
    }
    if (condition < 0) return condition;

    // Time stands still while paused, and the paused total is taken off. For example, 10000 ticks
    // with 3000 paused give 7000.
    if (pauseCount == 0) applicationTime = platform::TickCount() - pausedTotal;
    int32_t result = BeginFrame();
    if (Failed(result)) return result;
    result = UpdateAndRender();
    if (Failed(result)) return result;
    // A failed present shows up as a lost device at the next test.
    if (device != nullptr) device->Present();
    result = EndFrame();
    return Failed(result) ? result : kStatusOk;
}

// BeginFrame and EndFrame both put back the 2D alpha preset before their hooks, which do nothing
// here.
int32_t Application::BeginFrame() {
    if (device == nullptr) return kStatusFail;
    stateBlockPool->Apply(kPreset2DAlpha);
    return OnBeforeFrame(applicationTime, device);
}

int32_t Application::EndFrame() {
    if (device == nullptr) return kStatusFail;
    stateBlockPool->Apply(kPreset2DAlpha);
    return OnAfterFrame(applicationTime, device);
}

int32_t Application::Render() {
    if (device == nullptr) return kStatusFail;
    RenderScene(applicationTime, device);
    return kStatusOk;
}

int32_t Application::RenderPrePass() {
    if (device == nullptr) return kStatusFail;
    RenderWorldPrePass(applicationTime, device);
    return kStatusOk;
}

// Logos and the kStateNone state draw nothing in the main pass.
int32_t Application::RenderScene(uint32_t time, gfx::Device* target) {
    if (state == kStateGame) {
        if (g_ScreenManager != nullptr) g_ScreenManager->RenderFirstPass(time, target);
    } else if (state == kStateLoading || state == kStateReload) {
        RenderLoadingScene(time, target);
    }
    return kStatusOk;
}

int32_t Application::RenderWorldPrePass(uint32_t time, gfx::Device* target) {
    if (state == kStateGame && g_ScreenManager != nullptr) g_ScreenManager->RenderWorldPrePass(time, target);
    return kStatusOk;
}

int32_t Application::OnBeforeFrame(uint32_t /*time*/, gfx::Device* /*device*/) {
    return kStatusOk;
}

int32_t Application::RenderOverlay(uint32_t time, gfx::Device* target) {
    if (state == kStateGame && g_ScreenManager != nullptr) g_ScreenManager->RenderSecondPass(time, target);
    return kStatusOk;
}

int32_t Application::LateUpdate(uint32_t time, gfx::Device* target) {
    if (state == kStateGame && g_ScreenManager != nullptr) g_ScreenManager->LateUpdate(time, target);
    return kStatusOk;
}

int32_t Application::OnAfterFrame(uint32_t /*time*/, gfx::Device* /*device*/) {
    return kStatusOk;
}

// The frame is cleared to 0 every frame.
uint32_t Application::GetClearColor() {
    return 0;
}

// The camera is applied twice: once for the update, and again after it, because the update may
// move it. The overlay, the state's controls and the cursor are issued before the magnifier pass
// and the clear of the main pass.
int32_t Application::UpdateAndRender() {
    if (device == nullptr) return kStatusFail;
    const uint32_t time = applicationTime;
    stateBlockPool->Apply(kPreset3DScene);
    camera->ClearRecords();
    if (g_GameWorld != nullptr) g_GameWorld->UpdateCamera();
    camera->Apply(time, device);
    Update(time, device);
    // The update may have re-created the device (a display change).
    if (device == nullptr) return kStatusFail;
    camera->Apply(time, device);
    LateUpdate(time, device);
    soundSystem->Update();

    RenderOverlay(time, device);
    if (state != kStateGame) {
        // Outside the game state, each list tagged with the current state has its controls drawn;
        // a control index the GUI manager no longer knows is skipped.
        for (const auto& list : stateControls) {
            if (list->state != state) continue;
            for (int32_t index : list->controls) {
                if (Control* control = guiManager->GetControl(index)) control->Render(time, device);
            }
        }
    }
    DrawCursor(time);
    stateBlockPool->Apply(kPreset3DScene);

    if (g_GameWorld != nullptr && g_GameWorld->magnifierOn != 0) {
        const int32_t result = RenderMagnifierPass();
        if (Failed(result)) return result;
    }

    clearColor = GetClearColor();
    int32_t result = device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, clearColor, 1.0f, 0);
    if (Failed(result)) return result;
    // Set every frame, because the magnifier pass switches the camera to the world view.
    UseView(*camera, SetSceneCameraAndLight);
    result = device->BeginScene();
    if (Failed(result)) return result;
    Render();
    DrawQuadBatch();
    result = device->EndScene();
    if (Failed(result)) return result;
    // The batch is retired only after the scene has ended without error.
    RetireQuadBatch();
    return kStatusOk;
}

// Saves the current render target, draws the world pre-pass into the magnifier texture with the
// magnifier camera, then restores the saved target with the current depth surface and copies the
// picture into the texture. If there is no texture or surface, or setting the target or clearing
// fails, nothing is drawn but the saved target is still restored.
int32_t Application::RenderMagnifierPass() {
    gfx::Surface* previousTarget = nullptr;
    int32_t result = device->GetRenderTarget(&previousTarget);
    if (Failed(result)) return result;
    Texture* texture = textureManager->GetTexture(g_MagnifierTextureId);
    gfx::Surface* surface = texture != nullptr ? texture->GetRenderTargetSurface() : nullptr;
    if (surface != nullptr) {
        gfx::Surface* depth = nullptr;
        result = device->GetDepthStencilSurface(&depth);
        if (Failed(result)) return result;
        if (Succeeded(device->SetRenderTarget(surface, depth)) &&
            Succeeded(
                device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, clearColor, 1.0f, 0))) {
            UseView(*camera, SetWorldCameraAndLight);
            result = device->BeginScene();
            if (Failed(result)) return result;
            RenderPrePass();
            result = device->EndScene();
            if (Failed(result)) return result;
        }
    }
    gfx::Surface* depth = nullptr;
    result = device->GetDepthStencilSurface(&depth);
    if (Failed(result)) return result;
    result = device->SetRenderTarget(previousTarget, depth);
    if (Failed(result)) return result;
    if (texture != nullptr) texture->CopyRenderTargetToTexture();
    return kStatusOk;
}

void Application::DrawCursor(uint32_t time) {
    if (state == kStateNone || state == kStateLogos || state == kStateLoading || state == kStateReload)
        return;
    if (g_GameOptions.customCursor == 0 || mouseInWindow == 0) return;
    ScreenManager* screens = g_ScreenManager;
    if (screens != nullptr && screens->FindScreen(kScreenAfterLoading) != nullptr) return;

    float alpha = 1.0f;
    bool faded = false;
    bool show = true;
    if (screens != nullptr) {
        // A loading screen fades the cursor in as its own opacity falls, and an open comics screen
        // multiplies that alpha. For example, a loading opacity of 0.25 gives 0.75, and a comics
        // opacity of 0.5 then gives 0.375. In phase 1 each screen sets the alpha directly or hides
        // the cursor.
        if (auto* loading = dynamic_cast<LoadingScreen*>(screens->FindScreen(kScreenLoading))) {
            faded = true;
            alpha = 1.0f - loading->opacity;
            if (loading->phase == 1) {
                // Hidden while loading; afterwards it fades in with the screen's cursor alpha.
                if (loading->IsLoading() != 0) {
                    show = false;
                } else if (loading->done != 0) {
                    alpha = loading->cursorAlpha;
                }
            }
        }
        if (auto* comics = dynamic_cast<ComicsScreen*>(screens->FindScreen(kScreenComics))) {
            faded = true;
            alpha = (1.0f - comics->opacity) * alpha;
            if (comics->phase == 1) {
                if (comics->cursorShown != 0) {
                    alpha = comics->cursorAlpha;
                } else {
                    show = false;
                }
            }
        }
    }
    if (!show) return;
    // The alpha is clamped only when a screen faded it; otherwise the cursor is drawn fully
    // opaque.
    alpha = faded ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;

    const LevelMinigame* minigame = g_GameWorld != nullptr ? g_GameWorld->GetActiveMinigame() : nullptr;
    // The world's click-penalty drawing takes the cursor's place only while no screen is open and
    // no minigame shows its skip bar.
    const bool worldCursor = (screens == nullptr || screens->GetScreenCount() == 0) &&
                             (minigame == nullptr || minigame->skipBarShown == 0);
    if (worldCursor && g_GameWorld != nullptr && g_GameWorld->clickPenaltyActive != 0) {
        g_GameWorld->DrawClickPenalty(alpha, device);
    } else {
        mouseCursor->SetAlpha(alpha);
        mouseCursor->Update(time, device);
    }
}

// The first call finds lastUpdateTime at 0 and leaves the factor at 0. If the clock runs
// backwards, the elapsed time counts as 0.
int32_t Application::Update(uint32_t time, gfx::Device* target) {
    int64_t elapsed = static_cast<int64_t>(time) - static_cast<int64_t>(lastUpdateTime);
    if (elapsed < 0) elapsed = 0;
    frameFactor = 0.0f;
    if (lastUpdateTime != 0) frameFactor = static_cast<float>(elapsed) / kFrameStep;
    if (frameFactor > kMaxFrameFactor) frameFactor = kMaxFrameFactor;
    lastUpdateTime = time;

    switch (state) {
        case kStateLogos:
            UpdateLogos();
            break;
        case kStateLoading:
            UpdateLoading();
            break;
        case kStateReload:
            UpdateReload();
            break;
        default:
            break;
    }

    ScreenManager* screens = g_ScreenManager;
    if (state == kStateGame && screens != nullptr) {
        screens->Update(time, target);
        if (active != 0 && g_AmbientSoundManager != nullptr)
            g_AmbientSoundManager->Update(screens->GetTimeFactor());
        // The low-detail prompt is offered once per run, when the frame rate is low and no
        // screen is open.
        if (g_GameOptions.lowDetail == 0 && g_LowFpsPromptArmed != 0 && GetFrameRate() < 19.0f &&
            screens->GetScreenCount() <= 0) {
            screens->PushScreen(kScreenLowDetail, 0);
            g_LowFpsPromptArmed = 0;
        }
    }

    const bool loadingScreen = screens != nullptr && screens->FindScreen(kScreenLoading) != nullptr;
    // Frames of the busy states, of kStateNone and of any frame with an open loading screen are
    // left out of the frame statistics.
    if (!IsBusyState(state) && state != kStateNone && !loadingScreen) UpdateFrameStatistics();
    return kStatusOk;
}
