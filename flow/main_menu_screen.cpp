/*
 * Shows the main menu: two background pictures cross-fading, a greeting with the player's name, a
 * clickable player label and four item pictures (play, minigames, options, exit) hit-tested by the
 * opacity of their pixels, plus a candle, its glow and sparks. Update drives the timers, the fade
 * phases and hover refresh; OnMouseMove resolves the hovered item from the cursor, OnMouseDown
 * acts on it by pushing another screen on top, and RenderFirstPass draws everything from the same
 * anchors. Anchors are layout units turned into screen positions by the current menu frame's sx,
 * sy and offset. Once play or minigames start, hover tracking stops.
 */
#include "flow/main_menu_screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "flow/game_flow.h"
#include "flow/loading_screen.h"
#include "flow/menu_frame.h"
#include "flow/minigame_list_screen.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "gui/mouse_cursor.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "scene/game_world.h"
#include "sound/sound_ids.h"

namespace {

// One full turn, the wrap point of both flare angles.
constexpr float kTwoPi = 6.2831855f;
// Text numbers of the greeting word, the name shown with no profile, and the player label.
constexpr int32_t kTextGreeting = 46;
constexpr int32_t kTextNoPlayer = 47;
constexpr int32_t kTextPlayerLabel = 48;
constexpr int32_t kFontPlain = 0;
constexpr int32_t kFontBright = 4;
constexpr uint32_t kBrightColour = 0xFEFEFE;
// Screen ids pushed by the menu items and by Escape.
constexpr int32_t kScreenRestartQuestion = 8;
constexpr int32_t kScreenExitPanel = 18;
constexpr int32_t kScreenSelectPlayer = 19;
constexpr int32_t kScreenCreatePlayer = 22;
constexpr int32_t kScreenOptions = 28;
// Key code that opens the exit panel.
constexpr int32_t kKeyEscape = 27;
// The player label is centred this far from its anchor.
constexpr float kLabelOffsetX = 230.0f;
constexpr float kLabelOffsetY = 18.0f;

// Row 0 holds the normal background pictures, row 1 the wide ones; SelectPictures picks the row by
// the wide-screen flag.
const char* const kPictureNames[2][4] = {
    {"data\\menu\\Main_Menu_00.jpg", "data\\menu\\Main_Menu_01.jpg", "data\\menu\\Main_Menu_02.jpg",
     "data\\menu\\Main_Menu_03.jpg"},
    {"data\\menu\\Main_Menu_00_wide.jpg", "data\\menu\\Main_Menu_01_wide.jpg", "data\\menu\\Main_Menu_02_wide.jpg",
     "data\\menu\\Main_Menu_03_wide.jpg"},
};
// Highlight pictures of items 1 to 4.
const char* const kItemPictures[4] = {
    "data\\menu\\Add_for_Buttons_01.png",
    "data\\menu\\Add_for_Buttons_02.png",
    "data\\menu\\Add_for_Buttons_03.png",
    "data\\menu\\Add_for_Buttons_04.png",
};
constexpr const char* kCandleAnimation = "data\\menu\\main_menu_candle01.jpg";
constexpr const char* kCandleGlow = "data\\menu\\Candle_Glow.jpg";
// Overlays used while fading: black for a plain fade, white with the flare after a return flash.
constexpr const char* kBlackOverlay = "black01.png";
constexpr const char* kWhiteOverlay = "white01.png";
constexpr const char* kFlare = "data\\coridor\\Flare.jpg";

ScreenWorld* World() { return g_ScreenManager != nullptr ? &g_ScreenManager->World() : nullptr; }

void DropHeldItem() {
    if (ScreenWorld* world = World()) world->DropHeldItem();
}

// Without an application the size falls back to 1024 by 768.
float BackBufferWidth() { return g_Application != nullptr ? static_cast<float>(g_Application->GetWidth()) : 1024.0f; }
float BackBufferHeight() {
    return g_Application != nullptr ? static_cast<float>(g_Application->GetHeight()) : 768.0f;
}

// Makes the flare alpha fall off steeply: f = 0.5 gives 0.125.
float Cube(float v) { return v * v * v; }

}  // namespace

