// Window messages, input and the switch between window and full screen.

#include "core/application.h"
#include "core/game_options.h"
#include "flow/game_flow.h"
#include "flow/screen_manager.h"
#include "gui/mouse_cursor.h"
#include "platform/gfx_device.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "scene/ambient_sound_manager.h"
#include "sound/sound_system.h"

namespace {

// The window style stored before the device is re-created in SetFullscreen.
constexpr uint32_t kFullScreenStyle = 0x90000000u;

}  // namespace

// Serves as the window procedure installed by the create step. Handled messages return 0; the rest
// go to the default procedure. Input reaches the screen manager only through the On* methods
// below, which filter by state.
platform::MessageResult Application::HandleMessage(platform::Window* target, platform::MessageKind message,
                                                   platform::WParam wParam, platform::LParam lParam) {
    using platform::MessageKind;
    const platform::Message record{target, message, wParam, lParam};
    // Both coordinates are read for every message, but only the mouse messages use them.
    const int32_t x = platform::PointX(lParam);
    const int32_t y = platform::PointY(lParam);
    switch (message) {
        // The window is already being destroyed, so Shutdown(1) neither saves the settings nor
        // destroys it again. PostQuit ends the loop in Run, which returns this zero.
        case MessageKind::Destroy:
            Shutdown(1);
            window = nullptr;
            platform::PostQuit(0);
            return 0;
        // The active flag also drives Run: while inactive outside the busy states, the loop waits
        // for messages instead of drawing.
        case MessageKind::Activate:
            if (platform::LowWord(wParam) == platform::kActivateInactive) {
                active = 0;
                soundSystem->PauseAllSounds();
                soundSystem->PauseAllMusic();
                if (g_AmbientSoundManager != nullptr) g_AmbientSoundManager->Pause();
            } else {
                active = 1;
                soundSystem->ResumeAllSounds();
                soundSystem->ResumeAllMusic();
                if (g_AmbientSoundManager != nullptr) g_AmbientSoundManager->Resume();
            }
            return 0;
        case MessageKind::Paint:
            // In a window the last frame is shown again.
            if (device != nullptr && fullScreen == 0) device->Present();
            return platform::DefaultWindowProcedure(record);
        // Shutdown(0) saves the settings and destroys the window. The Destroy message that follows
        // runs Shutdown(1) and posts the quit. Run sends this message when quitRequest is set.
        case MessageKind::Close:
            Shutdown(0);
            return 0;
        case MessageKind::KeyDown:
            // Tab is swallowed only on key down and only in the game state; its key up is still
            // forwarded.
            if (!(wParam == platform::vk::kTab && state == kStateGame)) OnKeyDown(platform::LowWord(wParam));
            return 0;
        case MessageKind::KeyUp:
            OnKeyUp(platform::LowWord(wParam));
            return 0;
        case MessageKind::Char:
            // Only the low byte of the character code is passed on.
            OnChar(static_cast<uint8_t>(wParam & 0xFF));
            return 0;
        case MessageKind::MouseMove:
            MouseEntry();
            mouseCursor->SetPosition(x, y);
            OnMouseMove(x, y);
            return 0;
        case MessageKind::LeftButtonDown:
        case MessageKind::RightButtonDown:
        case MessageKind::MiddleButtonDown: {
            // Buttons are numbered 0 for left, 1 for middle and 2 for right, the same in both the
            // down and up cases.
            const int32_t button = message == MessageKind::LeftButtonDown    ? 0
                                   : message == MessageKind::RightButtonDown ? 2
                                                                             : 1;
            MouseEntry();
            mouseCursor->SetPosition(x, y);
            OnMouseDown(x, y, button);
            return 0;
        }
        case MessageKind::LeftButtonUp:
        case MessageKind::RightButtonUp:
        case MessageKind::MiddleButtonUp: {
            const int32_t button = message == MessageKind::LeftButtonUp    ? 0
                                   : message == MessageKind::RightButtonUp ? 2
                                                                           : 1;
            MouseEntry();
            mouseCursor->SetPosition(x, y);
            OnMouseUp(x, y, button);
            return 0;
        }
        // The wheel is consumed without any effect.
        case MessageKind::MouseWheel:
            return 0;
        case MessageKind::MouseLeave:
            // The system cursor comes back only if it was hidden, that is, while the custom cursor
            // is on and the mouse was inside.
            if (mouseInWindow != 0 && g_GameOptions.customCursor != 0) ShowSystemCursor(1);
            mouseInWindow = 0;
            // A button held while leaving the window is released at the last cursor position.
            if (state == kStateGame && g_ScreenManager != nullptr) {
                g_ScreenManager->OnMouseUp(mouseCursor->GetX(), mouseCursor->GetY(), 0);
            }
            return 0;
        default:
            return platform::DefaultWindowProcedure(record);
    }
}

