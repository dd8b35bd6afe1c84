/*
 * Runs the chapter page of the current book. The constructor builds one card per scene title in
 * kBookPages[g_CurrentBook], gives each a random stamp placement and reads its done flag from the
 * screen world; RefreshCardStates then sets each card's icon state. Update drives the phases: the
 * page burns in through UpdateBurnOpening, then closes screens the pusher asked to close and may
 * auto-pick the tutorial card, then waits for UpdateBurnClosing while fading out. Mouse moves map
 * the pointer to layout units and set hoveredCard, replayHovered or backHovered; mouse down acts
 * on these by entering a scene, pushing the comics screen or returning to the menu. Both render
 * passes draw only while opaque is set, and the second uses hover and choice to place the light
 * and glows.
 */
#include "flow/chapter_screen.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "flow/comics_screen.h"
#include "flow/game_flow.h"
#include "flow/menu_frame.h"
#include "flow/page_burn.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "gui/mouse_cursor.h"
#include "image/animation_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/well_known_assets.h"
#include "platform/cp1251.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Applied on top of the menu frame scale to everything laid out in card units (CardBox, CardPoint,
// the light and glow); e.g. a card's left edge 429 becomes 549.12 before the frame scale.
constexpr float kCardScale = 1.28f;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kCursorHand = 3;

constexpr const char* kLight = "data\\menu\\light01.jpg";
constexpr const char* kStamp = "data\\menu\\stamp01.png";
constexpr const char* kGlowAnimation = "data\\effect\\get_obj02.png";
// Indexed by ChapterCardState values 0..3; kCardMissing (-1) has no entry, so RenderSecondPass
// skips such cards.
constexpr const char* kStateIcons[4] = {"data\\menu\\level_state00.png", "data\\menu\\level_state01.png",
                                        "data\\menu\\level_state02.png", "data\\menu\\level_state03.png"};

struct ButtonInfo {
    const char* picture;
    float x;
    float y;
};
// Indexed by ChapterButton: entry 0 is kChapterButtonReplay, entry 1 kChapterButtonBack. x and y
// are the picture's top-left in layout units, scaled by the menu frame but not by kCardScale.
constexpr ButtonInfo kButtons[2] = {
    {"data\\menu\\replay_comics.png", 24.0f, 689.0f},
    {"data\\menu\\pencil01.png", 767.0f, 679.0f},
};

// These titles are both the card captions and the names passed to GetLevelFlags and
// FindLevelIndex, so editing one changes which level its card looks up.
static constexpr const auto& kNemo1 = "Немо. Рубка"_cp1251;
static constexpr const auto& kNemo2 = "Немо. Комната"_cp1251;
static constexpr const auto& kRomeo1 = "Ромео. Двор Джульетты"_cp1251;
static constexpr const auto& kRomeo2 = "Ромео. Аптекарь"_cp1251;
static constexpr const auto& kRomeo3 = "Ромео. Будуар"_cp1251;
static constexpr const auto& kTreasure1 = "Гулливер. Комната короля"_cp1251;
static constexpr const auto& kTreasure2 = "Остров Сокровищ. Таверна"_cp1251;
static constexpr const auto& kTreasure3 = "Остров Сокровищ.  Каюта"_cp1251;
static constexpr const auto& kTreasure4 = "Остров сокровищ.  Раскопки"_cp1251;
static constexpr const auto& kHamlet1 = "Гамлет. Двор замка"_cp1251;
static constexpr const auto& kHamlet2 = "Гамлет. Кладбище"_cp1251;
static constexpr const auto& kHamlet3 = "Гамлет. Тронная зала"_cp1251;
static constexpr const auto& kIvanhoe1 = "Айвенго. Первая палатка"_cp1251;
static constexpr const auto& kIvanhoe2 = "Айвенго. Лес"_cp1251;
static constexpr const auto& kIvanhoe3 = "Айвенго. Замок"_cp1251;
static constexpr const auto& kMusketeers1 = "Три Мушкетера. Де Тревиль"_cp1251;
static constexpr const auto& kMusketeers2 = "Три Мушкетера. Таверна"_cp1251;
static constexpr const auto& kMusketeers3 = "Три Мушкетера. Бастион"_cp1251;
static constexpr const auto& kMusketeers4 = "Три мушкетера.  Комната кардинала"_cp1251;
static constexpr const auto& kHolmes1 = "Холмс. Комната"_cp1251;
static constexpr const auto& kHolmes2 = "Холмс. Пристань"_cp1251;
static constexpr const auto& kHolmes3 = "Холмс. Холл Баскервилей"_cp1251;
static constexpr const auto& kHolmes4 = "Холмс. Комната Мориарти"_cp1251;