MainMenuScreen::MainMenuScreen() : Screen(kScreenMainMenu) {
    // Every animation starts at a random point: flare angles, glow, candle and cross-fade phases.
    flareAngle1 = RandomFloat(kTwoPi);
    flareAngle2 = RandomFloat(kTwoPi);
    // One anchor per menu item, indexed by item number, in layout units: the player label's anchor
    // and the top-left corners of the item pictures.
    itemAnchors = {Vector3(297.0f, 194.0f, 0.0f), Vector3(251.0f, 270.0f, 0.0f), Vector3(276.0f, 361.0f, 0.0f),
                   Vector3(320.0f, 446.0f, 0.0f), Vector3(281.0f, 533.0f, 0.0f)};
    glowPhase = RandomFloat(1.0f);
    glowSpeed = 0.8f + RandomFloat(0.7f);
    // With no profile, the create-player screen is pushed on the first active update while the
    // menu is alone.
    askCreatePlayer = g_Application == nullptr || g_Application->GetProfileCount() < 1 ? 1 : 0;
    backdropAlpha = 0.0f;
    // No single background texture; the cross-faded pictures are drawn instead.
    backgroundTexture = -1;
    SelectPictures();
    centre = Vector3(0.0f, 0.0f, 0.0f);
    offset = Vector3(0.0f, 0.0f, 0.0f);
    backgroundWidth = BackBufferWidth();
    backgroundHeight = BackBufferHeight();
    veil = 0;
    closed = 0;
    opaque = 1;
    crossFade = RandomFloat(1.0f);
    candlePhase = RandomFloat(1.0f);
    DropHeldItem();
}

MainMenuScreen::~MainMenuScreen() = default;

// ---- Assets ----------------------------------------------------------------------------------------

const char* MainMenuScreen::MenuText(int32_t number) const { return ::MenuText(number); }

void MainMenuScreen::MeasureText(const char* text, float* width, float* height) const {
    MeasureMenuText(text, width, height);
}

bool MainMenuScreen::PictureSize(int32_t item, int32_t* width, int32_t* height) const {
    // Only items 1..4 have pictures; for others false is returned and width and height are left as
    // they were.
    return item >= 1 && item <= 4 && MenuPictureSize(kItemPictures[item - 1], width, height);
}

bool MainMenuScreen::IsPictureOpaque(int32_t item, int32_t x, int32_t y) const {
    // x and y are pixels within the picture; items outside 1..4 are never opaque.
    return item >= 1 && item <= 4 && IsMenuPictureOpaque(kItemPictures[item - 1], x, y);
}

void MainMenuScreen::PlayItemSound(int32_t wellKnownSound, const Vector3& at) { PlayMenuSoundAt(wellKnownSound, at); }

int32_t MainMenuScreen::TextureId(const char* name) {
    // -1 without an application.
    return g_Application != nullptr ? g_Application->GetTextureManager().FindByName(name) : -1;
}

// ---- Pictures --------------------------------------------------------------------------------------

void MainMenuScreen::SelectPictures() {
    // Resolves the four picture ids for the screen's shape, then starts from a random slot A.
    const int wide = g_Application != nullptr && g_Application->IsWideScreen() != 0 ? 1 : 0;
    for (size_t i = 0; i < pictureIds.size(); ++i) pictureIds[i] = TextureId(kPictureNames[wide][i]);
    pictureSlotA = RandomInt(4);
    PickPictureB();
}

// B's slot differs from A's even when two of the pictures are the same or missing.
void MainMenuScreen::PickPictureB() {
    // Ends because four slots always leave three other choices.
    do {
        pictureSlotB = RandomInt(4);
    } while (pictureSlotB == pictureSlotA);
}

int32_t MainMenuScreen::Layout() {
    // Re-resolves the pictures for a possibly changed wide-screen flag and back buffer size.
    SelectPictures();
    centre = Vector3(0.0f, 0.0f, 0.0f);
    backgroundWidth = BackBufferWidth();
    backgroundHeight = BackBufferHeight();
    return kStatusOk;
}

