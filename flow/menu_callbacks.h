#pragma once
// What the buttons, sliders and the name field of the menu panels call: the player profiles
// of the select, create and delete panels, the question panels, the options and the level text
// log's scroll bar. Mouse callbacks take (control, x, y, button), the key callback (control,
// key code), the slider callbacks the scroll bar; all answer 0 and do nothing when their
// screen or a control they need is missing.

#include <cstdint>

class Control;
class ScrollBar;

// Player profiles.
int32_t SelectPlayerFromList(Control* control, int32_t x, int32_t y, int32_t button);
int32_t OpenCreatePlayerMenu(Control* control, int32_t x, int32_t y, int32_t button);
int32_t OpenDeletePlayerMenu(Control* control, int32_t x, int32_t y, int32_t button);
int32_t CloseSelectPlayerMenu(Control* control, int32_t x, int32_t y, int32_t button);
int32_t CreatePlayerFromEdit(Control* control, int32_t x, int32_t y, int32_t button);
int32_t CloseCreatePlayerMenu(Control* control, int32_t x, int32_t y, int32_t button);
int32_t OnPlayerNameKey(Control* control, uint16_t key);
int32_t DeleteSelectedPlayer(Control* control, int32_t x, int32_t y, int32_t button);
int32_t CloseDeletePlayerMenu(Control* control, int32_t x, int32_t y, int32_t button);
// A profile named by text 47 when there is none, made current.
int32_t CreateDefaultPlayer();

// Question panels.
int32_t CloseTutorialMenu(Control* control, int32_t x, int32_t y, int32_t button);
int32_t CloseDupNameMenu(Control* control, int32_t x, int32_t y, int32_t button);
int32_t ConfirmRestartGame(Control* control, int32_t x, int32_t y, int32_t button);
int32_t CancelRestartGame(Control* control, int32_t x, int32_t y, int32_t button);
int32_t ResumeFromPauseMenu(Control* control, int32_t x, int32_t y, int32_t button);
int32_t LeaveToChapterCards(Control* control, int32_t x, int32_t y, int32_t button);
int32_t OpenOptionsFromPause(Control* control, int32_t x, int32_t y, int32_t button);
int32_t OpenExitFromPause(Control* control, int32_t x, int32_t y, int32_t button);
int32_t CloseLowDetailMenu(Control* control, int32_t x, int32_t y, int32_t button);
int32_t AcceptLowDetail(Control* control, int32_t x, int32_t y, int32_t button);
int32_t ConfirmExit(Control* control, int32_t x, int32_t y, int32_t button);
int32_t CloseExitMenu(Control* control, int32_t x, int32_t y, int32_t button);
// The level text log's first shown entry follows its scroll bar.
int32_t OnLevelTextScrolled(ScrollBar* bar);
// Shows the named control centred, with the texture as the image of its "HintPanel01";
// kStatusFail when no control has that name.
int32_t ShowCentredHintPanel(const char* name, int32_t imageIndex);

// Options: the sliders (sound and music volume, brightness), the check-box pairs and the
// captions that toggle them, and the apply button.
int32_t OnSoundSliderChanged(ScrollBar* bar);
int32_t OnMusicSliderChanged(ScrollBar* bar);
int32_t OnBrightnessSliderChanged(ScrollBar* bar);
int32_t SetCustomCursorOn(Control* control, int32_t x, int32_t y, int32_t button);
int32_t SetCustomCursorOff(Control* control, int32_t x, int32_t y, int32_t button);
int32_t SetFullscreenOn(Control* control, int32_t x, int32_t y, int32_t button);
int32_t SetFullscreenOff(Control* control, int32_t x, int32_t y, int32_t button);
int32_t SetLowDetailOn(Control* control, int32_t x, int32_t y, int32_t button);
int32_t SetLowDetailOff(Control* control, int32_t x, int32_t y, int32_t button);
int32_t ToggleCustomCursorOption(Control* control, int32_t x, int32_t y, int32_t button);
int32_t ToggleFullscreenOption(Control* control, int32_t x, int32_t y, int32_t button);
int32_t ToggleLowDetailOption(Control* control, int32_t x, int32_t y, int32_t button);
int32_t OnApplyDisplayMode(Control* control, int32_t x, int32_t y, int32_t button);