// Unlisted titles slots are zero-initialised by aggregate initialisation, and the constructor
// stops at the first null, so a book holds at most four scenes.
struct BookPage {
    const char* background;
    const char* wideBackground;
    const char* titles[4];
};
// Indexed by g_CurrentBook; each use in this file is guarded by a 0..6 range check.
const BookPage kBookPages[7] = {
    {"data\\menu\\book_tutor01.jpg", "data\\menu\\book_tutor01_wide.jpg", {kNemo1.c_str(), kNemo2.c_str()}},
    {"data\\menu\\book_romeo01.jpg",
     "data\\menu\\book_romeo01_wide.jpg",
     {kRomeo1.c_str(), kRomeo2.c_str(), kRomeo3.c_str()}},
    {"data\\menu\\book_treasure01.jpg",
     "data\\menu\\book_treasure01_wide.jpg",
     {kTreasure1.c_str(), kTreasure2.c_str(), kTreasure3.c_str(), kTreasure4.c_str()}},
    {"data\\menu\\book_hamlet01.jpg",
     "data\\menu\\book_hamlet01_wide.jpg",
     {kHamlet1.c_str(), kHamlet2.c_str(), kHamlet3.c_str()}},
    {"data\\menu\\book_ivanhoe01.jpg",
     "data\\menu\\book_ivanhoe01_wide.jpg",
     {kIvanhoe1.c_str(), kIvanhoe2.c_str(), kIvanhoe3.c_str()}},
    {"data\\menu\\book_musketeers01.jpg",
     "data\\menu\\book_musketeers01_wide.jpg",
     {kMusketeers1.c_str(), kMusketeers2.c_str(), kMusketeers3.c_str(), kMusketeers4.c_str()}},
    {"data\\menu\\book_sherlock01.jpg",
     "data\\menu\\book_sherlock01_wide.jpg",
     {kHolmes1.c_str(), kHolmes2.c_str(), kHolmes3.c_str(), kHolmes4.c_str()}},
};

ScreenWorld* World() { return g_ScreenManager != nullptr ? &g_ScreenManager->World() : nullptr; }

void DropHeldItem() {
    if (ScreenWorld* world = World()) world->DropHeldItem();
}

PlayerProfile* CurrentProfile() {
    return g_Application != nullptr ? g_Application->GetProfile(g_Application->GetCurrentProfileIndex()) : nullptr;
}

// Without an application the layout math falls back to a 1024 by 768 back buffer.
float BackBufferWidth() { return g_Application != nullptr ? static_cast<float>(g_Application->GetWidth()) : 1024.0f; }
float BackBufferHeight() {
    return g_Application != nullptr ? static_cast<float>(g_Application->GetHeight()) : 768.0f;
}

// Returns -1 without an application or with a book index outside 0..6; otherwise the id of the
// wide or normal background, as the application's wide-screen flag picks.
int32_t BookBackground() {
    if (g_Application == nullptr || g_CurrentBook < 0 || g_CurrentBook >= 7) return -1;
    const BookPage& page = kBookPages[g_CurrentBook];
    return g_Application->GetTextureManager().FindByName(g_Application->IsWideScreen() != 0 ? page.wideBackground
                                                                                            : page.background);
}

// Hover spark counts grow on a wide screen and shrink on one narrower than 1024 pixels.
int32_t ScaledSparkCount(int32_t n) {
    // A wide frame is checked before the width; e.g. n = 4 gives 5 on a wide frame (4 / 0.8), 3
    // below 1024 pixels (4 / 1.28 = 3.125), and 4 otherwise.
    const float divisor = CurrentMenuFrame().wide != 0 ? 0.8f : (BackBufferWidth() < 1024.0f ? 1.28f : 1.0f);
    return static_cast<int32_t>(RoundToNearest(static_cast<float>(n) / divisor));
}

Screen* FindScreen(int32_t id) { return g_ScreenManager != nullptr ? g_ScreenManager->FindScreen(id) : nullptr; }

}  // namespace

ChapterScreen::ChapterScreen() : Screen(kScreenChapter) {
    DropHeldItem();
    // Random starting values stagger the first spark burst and the initial glow angle.
    sparkTimer = RandomFloat(1.0f);
    glowPhase = RandomFloat(1.0f);
    veil = 0;
    offset = Vector3(0.0f, 0.0f, 0.0f);
    centre = Vector3(0.0f, 0.0f, 0.0f);
    backgroundWidth = BackBufferWidth();
    backgroundHeight = BackBufferHeight();
    closed = 0;
    // A book has at most four titles, so these reservations cover every page.
    cardStates.reserve(4);
    doneFlags.reserve(4);
    stampPlacements.reserve(4);
    sceneTitles.reserve(4);
    // With g_CurrentBook out of range all four vectors stay empty and the page shows no cards.
    if (g_CurrentBook >= 0 && g_CurrentBook < 7) {
        backgroundTexture = BookBackground();
        ScreenWorld* world = World();
        for (const char* title : kBookPages[g_CurrentBook].titles) {
            if (title == nullptr) break;
            // The card's row index, read before the push.
            const auto i = static_cast<float>(sceneTitles.size());
            sceneTitles.push_back(title);
            // Stamp rows step 151 units from y = 145, so card 1 starts at y = 296 before its
            // random part; x starts at 697.
            const float x = 697.0f + RandomFloat(133.0f);
            const float y = 145.0f + RandomFloat(19.0f) + 151.0f * i;
            // RandomFloat(15) minus 5 degrees, converted to radians and kept in the placement's z,
            // which RenderSecondPass hands to QueueTextureSprite.
            const float tilt = (RandomFloat(15.0f) - 5.0f) * kPi / 180.0f;
            stampPlacements.emplace_back(x, y, tilt);
            int32_t done = 0;
            int32_t neverOpened = 0;
            // A title the world doesn't report counts as not done. doneFlags is fixed here for the
            // screen's life, unlike cardStates, which RefreshCardStates recomputes.
            const bool found = world != nullptr && world->GetLevelFlags(title, &done, &neverOpened);
            doneFlags.push_back(found && done != 0 ? 1 : 0);
            // Placeholder until RefreshCardStates below computes the real state.
            cardStates.push_back(kCardNew);
        }
    }
    // Enables both render passes.
    opaque = 1;
    RefreshCardStates();
    if (ScreenWorld* world = World()) world->StartScreenTransition();
}