// Leave tracking and cursor hiding happen only on the first mouse message after an entry, so each
// entry is paired with at most one MouseLeave request.
void Application::MouseEntry() {
    if (mouseInWindow == 0) {
        if (window != nullptr) window->TrackMouseLeave();
        if (g_GameOptions.customCursor != 0) ShowSystemCursor(0);
    }
    mouseInWindow = 1;
}

// This and the five forwarders below drop input outside the game state, or while there is no
// screen manager, and report success.
int32_t Application::OnMouseMove(int32_t x, int32_t y) {
    if (state != kStateGame || g_ScreenManager == nullptr) return kStatusOk;
    return g_ScreenManager->OnMouseMove(x, y);
}

int32_t Application::OnMouseDown(int32_t x, int32_t y, int32_t button) {
    if (state != kStateGame || g_ScreenManager == nullptr) return kStatusOk;
    return g_ScreenManager->OnMouseDown(x, y, button);
}

int32_t Application::OnMouseUp(int32_t x, int32_t y, int32_t button) {
    if (state != kStateGame || g_ScreenManager == nullptr) return kStatusOk;
    return g_ScreenManager->OnMouseUp(x, y, button);
}

int32_t Application::OnKeyDown(uint16_t key) {
    if (state != kStateGame || g_ScreenManager == nullptr) return kStatusOk;
    return g_ScreenManager->OnKeyDown(key);
}

int32_t Application::OnKeyUp(uint16_t key) {
    if (state != kStateGame || g_ScreenManager == nullptr) return kStatusOk;
    return g_ScreenManager->OnKeyUp(key);
}

int32_t Application::OnChar(uint8_t character) {
    if (state != kStateGame || g_ScreenManager == nullptr) return kStatusOk;
    return g_ScreenManager->OnChar(character);
}

// Returns at once if neither the mode nor the low-detail option has changed; the option is
// compared after being reduced to 0 or 1, so 5 counts as 1. After the new device exists, device
// objects are not restored here. Instead EnterReloadAfterReset moves the game into the reload
// state, or restarts loading. If creating the device fails, the game shuts down and the call
// returns kStatusFail.
int32_t Application::SetFullscreen(int32_t newFullScreen) {
    const int32_t wanted = newFullScreen != 0 ? 1 : 0;
    if (wanted == fullScreen && lowDetail == (g_GameOptions.lowDetail != 0 ? 1 : 0)) return kStatusOk;

    // The size as the create step chooses it, for the new mode.
    fullScreen = wanted;
    ChooseSizeForMode();
    ApplyChosenDisplayMode();
    g_GameOptions.CaptureDisplaySettings();
    InvalidateDeviceObjects();
    // The device re-creation puts the window into its new style.
    windowStyle = kFullScreenStyle;
    ReleaseDevice();
    if (Failed(CreateDevice())) {
        Shutdown(0);
        return kStatusFail;
    }
    // The new back buffer is cleared once with the last clear colour before anything is drawn into
    // it.
    if (device != nullptr) device->Clear(0, nullptr, gfx::kClearTarget, clearColor, 1.0f, 0);
    ReadBackBufferDesc();
    ApplyGamma();
    InitRenderStates();
    EnterReloadAfterReset();
    frameQueue.clear();
    previousQueue.clear();
    return kStatusOk;
}
