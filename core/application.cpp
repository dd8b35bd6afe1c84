// The Application object: construction and destruction, the window size and the display
// system of the create step, the state control lists, the logo names, the start-up panel ids,
// and the glyph operations, which draw through the glyph renderer of the render managers.

#include "core/application.h"

#include <cstdio>

#include "core/display_modes.h"
#include "core/game_options.h"
#include "core/random.h"
#include "platform/clock.h"
#include "platform/gfx_display.h"
#include "platform/window.h"

// Stays 0 until Create has read "settings.dat".
int32_t g_SaveSettingsOnShutdown = 0;

namespace {

// Eight control lists, for states 0..7; AddStateControl ignores any other state number.
constexpr int32_t kStateListCount = 8;

}  // namespace

// Capacities are reserved up front; each state-control list is created with its own state number,
// 0..7 in order.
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
    // The last update time starts equal to the application time.
    lastUpdateTime = applicationTime;
    // 0xFF00FF splits into red 255, green 0, blue 255, the same values as the members' defaults.
    SetColorKey(0xFF00FF);

    // The size never exceeds the screen and is at least 800 x 600; a screen wider than 3:2
    // gets 1280 x 720 (except the 1024 x 600 netbook screen).
    const platform::WindowSize screen = platform::GetScreenSize();
    screenWidth = screen.width;
    screenHeight = screen.height;
    // Starts from the member defaults 1024 x 768. A 1920 x 1080 screen keeps 1024 x 768, then the
    // wide rule gives 1280 x 720; a screen smaller than 800 x 600 is still given 800 x 600. Unlike
    // ChooseSizeForMode, this rule does not depend on full-screen mode.
    if (screenWidth <= width) width = screenWidth;
    if (screenHeight <= height) height = screenHeight;
    if (width < 800) width = 800;
    if (height < 600) height = 600;
    wideScreen = IsWideRatio(screenWidth, screenHeight) ? 1 : 0;
    if (wideScreen != 0 && !(screenWidth == 1024 && screenHeight == 600)) {
        width = 1280;
        height = 720;
    }

    // Only the first Application becomes the global, and it does so before CreateManagers runs, so
    // the managers built next can reach it.
    if (g_Application == nullptr) g_Application = this;
    CreateManagers();
}

Application::~Application() {
    // With the flag cleared, Shutdown(0) does not write "settings.dat".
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
    glyphRenderer.reset();
    // A second instance never clears the first one's global.
    if (g_Application == this) g_Application = nullptr;
}

// The colour is read as 0x00BBGGRR: the low byte is red. Always returns kStatusOk.
int32_t Application::SetColorKey(uint32_t colour) {
    colorKeyRed = static_cast<uint8_t>(colour & 0xFF);
    colorKeyGreen = static_cast<uint8_t>((colour >> 8) & 0xFF);
    colorKeyBlue = static_cast<uint8_t>((colour >> 16) & 0xFF);
    return kStatusOk;
}

void Application::ChooseWindowSize() {
    // The options' flag is normalised to 0 or 1 before the size rules read it.
    fullScreen = g_GameOptions.fullScreen != 0 ? 1 : 0;
    ChooseSizeForMode();
}

void Application::ApplyChosenDisplayMode() {
    DisplayChoice choice;
    // A mode is adopted only when ChooseDisplayMode returns nonzero; a device that cannot run
    // windowed forces full screen.
    if (ChooseDisplayMode(&choice) != 0) {
        adapterIndex = choice.adapter;
        deviceIndex = choice.device;
        modeIndex = choice.mode;
        fullScreen = choice.fullScreen;
        if (CanRunWindowed(adapterIndex, deviceIndex) == 0) fullScreen = 1;
    }
    // Without a resolvable mode the previous size stays; the wide flag is then derived from the
    // final size, not from the screen as in the constructor.
    if (const ModeRecord* mode = CurrentMode()) {
        width = static_cast<int32_t>(mode->width);
        height = static_cast<int32_t>(mode->height);
    }
    wideScreen = IsWideRatio(width, height) ? 1 : 0;
}

// Restarts from 1024 x 768 on every call. The wide size applies only in full screen, and low
// detail overrides everything with 800 x 600; for example, windowed on 1920 x 1080 gives 1024 x
// 768 with the wide flag 0.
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

int32_t Application::InitScene() {
    return InitResources();
}

void Application::AddStateControl(int32_t stateNumber, int32_t controlIndex) {
    // The first list with the state number receives the index, and duplicates are kept; an unknown
    // state number adds nothing.
    for (auto& list : stateControls) {
        if (list->state == stateNumber) {
            list->controls.push_back(controlIndex);
            return;
        }
    }
}

std::string Application::LogoImageName(int32_t logoIndex) {
    char name[64];
    // Logo 0 is "logo01.jpg". Only logos 0 and 1 fall back to the default name, so a later missing
    // logo keeps its own name.
    std::snprintf(name, sizeof name, "logo%02i.jpg", logoIndex + 1);
    if ((logoIndex == 0 || logoIndex == 1) && !FileExists(name)) {
        std::snprintf(name, sizeof name, "default_logo%02i.jpg", logoIndex + 1);
    }
    return name;
}

// Duplicates are appended as well; always returns kStatusOk.
int32_t Application::AddPanelId(int32_t id) {
    panelIds.push_back(id);
    return kStatusOk;
}

int32_t Application::GetPanelId(int32_t index) const {
    // -1 stands for any index outside the list.
    if (index < 0 || index >= GetPanelCount()) return -1;
    return panelIds[static_cast<size_t>(index)];
}

// Like the three forms below, fails with kStatusFail when the render managers installed no glyph
// renderer, and otherwise returns the renderer's result unchanged.
int32_t Application::DrawGlyph(int32_t blendMode, float x, float y, float width, float height,
                               Texture* texture, const gfx::Rect* rect, uint32_t colour, float alpha) {
    if (glyphRenderer == nullptr) return kStatusFail;
    return glyphRenderer->DrawGlyph(blendMode, x, y, width, height, texture, rect, colour, alpha);
}

int32_t Application::DrawGlyphScaled(int32_t blendMode, float x, float y, float width, float height,
                                     Texture* texture, const gfx::Rect* rect, uint32_t colour, float alpha,
                                     float angle) {
    if (glyphRenderer == nullptr) return kStatusFail;
    return glyphRenderer->DrawGlyphScaled(blendMode, x, y, width, height, texture, rect, colour, alpha,
                                          angle);
}

int32_t Application::QueueGlyphScaled(int32_t blendMode, float x, float y, float width, float height,
                                      Texture* texture, const gfx::Rect* rect, uint32_t colour, float alpha,
                                      float angle) {
    if (glyphRenderer == nullptr) return kStatusFail;
    return glyphRenderer->QueueGlyphScaled(blendMode, x, y, width, height, texture, rect, colour, alpha,
                                           angle);
}

// Takes a state preset in place of the blend mode the other three forms take.
int32_t Application::QueueGlyph(int32_t statePreset, float x, float y, float width, float height,
                                Texture* texture, const gfx::Rect* rect, uint32_t colour, float alpha) {
    if (glyphRenderer == nullptr) return kStatusFail;
    return glyphRenderer->QueueGlyph(statePreset, x, y, width, height, texture, rect, colour, alpha);
}
