// The staged start-up loader and the reload after a device reset, as far as the frame needs
// them: the batch's buffers, the font atlases, the drawing layers and the reload panel.

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/application.h"
#include "core/game_options.h"
#include "core/status.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "gui/control_params.h"
#include "gui/gui_manager.h"
#include "gui/panel.h"
#include "gui/progress_bar.h"
#include "gui/scroll_bar.h"
#include "leveldata/minigame_hud_assets.h"
#include "image/font_manager.h"
#include "sound/sound_system.h"

int32_t g_StartupStage = 0;
int32_t g_LogoCount = 0;
int32_t g_ReloadStep = 0;
int32_t g_LoadingTipId = -1;
int32_t g_CachedTextureIds[2] = {-1, -1};
int32_t g_CorridorSceneIds[2] = {-1, -1};
int32_t g_CorridorTextureIds[7] = {-1, -1, -1, -1, -1, -1, -1};
int32_t g_MagnifierTextureId = -1;
int32_t g_BookReloadFlag = 0;

namespace {

constexpr int32_t kLastStartupStage = 13;
constexpr int32_t kReloadSteps = 10;

// The reload panel with its progress bar, in the reload state's control list.
void CreateReloadPanel(Application& app) {
    GuiManager& gui = app.GetGuiManager();
    if (gui.FindControl("LoadingPanel02") != nullptr) return;
    ControlParams params("LoadingPanel02");
    params.Width = app.GetWidth();
    params.Height = app.GetHeight();
    params.Movable = 0;
    auto panel = std::make_unique<Panel>(&params);
    params.Reset("ProgressBar02");
    params.Width = app.GetWidth() / 2;
    params.Height = 16;
    params.X = app.GetWidth() / 4;
    params.Y = app.GetHeight() * 3 / 4;
    panel->AddChild(std::make_unique<ProgressBar>(&params));
    const int32_t index = gui.AddControl(std::move(panel));
    app.AddStateControl(kStateReload, index);
    app.AddPanelId(index);
}

}  // namespace

int32_t RunStartupStage(int32_t /*reserved*/) {
    Application* app = g_Application;
    if (app == nullptr || g_StartupStage > kLastStartupStage) return kStatusFail;
    ShowLoadingPanel(static_cast<float>(g_StartupStage) / 12.0f);
    switch (g_StartupStage) {
        case 4:
            CreateReloadPanel(*app);
            RegisterMinigameHudAssets();
            ShowLoadingPanel2(0.0f);
            break;
        case 9:
            // From here on the stages depend on the device and run again after a reset.
            app->GetFontManager().LoadAllAtlases();
            break;
        case 10:
            app->ReserveQuadBuffers(2000);
            break;
        case 11:
            app->RestoreBatchBuffer();
            break;
        default:
            break;
    }
    ++g_StartupStage;
    return kStatusOk;
}

int32_t RunReloadStage(Control* progress) {
    Application* app = g_Application;
    if (app == nullptr || g_ReloadStep > kReloadSteps) return kStatusFail;
    switch (g_ReloadStep) {
        case 0:
            app->RestoreWindowFrame();
            break;
        case 1:
            app->GetFontManager().LoadAllAtlases();
            break;
        case 2:
            if (g_ScreenManager != nullptr) g_ScreenManager->CreateLayers();
            break;
        case 3:
            app->RestoreBatchBuffer();
            break;
        default:
            break;
    }
    if (auto* bar = dynamic_cast<ProgressBar*>(progress)) bar->SetPercent(g_ReloadStep * 100 / kReloadSteps);
    ShowLoadingPanel2(static_cast<float>(g_ReloadStep) / static_cast<float>(kReloadSteps));
    ++g_ReloadStep;
    return kStatusOk;
}

int32_t ShowLoadingPanel(float /*fraction*/) {
    return kStatusOk;
}

int32_t ShowLoadingPanel2(float /*fraction*/) {
    return kStatusOk;
}

int32_t ShowAfterLoadingPanel() {
    return kStatusOk;
}

int32_t CloseModalControl() {
    if (g_Application == nullptr) return kStatusOk;
    if (Control* modal = g_Application->GetGuiManager().GetModalControl();
        modal != nullptr && modal->IsVisible()) {
        modal->InvalidateDeviceObjects();
        modal->SetVisible(0);
    }
    return kStatusOk;
}

int32_t IsLowDetailOption() {
    return g_GameOptions.lowDetail;
}

int32_t IsCustomCursorOption() {
    return g_GameOptions.customCursor;
}

int32_t RunLoadingStep(int32_t /*step*/) {
    return kStatusOk;
}

namespace {

// The current profile; null when there is none.
PlayerProfile* CurrentProfile() {
    return g_Application != nullptr ? g_Application->GetProfile(g_Application->GetCurrentProfileIndex())
                                    : nullptr;
}

}  // namespace

void OnSoundSliderChanged(ScrollBar* bar) {
    if (bar == nullptr || g_Application == nullptr) return;
    const float volume = static_cast<float>(bar->GetValue()) / 100.0f;
    if (SoundSystem* sounds = g_Application->GetSoundSystem())
        sounds->SetSoundVolume(static_cast<int32_t>(std::lround(volume * 1000.0f)));
    g_GameOptions.soundVolume = volume;
    if (PlayerProfile* profile = CurrentProfile()) profile->SoundVolume = volume;
}

void OnMusicSliderChanged(ScrollBar* bar) {
    if (bar == nullptr || g_Application == nullptr) return;
    const float volume = static_cast<float>(bar->GetValue()) / 100.0f;
    if (SoundSystem* sounds = g_Application->GetSoundSystem())
        sounds->SetMusicVolume(
            static_cast<int32_t>(std::lround(volume * static_cast<float>(g_MusicMaxVolume))));
    g_GameOptions.musicVolume = volume;
    if (PlayerProfile* profile = CurrentProfile()) profile->MusicVolume = volume;
}
