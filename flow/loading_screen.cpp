/*
 * Runs a loading screen that fades in over the world through the page-burn transition, performs
 * one step per update from step 0 to lastStep, then pushes the next screen and waits to be faded
 * out. Update advances the phase and the step counter, RunStep turns a step number into loading
 * work or a pause, and OpenNextScreen picks the chapter card or the comics from the current
 * profile. Both render passes use DrawPicture: while loading it is queued in the second pass at
 * the fade's alpha, and once done is set the first pass draws it immediately at full alpha with a
 * full bar. Layout cuts loading short by opening the next screen at once and setting done.
 */
#include "flow/loading_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "flow/game_flow.h"
#include "flow/menu_frame.h"
#include "flow/page_burn.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"

// Shared by every LoadingScreen so that two loading screens in a row can avoid showing the same
// tip; -1 means none shown yet.
int32_t LoadingScreen::lastTip = -1;

namespace {

// Text number of the progress-label format that FormatPercent fills with the percentage.
constexpr int32_t kFormatText = 28;
// Font index of the tip line; the percentage label uses its control's own font instead.
constexpr int32_t kTipFont = 4;
constexpr const char* kBarImage = "data\\menu\\loading_back01.png";

// Rounds half up: 2.5 gives 3 and -2.5 gives -2.
float Nearest(float value) {
    return std::floor(value + 0.5f);
}

// Null when there is no screen manager, so every caller checks before use.
ScreenWorld* World() {
    return g_ScreenManager != nullptr ? &g_ScreenManager->World() : nullptr;
}

const char* Text(int32_t number) {
    return g_Application != nullptr ? g_Application->GetText(number) : nullptr;
}

// A number qualifies when its text exists and, with excludeLast, it is not the tip stored in
// lastTip.
bool IsTipCandidate(int32_t number, bool excludeLast) {
    return Text(number) != nullptr && !(excludeLast && number == LoadingScreen::lastTip);
}

// Lowers the scale so that the text fits the width and the height.
float FitScale(const FontManager& fonts, int32_t font, const char* text, float scale, float maxWidth,
               float maxHeight) {
    const auto width = static_cast<float>(fonts.GetTextWidth(font, text));
    const auto height = static_cast<float>(fonts.GetTextHeight(font, text));
    // Each limit only shrinks, and the height check uses the already shrunk scale: a 400-wide,
    // 40-high text at scale 1 with limits 300 and 25 becomes 0.75 and then 25/40*0.75 = 0.46875. A
    // zero width or height never exceeds a positive limit, so that check is skipped.
    if (width * scale > maxWidth) scale = maxWidth / width * scale;
    if (height * scale > maxHeight) scale = maxHeight / height * scale;
    return scale;
}

}  // namespace

// First scans the candidate ranges 95..115 and 132..141 for any usable text; without one it
// returns -1 at once, which keeps the random loop below from spinning forever.
int32_t ChooseTip(bool excludeLast) {
    bool any = false;
    for (int32_t n = 95; n <= 141 && !any; ++n) {
        if ((n <= 115 || n >= 132) && IsTipCandidate(n, excludeLast)) any = true;
    }
    if (!any) return -1;
    for (;;) {
        // Draws from 95 upward and closes the gap 116..131 by adding 16 to draws above 115, so 116
        // becomes 132 and 125 becomes 141. Retries until a draw is a candidate, which the scan has
        // shown to exist in these ranges.
        int32_t n = RandomInt(31) + 95;
        if (n > 115) n += 16;
        if (IsTipCandidate(n, excludeLast)) return n;
    }
}

// Example: format "Loaded %s" with 37 gives "Loaded 37%"; a second "%s" is copied unchanged and a
// lone "%" at the end is kept.
std::string FormatPercent(const char* format, int32_t percent) {
    const std::string value = std::to_string(percent) + "%";
    std::string result;
    bool replaced = false;
    for (const char* p = format != nullptr ? format : ""; *p != '\0'; ++p) {
        // Reading p[1] stays inside the string because p[0] is not the terminator.
        if (p[0] == '%' && p[1] == '%') {
            result.push_back('%');
            // The extra increment skips the second character consumed with the '%'.
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && !replaced) {
            result += value;
            replaced = true;
            ++p;
        } else {
            result.push_back(*p);
        }
    }
    return result;
}

