/*
 * Shows the replayable minigames a page at a time as boxes of three per column, with back, next
 * and previous picture buttons. The constructor fills titles and caption ids, derives the locked
 * flags from the current profile and opens on the page of the minigame being replayed. Update runs
 * three phases: fading in through the page-burn opening, active, and fading out through the burn
 * closing. Mouse moves track the hovered unlocked entry or opaque button pixel. A click either
 * starts a replay with a spark burst, leaves to the main menu, or turns the page. Drawing queues
 * the background, the hovered buttons, each entry's thumbnail, line, lock and label, and a light
 * with two turning glows on the lit entry.
 */
#include "flow/minigame_list_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "flow/menu_frame.h"
#include "flow/page_burn.h"
#include "flow/minigame_titles.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "gui/mouse_cursor.h"
#include "image/animation_manager.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/well_known_assets.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kCursorHand = 3;
// Size of an entry box in design units. It is used for hit tests, layout, and the spread of
// sparks.
constexpr float kBoxWidth = 421.0f;
constexpr float kBoxHeight = 200.0f;
constexpr const char* kBackground = "data\\menu\\MiniGame_Menu.jpg";
constexpr const char* kBackgroundWide = "data\\menu\\MiniGame_Menu_Wide.jpg";
constexpr const char* kLine = "data\\menu\\line.png";
constexpr const char* kLock = "data\\menu\\lock.png";
constexpr const char* kLight = "data\\menu\\light02.jpg";
constexpr const char* kGlowAnimation = "data\\effect\\get_obj02.png";

struct ButtonInfo {
    const char* picture;
    float x;
    float y;
};
// Picture names and design-frame top-left corners, indexed by the button number that ButtonFlag
// and the hover loops use. ButtonSize and IsButtonOpaque reject numbers outside 0..2.
constexpr ButtonInfo kButtons[3] = {
    {"data\\menu\\pencil01.png", 657.0f, 679.0f},
    {"data\\menu\\button_r.png", 946.0f, 690.0f},
    {"data\\menu\\button_l.png", 22.0f, 690.0f},
};

// Entries fill a page column by column, three to a column. An entry at position 4 on its page is
// in column 1, row 1.
int32_t Column(int32_t entry) { return (entry % MiniGameListScreen::kEntriesPerPage) / 3; }
int32_t Row(int32_t entry) { return (entry % MiniGameListScreen::kEntriesPerPage) % 3; }

ScreenWorld* World() { return g_ScreenManager != nullptr ? &g_ScreenManager->World() : nullptr; }

void DropHeldItem() {
    if (ScreenWorld* world = World()) world->DropHeldItem();
}

// Falls back to the 1024 x 768 design size without an application.
float BackBufferWidth() { return g_Application != nullptr ? static_cast<float>(g_Application->GetWidth()) : 1024.0f; }
float BackBufferHeight() {
    return g_Application != nullptr ? static_cast<float>(g_Application->GetHeight()) : 768.0f;
}

// Answers -1 without an application. Otherwise it picks the wide picture when the application
// reports a wide screen.
int32_t BackgroundTexture() {
    if (g_Application == nullptr) return -1;
    const char* name = g_Application->IsWideScreen() != 0 ? kBackgroundWide : kBackground;
    return g_Application->GetTextureManager().FindByName(name);
}

}  // namespace

// Entry i gets title i from kReplayMinigameTitles and caption text 213 + i. The list opens on the
// page that holds the title being replayed. A negative MinigameIndex is clamped to 0, so the list
// then opens on page 0.
MiniGameListScreen::MiniGameListScreen() : Screen(kScreenMinigameList) {
    DropHeldItem();
    sparkTimer = RandomFloat(1.0f);
    glowTurn = RandomFloat(1.0f);
    entryTitles.reserve(kReplayMinigameCount + 2);
    entryTextIds.reserve(kReplayMinigameCount + 2);
    lockedFlags.reserve(kReplayMinigameCount + 2);
    for (int32_t i = 0; i < kReplayMinigameCount; ++i) {
        entryTitles.push_back(kReplayMinigameTitles[static_cast<size_t>(i)]);
        entryTextIds.push_back(213 + i);
    }
    RefreshLockedFlags();
    if (ScreenWorld* world = World(); world != nullptr && world->IsMinigameReplay() != 0) {
        if (const char* title = world->GetActiveMinigameTitle()) page = std::max(0, MinigameIndex(title)) / kEntriesPerPage;
    }
    opaque = 1;
    veil = 0;
    backgroundTexture = BackgroundTexture();
    centre = Vector3(0.0f, 0.0f, 0.0f);
    offset = Vector3(0.0f, 0.0f, 0.0f);
    backgroundWidth = BackBufferWidth();
    backgroundHeight = BackBufferHeight();
    closed = 0;
    phase = kPhaseFadingIn;
    RefreshLockedFlags();
    if (ScreenWorld* world = World()) world->StartScreenTransition();
}