ChapterScreen::~ChapterScreen() = default;

// ---- Assets ------------------------------------------------------------------------------------------

bool ChapterScreen::PictureSize(const char* name, int32_t* width, int32_t* height) const {
    return MenuPictureSize(name, width, height);
}

bool ChapterScreen::IsPictureOpaque(const char* name, int32_t x, int32_t y) const {
    return IsMenuPictureOpaque(name, x, y);
}

void ChapterScreen::PlayChapterSound(int32_t wellKnownSound, const Vector3& at) { PlayMenuSoundAt(wellKnownSound, at); }

// ---- Geometry ----------------------------------------------------------------------------------------

void ChapterScreen::CardBox(int32_t card, float* left, float* top, float* right, float* bottom) {
    // Rows stack 118 units apart from y = 60; e.g. card 2 spans 296..414, or 378.88..529.92 after
    // kCardScale, and every card spans x 429..760 (549.12..972.8). The result is compared with
    // pointer coordinates already divided by the frame scale.
    const auto i = static_cast<float>(card);
    *left = 429.0f * kCardScale;
    *right = 760.0f * kCardScale;
    *top = (60.0f + 118.0f * i) * kCardScale;
    *bottom = (60.0f + 118.0f * (i + 1.0f)) * kCardScale;
}

Vector3 ChapterScreen::CardPoint(float u, float v) {
    const MenuFrame frame = CurrentMenuFrame();
    // Card units become screen pixels through kCardScale and the frame scale; only x gets the
    // frame offset.
    return Vector3(u * frame.sx * kCardScale + frame.offset, v * frame.sy * kCardScale, 0.0f);
}

// The light's top-left sits at (428, 32 + 118 * card) card units, so the returned point is that
// corner plus half the picture's scaled size.
bool ChapterScreen::LightCentre(int32_t card, Vector3* at) const {
    int32_t w = 0;
    int32_t h = 0;
    if (!PictureSize(kLight, &w, &h)) return false;
    const MenuFrame frame = CurrentMenuFrame();
    const float csx = frame.sx * kCardScale;
    const float csy = frame.sy * kCardScale;
    *at = Vector3(428.0f * csx + static_cast<float>(w) * csx / 2.0f + frame.offset,
                  (32.0f + 118.0f * static_cast<float>(card)) * csy + static_cast<float>(h) * csy / 2.0f, 0.0f);
    return true;
}

// u and v are layout units. A hit needs the point inside the picture's rectangle and on an opaque
// pixel, so transparent corners don't count; a picture with no size never hits.
bool ChapterScreen::ButtonHit(int32_t button, int32_t u, int32_t v) const {
    int32_t w = 0;
    int32_t h = 0;
    if (!PictureSize(kButtons[button].picture, &w, &h)) return false;
    const auto bx = static_cast<int32_t>(kButtons[button].x);
    const auto by = static_cast<int32_t>(kButtons[button].y);
    if (u < bx || u >= bx + w || v < by || v >= by + h) return false;
    return IsPictureOpaque(kButtons[button].picture, u - bx, v - by);
}

// If the size lookup fails, w and h stay 0 and the result is the picture's scaled top-left corner.
Vector3 ChapterScreen::ButtonCentre(int32_t button) const {
    int32_t w = 0;
    int32_t h = 0;
    PictureSize(kButtons[button].picture, &w, &h);
    const MenuFrame frame = CurrentMenuFrame();
    return Vector3((kButtons[button].x + static_cast<float>(w) / 2.0f) * frame.sx + frame.offset,
                   (kButtons[button].y + static_cast<float>(h) / 2.0f) * frame.sy, 0.0f);
}

// ---- State -------------------------------------------------------------------------------------------