float MainMenuScreen::Glow() const {
    // Full glow while active; otherwise none until the backdrop is half shown, then a quadratic
    // rise: backdrop 0.75 gives 0.25.
    if (phase == kPhaseActive) return 1.0f;
    if (backdropAlpha < 0.5f) return 0.0f;
    const float g = (backdropAlpha - 0.5f) / 0.5f;
    return g * g;
}

// ---- State ---------------------------------------------------------------------------------------

bool MainMenuScreen::AloneOnStack() const { return g_ScreenManager == nullptr || g_ScreenManager->GetScreenCount() < 2; }

bool MainMenuScreen::Tracking() const {
    // Hover stops for good once play or minigames have started; before that it is taken while
    // active or while fading in past half.
    if (playStarted != 0) return false;
    return phase == kPhaseActive || (phase == kPhaseFadingIn && backdropAlpha >= 0.5f);
}

Screen* MainMenuScreen::Push(int32_t id) {
    return g_ScreenManager != nullptr ? g_ScreenManager->PushScreen(id, this) : nullptr;
}

void MainMenuScreen::OpenMinigameList() {
    // The minigame list closes the menu itself once it is shown.
    if (auto* list = dynamic_cast<MiniGameListScreen*>(Push(kScreenMinigameList))) list->closeMainMenuWhenShown = 1;
}

// A point off the screen, so no item is hit and the hover clears.
void MainMenuScreen::ClearHover() { OnMouseMove(-100, -100, 0, 0); }

int32_t MainMenuScreen::Update(float step, gfx::Device* device) {
    if (ScreenWorld* world = World()) world->ClearMagnifier();

    // The two flares turn opposite ways at 0.75 and 0.6 radians per unit of step, each wrapped
    // back into 0..2π.
    flareAngle1 += 0.75f * step;
    if (flareAngle1 >= kTwoPi) flareAngle1 -= kTwoPi;
    flareAngle2 -= 0.6f * step;
    if (flareAngle2 < 0.0f) flareAngle2 += kTwoPi;

    // The timer fires five times per unit of step; each firing adds a few sparks over the hovered
    // label or picture, only when shown, alone and before play starts.
    sparkTimer += 5.0f * step;
    if (sparkTimer >= 1.0f) {
        sparkTimer -= 1.0f;
        const bool shown = phase == kPhaseActive || (phase == kPhaseFadingIn && backdropAlpha >= 0.5f);
        if (shown && AloneOnStack() && playStarted == 0) {
            if (hoverItem == kMenuItemPlayer) SpawnLabelSparks(false);
            if (hoverItem >= kMenuItemPlay && hoverItem <= kMenuItemExit) SpawnPictureSparks(hoverItem, false);
        }
    }

    // The candle phase loops every 5 units of step; the glow gets a new random speed each cycle.
    candlePhase += 0.2f * step;
    if (candlePhase > 1.0f) candlePhase -= 1.0f;
    glowPhase += glowSpeed * step;
    if (glowPhase >= 1.0f) {
        glowPhase -= 1.0f;
        glowSpeed = 0.8f + RandomFloat(0.7f);
    }
    // Picture B fades in over A within half a unit of step; when it is full, B becomes A and a new
    // B is picked, so the backgrounds keep cycling.
    crossFade += 2.0f * step;
    if (crossFade >= 1.0f) {
        crossFade = 0.0f;
        pictureSlotA = pictureSlotB;
        PickPictureB();
    }

    switch (phase) {
        case kPhaseFadingIn:
            DropHeldItem();
            // After a return flash the fade-in runs half as fast (0.75 against 1.5); on reaching
            // full opacity the flash ends, the hover is taken from the cursor and device buffers
            // are freed.
            opacity += (returnFlash != 0 ? 0.75f : 1.5f) * step;
            if (opacity >= 1.0f) {
                returnFlash = 0;
                opacity = 1.0f;
                phase = kPhaseActive;
                backdropAlpha = 1.0f;
                int32_t mx = 0;
                int32_t my = 0;
                MenuCursor(&mx, &my);
                OnMouseMove(mx, my, 0, 0);
                ReleaseDeviceBuffers();
            }
            break;
        case kPhaseActive:
            returnFlash = 0;
            // Pushed at most once, and only when no other screen is on the stack.
            if (AloneOnStack() && askCreatePlayer != 0) {
                askCreatePlayer = 0;
                Push(kScreenCreatePlayer);
            }
            DropHeldItem();
            opacity = 1.0f;
            break;
        case kPhaseFadingOut:
            DropHeldItem();
            // Fades out at 1.5 per unit of step and marks itself closed at zero.
            opacity -= 1.5f * step;
            if (opacity <= 0.0f) {
                opacity = 0.0f;
                closed = 1;
            }
            break;
        default:
            break;
    }
    previousPhase = phase;

    const float before = backdropAlpha;
    backdropAlpha = opacity;
    // Alone, the hover is taken once when the backdrop crosses half; under a panel every frame.
    if (backdropAlpha >= 0.5f && (!AloneOnStack() || before < 0.5f)) {
        int32_t mx = 0;
        int32_t my = 0;
        MenuCursor(&mx, &my);
        OnMouseMove(mx, my, 0, 0);
    }

    // The sparks take 0.6 + 0.4 glow; panels (the menu has none) would take the glow.
    const float glow = Glow();
    panelAlpha = 0.6f + 0.4f * glow;
    UpdateSparks(step, device);
    panelAlpha = glow;
    return kStatusOk;
}