MiniGameListScreen::~MiniGameListScreen() = default;

// ---- Assets ----------------------------------------------------------------------------------------

const char* MiniGameListScreen::ListText(int32_t number) const { return MenuText(number); }

void MiniGameListScreen::MeasureText(const char* text, float* width, float* height) const {
    MeasureMenuText(text, width, height);
}

bool MiniGameListScreen::ButtonSize(int32_t button, int32_t* width, int32_t* height) const {
    return button >= 0 && button < 3 && MenuPictureSize(kButtons[button].picture, width, height);
}

bool MiniGameListScreen::IsButtonOpaque(int32_t button, int32_t x, int32_t y) const {
    return button >= 0 && button < 3 && IsMenuPictureOpaque(kButtons[button].picture, x, y);
}

void MiniGameListScreen::PlayListSound(int32_t wellKnownSound, const Vector3& at) { PlayMenuSoundAt(wellKnownSound, at); }

// ---- Layout ----------------------------------------------------------------------------------------

int32_t MiniGameListScreen::LastPage() { return kReplayMinigameCount / kEntriesPerPage; }

// Columns are 496 design units apart and rows 200, starting at (54, 60). Example, 1920 x 1080 wide
// with scale 1.40625 and offset 240: column 1, row 2 gives left = 550 * 1.40625 + 240 = 1013.4 and
// top = 460 * 1.40625 = 646.9.
void MiniGameListScreen::EntryBox(int32_t entry, float* left, float* top, float* width, float* height) {
    const MenuFrame frame = CurrentMenuFrame();
    *left = (54.0f + 496.0f * static_cast<float>(Column(entry))) * frame.sx + frame.offset;
    *top = (60.0f + 200.0f * static_cast<float>(Row(entry))) * frame.sy;
    *width = kBoxWidth * frame.sx;
    *height = kBoxHeight * frame.sy;
}

// Answers false and leaves the outputs untouched when the button number is out of range or its
// picture is not registered.
bool MiniGameListScreen::ButtonRect(int32_t button, float* left, float* top, float* width, float* height) const {
    int32_t w = 0;
    int32_t h = 0;
    if (!ButtonSize(button, &w, &h)) return false;
    const MenuFrame frame = CurrentMenuFrame();
    *left = kButtons[button].x * frame.sx + frame.offset;
    *top = kButtons[button].y * frame.sy;
    *width = static_cast<float>(w) * frame.sx;
    *height = static_cast<float>(h) * frame.sy;
    return true;
}

// A failed ButtonRect leaves the zeros, so the centre is (0, 0).
Vector3 MiniGameListScreen::ButtonCentre(int32_t button) const {
    float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
    ButtonRect(button, &left, &top, &width, &height);
    return Vector3(left + width / 2.0f, top + height / 2.0f, 0.0f);
}

// Returns a reference so that callers can both read and set the flag. Back and next are matched
// explicitly, and any other number maps to previous.
int32_t& MiniGameListScreen::ButtonFlag(int32_t button) {
    return button == kListButtonBack ? backHover : (button == kListButtonNext ? nextHover : previousHover);
}

// Re-reads the back-buffer size and re-picks the background, since the wide flag may have changed.
int32_t MiniGameListScreen::Layout() {
    centre = Vector3(0.0f, 0.0f, 0.0f);
    backgroundWidth = BackBufferWidth();
    backgroundHeight = BackBufferHeight();
    backgroundTexture = BackgroundTexture();
    return kStatusOk;
}

