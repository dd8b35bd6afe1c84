// The staged start-up loader the application runs once per frame after the logos, and the
// reload after a device reset.

#include <algorithm>
#include <cstdio>

#include "core/application.h"
#include "core/game_options.h"
#include "core/status.h"
#include "flow/game_flow.h"
#include "flow/screen_manager.h"
#include "flow/startup_assets.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "image/animation_manager.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/minigame_hud_assets.h"
#include "leveldata/text_manager.h"
#include "leveldata/texture_ids.h"
#include "render/index_buffer.h"
#include "render/scene_loader.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"
#include "sound/sound_system.h"

// Index of the next stage that RunStartupStage runs; each successful call advances it by one.
int32_t g_StartupStage = 0;
float g_LogoTimer = 0.0f;
int32_t g_LogoCount = 0;
// Index of the next step that RunReloadStage runs; it returns to 0 when a reload completes.
int32_t g_ReloadStep = 0;
int32_t g_LoadingTipId = -1;
int32_t g_CachedTextureIds[2] = {-1, -1};
int32_t g_CorridorSceneIds[2] = {-1, -1};
int32_t g_CorridorTextureIds[7] = {-1, -1, -1, -1, -1, -1, -1};
int32_t g_MagnifierTextureId = -1;
int32_t g_BookReloadFlag = 0;

