#pragma once
// What the application frame calls and reads in the game flow: the staged start-up loader,
// the loading steps, the reload after a device reset, the loading panels, and the flow's
// globals.

#include <cstdint>
#include <string>
#include <vector>

#include "scene/game_world.h"  // g_CurrentBook

class Control;

// Stage counter of the staged start-up loader, 0..13.
extern int32_t g_StartupStage;
// The logo timer, then the fade timer of the staged loading (the black cover is gone at 0.7).
extern float g_LogoTimer;
// Number of logos the one-time resources found (at least 2).
extern int32_t g_LogoCount;
// Step counter of the reload after a device reset.
extern int32_t g_ReloadStep;
// Text id of the tip on the loading panels; -1 picks a new one.
extern int32_t g_LoadingTipId;
// Two texture ids the flow caches; -1 after a device reset or a change of the state's kind.
extern int32_t g_CachedTextureIds[2];
// Scene handles of the two loading corridor scenes (-1 none).
extern int32_t g_CorridorSceneIds[2];
// TextureManager handles of the loading corridor's seven textures (-1 none).
extern int32_t g_CorridorTextureIds[7];
// TextureManager handle of the 256 x 256 render target of the magnifier (-1 none).
extern int32_t g_MagnifierTextureId;

// Set when the current book must be loaded again before play.
extern int32_t g_BookReloadFlag;

// The music volume at full slider on the sound system's 0..1000 scale ("Music max
// volume(0-1000)" of "options.ini").
extern int32_t g_MusicMaxVolume;

// One step (0..9) of loading the current book: 0 release, 1 book, 2 graphics, 3 working copy,
// 4 texts, 5 book pictures, 6 comics, 7..9 the preloaded textures in thirds. Always 0; other
// steps do nothing.
int32_t RunLoadingStep(int32_t step);
// The book's comics that step 6 preloads, in order.
std::vector<std::string> BookComicFiles(int32_t book);
// The "options.ini" book override: with "UseCurrentPack" nonzero a non-empty "CurrentPack"
// becomes the current book index.
void ApplyCurrentPackOption();

// One stage (0..12) of the staged start-up per call: 0, or kStatusFail once every stage is done
// (the counter stands at 13).
int32_t RunStartupStage();
// One step (0..9) of the reload after a device reset per call: 0, or kStatusFail when the
// reload is complete (the counter goes back to 0).
int32_t RunReloadStage();
// Stages 4 and 5: the reload panel, then the after-loading, game and menu panels.
int32_t BuildReloadPanel();
int32_t BuildGamePanels();
// The children of a loading panel: "Loading01" (the bar), "Loading02" (its black cover, with
// the image given; none for null), "LLabel" (the percentage), "TitlePanel01" and "TipLabel".
void AddLoadingPanelChildren(Control& panel, const char* coverImage);
// Lay out and fill "LoadingPanel01" (start-up loading, with the black cover's fade),
// "LoadingPanel02" (reload) and "AfterLoadingPanel01" (the intro after loading) for a loading
// fraction 0..1. Always 0; a missing panel or child is skipped.
int32_t ShowLoadingPanel(float fraction);
int32_t ShowLoadingPanel2(float fraction);
int32_t ShowAfterLoadingPanel();
// Releases and hides the modal control the GUI shows, if any.
int32_t CloseModalControl();
// The low-detail and custom-cursor fields of the options.
int32_t IsLowDetailOption();
int32_t IsCustomCursorOption();
// GameOptions::CaptureDisplaySettings on the options; 0.
int32_t CaptureDisplayOptions();
// The index of "GamePanel01" in the GUI manager (-1 before it is built).
extern int32_t g_GamePanelIndex;
