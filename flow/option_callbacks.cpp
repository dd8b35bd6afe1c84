// The callbacks of the options panel and the low-detail question: volumes, brightness, the
// on/off options shown as check-box pairs, and the display mode.

#include <cmath>
#include <cstdlib>

#include "core/application.h"
#include "core/game_options.h"
#include "core/status.h"
#include "flow/game_flow.h"
#include "flow/menu_callbacks.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/scroll_bar.h"
#include "sound/sound_system.h"

namespace {

// The number under which the options screen is looked up in the screen manager; each options
// callback below does nothing while no screen with this number is found.
constexpr int32_t kScreenOptions = 28;

using MouseHandler = int32_t (*)(Control*, int32_t, int32_t, int32_t);

// The profile whose volumes follow the sliders; null when there is no application, otherwise
// whatever the application returns for its current index.
PlayerProfile* CurrentProfile() {
    return g_Application != nullptr ? g_Application->GetProfile(g_Application->GetCurrentProfileIndex())
                                    : nullptr;
}

// Null when either the application or the screen manager is missing, so a callback that passes
// this check may use g_Application without testing it again.
Screen* OptionsScreen() {
    return g_Application != nullptr && g_ScreenManager != nullptr ? g_ScreenManager->FindScreen(kScreenOptions)
                                                                  : nullptr;
}

// The check box of the open options screen's panel; null when the screen or box is missing.
Control* OptionsBox(const char* name) {
    const Screen* screen = OptionsScreen();
    if (screen == nullptr || screen->panels.empty()) return nullptr;
    // Only the screen's first panel is searched for the named box.
    Control* panel = g_Application->GetGuiManager().GetControl(screen->panels.front());
    return panel != nullptr ? panel->FindChild(name) : nullptr;
}

// A box that cannot be found is skipped, so the other half of the pair still changes.
void ShowPair(const char* shown, const char* hidden) {
    if (Control* box = OptionsBox(shown)) box->SetVisible(1);
    if (Control* box = OptionsBox(hidden)) box->SetVisible(0);
}

// Presses the box of the pair that is shown: the one that switches the option on, else the
// one that switches it off.
void TogglePair(const char* onName, MouseHandler on, const char* offName, MouseHandler off) {
    Control* onBox = OptionsBox(onName);
    Control* offBox = OptionsBox(offName);
    // The on box is tested first, so if both boxes are visible the option is switched on.
    if (onBox != nullptr && onBox->IsVisible() != 0) {
        on(onBox, 0, 0, 0);
    } else if (offBox != nullptr && offBox->IsVisible() != 0) {
        off(offBox, 0, 0, 0);
    }
}

// Rounds to the nearest integer instead of truncating, so a float product such as 749.99 gives 750
// rather than 749.
int32_t Volume(float value) {
    return static_cast<int32_t>(std::lround(value));
}

}  // namespace

int32_t CaptureDisplayOptions() {
    g_GameOptions.CaptureDisplaySettings();
    return kStatusOk;
}

int32_t IsLowDetailOption() {
    return g_GameOptions.lowDetail;
}

int32_t IsCustomCursorOption() {
    return g_GameOptions.customCursor;
}

// The slider value is scaled by 1/100 into the option and the sound system gets 1000 times that: a
// slider at 75 stores 0.75 and sets volume 750, and the current profile, if any, keeps the same
// fraction.
int32_t OnSoundSliderChanged(ScrollBar* bar) {
    if (bar == nullptr) return kStatusOk;
    g_GameOptions.soundVolume = static_cast<float>(bar->GetValue()) / 100.0f;
    SoundSystem* sounds = g_Application != nullptr ? g_Application->GetSoundSystem() : nullptr;
    if (sounds != nullptr) sounds->SetSoundVolume(Volume(1000.0f * g_GameOptions.soundVolume));
    if (PlayerProfile* profile = CurrentProfile()) profile->SoundVolume = g_GameOptions.soundVolume;
    return kStatusOk;
}

int32_t OnMusicSliderChanged(ScrollBar* bar) {
    if (bar == nullptr) return kStatusOk;
    // The maximum is read from options.ini only while it stands at 1000 or more, so a value below
    // 1000 read once stops later reads; missing or empty text leaves the maximum unchanged.
    if (g_MusicMaxVolume >= 1000 && g_Application != nullptr) {
        const char* text = g_Application->ReadIniString("options.ini", "Options", "Music max volume(0-1000)");
        if (text != nullptr && text[0] != '\0') g_MusicMaxVolume = std::atoi(text);
    }
    g_GameOptions.musicVolume = static_cast<float>(bar->GetValue()) / 100.0f;
    SoundSystem* sounds = g_Application != nullptr ? g_Application->GetSoundSystem() : nullptr;
    // The music volume is the slider's fraction of that maximum: with a maximum of 800 and the
    // slider at 50, the volume is 400.
    if (sounds != nullptr)
        sounds->SetMusicVolume(Volume(static_cast<float>(g_MusicMaxVolume) * g_GameOptions.musicVolume));
    if (PlayerProfile* profile = CurrentProfile()) profile->MusicVolume = g_GameOptions.musicVolume;
    return kStatusOk;
}