namespace {

// Stages 0 to 12 do work; once the counter reaches 13, RunStartupStage fails without advancing.
constexpr int32_t kDoneStage = 13;
// Reload steps 0 to 9 do work; step 10 ends the reload.
constexpr int32_t kLastReloadStep = 10;

// frameHint goes to the sprite-sheet loader and frames to the cursor shape that uses the
// animation.
struct CursorImage {
    const char* name;
    int32_t frameHint;
    int32_t frames;
};

// In this order the shapes get the numbers 0 (arrow), 1 (gear), 2 (question), 3 (second arrow).
constexpr CursorImage kCursorImages[] = {
    {"mouse01.png", 1, 1},
    {"mouse01_gear.png", 5, 5},
    {"mouse01_quest.png", 1, 24},
    {"mouse02.png", 1, 1},
};

// If either control is missing nothing changes; the logo is made fully transparent, not removed.
void HideLogo(GuiManager& gui) {
    Control* panel = gui.FindControl("LogoPanel01");
    if (Control* logo = panel != nullptr ? panel->FindChild("LogoPanel") : nullptr) logo->SetAlpha(0.0f);
}

void ReleaseLogoTextures(TextureManager& textures) {
    char name[32];
    // Probes every name from logo01.jpg to logo99.jpg, then default_logo01.jpg and
    // default_logo02.jpg; names with no texture are skipped, so the number of logos need not be
    // known. The 32-byte buffer is ample for the longest name, default_logo02.jpg.
    for (int32_t n = 1; n <= 99; ++n) {
        std::snprintf(name, sizeof name, "logo%02i.jpg", n);
        if (Texture* texture = textures.FindTexture(name)) texture->Release();
    }
    for (int32_t n = 1; n <= 2; ++n) {
        std::snprintf(name, sizeof name, "default_logo%02i.jpg", n);
        if (Texture* texture = textures.FindTexture(name)) texture->Release();
    }
}

void AddCursorShapes(Application& app) {
    MouseCursor& cursor = app.GetMouseCursor();
    for (const CursorImage& image : kCursorImages) {
        // One sprite-sheet animation per image; its handle goes to the shape added next.
        const int32_t animation =
            app.GetAnimationManager().AddSpriteSheetAnimation(image.name, image.frameHint, 1, -1, 2, 1, 0, 0);
        cursor.GetShapes().AddShape(nullptr, image.frames, 3, 2, animation);
    }
    // Shape 0, the arrow, becomes both the current and the default shape.
    cursor.SetShape(0);
    cursor.SetDefaultShape(0);
    cursor.SetFrameInterval(30);
    cursor.SetSecondInterval(2000);
}

void RunFirstStage(Application& app) {
    HideLogo(app.GetGuiManager());
    ReleaseLogoTextures(app.GetTextureManager());
    AddCursorShapes(app);
    app.LoadSoundCatalogue();
    app.ReserveQuadBuffers(2000);
    if (SoundSystem* sounds = app.GetSoundSystem()) {
        sounds->EnableMusic(true);
        sounds->EnableSound(true);
    }
}

void CreateManagersDeviceObjects(Application& app) {
    app.GetFontManager().LoadAllAtlases();
    app.GetMouseCursor().CreateDeviceObjects();
    app.GetSceneLoader().InitDeviceObjects();
    app.GetVertexBufferManager().InitDeviceObjects();
    app.GetIndexBufferPool().InitDeviceObjects();
    app.GetStateBlockPool().InitDeviceObjects();
    app.RestoreBatchBuffer();
}

// The device resources of every panel the start-up built.
void CreateStartupPanels(Application& app) {
    GuiManager& gui = app.GetGuiManager();
    // Walks the ids recorded through AddPanelId, which AddTopLevel does for the menu and game
    // panels; an id with no control is skipped.
    for (int32_t i = 0; i < app.GetPanelCount(); ++i) {
        if (Control* panel = gui.GetControl(app.GetPanelId(i))) panel->Create();
    }
}

void SetPreload(TextureManager& textures, int32_t handle, int32_t preload) {
    if (Texture* texture = textures.GetTexture(handle)) texture->SetPreload(preload);
}

// Reload step 0: the menu backgrounds and gates of the screen's shape stay resident.
void ChooseResidentBackgrounds(Application& app) {
    TextureManager& textures = app.GetTextureManager();
    // Example: on a wide screen wide is 1, so TexMainMenu[0..3] and TexGate01 get preload 0 while
    // TexMainMenu[4..7] and TexGate01Wide get 1; on a narrow screen the values are swapped.
    const int32_t wide = app.IsWideScreen() != 0 ? 1 : 0;
    for (int32_t i = 0; i < 4; ++i) {
        SetPreload(textures, g_TextureIds.TexMainMenu[i], 1 - wide);
        SetPreload(textures, g_TextureIds.TexMainMenu[4 + i], wide);
    }
    SetPreload(textures, g_TextureIds.TexGate01, 1 - wide);
    SetPreload(textures, g_TextureIds.TexGate01Wide, wide);
}

void RestoreFrameObjects(Application& app) {
    app.RestoreWindowFrame();
    app.GetMouseCursor().CreateDeviceObjects();
    app.GetStateBlockPool().InitDeviceObjects();
    app.RestoreBatchBuffer();
    app.GetFontManager().LoadAllAtlases();
}

}  // namespace

int32_t RunStartupStage() {
    // Progress is shown before the checks, so a call past the end still updates the panel.
    // Example: stage 6 shows 0.5, and stages 12 and 13 both show 1 after clamping.
    const float progress = std::clamp(static_cast<float>(g_StartupStage) / 12.0f, 0.0f, 1.0f);
    ShowLoadingPanel(progress);
    Application* app = g_Application;
    // A missing application or an out-of-range stage fails and leaves the counter where it is.
    if (app == nullptr || g_StartupStage < 0 || g_StartupStage >= kDoneStage) return kStatusFail;
    // Stage 0 reaches default and only advances. Loading steps 0 to 9 are spread over stages 6 to
    // 11 so that each runs exactly once and in order: 0 to 3, then 4 and 5, then 6, 7 and 8 from
    // stages 8 to 10 as stage minus 2, then 9.
    switch (g_StartupStage) {
        case 1:
            RunFirstStage(*app);
            break;
        case 2:
            CreateManagersDeviceObjects(*app);
            break;
        case 3:
            RegisterStartupAssets();
            // The mini-game window's named handles take the images just registered.
            RegisterMinigameHudAssets();
            break;
        case 4:
            BuildReloadPanel();
            break;
        case 5:
            BuildGamePanels();
            break;
        case 6:
            for (int32_t step = 0; step <= 3; ++step) RunLoadingStep(step);
            break;
        case 7:
            RunLoadingStep(4);
            RunLoadingStep(5);
            break;
        case 8:
        case 9:
        case 10:
            RunLoadingStep(g_StartupStage - 2);
            break;
        case 11:
            RunLoadingStep(9);
            CreateStartupPanels(*app);
            break;
        case 12:
            app->CreateRenderPresets(1.0f, 1.0f, 1.0f);
            // Text loading is finished only when the text manager exists.
            if (g_TextManager != nullptr) g_TextManager->FinishLoading();
            break;
        default:
            break;
    }
    ++g_StartupStage;
    return kStatusOk;
}

