// The Application object: construction and destruction, the create step and the shut-down.

#include "core/application.h"

#include <cstdio>
#include <string>

#include "core/game_options.h"
#include "core/random.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "image/animation_manager.h"
#include "image/font_manager.h"
#include "image/texture_manager.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/gfx_display.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/scene_loader.h"
#include "render/sprite_quad.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"
#include "scene/ambient_sound_manager.h"
#include "scene/game_world.h"
#include "sound/sound_catalogue.h"
#include "sound/sound_system.h"

int32_t g_SaveSettingsOnShutdown = 0;

namespace {

constexpr uint32_t kWindowedStyle = 0x90CA0000u;
constexpr int32_t kStateListCount = 8;

// The message boxes of a failed start.
void ShowStartupError(const char* text) {
    platform::ShowMessageBox(nullptr, text, "Vellumora", platform::MessageBoxIcon::Error);
}

// A start that fails without a message box of its own says why in one line on stderr.
void ReportStartupFailure(const std::string& why) {
    std::fprintf(stderr, "Vellumora: %s\n", why.c_str());
    std::fflush(stderr);
}

bool IsWideRatio(int32_t w, int32_t h) {
    return h > 0 && static_cast<float>(w) / static_cast<float>(h) > 1.5f;
}

}  // namespace

Application::Application() {
    bestRecords.reserve(200);
    scoreRecords.reserve(10);
    profiles.reserve(10);
    textTable.reserve(100);
    lineTable.reserve(100);
    stateControls.reserve(20);
    for (int32_t i = 0; i < kStateListCount; ++i) {
        auto list = std::make_unique<StateControlList>();
        list->state = i;
        list->controls.reserve(20);
        stateControls.push_back(std::move(list));
    }
    adapters.reserve(100);
    panelIds.reserve(100);
    frameQueue.reserve(10000);
    previousQueue.reserve(10000);
    quadBufferPool.reserve(10000);
    frameTicks.reserve(41);

    SeedRandomFromTime();
    applicationTime = platform::TickCount();
    lastUpdateTime = applicationTime;
    SetColorKey(0xFF00FF);

    // The size never exceeds the screen and is at least 800 x 600; a screen wider than 3:2
    // gets 1280 x 720 (except the 1024 x 600 netbook screen).
    const platform::WindowSize screen = platform::GetScreenSize();
    screenWidth = screen.width;
    screenHeight = screen.height;
    if (screenWidth <= width) width = screenWidth;
    if (screenHeight <= height) height = screenHeight;
    if (width < 800) width = 800;
    if (height < 600) height = 600;
    wideScreen = IsWideRatio(screenWidth, screenHeight) ? 1 : 0;
    if (wideScreen != 0 && !(screenWidth == 1024 && screenHeight == 600)) {
        width = 1280;
        height = 720;
    }

    if (g_Application == nullptr) g_Application = this;
    if (g_ScreenManager != nullptr) screenRenderer = g_ScreenManager;

    textureManager = std::make_unique<TextureManager>();
    fontManager = std::make_unique<FontManager>();
    animationManager = std::make_unique<AnimationManager>();
    mouseCursor = std::make_unique<MouseCursor>();
    guiManager = std::make_unique<GuiManager>();
    sceneLoader = std::make_unique<SceneLoader>();
    vertexBufferManager = std::make_unique<VertexBufferManager>();
    indexBufferPool = std::make_unique<IndexBufferPool>();
    materialManager = std::make_unique<MaterialManager>();
    camera = std::make_unique<Camera>();
    stateBlockPool = std::make_unique<StateBlockPool>();
    soundSystem.reset(new SoundSystem());
}

Application::~Application() {
    g_SaveSettingsOnShutdown = 0;
    Shutdown(0);
    stateControls.clear();
    bestRecords.clear();
    scoreRecords.clear();
    profiles.clear();
    soundEntries.clear();
    lineTable.clear();
    textTable.clear();
    // The managers go in reverse order of construction, while the global pointer still finds
    // this object for their destructors.
    soundSystem.reset();
    stateBlockPool.reset();
    camera.reset();
    materialManager.reset();
    indexBufferPool.reset();
    vertexBufferManager.reset();
    sceneLoader.reset();
    guiManager.reset();
    mouseCursor.reset();
    animationManager.reset();
    fontManager.reset();
    textureManager.reset();
    if (g_Application == this) g_Application = nullptr;
}