// ---- Input -----------------------------------------------------------------------------------------

bool MainMenuScreen::PlayerLabelBox(LabelBox* box) const {
    const char* label = MenuText(kTextPlayerLabel);
    if (label == nullptr) return false;
    const MenuFrame frame = CurrentMenuFrame();
    float w = 0.0f;
    float h = 0.0f;
    MeasureText(label, &w, &h);
    float k = 1.0f;
    // The label is scaled down to fit 460 by 36 layout units but never up: a 920-wide label at sx
    // 1 gets k = 0.5.
    if (w > 0.0f) k = std::min(k, 460.0f * frame.sx / w);
    if (h > 0.0f) k = std::min(k, 36.0f * frame.sy / h);
    const Vector3& anchor = itemAnchors[kMenuItemPlayer];
    box->scale = k;
    box->width = w * k;
    box->height = h * k;
    // The box is in screen pixels, centred kLabelOffsetX and kLabelOffsetY from the player anchor.
    box->left = RoundToNearest((anchor.x + kLabelOffsetX) * frame.sx + frame.offset - w * k / 2.0f);
    box->top = RoundToNearest((anchor.y + kLabelOffsetY) * frame.sy - h * k / 2.0f);
    return true;
}

Vector3 MainMenuScreen::PictureCentre(int32_t item) const {
    // Returns the picture's centre in layout units, used as the position of its sounds; a missing
    // picture gives the anchor itself.
    int32_t w = 0;
    int32_t h = 0;
    PictureSize(item, &w, &h);
    const Vector3& anchor = itemAnchors[static_cast<size_t>(item)];
    return Vector3(anchor.x + static_cast<float>(w) / 2.0f, anchor.y + static_cast<float>(h) / 2.0f, 0.0f);
}