bool ChapterScreen::Tracking() const {
    // Hover input and hover sparks are live once the page is active, or while it fades in after
    // backdropAlpha reaches 0.5.
    return phase == kPhaseActive || (phase == kPhaseFadingIn && backdropAlpha >= 0.5f);
}

bool ChapterScreen::AloneOnStack() const {
    // True with no screen manager or fewer than two screens; hover sounds play only then.
    return g_ScreenManager == nullptr || g_ScreenManager->GetScreenCount() < 2;
}

float ChapterScreen::IconAlpha() const {
    if (backdropAlpha < 0.5f) return 0.0f;
    const float a = (backdropAlpha - 0.5f) / 0.5f;
    return a * a;
}

// Recomputes size and background texture from the current back buffer and wide-screen flag.
int32_t ChapterScreen::Layout() {
    centre = Vector3(0.0f, 0.0f, 0.0f);
    backgroundWidth = BackBufferWidth();
    backgroundHeight = BackBufferHeight();
    backgroundTexture = BookBackground();
    return kStatusOk;
}

// Done wins over never-opened. For a started scene the level is made current for a moment so
// HintPointsToOtherLevel can be asked: nonzero gives kCardWaiting, zero kCardInProgress. A title
// the world doesn't report, or a started one FindLevelIndex can't find, becomes kCardMissing and
// draws no icon.
int32_t ChapterScreen::RefreshCardStates() {
    ScreenWorld* world = World();
    // Saved because the loop switches the current level; restored after it so the caller's
    // selection survives.
    const int32_t remembered = world != nullptr ? world->GetCurrentLevelIndex() : -1;
    for (size_t i = 0; i < sceneTitles.size(); ++i) {
        while (cardStates.size() < i + 1) cardStates.push_back(kCardNew);
        const char* title = sceneTitles[i];
        int32_t done = 0;
        int32_t neverOpened = 0;
        int32_t state = kCardMissing;
        if (world != nullptr && world->GetLevelFlags(title, &done, &neverOpened)) {
            if (done != 0) {
                state = kCardDone;
            } else if (neverOpened != 0) {
                state = kCardNew;
            } else if (const int32_t index = world->FindLevelIndex(title); index >= 0) {
                world->SetCurrentLevelIndex(index);
                state = world->HintPointsToOtherLevel() != 0 ? kCardWaiting : kCardInProgress;
            }
        }
        cardStates[i] = state;
    }
    if (world != nullptr) world->SetCurrentLevelIndex(remembered);
    return kStatusOk;
}

// Each pending request marks the screen FindScreen returns as closed, then clears itself. The flag
// clears even when no such screen is open, so each request acts once.
void ChapterScreen::CloseRequestedScreens() {
    const struct {
        int32_t* request;
        int32_t id;
    } requests[] = {{&closeLoading, kScreenLoading}, {&closeComics, kScreenComics}, {&closeMainMenu, kScreenMainMenu}};
    for (const auto& r : requests) {
        if (*r.request == 0) continue;
        if (Screen* screen = FindScreen(r.id)) screen->closed = 1;
        *r.request = 0;
    }
}

// ---- Update ------------------------------------------------------------------------------------------

void ChapterScreen::SpawnHoverSparks() {
    if (g_ScreenManager == nullptr) return;
    // A hovered card takes priority over the buttons: 3 + RandomInt(4) sparks, scaled by
    // ScaledSparkCount, land at random points across its 331 by 118 unit row.
    if (hoveredCard >= 0) {
        const int32_t n = ScaledSparkCount(3 + RandomInt(4));
        for (int32_t k = 0; k < n; ++k) {
            const float u = 429.0f + RandomFloat(331.0f);
            const float v = 60.0f + 118.0f * static_cast<float>(hoveredCard) + RandomFloat(118.0f);
            const Vector3 at = CardPoint(u, v);
            g_ScreenManager->SpawnSpark(at.x, at.y, 1.0f);
        }
        return;
    }
    // Replay is checked before back, so only one button sparks per call.
    const int32_t button = replayHovered != 0 ? kChapterButtonReplay : (backHovered != 0 ? kChapterButtonBack : -1);
    int32_t w = 0;
    int32_t h = 0;
    if (button < 0 || !PictureSize(kButtons[button].picture, &w, &h)) return;
    const MenuFrame frame = CurrentMenuFrame();
    const int32_t n = ScaledSparkCount(2 + RandomInt(3));
    for (int32_t k = 0; k < n; ++k) {
        const float rx = RandomFloat(static_cast<float>(w));
        const float ry = RandomFloat(static_cast<float>(h));
        // Samples on transparent pixels are dropped, so sparks follow the button's shape and fewer
        // than n may spawn.
        if (!IsPictureOpaque(kButtons[button].picture, static_cast<int32_t>(rx), static_cast<int32_t>(ry))) continue;
        g_ScreenManager->SpawnSpark((kButtons[button].x + rx) * frame.sx + frame.offset,
                                    (kButtons[button].y + ry) * frame.sy, 1.0f);
    }
}