// First pads the list to the minigame count with locked entries. Then each flag is cleared only
// when a current profile exists, the index is below kMinigameCount and the profile has solved that
// minigame. Without a profile every entry stays locked.
void MiniGameListScreen::RefreshLockedFlags() {
    while (static_cast<int32_t>(lockedFlags.size()) < kReplayMinigameCount) lockedFlags.push_back(1);
    const PlayerProfile* profile =
        g_Application != nullptr ? g_Application->GetProfile(g_Application->GetCurrentProfileIndex()) : nullptr;
    for (size_t i = 0; i < lockedFlags.size(); ++i) {
        lockedFlags[i] = profile != nullptr && i < static_cast<size_t>(kMinigameCount) && profile->MinigameSolved[i] == 0;
    }
}

// Zero below half backdrop alpha, then a squared ramp to 1. For example, alpha 0.75 gives (0.25 /
// 0.5)^2 = 0.25.
float MiniGameListScreen::Glow() const {
    if (backdropAlpha < 0.5f) return 0.0f;
    const float g = (backdropAlpha - 0.5f) / 0.5f;
    return g * g;
}

// Entries appear only above 0.7 backdrop alpha, again on a squared ramp. For example, 0.85 gives
// (0.15 / 0.3)^2 = 0.25.
float MiniGameListScreen::EntryAlpha() const {
    if (backdropAlpha < 0.7f) return 0.0f;
    const float a = (backdropAlpha - 0.7f) / 0.3f;
    return a * a;
}

// Hover sounds play only when this screen is alone on the stack, or when there is no screen
// manager.
bool MiniGameListScreen::AloneOnStack() const {
    return g_ScreenManager == nullptr || g_ScreenManager->GetScreenCount() < 2;
}

// Hovering and ambient sparks start halfway through the fade-in and continue while active, but not
// while fading out.
bool MiniGameListScreen::Tracking() const {
    return phase == kPhaseActive || (phase == kPhaseFadingIn && backdropAlpha >= 0.5f);
}

// ---- Update ----------------------------------------------------------------------------------------

void MiniGameListScreen::SpawnAmbientSparks() {
    if (g_ScreenManager == nullptr) return;
    const MenuFrame frame = CurrentMenuFrame();
    if (hoverItem >= 0) {
        int32_t n = RandomInt(4) + 3;
        if (frame.wide != 0) n = static_cast<int32_t>(RoundToNearest(static_cast<float>(n) / 0.8f));
        const float c = static_cast<float>(Column(hoverItem));
        const float r = static_cast<float>(Row(hoverItem));
        for (int32_t i = 0; i < n; ++i) {
            const float lx = 54.0f + 496.0f * c + RandomFloat(kBoxWidth);
            const float ly = 60.0f + 200.0f * r + RandomFloat(kBoxHeight);
            g_ScreenManager->SpawnSpark(lx * frame.sx + frame.offset, ly * frame.sy, 1.0f);
        }
        return;
    }
    for (int32_t button = kListButtonBack; button <= kListButtonPrevious; ++button) {
        if (ButtonFlag(button) == 0) continue;
        int32_t w = 0;
        int32_t h = 0;
        // Without the picture's size no points can be chosen, so this call spawns nothing.
        if (!ButtonSize(button, &w, &h)) return;
        int32_t n = RandomInt(3) + 2;
        if (frame.wide != 0) n = static_cast<int32_t>(RoundToNearest(static_cast<float>(n) / 0.8f));
        for (int32_t i = 0; i < n; ++i) {
            const float px = RandomFloat(static_cast<float>(w));
            const float py = RandomFloat(static_cast<float>(h));
            if (!IsButtonOpaque(button, static_cast<int32_t>(px), static_cast<int32_t>(py))) continue;
            g_ScreenManager->SpawnSpark((kButtons[button].x + px) * frame.sx + frame.offset,
                                        (kButtons[button].y + py) * frame.sy, 1.0f);
        }
        // Only one hovered button is handled per call.
        return;
    }
}

// Ends any replay flag and hint timers. If closeMainMenuWhenShown is set, it closes the main menu
// screen once and then clears the flag, so the menu is not closed again.
void MiniGameListScreen::LeaveWhenShown() {
    if (ScreenWorld* world = World()) {
        world->SetMinigameReplay(0);
        world->ClearHintTimers();
    }
    if (closeMainMenuWhenShown != 0) {
        if (Screen* menu = g_ScreenManager != nullptr ? g_ScreenManager->FindScreen(kScreenMainMenu) : nullptr) {
            menu->closed = 1;
        }
        closeMainMenuWhenShown = 0;
    }
}