LoadingScreen::LoadingScreen() : Screen(kScreenLoading) {
    opaque = 1;
    // The previous loading screen's tip is excluded, and lastTip is updated only when a tip was
    // found, so a screen without a tip leaves the older exclusion in place.
    tipNumber = ChooseTip(true);
    if (tipNumber >= 0) lastTip = tipNumber;
    ChooseBackground();
    if (ScreenWorld* world = World()) {
        world->DropHeldItem();
        world->StartScreenTransition();
    }
}

void LoadingScreen::ChooseBackground() {
    if (g_Application == nullptr) return;
    // The wide or normal gate picture is chosen by the application's wide-screen flag and
    // stretched over the whole back buffer with no offset; Layout calls this again so a resized
    // buffer is followed.
    const char* name = g_Application->IsWideScreen() != 0 ? "data\\gate01_wide.jpg" : "data\\gate01.jpg";
    SetBackground(g_Application->GetTextureManager().FindByName(name));
    offset = Vector3(0.0f, 0.0f, 0.0f);
    backgroundWidth = static_cast<float>(g_Application->GetWidth());
    backgroundHeight = static_cast<float>(g_Application->GetHeight());
}

int32_t LoadingScreen::IsLoading() const {
    // Step lies in 0..lastStep only until the last step has run, since Update increments it past
    // lastStep in the same update that sets done.
    return phase == kPhaseActive && step >= 0 && step <= lastStep && done == 0 ? 1 : 0;
}

void LoadingScreen::MoveToCursor() {
    if (g_Application == nullptr) return;
    OnMouseMove(g_Application->GetMouseCursor().GetX(), g_Application->GetMouseCursor().GetY(), 0, 0);
}

void LoadingScreen::SkipFadeIn() {
    // Used when the burn opening reports it is shown or when input skips the fade; the hover is
    // refreshed from the cursor because the screen now takes mouse moves.
    opacity = 1.0f;
    phase = kPhaseActive;
    MoveToCursor();
    ReleaseDeviceBuffers();
}

void LoadingScreen::CloseMainMenuWhenAsked() {
    // The flag is cleared after the first call, so the main menu is marked closed once even though
    // Update calls this both during active loading and when the last step ends.
    if (closeMainMenu == 0) return;
    if (g_ScreenManager != nullptr) {
        if (Screen* menu = g_ScreenManager->FindScreen(kScreenMainMenu)) menu->closed = 1;
    }
    closeMainMenu = 0;
}

void LoadingScreen::RunStep() {
    LoadingWork* work = g_ScreenManager != nullptr ? &g_ScreenManager->Loading() : nullptr;
    if (work == nullptr) return;
    // Maps the 21 screen steps to ten loading-work steps with pauses between: steps 2, 4, 7, 8,
    // 11, 13, 14, 15, 17 and 18 run work steps 0 to 9 in order (7 gives 2, 14 gives 6, 18 gives
    // 9), step 0 saves settings and the rest only sleep. Steps outside 0..20 do nothing.
    switch (step) {
        case 0:
            work->SaveSettings();
            work->Sleep(150);
            break;
        case 2:
            work->RunLoadingStep(0);
            break;
        case 4:
            work->RunLoadingStep(1);
            break;
        case 7:
        case 8:
            work->RunLoadingStep(step - 5);
            break;
        case 11:
            work->RunLoadingStep(4);
            break;
        case 13:
        case 14:
        case 15:
            work->RunLoadingStep(step - 8);
            break;
        case 17:
        case 18:
            work->RunLoadingStep(step - 9);
            break;
        case 1:
        case 3:
        case 5:
        case 6:
        case 9:
        case 10:
        case 12:
        case 16:
        case 19:
            work->Sleep(150);
            break;
        case 20:
            work->Sleep(200);
            break;
        default:
            break;
    }
}