// Ends the fade-out at once. Without a main menu the hint type is refreshed, as Update does when
// the closing burn finishes, but no tutorial step is opened.
void ChapterScreen::SkipClosing() {
    opacity = 0.0f;
    closed = 1;
    if (FindScreen(kScreenMainMenu) == nullptr) {
        if (ScreenWorld* world = World()) world->RefreshHintType();
    }
}

int32_t ChapterScreen::Update(float step, gfx::Device* device) {
    ScreenWorld* world = World();
    if (world != nullptr) world->ClearMagnifier();
    // glowPhase wraps within one unit; at step 1 it advances 0.1 per call, one full turn per ten
    // unit steps.
    glowPhase += 0.1f * step;
    if (glowPhase >= 1.0f) glowPhase -= 1.0f;
    if (g_Application != nullptr) g_Application->GetMouseCursor().SetShape(hoveredCard >= 0 ? kCursorHand : 0);
    // sparkTimer gains 5 * step; at step 0.1 a burst fires every second call.
    sparkTimer += 5.0f * step;
    if (sparkTimer >= 1.0f) {
        sparkTimer -= 1.0f;
        if (replayRunning == 0 && Tracking()) SpawnHoverSparks();
    }

    switch (phase) {
        case kPhaseFadingIn:
            DropHeldItem();
            // Card states are refreshed on kBurnBurntIn, and the opening is completed on
            // kBurnShown.
            switch (UpdateBurnOpening(*this, world, step)) {
                case kBurnBurntIn:
                    RefreshCardStates();
                    break;
                case kBurnShown:
                    CompleteOpening();
                    break;
                default:
                    break;
            }
            break;
        case kPhaseActive:
            // While the comics replay runs, the active phase does no work.
            if (replayRunning != 0) break;
            CloseRequestedScreens();
            if (world != nullptr) world->ClearTextBalloons();
            DropHeldItem();
            opacity = 1.0f;
            if (world != nullptr) world->SetTransitionRunning(0);
            if (tutorialPending != 0) AutoPickForTutorial();
            break;
        case kPhaseFadingOut:
            DropHeldItem();
            // Leave inserts a main menu when none is open, so this branch follows a chosen card.
            // The hint type is refreshed, and in book 0 the profile's next tutorial step opens.
            if (UpdateBurnClosing(*this, world, step) && FindScreen(kScreenMainMenu) == nullptr) {
                if (world != nullptr) world->RefreshHintType();
                const PlayerProfile* profile = CurrentProfile();
                if (g_CurrentBook == 0 && profile != nullptr && profile->TutorialNextStep > 0 &&
                    g_ScreenManager != nullptr) {
                    g_ScreenManager->OpenTutorialByNumber(profile->TutorialNextStep);
                }
            }
            break;
        default:
            break;
    }
    previousPhase = phase;

    SetBackdropAlpha(opacity);
    panelAlpha = IconAlpha();
    UpdateSparks(step, device);
    return kStatusOk;
}

// ---- Choosing ----------------------------------------------------------------------------------------

void ChapterScreen::AutoPickForTutorial() {
    tutorialPending = 0;
    const PlayerProfile* profile = CurrentProfile();
    if (profile != nullptr && g_CurrentBook == 0) {
        const int32_t next = profile->TutorialNextStep;
        const int32_t last = profile->TutorialLastStep;
        if (g_ScreenManager != nullptr && (next >= 0 || ((last == 9 || last == 10) && next == -1))) {
            g_ScreenManager->SetBlockOnClick(1);
        }
        if (next == 10 || (next < 0 && last == 9)) {
            if (g_ScreenManager != nullptr) g_ScreenManager->OpenTutorialByNumber(10);
            return;
        }
    }
    if (hoveredCard >= 0) ChooseCard(hoveredCard, false);
}