// glowTurn grows by 0.1 per unit of step and wraps into [0, 1), giving one glow turn every 10
// units. sparkTimer grows by 5 per unit of step and fires each time it passes 1, but sparks spawn
// only while Tracking.
int32_t MiniGameListScreen::Update(float step, gfx::Device* device) {
    ScreenWorld* world = World();
    if (world != nullptr) world->ClearMagnifier();
    glowTurn += 0.1f * step;
    if (glowTurn >= 1.0f) glowTurn -= 1.0f;
    if (g_Application != nullptr) g_Application->GetMouseCursor().SetShape(hoverItem >= 0 ? kCursorHand : 0);

    sparkTimer += 5.0f * step;
    if (sparkTimer >= 1.0f) {
        sparkTimer -= 1.0f;
        if (Tracking()) SpawnAmbientSparks();
    }

    switch (phase) {
        case kPhaseFadingIn:
            DropHeldItem();
            // Burning in refreshes the locks, in case the profile changed. Once the page is shown
            // the list becomes active at full alpha, takes the pointer, and releases device
            // buffers so they are re-created on next use.
            switch (UpdateBurnOpening(*this, world, step)) {
                case kBurnBurntIn:
                    RefreshLockedFlags();
                    break;
                case kBurnShown:
                    phase = kPhaseActive;
                    backdropAlpha = 1.0f;
                    TakePointer();
                    ReleaseDeviceBuffers();
                    break;
                default:
                    break;
            }
            break;
        // These steps repeat on every active update rather than once on entry.
        case kPhaseActive:
            LeaveWhenShown();
            if (world != nullptr) world->ClearTextBalloons();
            DropHeldItem();
            opacity = 1.0f;
            if (world != nullptr) world->SetTransitionRunning(0);
            break;
        case kPhaseFadingOut:
            DropHeldItem();
            UpdateBurnClosing(*this, world, step);
            break;
        default:
            break;
    }
    previousPhase = phase;

    // The backdrop alpha follows opacity after the phase step, so the Glow and EntryAlpha values
    // derived from it use this update's value.
    SetBackdropAlpha(opacity);

    panelAlpha = Glow();
    UpdateSparks(step, device);
    return kStatusOk;
}

// ---- Input -----------------------------------------------------------------------------------------

int32_t MiniGameListScreen::OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    // The main menu screen beneath receives every move first, even when the list does not track
    // the mouse.
    if (g_ScreenManager != nullptr) {
        if (Screen* menu = g_ScreenManager->FindScreen(kScreenMainMenu)) menu->OnMouseMove(x, y, dx, dy);
    }
    // Outside Tracking the hover state is left as it is. This is why chosenEntry survives the
    // fade-out that ChooseEntry starts and keeps its entry lit.
    if (!Tracking()) return kStatusFail;
    const int32_t oldHover = hoverItem;
    // The previous states are kept so that a sound plays only when a new target is entered.
    const int32_t oldButtons[3] = {backHover, nextHover, previousHover};
    hoverItem = -1;
    chosenEntry = -1;
    backHover = nextHover = previousHover = 0;
    const bool audible = AloneOnStack();
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);

    const int32_t first = page * kEntriesPerPage;
    const int32_t end = std::min(first + kEntriesPerPage, kReplayMinigameCount);
    // Only unlocked entries on the current page can be hovered. The first box hit returns at once,
    // so buttons are not tested while an entry is under the cursor.
    for (int32_t i = first; i < end; ++i) {
        if (static_cast<size_t>(i) >= lockedFlags.size() || lockedFlags[static_cast<size_t>(i)] != 0) continue;
        float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
        EntryBox(i, &left, &top, &width, &height);
        if (left <= fx && fx < left + width && top <= fy && fy < top + height) {
            hoverItem = i;
            if (i != oldHover && audible) {
                PlayListSound(kSoundMenuToggle, Vector3(left + width / 2.0f, top + height / 2.0f, 0.0f));
            }
            return kStatusOk;
        }
    }

    const MenuFrame frame = CurrentMenuFrame();
    for (int32_t button = kListButtonBack; button <= kListButtonPrevious; ++button) {
        float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
        if (!ButtonRect(button, &left, &top, &width, &height)) continue;
        if (fx < left || fx >= left + width || fy < top || fy >= top + height) continue;
        // Screen offsets are turned back into picture pixels for the opacity test. With sx =
        // 1.40625, a point 14 pixels into the rectangle tests pixel 9 (14 / 1.40625 = 9.96,
        // truncated).
        const auto px = static_cast<int32_t>((fx - left) / frame.sx);
        const auto py = static_cast<int32_t>((fy - top) / frame.sy);
        if (!IsButtonOpaque(button, px, py)) continue;
        ButtonFlag(button) = 1;
        if (oldButtons[button] == 0 && audible) PlayListSound(kSoundMenuToggleMisc, ButtonCentre(button));
    }
    return kStatusOk;
}