void LoadingScreen::OpenNextScreen(bool shown) {
    if (g_ScreenManager == nullptr) return;
    const PlayerProfile* profile = g_Application != nullptr
                                       ? g_Application->GetProfile(g_Application->GetCurrentProfileIndex())
                                       : nullptr;
    const int32_t comicPending = profile != nullptr ? profile->ComicPending : 0;
    int32_t tutorialPending = 0;
    // The tutorial is pending only on book 0, when the profile still has a next tutorial step or
    // its last step is below 13.
    if (profile != nullptr && g_CurrentBook == 0) {
        tutorialPending = profile->TutorialNextStep >= 0 || profile->TutorialLastStep < 13 ? 1 : 0;
    }
    Screen* next = g_ScreenManager->PushScreen(comicPending == 0 ? kScreenChapter : kScreenComics, this);
    // closeLoading lets the pushed chapter card or comics close this screen; the dynamic casts
    // leave any other screen type untouched.
    if (auto* chapter = dynamic_cast<ChapterScreen*>(next)) {
        chapter->closeLoading = 1;
        chapter->tutorialPending = tutorialPending;
    } else if (auto* comics = dynamic_cast<ComicsScreen*>(next)) {
        comics->closeLoading = 1;
        comics->tutorialPending = tutorialPending;
    }
    // With shown the next screen starts fully visible, skipping its own fade-in; Layout asks for
    // this.
    if (next != nullptr && shown) {
        next->phase = kPhaseActive;
        next->opacity = 1.0f;
    }
}

int32_t LoadingScreen::Update(float dt, gfx::Device* device) {
    ScreenWorld* world = World();
    // The magnifier is cleared every frame whatever the phase.
    if (world != nullptr) world->ClearMagnifier();
    switch (phase) {
        case kPhaseFadingIn:
            if (world != nullptr) world->DropHeldItem();
            // The fade-in is driven by the burn opening; once it reports shown, the screen jumps
            // straight to active.
            if (UpdateBurnOpening(*this, world, dt) == kBurnShown) SkipFadeIn();
            break;
        case kPhaseActive:
            CloseMainMenuWhenAsked();
            if (world != nullptr) world->DropHeldItem();
            opacity = 1.0f;
            // Exactly one step runs per update, so with lastStep 20 loading takes 21 active
            // updates; the world's sounds and transition are stopped before each.
            if (done == 0) {
                if (world != nullptr) {
                    world->StopAllSounds();
                    world->SetTransitionRunning(0);
                }
                RunStep();
                ++step;
                // After the step equal to lastStep runs, step exceeds it: the menu is closed if
                // asked, done is set and the next screen is pushed to fade in on its own.
                if (step > lastStep) {
                    CloseMainMenuWhenAsked();
                    done = 1;
                    cursorAlpha = 0.0f;
                    OpenNextScreen(false);
                }
            }
            // After done the cursor alpha rises from 0 by 3 per unit of dt and stops at 1: with dt
            // 0.1 it reads 0.3, 0.6, 0.9, then 1.
            if (done != 0) cursorAlpha = std::min(cursorAlpha + 3.0f * dt, 1.0f);
            break;
        case kPhaseFadingOut:
            if (world != nullptr) world->DropHeldItem();
            UpdateBurnClosing(*this, world, dt);
            break;
        default:
            break;
    }

    const float previous = backdropAlpha;
    backdropAlpha = opacity;
    // Panels stay hidden below half opacity and then rise quadratically: opacity 0.75 gives
    // ((0.75-0.5)/0.5)^2 = 0.25 and opacity 1 gives 1.
    panelAlpha = opacity >= 0.5f ? ((opacity - 0.5f) / 0.5f) * ((opacity - 0.5f) / 0.5f) : 0.0f;
    // Crossing half is when OnMouseMove starts accepting moves, so the hover is refreshed from the
    // cursor once.
    if (previous < 0.5f && opacity >= 0.5f) MoveToCursor();
    UpdateSparks(dt, device);
    if (g_Application != nullptr) {
        for (int32_t index : panels) {
            if (Control* panel = g_Application->GetGuiManager().GetControl(index))
                panel->SetAlpha(panelAlpha);
        }
    }
    return kStatusOk;
}