int32_t OnBrightnessSliderChanged(ScrollBar* bar) {
    if (bar == nullptr) return kStatusOk;
    // Stored as a fraction like the volumes, then the application is asked to apply the gamma;
    // without an application only the option changes.
    g_GameOptions.brightness = static_cast<float>(bar->GetValue()) / 100.0f;
    if (g_Application != nullptr) g_Application->ApplyGamma();
    return kStatusOk;
}

// Each on/off callback checks only that the options screen exists, writes the option and swaps its
// pair so the box now shown is the one that switches back. The mouse arguments are ignored, which
// lets TogglePair call them with zeros.
int32_t SetCustomCursorOn(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    if (OptionsScreen() == nullptr) return kStatusOk;
    g_GameOptions.customCursor = 1;
    g_Application->ShowSystemCursor(0);
    ShowPair("Button07", "Button06");
    return kStatusOk;
}

int32_t SetCustomCursorOff(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    if (OptionsScreen() == nullptr) return kStatusOk;
    g_GameOptions.customCursor = 0;
    g_Application->ShowSystemCursor(1);
    ShowPair("Button06", "Button07");
    return kStatusOk;
}

int32_t SetFullscreenOn(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    if (OptionsScreen() == nullptr) return kStatusOk;
    // The display settings are captured before the flag changes; the mode itself is applied by
    // OnApplyDisplayMode, not here.
    g_GameOptions.CaptureDisplaySettings();
    g_GameOptions.fullScreen = 1;
    ShowPair("Button09", "Button08");
    return kStatusOk;
}

int32_t SetFullscreenOff(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    if (OptionsScreen() == nullptr) return kStatusOk;
    g_GameOptions.CaptureDisplaySettings();
    g_GameOptions.fullScreen = 0;
    ShowPair("Button08", "Button09");
    return kStatusOk;
}

int32_t SetLowDetailOn(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    if (OptionsScreen() == nullptr) return kStatusOk;
    // Only the option is written; nothing here applies low detail at once, unlike the cursor
    // callbacks.
    g_GameOptions.lowDetail = 1;
    ShowPair("Button19", "Button18");
    return kStatusOk;
}

int32_t SetLowDetailOff(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    if (OptionsScreen() == nullptr) return kStatusOk;
    g_GameOptions.lowDetail = 0;
    ShowPair("Button18", "Button19");
    return kStatusOk;
}

// Presses whichever box of the pair is visible, so the option flips the same way a click on that
// box would.
int32_t ToggleCustomCursorOption(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    if (OptionsScreen() != nullptr) TogglePair("Button06", SetCustomCursorOn, "Button07", SetCustomCursorOff);
    return kStatusOk;
}

int32_t ToggleFullscreenOption(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    if (OptionsScreen() != nullptr) TogglePair("Button08", SetFullscreenOn, "Button09", SetFullscreenOff);
    return kStatusOk;
}

int32_t ToggleLowDetailOption(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    if (OptionsScreen() != nullptr) TogglePair("Button18", SetLowDetailOn, "Button19", SetLowDetailOff);
    return kStatusOk;
}

int32_t OnApplyDisplayMode(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    Screen* screen = OptionsScreen();
    if (screen == nullptr) return kStatusOk;
    // The stored fullscreen flag is applied first, and only then is the options screen set to fade
    // out.
    g_Application->SetFullscreen(g_GameOptions.fullScreen);
    // The display change may have rebuilt the stack: look the screen up again.
    if ((screen = OptionsScreen()) != nullptr) screen->phase = kPhaseFadingOut;
    return kStatusOk;
}

int32_t AcceptLowDetail(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    // Acts only while the low-detail question screen is found; accepting sets low detail and
    // reapplies the current fullscreen flag before the question fades out.
    if (g_Application == nullptr || g_ScreenManager == nullptr ||
        g_ScreenManager->FindScreen(kScreenLowDetail) == nullptr)
        return kStatusOk;
    g_GameOptions.CaptureDisplaySettings();
    g_GameOptions.lowDetail = 1;
    g_Application->SetFullscreen(g_GameOptions.fullScreen);
    // The question screen is looked up again after SetFullscreen rather than reusing the first
    // lookup.
    if (Screen* screen = g_ScreenManager->FindScreen(kScreenLowDetail)) screen->phase = kPhaseFadingOut;
    return kStatusOk;
}