// An unknown title or a level failing HasCurrentLevel returns early with the phase unchanged. Only
// a click resets minigame replay and hint timers and plays the click sound. On success the level
// is shown and stepped once by the manager's time factor, sparks burst and the fade-out starts.
void ChapterScreen::ChooseCard(int32_t card, bool click) {
    ScreenWorld* world = World();
    chosenCard = card;
    if (world == nullptr) return;
    if (click) {
        world->SetMinigameReplay(0);
        world->ClearHintTimers();
    }
    const int32_t index = world->FindLevelIndex(sceneTitles[static_cast<size_t>(card)]);
    if (index < 0) return;
    world->ClearTextBalloons();
    world->CloseCurrentLevel();
    world->SetCurrentLevelIndex(index);
    if (world->HasCurrentLevel() == 0) return;
    Vector3 light;
    if (click && LightCentre(card, &light)) PlayChapterSound(kSoundMenuClick, light);
    world->ResetHintReminders();
    world->StartScreenTransition();
    world->ShowCurrentLevel();
    world->StepCurrentLevel(g_ScreenManager != nullptr ? g_ScreenManager->GetTimeFactor() : 0.0f);

    // Below 1024 pixels wide the count is divided by 1.28, e.g. 64 becomes 50; unlike
    // ScaledSparkCount, a wide frame adds none.
    int32_t n = 60 + RandomInt(10);
    if (BackBufferWidth() < 1024.0f) n = static_cast<int32_t>(RoundToNearest(static_cast<float>(n) / 1.28f));
    for (int32_t k = 0; k < n; ++k) {
        const float u = 429.0f + RandomFloat(331.0f);
        const float v = 60.0f + 118.0f * static_cast<float>(card) + RandomFloat(118.0f);
        auto spark = std::make_unique<SparkParticle>(CardPoint(u, v), 10.0f, 1);
        spark->animation = g_SparkleAnimation;
        spark->blendFlag = 0;
        spark->life = RandomFloat(0.2f);
        spark->lifeRate = 0.75f + RandomFloat(0.25f);
        spark->scaleRate = -spark->scaleRate;
        spark->scale = 1.0f + RandomFloat(0.75f);
        spark->alpha = 1.0f;
        spark->velocity = spark->velocity * 1.3f;
        AddSpark(std::move(spark));
    }
    // Hover state is cleared, but chosenCard keeps the chosen row lit during the fade-out, because
    // OnMouseMove stops resetting it once Tracking is false.
    phase = kPhaseFadingOut;
    gameEvent = 0;
    hoveredCard = -1;
    backHovered = 0;
    replayHovered = 0;
}

// Starts the fade-out and makes sure an open main menu sits beneath. If none exists, or the one
// found is marked closed, a new one is inserted at position 0, already fully opaque and active.
void ChapterScreen::Leave() {
    phase = kPhaseFadingOut;
    gameEvent = 0;
    if (ScreenWorld* world = World()) world->StartScreenTransition();
    Screen* menu = FindScreen(kScreenMainMenu);
    if (g_ScreenManager == nullptr || (menu != nullptr && menu->closed == 0)) return;
    if (Screen* inserted = g_ScreenManager->InsertScreen(0, kScreenMainMenu, nullptr)) {
        inserted->opacity = 1.0f;
        inserted->backdropAlpha = 1.0f;
        inserted->phase = kPhaseActive;
    }
}

// ---- Input -------------------------------------------------------------------------------------------

int32_t ChapterScreen::OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    if (replayRunning != 0) return kStatusFail;
    // Moves reach the main menu below even when this page isn't tracking them.
    if (Screen* menu = FindScreen(kScreenMainMenu)) menu->OnMouseMove(x, y, dx, dy);
    if (!Tracking()) return kStatusFail;
    const int32_t oldCard = hoveredCard;
    const int32_t oldBack = backHovered;
    const int32_t oldReplay = replayHovered;
    // Hover state is rebuilt on each move; clearing chosenCard makes the light follow the hover.
    hoveredCard = -1;
    chosenCard = -1;
    backHovered = 0;
    replayHovered = 0;

    const PlayerProfile* profile = CurrentProfile();
    // While the tutorial is pending in book 0, hover is forced instead of read from the pointer. A
    // next step of 0..9 picks card 0, above 10 card 1. With no next step, a last step below 9
    // picks card 0, 10..12 card 1, and 9 falls through to the pointer.
    if (tutorialPending != 0 && g_CurrentBook == 0 && profile != nullptr && profile->TutorialNextStep != 10) {
        const int32_t next = profile->TutorialNextStep;
        const int32_t last = profile->TutorialLastStep;
        if (next >= 0) hoveredCard = next < 10 ? 0 : 1;
        if (hoveredCard < 0 && last != 9) {
            if (last < 9) hoveredCard = 0;
            if (last >= 10 && last <= 12) hoveredCard = 1;
        }
        // A forced hover returns without sounds or button checks.
        if (hoveredCard >= 0) return kStatusOk;
    }

    const MenuFrame frame = CurrentMenuFrame();
    int32_t u = 0;
    int32_t v = 0;
    if (frame.wide != 0) {
        // On a wide frame the pointer is first shifted left by 320/2560 of the back buffer width
        // (160 pixels at 1280 wide), then divided by the frame scale.
        const auto shifted = static_cast<float>(static_cast<int32_t>(
            static_cast<float>(x) - RoundToNearest(BackBufferWidth() * 320.0f / 2560.0f)));
        u = static_cast<int32_t>(shifted / frame.sx);
        v = static_cast<int32_t>(static_cast<float>(y) / frame.sy);
    } else {
        u = static_cast<int32_t>(static_cast<float>(x) / frame.sx);
        v = static_cast<int32_t>(static_cast<float>(y) / frame.sy);
    }
    const bool audible = AloneOnStack();
    const auto fu = static_cast<float>(u);
    const auto fv = static_cast<float>(v);
    // Finished scenes are skipped, so their cards can't be hovered or chosen. The first unfinished
    // card containing the point wins, and the buttons are then not tested.
    for (size_t i = 0; i < sceneTitles.size(); ++i) {
        if (i < doneFlags.size() && doneFlags[i] != 0) continue;
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        CardBox(static_cast<int32_t>(i), &left, &top, &right, &bottom);
        if (fu < left || fu >= right || fv < top || fv >= bottom) continue;
        hoveredCard = static_cast<int32_t>(i);
        Vector3 light;
        // The toggle sound plays only when the hovered card changes and this is the only screen.
        if (hoveredCard != oldCard && audible && LightCentre(hoveredCard, &light)) {
            PlayChapterSound(kSoundMenuToggle, light);
        }
        return kStatusOk;
    }
    if (ButtonHit(kChapterButtonReplay, u, v)) {
        replayHovered = 1;
        if (oldReplay == 0 && audible) PlayChapterSound(kSoundMenuToggleMisc, ButtonCentre(kChapterButtonReplay));
    }
    if (ButtonHit(kChapterButtonBack, u, v)) {
        backHovered = 1;
        if (oldBack == 0 && audible) PlayChapterSound(kSoundMenuToggleMisc, ButtonCentre(kChapterButtonBack));
    }
    return kStatusOk;
}