void MiniGameListScreen::CompleteOpening() {
    RefreshLockedFlags();
    Screen::CompleteOpening();
}

// Burns the list away over a main menu, inserting one that is shown at once when none is left.
void MiniGameListScreen::Leave() {
    // If an open main menu already lies beneath, the list just burns away over it. Otherwise one
    // is inserted at position 0, fully opaque and already active.
    phase = kPhaseFadingOut;
    gameEvent = 0;
    if (ScreenWorld* world = World()) world->StartScreenTransition();
    if (g_ScreenManager == nullptr) return;
    Screen* menu = g_ScreenManager->FindScreen(kScreenMainMenu);
    if (menu != nullptr && menu->closed == 0) return;
    if (Screen* inserted = g_ScreenManager->InsertScreen(0, kScreenMainMenu, nullptr)) {
        inserted->opacity = 1.0f;
        inserted->backdropAlpha = 1.0f;
        inserted->phase = kPhaseActive;
    }
}

// Starts the replay of the entry's title, plays the click at the box centre and bursts sparks over
// the box. It then begins the fade-out with the hover flags cleared, while chosenEntry keeps the
// entry lit.
void MiniGameListScreen::ChooseEntry(int32_t entry) {
    ScreenWorld* world = World();
    chosenEntry = entry;
    if (world != nullptr) {
        world->SetMinigameReplay(0);
        world->ClearHintTimers();
        world->ResetHintReminders();
        world->StartMinigameReplay(entryTitles[static_cast<size_t>(entry)]);
    }
    float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
    EntryBox(entry, &left, &top, &width, &height);
    PlayListSound(kSoundMenuClick, Vector3(left + width / 2.0f, top + height / 2.0f, 0.0f));
    if (world != nullptr) {
        world->ResetHintReminders();
        world->StartScreenTransition();
    }
    // Draws 60 or more sparks, divided by 1.28 on buffers narrower than 1024; for example, 64
    // becomes round(50) = 50. The random design-box point is scaled by width / kBoxWidth, so
    // sparks cover the scaled box.
    int32_t n = RandomInt(10) + 60;
    if (BackBufferWidth() < 1024.0f) n = static_cast<int32_t>(RoundToNearest(static_cast<float>(n) / 1.28f));
    for (int32_t i = 0; i < n; ++i) {
        const Vector3 at(left + RandomFloat(kBoxWidth) * (width / kBoxWidth),
                         top + RandomFloat(kBoxHeight) * (height / kBoxHeight), 0.0f);
        auto spark = std::make_unique<SparkParticle>(at, 10.0f, 1);
        spark->animation = g_SparkleAnimation;
        spark->blendFlag = 0;
        spark->lifeRate = 0.75f + RandomFloat(0.25f);
        spark->scaleRate = -spark->scaleRate;
        spark->life = RandomFloat(0.2f);
        spark->scale = 1.0f + RandomFloat(0.75f);
        spark->velocity = spark->velocity * 1.3f;
        spark->alpha = 1.0f;
        AddSpark(std::move(spark));
    }
    phase = kPhaseFadingOut;
    gameEvent = 0;
    hoverItem = -1;
    backHover = nextHover = previousHover = 0;
}