int32_t MainMenuScreen::OnMouseMove(int32_t x, int32_t y, int32_t /*dx*/, int32_t /*dy*/) {
    if (!Tracking()) return kStatusFail;
    const int32_t old = hoverItem;
    hoverItem = -1;
    // Sounds play only when the menu is alone, so hover changes under a panel are silent.
    const bool audible = AloneOnStack();

    LabelBox box;
    // The label is tested first, in screen pixels; a hit there skips the pictures.
    if (PlayerLabelBox(&box)) {
        const auto fx = static_cast<float>(x);
        const auto fy = static_cast<float>(y);
        if (box.left <= fx && fx < box.left + box.width && box.top <= fy && fy < box.top + box.height) {
            hoverItem = kMenuItemPlayer;
            if (old != hoverItem && audible) PlayItemSound(kSoundMenuToggleMisc, Vector3(400.0f, 300.0f, 0.0f));
            return kStatusOk;
        }
    }

    const MenuFrame frame = CurrentMenuFrame();
    float lx = 0.0f;
    float ly = 0.0f;
    // The cursor is mapped back to layout units; on wide screens the rounded frame offset is
    // removed first.
    if (frame.wide != 0) {
        lx = std::trunc((static_cast<float>(x) - RoundToNearest(frame.offset)) / frame.sx);
        ly = std::trunc(static_cast<float>(y) / frame.sy);
    } else {
        lx = std::trunc(static_cast<float>(x) / frame.sx);
        ly = std::trunc(static_cast<float>(y) / frame.sx);
    }
    for (int32_t item = kMenuItemPlay; item <= kMenuItemExit; ++item) {
        int32_t w = 0;
        int32_t h = 0;
        if (!PictureSize(item, &w, &h)) continue;
        const Vector3& anchor = itemAnchors[static_cast<size_t>(item)];
        // A picture is hit only inside its rectangle and on a pixel IsPictureOpaque accepts, so
        // transparent corners fall through to the items after it.
        if (lx < anchor.x || lx >= anchor.x + static_cast<float>(w) || ly < anchor.y ||
            ly >= anchor.y + static_cast<float>(h)) {
            continue;
        }
        if (!IsPictureOpaque(item, static_cast<int32_t>(lx - anchor.x), static_cast<int32_t>(ly - anchor.y))) {
            continue;
        }
        hoverItem = item;
        // The hover sound plays only when the item changes, positioned at the picture's centre.
        if (old != hoverItem && audible) PlayItemSound(kSoundMenuToggle, PictureCentre(item));
        break;
    }
    // Returns ok also when nothing is under the cursor, leaving the hover at -1.
    return kStatusOk;
}

int32_t MainMenuScreen::OnMouseDown(int32_t x, int32_t y, int32_t /*button*/) {
    // A click once the return flash is past half ends the flash at once and makes the menu active.
    if (returnFlash != 0 && backdropAlpha >= 0.5f) {
        returnFlash = 0;
        opacity = 1.0f;
        phase = kPhaseActive;
    }
    if (phase != kPhaseActive) return kStatusFail;
    // The hover is recomputed from the click position, so the click acts on what is under it
    // rather than on the last hover.
    OnMouseMove(x, y, 0, 0);
    const int32_t item = hoverItem;
    if (item < 0) return kStatusOk;

    if (item == kMenuItemPlayer) {
        PlayItemSound(kSoundMenuClickMisc, Vector3(400.0f, 300.0f, 0.0f));
        SpawnLabelSparks(true);
        ClearHover();
        Push(kScreenSelectPlayer);
        return kStatusOk;
    }

    PlayItemSound(kSoundMenuClick, PictureCentre(item));
    SpawnPictureSparks(item, true);
    switch (item) {
        case kMenuItemPlay:
            OnPlay();
            break;
        case kMenuItemMinigames:
            hoverItem = -1;
            OpenMinigameList();
            // playStarted stops hover and ambient sparks while the list is open.
            playStarted = 1;
            break;
        case kMenuItemOptions:
            ClearHover();
            Push(kScreenOptions);
            break;
        case kMenuItemExit:
            ClearHover();
            Push(kScreenExitPanel);
            break;
        default:
            break;
    }
    return kStatusOk;
}

int32_t MainMenuScreen::OnKeyDown(uint16_t key) {
    // Only Escape is handled here; it opens the exit panel, as the exit item does.
    if (key != kKeyEscape) return Screen::OnKeyDown(key);
    ClearHover();
    Push(kScreenExitPanel);
    return kStatusOk;
}

