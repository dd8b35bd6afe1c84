#pragma once
// What the application frame calls and reads in the game flow: the staged start-up loader,
// the reload after a device reset, the loading panels, and the flow's globals. The loaders
// here do only what the frame needs until the game flow brings the real stages.

#include <cstdint>

#include "scene/game_world.h"  // g_CurrentBook
#include "scene/world_images.h"

class Control;

// Stage counter of the staged start-up loader, 0..13.
extern int32_t g_StartupStage;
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
// TextureManager handle of the 256 x 256 render target of the magnifier (-1 none): the slot the
// world's lens reads.
inline int32_t& g_MagnifierTextureId = g_MagnifierTargetTexture;

// Set when the current book must be loaded again before play.
extern int32_t g_BookReloadFlag;

// The music volume at full slider on the sound system's 0..1000 scale ("Music max
// volume(0-1000)" of "options.ini").
extern int32_t g_MusicMaxVolume;

// One step (0..9) of preparing the current book for the loading screen.
int32_t RunLoadingStep(int32_t step);
// The options panel's slider actions: volume = value / 100, applied and kept in the profile.
class ScrollBar;
void OnSoundSliderChanged(ScrollBar* bar);
void OnMusicSliderChanged(ScrollBar* bar);

// One stage of the staged start-up loader per call; negative when every stage is done.
int32_t RunStartupStage(int32_t reserved);
// One step of the reload after a device reset per call; negative when done.
int32_t RunReloadStage(Control* progress);
// Lays out and fills "LoadingPanel01" (start-up loading) and "LoadingPanel02" (reload).
int32_t ShowLoadingPanel(float fraction);
int32_t ShowLoadingPanel2(float fraction);
// Sizes "AfterLoadingPanel01" to the back buffer and fills its children.
int32_t ShowAfterLoadingPanel();
// Releases and hides the modal control the GUI shows, if any.
int32_t CloseModalControl();
// The low-detail and custom-cursor fields of the options.
int32_t IsLowDetailOption();
int32_t IsCustomCursorOption();