int32_t Application::SetColorKey(uint32_t colour) {
    colorKeyRed = static_cast<uint8_t>(colour & 0xFF);
    colorKeyGreen = static_cast<uint8_t>((colour >> 8) & 0xFF);
    colorKeyBlue = static_cast<uint8_t>((colour >> 16) & 0xFF);
    return kStatusOk;
}

void Application::ChooseWindowSize() {
    fullScreen = g_GameOptions.fullScreen != 0 ? 1 : 0;
    ChooseSizeForMode();
}

void Application::ChooseSizeForMode() {
    const platform::WindowSize screen = platform::GetScreenSize();
    screenWidth = screen.width;
    screenHeight = screen.height;
    width = 1024;
    height = 768;
    if (screenWidth <= width) width = screenWidth;
    if (screenHeight <= height) height = screenHeight;
    if (width < 800) width = 800;
    if (height < 600) height = 600;
    wideScreen = 0;
    if (fullScreen != 0 && IsWideRatio(screenWidth, screenHeight)) {
        wideScreen = 1;
        if (!(screenWidth == 1024 && screenHeight == 600)) {
            width = 1280;
            height = 720;
        }
    }
    lowDetail = 0;
    if (g_GameOptions.lowDetail != 0) {
        width = 800;
        height = 600;
        wideScreen = 0;
        lowDetail = 1;
    }
}

int32_t Application::CreateDisplaySystem() {
    displaySystem = std::make_unique<gfx::DisplaySystem>();
    // Without video (and without adapters a test gave) there is no display system at all.
    if (displaySystem->Adapters().empty() && platform::VideoDriverName()[0] == '\0') {
        displaySystem.reset();
        return kStatusFail;
    }
    return kStatusOk;
}

int32_t Application::Create(void* /*instance*/, void* /*previousInstance*/, const char* /*commandLine*/,
                            int32_t /*showCommand*/) {
    quitRequest = 0;
    if (Failed(CreateDisplaySystem())) {
        Shutdown(0);
        // The message box where a display can show it; without one there is no window to open.
        if (platform::HasVisibleDisplay()) {
            ShowStartupError("Wrong DirectX version...");
        } else {
            ReportStartupFailure("no display to open the window on (" + platform::VideoUnavailableReason() +
                                 ")");
        }
        return kStatusFail;
    }
    if (Failed(Enumerate())) {
        Shutdown(0);
        ShowStartupError("Can't enumerate any device...");
        return kStatusFail;
    }
    windowStyle = kWindowedStyle;
    OpenPack("data.grp");

    LoadSettings();
    // From here on a normal shut-down writes "settings.dat" back.
    g_SaveSettingsOnShutdown = 1;
    if (PlayerProfile* profile = GetProfile(currentProfile)) g_CurrentBook = profile->Chapter;
    if (g_GameWorld != nullptr) g_GameWorld->bookLoaded = 0;
    if (scoreRecords.empty()) AddDefaultScoreRecords();

    ChooseWindowSize();
    DisplayChoice choice;
    if (ChooseDisplayMode(&choice) != 0) {
        adapterIndex = choice.adapter;
        deviceIndex = choice.device;
        modeIndex = choice.mode;
        fullScreen = choice.fullScreen;
        if (CanRunWindowed(adapterIndex, deviceIndex) == 0 && fullScreen == 0) fullScreen = 1;
    }
    if (const ModeRecord* mode = CurrentMode()) {
        width = static_cast<int32_t>(mode->width);
        height = static_cast<int32_t>(mode->height);
    }
    wideScreen = IsWideRatio(width, height) ? 1 : 0;

    platform::WindowOptions options;
    options.fullscreen = false;
    options.visible = true;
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

int32_t Application::InitScene() {
    return InitResources();
}

void Application::AddStateControl(int32_t stateNumber, int32_t controlIndex) {
    for (auto& list : stateControls) {
        if (list->state == stateNumber) {
            list->controls.push_back(controlIndex);
            return;
        }
    }
}

int32_t Application::AddPanelId(int32_t id) {
    panelIds.push_back(id);
    return kStatusOk;
}

int32_t Application::GetPanelId(int32_t index) const {
    if (index < 0 || index >= GetPanelCount()) return -1;
    return panelIds[static_cast<size_t>(index)];
}