// A finished profile with no pending comic asks whether to restart; a finished one with a comic
// pending shows the ending comics; a pending book reload goes through the loading screen and
// clears the flag; otherwise a pending comic or the chapter card. Each pushed screen is told to
// close the menu.
int32_t MainMenuScreen::OnPlay() {
    hoverItem = -1;
    PlayerProfile* profile =
        g_Application != nullptr ? g_Application->GetProfile(g_Application->GetCurrentProfileIndex()) : nullptr;
    const int32_t finished = profile != nullptr ? profile->Finished : 0;
    const int32_t comicPending = profile != nullptr ? profile->ComicPending : 0;
    int32_t tutorialPending = 0;
    // Same tutorial rule as the loading screen's: book 0 with a next step due or a last step below
    // 13.
    if (profile != nullptr && g_CurrentBook == 0) {
        tutorialPending = profile->TutorialNextStep >= 0 || profile->TutorialLastStep < 13 ? 1 : 0;
    }

    if (finished != 0 && comicPending == 0) {
        // The restart question leaves playStarted clear, so the menu keeps tracking hover under
        // it.
        Push(kScreenRestartQuestion);
        return kStatusOk;
    }
    if (finished != 0) {
        if (auto* comics = dynamic_cast<ComicsScreen*>(Push(kScreenComics))) {
            comics->closeMainMenu = 1;
            comics->BuildEndingComics();
        }
    } else if (g_BookReloadFlag != 0) {
        g_BookReloadFlag = 0;
        if (auto* loading = dynamic_cast<LoadingScreen*>(Push(kScreenLoading))) loading->closeMainMenu = 1;
    } else if (comicPending != 0) {
        if (auto* comics = dynamic_cast<ComicsScreen*>(Push(kScreenComics))) {
            comics->closeMainMenu = 1;
            comics->tutorialPending = tutorialPending;
        }
    } else if (auto* chapter = dynamic_cast<ChapterScreen*>(Push(kScreenChapter))) {
        chapter->closeMainMenu = 1;
        chapter->tutorialPending = tutorialPending;
    }
    playStarted = 1;
    return kStatusOk;
}

// ---- Sparks ----------------------------------------------------------------------------------------

void MainMenuScreen::SpawnLabelSparks(bool press) {
    LabelBox box;
    if (g_ScreenManager == nullptr || !PlayerLabelBox(&box)) return;
    const MenuFrame frame = CurrentMenuFrame();
    // A press starts from a base of RandomInt(10)+60, a hover from RandomInt(4)+3.
    const int32_t base = press ? RandomInt(10) + 60 : RandomInt(4) + 3;
    // The base is divided by 0.8 on wide screens and scaled by sx otherwise, then multiplied by
    // the box area over 25000: base 5 at sx 1 over a 200 by 30 box gives 5*6000/25000 = 1.2,
    // rounded to 1 spark.
    const float n = frame.wide != 0 ? RoundToNearest(static_cast<float>(base) / 0.8f)
                                    : RoundToNearest(static_cast<float>(base) * frame.sx);
    const auto count = static_cast<int32_t>(RoundToNearest(n * box.width * box.height / 25000.0f));
    for (int32_t i = 0; i < count; ++i) {
        g_ScreenManager->SpawnSpark(box.left + RandomFloat(box.width), box.top + RandomFloat(box.height), 1.0f);
    }
}

void MainMenuScreen::SpawnPictureSparks(int32_t item, bool press) {
    int32_t w = 0;
    int32_t h = 0;
    // Pictures with no size give no sparks.
    if (g_ScreenManager == nullptr || !PictureSize(item, &w, &h) || w < 1 || h < 1) return;
    const MenuFrame frame = CurrentMenuFrame();
    const int32_t base = press ? RandomInt(10) + 60 : RandomInt(4) + 3;
    float n = static_cast<float>(base);
    // Wide screens divide the base by 0.8, narrow back buffers under 1024 wide divide it by 1.28,
    // and wider narrow ones keep it.
    if (frame.wide != 0) {
        n = RoundToNearest(n / 0.8f);
    } else if (BackBufferWidth() < 1024.0f) {
        n = RoundToNearest(n / 1.28f);
    }
    // These are tries, not sparks: each picks a random pixel and spawns only on an opaque one, so
    // the sparks follow the picture's shape.
    const auto tries = static_cast<int32_t>(RoundToNearest(n * static_cast<float>(w) * static_cast<float>(h) / 25000.0f));
    const Vector3& anchor = itemAnchors[static_cast<size_t>(item)];
    for (int32_t i = 0; i < tries; ++i) {
        const int32_t px = RandomInt(w);
        const int32_t py = RandomInt(h);
        if (!IsPictureOpaque(item, px, py)) continue;
        const float lx = anchor.x + static_cast<float>(px);
        const float ly = anchor.y + static_cast<float>(py);
        // The layout point is scaled to screen pixels before spawning.
        g_ScreenManager->SpawnSpark(lx * frame.sx + frame.offset, ly * frame.sy, 1.0f);
    }
}

// ---- Drawing ---------------------------------------------------------------------------------------