// A click during the fade-in completes the opening. If it came before half alpha it is consumed;
// otherwise it also acts on the list. A click during the fade-out closes the list at once.
int32_t MiniGameListScreen::OnMouseDown(int32_t x, int32_t y, int32_t /*button*/) {
    switch (phase) {
        case kPhaseFadingIn: {
            const bool early = backdropAlpha < 0.5f;
            CompleteOpening();
            backdropAlpha = 1.0f;
            if (early) return kStatusOk;
            break;
        }
        case kPhaseFadingOut:
            opacity = 0.0f;
            closed = 1;
            return kStatusOk;
        case kPhaseActive:
            break;
        default:
            return kStatusFail;
    }
    // Re-runs the hit test at the click point, so the click acts on what is under it even without
    // an earlier move.
    OnMouseMove(x, y, 0, 0);
    LeaveWhenShown();
    if (hoverItem >= 0) {
        ChooseEntry(hoverItem);
    } else if (backHover != 0) {
        PlayListSound(kSoundMenuClickMisc, ButtonCentre(kListButtonBack));
        Leave();
    } else if (nextHover != 0) {
        PlayListSound(kSoundMenuClickMisc, ButtonCentre(kListButtonNext));
        // Pages wrap around: next from LastPage goes to 0, and previous from 0 goes to LastPage.
        page = page + 1 > LastPage() ? 0 : page + 1;
    } else if (previousHover != 0) {
        PlayListSound(kSoundMenuClickMisc, ButtonCentre(kListButtonPrevious));
        page = page - 1 < 0 ? LastPage() : page - 1;
    }
    return kStatusOk;
}

// Any key finishes the opening or the closing. Only Escape, and only while active, leaves the
// list.
int32_t MiniGameListScreen::OnKeyDown(uint16_t key) {
    switch (phase) {
        case kPhaseFadingIn:
            CompleteOpening();
            break;
        case kPhaseFadingOut:
            opacity = 0.0f;
            closed = 1;
            break;
        case kPhaseActive:
            if (key == kKeyEscape) {
                LeaveWhenShown();
                Leave();
            }
            break;
        default:
            break;
    }
    return kStatusOk;
}

// ---- Drawing ---------------------------------------------------------------------------------------

int32_t MiniGameListScreen::RenderFirstPass(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    DrawBurnTransition(*this, World(), backgroundTexture, device);
    return kStatusOk;
}