int32_t RunReloadStage() {
    // Example: step 5 shows 0.5.
    const float progress = std::clamp(static_cast<float>(g_ReloadStep) / 10.0f, 0.0f, 1.0f);
    ShowLoadingPanel2(progress);
    Application* app = g_Application;
    // Unlike the start-up check, step 10 passes here and reaches the default branch.
    if (app == nullptr || g_ReloadStep < 0 || g_ReloadStep > kLastReloadStep) return kStatusFail;
    ScreenManager* screens = g_ScreenManager;
    // Over steps 2 to 8 the reload runs loading steps 0 to 9 once each and in order: 0 and 1, 2, 3
    // and 4, 5, 6, 7 and 8, then 9.
    switch (g_ReloadStep) {
        case 0:
            ChooseResidentBackgrounds(*app);
            if (screens != nullptr) {
                screens->Relayout();
                // dynamic_cast yields null when the screen found under kScreenLoading is not a
                // LoadingScreen, and its step is then left alone.
                if (auto* loading = dynamic_cast<LoadingScreen*>(screens->FindScreen(kScreenLoading)))
                    loading->step = loading->lastStep + 1;
            }
            break;
        case 1:
            RestoreFrameObjects(*app);
            break;
        case 2:
            RunLoadingStep(0);
            RunLoadingStep(1);
            break;
        case 3:
            RunLoadingStep(2);
            break;
        case 4:
            RunLoadingStep(3);
            RunLoadingStep(4);
            break;
        case 5:
        case 6:
            // Steps 5 and 6 run the loading step with the same number.
            RunLoadingStep(g_ReloadStep);
            break;
        case 7:
            RunLoadingStep(7);
            RunLoadingStep(8);
            break;
        case 8:
            RunLoadingStep(9);
            if (screens != nullptr) screens->CreateLayers();
            app->CreateRenderPresets(1.0f, 1.0f, 1.0f);
            // The panels get their device resources after the screen layers and render presets are
            // made.
            CreateStartupPanels(*app);
            break;
        case 9:
            // The clock resumes only for an initialized manager whose pause count is nonzero.
            if (screens != nullptr && screens->IsInitialized() != 0 && screens->GetPauseCount() != 0)
                screens->ResumeClock();
            break;
        default:
            // The reload is complete; the next one starts from the beginning.
            g_ReloadStep = 0;
            // kStatusFail here tells the caller the reload has ended, while every step that did
            // work returns kStatusOk.
            return kStatusFail;
    }
    ++g_ReloadStep;
    return kStatusOk;
}

int32_t CloseModalControl() {
    if (g_Application == nullptr) return kStatusOk;
    // Only a visible modal control is touched: its device objects are invalidated first, then it
    // is hidden. kStatusOk is returned in every case, also without an application.
    if (Control* modal = g_Application->GetGuiManager().GetModalControl();
        modal != nullptr && modal->IsVisible()) {
        modal->InvalidateDeviceObjects();
        modal->SetVisible(0);
    }
    return kStatusOk;
}