int32_t MainMenuScreen::RenderSecondPass(gfx::Device* device) {
    // Sparks go in the second pass, over everything drawn in the first.
    DrawSparks(device);
    return kStatusOk;
}

int32_t MainMenuScreen::RenderFirstPass(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    // The background size follows the back buffer at every draw.
    backgroundWidth = BackBufferWidth();
    backgroundHeight = BackBufferHeight();
    ScreenManager* renderer = g_ScreenManager;
    if (renderer == nullptr || g_Application == nullptr) return kStatusOk;
    TextureManager& textures = g_Application->GetTextureManager();
    FontManager& fonts = g_Application->GetFontManager();
    const MenuFrame frame = CurrentMenuFrame();
    const float width = backgroundWidth;
    const float height = backgroundHeight;
    const float glow = Glow();
    // While active the pictures use the backdrop alpha; during fades they are drawn full and the
    // overlay below does the fading.
    const float shownAlpha = phase == kPhaseActive ? backdropAlpha : 1.0f;

    if (Texture* a = textures.GetTexture(PictureA())) {
        renderer->DrawImage(device, 0, 0.0f, 0.0f, width, height, a, 255, 255, 255, shownAlpha, 0);
    }
    if (Texture* b = textures.GetTexture(PictureB())) {
        // B is drawn over A with the cross-fade as its alpha, so the change is gradual.
        renderer->DrawImage(device, 0, 0.0f, 0.0f, width, height, b, 255, 255, 255, crossFade * shownAlpha, 0);
    }

    if (const char* word = MenuText(kTextGreeting)) {
        PlayerProfile* profile = g_Application->GetProfile(g_Application->GetCurrentProfileIndex());
        const char* fallback = MenuText(kTextNoPlayer);
        // Without a profile the name is text 47, or empty if that text is missing.
        const std::string name = profile != nullptr ? profile->Name : (fallback != nullptr ? fallback : "");
        const std::string line = std::string(word) + " " + name;
        float lw = 0.0f;
        float lh = 0.0f;
        MeasureText(line.c_str(), &lw, &lh);
        // The whole line shares one scale fitted to 460 by 36 layout units; word and name are then
        // drawn separately, each at its own centre, so the name can use the bright font while the
        // line stays centred at layout x 527.
        float k = 1.0f;
        if (lw > 0.0f) k = std::min(k, 460.0f * frame.sx / lw);
        if (lh > 0.0f) k = std::min(k, 36.0f * frame.sy / lh);
        float wg = 0.0f;
        float wsp = 0.0f;
        float wn = 0.0f;
        float unused = 0.0f;
        MeasureText(word, &wg, &unused);
        MeasureText(" ", &wsp, &unused);
        MeasureText(name.c_str(), &wn, &unused);
        const float left = 527.0f * frame.sx + frame.offset - lw * k / 2.0f;
        const float y = RoundToNearest(176.0f * frame.sy);
        fonts.DrawTextSmoothImmediate(kFontPlain, 0, RoundToNearest(left + wg * k / 2.0f), y, word, 0xFFFFFF, 1.0f, 1,
                                      1, k);
        fonts.DrawTextSmoothImmediate(kFontBright, 0, RoundToNearest(left + (wg + wsp + wn / 2.0f) * k), y,
                                      name.c_str(), kBrightColour, 1.0f, 1, 1, k);
    }

    LabelBox box;
    if (PlayerLabelBox(&box)) {
        const char* label = MenuText(kTextPlayerLabel);
        const Vector3& anchor = itemAnchors[kMenuItemPlayer];
        const float cx = RoundToNearest((anchor.x + kLabelOffsetX) * frame.sx + frame.offset);
        const float cy = RoundToNearest((anchor.y + kLabelOffsetY) * frame.sy);
        // The hovered label is drawn bright with the glow as alpha; otherwise plain white at full
        // alpha.
        if (hoverItem == kMenuItemPlayer) {
            fonts.DrawTextSmoothImmediate(kFontBright, 0, cx, cy, label, kBrightColour, glow, 1, 1, box.scale);
        } else {
            fonts.DrawTextSmoothImmediate(kFontPlain, 0, cx, cy, label, 0xFFFFFF, 1.0f, 1, 1, box.scale);
        }
    }

    if (hoverItem >= kMenuItemPlay && hoverItem <= kMenuItemExit) {
        if (Texture* picture = textures.FindTexture(kItemPictures[hoverItem - 1])) {
            const Vector3& anchor = itemAnchors[static_cast<size_t>(hoverItem)];
            const float x = anchor.x * frame.sx + frame.offset;
            const float y = anchor.y * frame.sy;
            const float w = static_cast<float>(picture->GetWidth()) * frame.sx;
            const float h = static_cast<float>(picture->GetHeight()) * frame.sy;
            // The highlight shows at 70% of the glow; while fading out a second full-alpha copy is
            // drawn over it.
            renderer->DrawImage(device, 3, x, y, w, h, picture, 255, 255, 255, glow * 0.7f, 0);
            if (phase == kPhaseFadingOut) renderer->DrawImage(device, 3, x, y, w, h, picture, 255, 255, 255, 1.0f, 0);
        }
    }

    AnimationManager& animations = g_Application->GetAnimationManager();
    const int32_t candle = animations.FindByName(kCandleAnimation);
    if (const SpriteSheetAnimation* animation = animations.GetAnimation(candle)) {
        // Candle frames are drawn at 1.5 times their size.
        const float w = 1.5f * static_cast<float>(animation->GetFrameWidth()) * frame.sx;
        const float h = 1.5f * static_cast<float>(animation->GetFrameHeight()) * frame.sy;
        renderer->DrawAnimImage(device, 3, 78.0f * frame.sx + frame.offset, 189.0f * frame.sy, w, h, candle,
                                candlePhase, 255, 255, 255, 1.0f, 0);
    }
    if (Texture* candleGlow = textures.FindTexture(kCandleGlow)) {
        // A triangle wave from glowPhase, 0 to 1 over the first half and back, so the glow alpha
        // stays between 0.51 and 0.6.
        const float p = glowPhase <= 0.5f ? 2.0f * glowPhase : 2.0f - 2.0f * glowPhase;
        renderer->DrawTextureSprite(device, 3, 100.0f * frame.sx + frame.offset, 237.0f * frame.sy,
                                    220.0f * std::min(frame.sx, frame.sy), 0.0f, candleGlow, 255, 255, 255, 0,
                                    0.6f * (0.85f + 0.15f * p));
    }

    // Outside the active phase an overlay covers the menu with alpha 1 minus the backdrop: white
    // plus flares after a return flash, black otherwise.
    if (phase != kPhaseActive) {
        const float f = 1.0f - backdropAlpha;
        if (returnFlash != 0) {
            if (Texture* white = textures.FindTexture(kWhiteOverlay)) {
                renderer->DrawImage(device, 3, 0.0f, 0.0f, width, height, white, 255, 255, 255, f, 0);
            }
            if (Texture* flare = textures.FindTexture(kFlare)) {
                // Example: a 1024 by 768 buffer at f = 1 gives radius 0.75*1024*1.1 = 844.8 and q
                // = 13.2. The second flare is 0.7 times as big and appears only once f exceeds
                // 0.2.
                const float radius = std::max(width, height) * 1.5f / 2.0f * (0.8f + 0.3f * f);
                const float q = 2.0f * radius / 128.0f;
                const float fw = static_cast<float>(flare->GetWidth());
                const float fh = static_cast<float>(flare->GetHeight());
                renderer->DrawTextureSpriteClipped(device, 3, width / 2.0f, height / 2.0f, fw * q, fh * q, flareAngle1,
                                                   flare, 255, 255, 255, 0, Cube(f));
                renderer->DrawTextureSpriteClipped(device, 3, width / 2.0f, height / 2.0f, fw * 0.7f * q,
                                                   fh * 0.7f * q, flareAngle2, flare, 255, 255, 255, 0,
                                                   Cube(std::max(0.0f, (f - 0.2f) / 0.8f)));
            }
        } else if (Texture* black = textures.FindTexture(kBlackOverlay)) {
            renderer->DrawImage(device, 0, 0.0f, 0.0f, width, height, black, 255, 255, 255, f, 0);
        }
    }
    return kStatusOk;
}