// A click during fade-in completes the opening; below 0.5 backdrop alpha the click is used up,
// otherwise it goes on to act on the page. A click during fade-out skips the closing.
int32_t ChapterScreen::OnMouseDown(int32_t x, int32_t y, int32_t /*flags*/) {
    if (tutorialPending != 0) return kStatusOk;
    switch (phase) {
        case kPhaseFadingIn: {
            const bool early = backdropAlpha < 0.5f;
            RefreshCardStates();
            CompleteOpening();
            backdropAlpha = 1.0f;
            if (early) return kStatusOk;
            break;
        }
        case kPhaseFadingOut:
            SkipClosing();
            return kStatusOk;
        case kPhaseActive:
            break;
        default:
            return kStatusFail;
    }
    // Redoes hit testing at the click point, so a click acts on fresh hover state even without a
    // prior move.
    OnMouseMove(x, y, 0, 0);
    CloseRequestedScreens();
    if (hoveredCard >= 0) {
        ChooseCard(hoveredCard, true);
    } else if (replayHovered != 0) {
        int32_t w = 0;
        int32_t h = 0;
        // The picture size serves only as a presence check before the click sound.
        if (PictureSize(kButtons[kChapterButtonReplay].picture, &w, &h)) {
            PlayChapterSound(kSoundMenuClickMisc, ButtonCentre(kChapterButtonReplay));
        }
        Screen* comics = FindScreen(kScreenComics);
        // The comics screen is pushed only if none is open; replayRunning then stops hover, sparks
        // and active-phase work.
        if (g_ScreenManager != nullptr && (comics == nullptr || comics->closed != 0)) {
            if (auto* pushed = dynamic_cast<ComicsScreen*>(g_ScreenManager->PushScreen(kScreenComics, this))) {
                pushed->closeChapter = 1;
            }
            replayRunning = 1;
        }
    } else if (backHovered != 0) {
        int32_t w = 0;
        int32_t h = 0;
        if (PictureSize(kButtons[kChapterButtonBack].picture, &w, &h)) {
            PlayChapterSound(kSoundMenuClickMisc, ButtonCentre(kChapterButtonBack));
        }
        Leave();
    }
    return kStatusOk;
}

// Any key completes the opening or skips the closing, with no early-fade check as the mouse has.
// While active only Escape acts, leaving for the main menu.
int32_t ChapterScreen::OnKeyDown(uint16_t key) {
    if (tutorialPending != 0) return kStatusOk;
    switch (phase) {
        case kPhaseFadingIn:
            RefreshCardStates();
            CompleteOpening();
            return kStatusOk;
        case kPhaseFadingOut:
            SkipClosing();
            return kStatusOk;
        case kPhaseActive:
            if (key == kKeyEscape) {
                CloseRequestedScreens();
                Leave();
            }
            return kStatusOk;
        default:
            return kStatusFail;
    }
}

// ---- Drawing -----------------------------------------------------------------------------------------

int32_t ChapterScreen::RenderFirstPass(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    // Both passes draw nothing until the constructor sets opaque.
    if (opaque == 0) return kStatusOk;
    DrawBurnTransition(*this, World(), backgroundTexture, device);
    // During the comics replay the background is drawn here, because the second pass then skips
    // all its own drawing except the sparks.
    if (replayRunning != 0 && g_ScreenManager != nullptr && g_Application != nullptr) {
        backgroundWidth = BackBufferWidth();
        backgroundHeight = BackBufferHeight();
        if (Texture* background = g_Application->GetTextureManager().GetTexture(backgroundTexture)) {
            g_ScreenManager->DrawImage(device, 0, centre.x, centre.y, backgroundWidth, backgroundHeight, background,
                                       255, 255, 255, 1.0f, 0);
        }
    }
    return kStatusOk;
}