// The background fades in linearly from 0.7 backdrop alpha when not active: 0.85 gives 0.5, unlike
// the squared EntryAlpha. Once active it uses backdropAlpha directly.
int32_t MiniGameListScreen::RenderSecondPass(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    backgroundWidth = BackBufferWidth();
    backgroundHeight = BackBufferHeight();
    ScreenManager* renderer = g_ScreenManager;
    if (renderer == nullptr || g_Application == nullptr) return kStatusOk;
    TextureManager& textures = g_Application->GetTextureManager();
    FontManager& fonts = g_Application->GetFontManager();
    const MenuFrame frame = CurrentMenuFrame();
    const float a = EntryAlpha();

    if (Texture* background = textures.GetTexture(backgroundTexture)) {
        const float alpha = phase == kPhaseActive ? backdropAlpha
                                                  : (backdropAlpha >= 0.7f ? (backdropAlpha - 0.7f) / 0.3f : 0.0f);
        if (alpha > 0.0f) {
            renderer->QueueImage(device, 0, centre.x, centre.y, backgroundWidth, backgroundHeight, background, 255,
                                 255, 255, alpha, 0);
        }
    }

    // Button pictures are drawn only while hovered, at the entries' alpha.
    for (int32_t button = kListButtonBack; button <= kListButtonPrevious; ++button) {
        if (ButtonFlag(button) == 0) continue;
        if (Texture* picture = textures.FindTexture(kButtons[button].picture)) {
            float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
            ButtonRect(button, &left, &top, &width, &height);
            renderer->QueueImage(device, 3, left, top, width, height, picture, 255, 255, 255, a, 0);
        }
    }

    // Places a picture at design coordinates with its native size scaled by the frame.
    // Unregistered pictures are skipped.
    const auto queueAt = [&](const char* name, float lx, float ly, float alpha, int32_t blend) {
        Texture* picture = textures.FindTexture(name);
        if (picture == nullptr) return;
        renderer->QueueImage(device, blend, lx * frame.sx + frame.offset, ly * frame.sy,
                             static_cast<float>(picture->GetWidth()) * frame.sx,
                             static_cast<float>(picture->GetHeight()) * frame.sy, picture, 255, 255, 255, alpha, 0);
    };

    const int32_t first = page * kEntriesPerPage;
    const int32_t end = std::min(first + kEntriesPerPage, kReplayMinigameCount);
    for (int32_t i = first; i < end; ++i) {
        const auto c = static_cast<float>(Column(i));
        const auto r = static_cast<float>(Row(i));
        const bool locked = static_cast<size_t>(i) >= lockedFlags.size() || lockedFlags[static_cast<size_t>(i)] != 0;
        char thumbnail[64];
        // Thumbnail names are 1-based with two digits, so entry 0 loads mg01_screen.png.
        std::snprintf(thumbnail, sizeof thumbnail, "data\\menu\\mg%02i_screen.png", i + 1);
        queueAt(thumbnail, 138.0f + 496.0f * c, 80.0f + 200.0f * r, a, 0);
        queueAt(kLine, 62.0f + 496.0f * c, 250.0f + 200.0f * r, a, 0);
        if (locked) queueAt(kLock, 136.0f + 496.0f * c, 70.0f + 200.0f * r, a, 0);

        // Locked entries show lockedTextId instead of their caption. A missing or empty text skips
        // only the label; the thumbnail, line and lock are still drawn.
        const int32_t textId =
            locked ? lockedTextId : (static_cast<size_t>(i) < entryTextIds.size() ? entryTextIds[static_cast<size_t>(i)] : -1);
        const char* text = ListText(textId);
        if (text == nullptr || text[0] == '\0') continue;
        // Unlocked labels carry their 1-based number, so entry 4 reads "5. " followed by its text.
        const std::string label = locked ? std::string(text) : std::to_string(i + 1) + ". " + text;
        float w = 0.0f;
        float h = 0.0f;
        MeasureText(label.c_str(), &w, &h);
        float k = 1.0f;
        // The label only shrinks, to fit 412 x 25 design units. With sx = 1, a label 500 wide is
        // drawn at 412 / 500 = 0.824.
        if (w > 0.0f) k = std::min(k, RoundToNearest(412.0f * frame.sx) / w);
        if (h > 0.0f) k = std::min(k, RoundToNearest(25.0f * frame.sy) / h);
        fonts.DrawTextSmooth(0, 0, RoundToNearest((264.0f + 496.0f * c) * frame.sx + frame.offset),
                             RoundToNearest((247.5f + 200.0f * r) * frame.sy), label.c_str(), 0xFFFFFF, a, 1, 1, k);
    }

    // The hovered entry is lit if there is one; otherwise the chosen entry stays lit while the
    // list fades out.
    const int32_t lit = hoverItem >= 0 ? hoverItem : chosenEntry;
    if (lit >= 0) {
        const auto c = static_cast<float>(Column(lit));
        const auto r = static_cast<float>(Row(lit));
        // The light uses the squared entry alpha. Two glow sprites, 300 design units times the
        // smaller scale, turn in opposite directions with glowTurn. A second, stronger light is
        // added while fading out above 0.7 backdrop alpha.
        queueAt(kLight, 38.0f + 496.0f * c, 9.0f + 200.0f * r, a * a, 3);
        const int32_t glow = g_Application->GetAnimationManager().FindByName(kGlowAnimation);
        const float cx = (263.0f + 496.0f * c) * frame.sx + frame.offset;
        const float cy = (153.0f + 200.0f * r) * frame.sy;
        const float size = 300.0f * std::min(frame.sx, frame.sy);
        renderer->QueueAnimSprite(device, 3, cx, cy, size, kTwoPi * glowTurn + 0.55f * kTwoPi / 4.0f, glow, 0.2f, 255,
                                  220, 0, 0, 0.12f * a);
        renderer->QueueAnimSprite(device, 3, cx, cy, size, -kTwoPi * glowTurn, glow, 0.8f, 255, 147, 50, 0, 0.12f * a);
        if (phase == kPhaseFadingOut && backdropAlpha >= 0.7f) {
            queueAt(kLight, 38.0f + 496.0f * c, 9.0f + 200.0f * r, (backdropAlpha - 0.7f) / 0.3f, 3);
        }
    }

    // Sparks are drawn last, over the entries and glows.
    DrawSparks(device);
    return kStatusOk;
}
