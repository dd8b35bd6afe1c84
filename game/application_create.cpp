// The create step, the shut-down and the managers of the whole game: the Application
// operations that reach every folder.

#include "core/application.h"

#include <cstdio>
#include <string>

#include "core/display_modes.h"
#include "core/game_options.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "game/startup_checks.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "image/animation_manager.h"
#include "image/font_manager.h"
#include "image/texture_manager.h"
#include "platform/gfx_display.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/scene_loader.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"
#include "scene/ambient_sound_manager.h"
#include "scene/game_world.h"
#include "sound/sound_system.h"

namespace {

constexpr uint32_t kWindowedStyle = 0x90CA0000u;

}  // namespace

void Application::CreateManagers() {
    if (g_ScreenManager != nullptr) screenRenderer = g_ScreenManager;
    CreateImageManagers();
    CreateGuiManagers();
    CreateRenderManagers();
    CreateSoundSystem();
    // Reloading the sound catalogue stops the ambient sounds of the world first.
    soundSystem->SetAmbientSoundStop([] {
        if (g_AmbientSoundManager != nullptr) g_AmbientSoundManager->StopAll();
    });
}

int32_t Application::Create(void* /*instance*/, void* /*previousInstance*/, const char* /*commandLine*/,
                            int32_t /*showCommand*/) {
    quitRequest = 0;
    shuttingDown = false;
    if (Failed(CreateDisplaySystem())) {
        Shutdown(0);
        // The message box where a display can show it; without one there is no window to open.
        if (platform::HasVisibleDisplay()) {
            ShowStartupError("Wrong DirectX version...", "SDL: " + platform::VideoUnavailableReason());
        } else {
            ReportStartupFailure("no display to open the window on (" + platform::VideoUnavailableReason() +
                                 ")");
        }
        return kStatusFail;
    }
    if (Failed(Enumerate())) {
        // What the display said, or else what none of its modes had.
        const std::string said = displaySystem->UnavailableReason();
        Shutdown(0);
        ShowStartupError("Can't enumerate any device...",
                         said.empty() ? "no display mode and device the game can use: 800 x 600 or more, 16 or "
                                        "more bits"
                                      : "SDL: " + said);
        return kStatusFail;
    }
    windowStyle = kWindowedStyle;
    OpenPack("data.grp");

    LoadSettings();
    // From here on a normal shut-down writes "settings.dat" back.
    g_SaveSettingsOnShutdown = 1;
    if (PlayerProfile* profile = GetProfile(currentProfile)) g_CurrentBook = profile->Chapter;
    if (g_GameWorld != nullptr) g_GameWorld->bookInPlay = 0;
    if (scoreRecords.empty()) AddDefaultScoreRecords();

    ChooseWindowSize();
    ApplyChosenDisplayMode();

    platform::WindowOptions options;
    options.fullscreen = false;
    options.visible = true;
    // The desktop sizes the window as it sees fit (a tiling manager; a work area lower than the
    // window with its title bar); the picture keeps its shape in any size, so the player may
    // size it too.
    options.resizable = true;
    window = platform::CreateWindow(windowTitle.c_str(), width, height, options);
    if (window == nullptr) {
        const std::string reason = platform::LastWindowSystemError();
        Shutdown(0);
        ReportStartupFailure("cannot create the window (" + reason + ")");
        return kStatusFail;
    }
    window->SetProcedure([](const platform::Message& message) -> platform::MessageResult {
        if (g_Application == nullptr) return platform::DefaultWindowProcedure(message);
        return g_Application->HandleMessage(message.window, message.kind, message.wParam, message.lParam);
    });
    // A folder where nothing can be saved is told now, over the window, not first at the end.
    CheckSaveFolder();

    frameCount = 0;
    frameTimeTotal = 0;
    frameTicks.clear();
    mouseInWindow = 0;
    ReadClientRect();

    // Without sound the game runs silent.
    soundSystem->Initialize(window->NativeHandle(), 2, 2, 22050, 16);

    if (const int32_t result = CreateDevice(); Failed(result)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(result));
        Shutdown(0);
        ReportStartupFailure(std::string("cannot create the graphics device (") + code + ")");
        return kStatusFail;
    }
    // The options hold the display the start obtained (a refused full-screen request gives a
    // window), so the next start asks for what works.
    g_GameOptions.CaptureDisplaySettings();
    if (Failed(InitScene())) {
        Shutdown(0);
        ReportStartupFailure("cannot load the game's start-up resources");
        return kStatusFail;
    }
    if (Failed(InitRenderStates())) {
        Shutdown(0);
        ReportStartupFailure("cannot set up the graphics device");
        return kStatusFail;
    }
    SwitchState(g_LogoCount < 0 ? kStateLoading : kStateLogos);
    ShowLoadingPanel(0.0f);
    return kStatusOk;
}

int32_t Application::Shutdown(int32_t windowDestroyed) {
    shuttingDown = true;
    FreeQuadBatch();
    FreeEnumeration();
    InvalidateDeviceObjects();
    ReleaseDevice();
    DestroyManagers();
    if (windowDestroyed == 0 && g_SaveSettingsOnShutdown != 0) SaveSettings();
    if (windowDestroyed == 0 && window != nullptr) {
        // The window tells us with a destroy message, which runs the flag-1 shut-down.
        platform::Window* closing = window;
        platform::DestroyWindow(closing);
        window = nullptr;
    }
    displaySystem.reset();
    return kStatusOk;
}

int32_t Application::DestroyManagers() {
    OnDestroyManagers();
    if (g_AmbientSoundManager != nullptr) g_AmbientSoundManager->StopAll();
    soundSystem->Shutdown();
    guiManager->Clear();
    mouseCursor->ReleaseDeviceObjects();
    animationManager->DeleteAll();
    fontManager->DeleteAll();
    textureManager->DeleteAll();
    vertexBufferManager->DeleteAll();
    indexBufferPool->DeleteAll();
    materialManager->Clear();
    sceneLoader->Clear();
    stateBlockPool->DeleteAll();
    // Handles into the emptied managers are gone with them.
    batchSpareBuffer = -1;
    for (auto& list : stateControls) list->controls.clear();
    panelIds.clear();
    return kStatusOk;
}

int32_t Application::OnDestroyManagers() {
    if (g_ScreenManager != nullptr) g_ScreenManager->Reset();
    return kStatusOk;
}