void LoadingScreen::DrawPicture(gfx::Device* device, float pictureAlpha, bool immediate) {
    ScreenManager* renderer = g_ScreenManager;
    if (renderer == nullptr || g_Application == nullptr) return;
    const auto width = static_cast<float>(g_Application->GetWidth());
    const auto height = static_cast<float>(g_Application->GetHeight());
    TextureManager& textures = g_Application->GetTextureManager();
    if (Texture* background = textures.GetTexture(backgroundTexture);
        background != nullptr && pictureAlpha > 0.0f) {
        // Immediate drawing uses full alpha; queued drawing uses the screen's opacity while active
        // and pictureAlpha in other phases.
        if (immediate) {
            renderer->DrawImage(device, 0, 0.0f, 0.0f, width, height, background, 255, 255, 255, 1.0f, 0);
        } else {
            renderer->QueueImage(device, 0, 0.0f, 0.0f, width, height, background, 255, 255, 255,
                                 phase == kPhaseActive ? opacity : pictureAlpha, 0);
        }
    }

    const MenuFrame frame = CurrentMenuFrame();
    // Progress is step over lastStep (at least 1), clamped to 0..1: step 7 of 20 gives 0.35 and a
    // label of 35%. Immediate drawing happens only once done, so it shows a full bar.
    const float p =
        std::clamp(static_cast<float>(step) / static_cast<float>(std::max(lastStep, 1)), 0.0f, 1.0f);
    const float shown = immediate ? 1.0f : p;
    if (Texture* bar = textures.FindTexture(kBarImage); bar != nullptr && shown > 0.0f) {
        // The bar is centred on layout x 512 by subtracting half of a 189-unit width and sits at
        // layout y 647; its width is the texture width times sx times the shown share.
        const float x =
            Nearest(std::floor(512.0f * frame.sx + frame.offset - std::ceil(189.0f * frame.sx) / 2.0f));
        const float y = Nearest(std::floor(647.0f * frame.sy));
        const float barWidth = std::ceil(static_cast<float>(bar->GetWidth()) * frame.sx * shown);
        const float barHeight = std::ceil(27.0f * frame.sy);
        if (immediate) {
            renderer->DrawImagePart(device, 0, 0.0f, 0.0f, 1.0f, 1.0f, x, y, barWidth, barHeight, bar, 255,
                                    255, 255, 1.0f);
        } else {
            // Queued drawing passes 0..shown as the column range, so only the filled share of the
            // texture is used.
            renderer->QueueImageColumns(device, 0, x, y, barWidth, barHeight, 0.0f, shown, bar, 255, 255, 255,
                                        1.0f);
        }
    }

    FontManager& fonts = g_Application->GetFontManager();
    const float textAlpha = immediate ? 1.0f : pictureAlpha;
    Control* panel = g_Application->GetGuiManager().FindControl("LoadingPanel01");
    const char* format = Text(kFormatText);
    if (panel != nullptr && format != nullptr) {
        const std::string label = FormatPercent(format, std::clamp(static_cast<int32_t>(100.0f * p), 0, 100));
        // Scale and position come from the 10% text rather than the live label, so the label does
        // not move or resize as the number changes; the 10% text would sit centred at layout (512,
        // 659) within 187 by 25 units.
        const std::string reference = FormatPercent(format, 10);
        if (Control* labelControl = panel->FindChild("LLabel")) {
            const int32_t font = labelControl->GetFontIndex();
            const float scale =
                FitScale(fonts, font, reference.c_str(), 1.0f, 187.0f * frame.sx, 25.0f * frame.sy);
            const float x =
                Nearest(512.0f * frame.sx + frame.offset -
                        static_cast<float>(fonts.GetTextWidth(font, reference.c_str())) * scale / 2.0f);
            const float y =
                Nearest(659.0f * frame.sy -
                        static_cast<float>(fonts.GetTextHeight(font, reference.c_str())) * scale / 2.0f);
            if (immediate) {
                fonts.DrawTextSmoothImmediate(font, 0, x, y, label.c_str(), 0xFFFFFF, 1.0f, 0, 0, scale);
            } else {
                fonts.DrawTextSmooth(font, 0, x, y, label.c_str(), 0xFFFFFF, textAlpha, 0, 0, scale);
            }
        }
    }

    const char* tip = Text(tipNumber);
    if (textAlpha > 0.0f && tip != nullptr) {
        // The tip starts at scale 0.6 and shrinks to fit 900 by 40 layout units; it is drawn grey
        // at the back buffer's horizontal middle and layout y 740, only while the text alpha is
        // above zero.
        const float scale = FitScale(fonts, kTipFont, tip, 0.6f, 900.0f * frame.sx, 40.0f * frame.sy);
        if (immediate) {
            fonts.DrawTextSmoothImmediate(kTipFont, 0, width / 2.0f, 740.0f * frame.sy, tip, 0x808080, 1.0f,
                                          1, 1, scale);
        } else {
            fonts.DrawTextSmooth(kTipFont, 0, width / 2.0f, 740.0f * frame.sy, tip, 0x808080, textAlpha, 1, 1,
                                 scale);
        }
    }
}