int32_t ChapterScreen::RenderSecondPass(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (opaque == 0) return kStatusOk;
    backgroundWidth = BackBufferWidth();
    backgroundHeight = BackBufferHeight();
    ScreenManager* renderer = g_ScreenManager;
    if (replayRunning == 0 && renderer != nullptr && g_Application != nullptr) {
        TextureManager& textures = g_Application->GetTextureManager();
        const MenuFrame frame = CurrentMenuFrame();
        const float csx = frame.sx * kCardScale;
        const float csy = frame.sy * kCardScale;
        if (Texture* background = textures.GetTexture(backgroundTexture)) {
            // While active the background uses backdropAlpha directly. Otherwise it appears only
            // from 0.7, with 0.7..1.0 remapped to 0..1; e.g. 0.85 gives 0.5.
            const float alpha = phase == kPhaseActive
                                    ? backdropAlpha
                                    : (backdropAlpha >= 0.7f ? (backdropAlpha - 0.7f) / 0.3f : -1.0f);
            if (alpha >= 0.0f) {
                renderer->QueueImage(device, 0, centre.x, centre.y, backgroundWidth, backgroundHeight, background, 255,
                                     255, 255, alpha, 0);
            }
        }
        const float a = IconAlpha();
        // Queues a named picture with its top-left at (lx, ly) times the scale plus the frame
        // offset, sized by its own pixels times the same scale; missing pictures are skipped.
        const auto queueLayout = [&](const char* name, float lx, float ly, float alpha, int32_t blend, float scaleX,
                                     float scaleY) {
            Texture* picture = textures.FindTexture(name);
            if (picture == nullptr) return;
            renderer->QueueImage(device, blend, lx * scaleX + frame.offset, ly * scaleY,
                                 static_cast<float>(picture->GetWidth()) * scaleX,
                                 static_cast<float>(picture->GetHeight()) * scaleY, picture, 255, 255, 255, alpha, 0);
        };
        if (a > 0.0f) {
            for (size_t i = 0; i < cardStates.size(); ++i) {
                const int32_t state = cardStates[i];
                // kCardMissing and anything outside 0..3 draw no icon.
                if (state < 0 || state > 3) continue;
                // Icons step 151.04 per row, which is 118 * kCardScale, matching the card pitch.
                queueLayout(kStateIcons[state], 753.0f, 175.0f + 151.04f * static_cast<float>(i), a, 0, frame.sx,
                            frame.sy);
            }
        }
        if (Texture* stamp = textures.FindTexture(kStamp)) {
            for (size_t i = 0; i < doneFlags.size() && i < stampPlacements.size(); ++i) {
                // Stamps appear only on scenes that were done when the screen was built.
                if (doneFlags[i] == 0) continue;
                const Vector3& p = stampPlacements[i];
                renderer->QueueTextureSprite(device, 0, p.x * frame.sx + frame.offset, p.y * frame.sy,
                                             128.0f * std::min(frame.sx, frame.sy), p.z, stamp, 255, 255, 255, 0,
                                             a * 0.6f);
            }
        }
        if (replayHovered != 0) {
            queueLayout(kButtons[kChapterButtonReplay].picture, kButtons[0].x, kButtons[0].y, a, 3, frame.sx, frame.sy);
        }
        if (backHovered != 0) {
            queueLayout(kButtons[kChapterButtonBack].picture, kButtons[1].x, kButtons[1].y, a, 3, frame.sx, frame.sy);
        }
        // Hover wins; otherwise the chosen card stays lit through the fade-out.
        const int32_t lit = hoveredCard >= 0 ? hoveredCard : chosenCard;
        if (lit >= 0) {
            const float row = 118.0f * static_cast<float>(lit);
            // The light and glow use the card scale, while the buttons use only the frame scale.
            queueLayout(kLight, 428.0f, 32.0f + row, a * 0.7f, 3, csx, csy);
            const int32_t glow = g_Application->GetAnimationManager().FindByName(kGlowAnimation);
            const Vector3 at = CardPoint(509.0f, 122.0f + row);
            const float size = 190.0f * std::min(csx, csy);
            // Two glow layers turn in opposite directions with glowPhase, each with its own tint
            // and angle offset.
            renderer->QueueAnimSprite(device, 3, at.x, at.y, size, glowPhase * kTwoPi + 0.55f * kPi / 2.0f, glow, 0.2f,
                                      255, 220, 0, 0, a * 0.16f);
            renderer->QueueAnimSprite(device, 3, at.x, at.y, size, -glowPhase * kTwoPi, glow, 0.8f, 255, 147, 50, 0,
                                      a * 0.16f);
            // During the fade-out a second light is queued with alpha (backdropAlpha - 0.5) / 0.5;
            // e.g. 0.8 gives 0.6.
            if (phase == kPhaseFadingOut && backdropAlpha >= 0.5f) {
                queueLayout(kLight, 428.0f, 32.0f + row, (backdropAlpha - 0.5f) / 0.5f, 3, csx, csy);
            }
        }
    }
    // Sparks are drawn even while the replay hides the rest of this pass.
    DrawSparks(device);
    return kStatusOk;
}