int32_t LoadingScreen::RenderSecondPass(gfx::Device* device) {
    // Once done the first pass draws the picture instead, so this pass draws nothing.
    if (done != 0) return kStatusOk;
    if (device == nullptr) return kStatusFail;
    float pictureAlpha = 1.0f;
    // Outside the active phase the picture shows only in the last 30% of the fade: opacity 0.85
    // gives (0.85-0.7)/0.3 = 0.5.
    if (phase != kPhaseActive) pictureAlpha = opacity >= 0.7f ? (opacity - 0.7f) / 0.3f : 0.0f;
    DrawPicture(device, pictureAlpha, false);
    return kStatusOk;
}

int32_t LoadingScreen::RenderFirstPass(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (ScreenWorld* world = World()) {
        if (phase == kPhaseFadingIn) world->DrawTransitionOpening(backgroundTexture, 1.0f, device);
        if (phase == kPhaseFadingOut) world->DrawTransitionClosing(backgroundTexture, 1.0f, device);
    }
    // Once done the picture is drawn at once with full alpha, a full bar and the label at 100%.
    if (done != 0) DrawPicture(device, 1.0f, true);
    return kStatusOk;
}

int32_t LoadingScreen::OnMouseDown(int32_t x, int32_t y, int32_t /*flags*/) {
    // A click during the fade-in ends it; if the backdrop had not reached half the click is used
    // up, otherwise it goes on as a click in the now active phase.
    if (phase == kPhaseFadingIn) {
        SkipFadeIn();
        const float before = backdropAlpha;
        backdropAlpha = 1.0f;
        if (before < 0.5f) return kStatusOk;
    }
    if (phase == kPhaseActive) {
        OnMouseMove(x, y, 0, 0);
        return kStatusOk;
    }
    // A click while fading out closes the screen at once.
    if (phase == kPhaseFadingOut) {
        opacity = 0.0f;
        closed = 1;
        return kStatusOk;
    }
    return kStatusFail;
}

int32_t LoadingScreen::OnKeyDown(uint16_t /*key*/) {
    // Any key skips the fade-in or finishes the fade-out; during loading keys are swallowed.
    switch (phase) {
        case kPhaseFadingIn:
            SkipFadeIn();
            return kStatusOk;
        case kPhaseActive:
            return kStatusOk;
        case kPhaseFadingOut:
            opacity = 0.0f;
            closed = 1;
            return kStatusOk;
        default:
            return kStatusFail;
    }
}

int32_t LoadingScreen::OnMouseMove(int32_t /*x*/, int32_t /*y*/, int32_t /*dx*/, int32_t /*dy*/) {
    // Only reports whether mouse moves are taken: while active, or fading in with the backdrop
    // past half. No hover is kept.
    if (phase == kPhaseActive || (phase == kPhaseFadingIn && backdropAlpha >= 0.5f)) return kStatusOk;
    return kStatusFail;
}

int32_t LoadingScreen::Layout() {
    ChooseBackground();
    // Once the next screen is open it stays the only one this screen opens.
    if (done != 0) return kStatusOk;
    // Marked closed before the next screen is pushed already faded in.
    closed = 1;
    CloseMainMenuWhenAsked();
    OpenNextScreen(true);
    // The next screen is open and the reload loads the book: the update before this screen is
    // removed runs no step and opens no second screen.
    done = 1;
    return kStatusOk;
}
