/*
 * Plays the comic animations of the current book, one after another, with random scratch strips
 * and a cover comic drawn over them. If g_CurrentBook is outside 0..6, it plays a single blank
 * comic instead. Update runs a phase machine: the page-burn opening while fading in, then active
 * play where comicTime walks through the comics, then the page-burn closing while fading out.
 * EndSequence decides what follows the last comic. During play the music is held at 0.4 of the
 * profile's sound volume, and the destructor restores the profile's music volume. Key and mouse
 * input can jump to the last comic only once activeTime reaches 5.
 */
#include "flow/comics_screen.h"

#include <algorithm>
#include <iterator>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "flow/chapter_screen.h"
#include "flow/game_flow.h"
#include "flow/menu_frame.h"
#include "flow/page_burn.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "platform/cp1251.h"
#include "sound/sound_system.h"

namespace {

// ASCII code of Escape; in the active phase only this key serves the pending close requests.
constexpr int32_t kKeyEscape = 27;
// Drawn at time 0 over every frame of the comics, after the scratches.
constexpr const char* kCoverComic = "data\\Komix\\black01.anm";
// Full-screen layer used for the fade overlay during the fades and for the leaving fade.
constexpr const char* kOverlayTexture = "black01.png";
// ComicScratch::frame comes from RandomInt(5) and indexes this array, so the array must hold an
// entry for every value that call can return.
constexpr const char* kScratchTextures[5] = {"data\\effect\\old_mov01.png", "data\\effect\\old_mov02.png",
                                             "data\\effect\\old_mov03.png", "data\\effect\\old_mov04.png",
                                             "data\\effect\\old_mov05.png"};

// Each book opens with the same start comic and ends with its own title comic; kSequences picks
// one of these lists by book index.
constexpr const char* kBook0[] = {"data\\Komix\\start01.anm", "data\\Komix\\01.anm", "data\\Komix\\02.anm",
                                  "data\\Komix\\03.anm",      "data\\Komix\\04.anm", "data\\Komix\\05.anm",
                                  "data\\Komix\\06.anm",      "data\\Komix\\07.anm", "data\\Komix\\08.anm",
                                  "data\\Komix\\Title_01.anm"};
constexpr const char* kBook1[] = {"data\\Komix\\start01.anm", "data\\Komix\\09.anm", "data\\Komix\\10.anm",
                                  "data\\Komix\\11.anm",      "data\\Komix\\12.anm", "data\\Komix\\12_1.anm",
                                  "data\\Komix\\Title_02.anm"};
constexpr const char* kBook2[] = {"data\\Komix\\start01.anm", "data\\Komix\\13.anm", "data\\Komix\\14.anm",
                                  "data\\Komix\\15.anm",      "data\\Komix\\16.anm", "data\\Komix\\Title_03.anm"};
constexpr const char* kBook3[] = {"data\\Komix\\start01.anm", "data\\Komix\\17.anm", "data\\Komix\\18.anm",
                                  "data\\Komix\\19.anm",      "data\\Komix\\20.anm", "data\\Komix\\Title_04.anm"};
constexpr const char* kBook4[] = {"data\\Komix\\start01.anm", "data\\Komix\\21.anm", "data\\Komix\\22.anm",
                                  "data\\Komix\\Title_05.anm"};
constexpr const char* kBook5[] = {"data\\Komix\\start01.anm", "data\\Komix\\23.anm", "data\\Komix\\24.anm",
                                  "data\\Komix\\25.anm",      "data\\Komix\\26.anm", "data\\Komix\\27.anm",
                                  "data\\Komix\\Title_06.anm"};
constexpr const char* kBook6[] = {"data\\Komix\\start01.anm", "data\\Komix\\28.anm", "data\\Komix\\29.anm",
                                  "data\\Komix\\Title_07.anm"};
// Fallback list used when g_CurrentBook has no entry in kSequences.
constexpr const char* kBlank[] = {"data\\Komix\\blank.anm"};
// Ending list that BuildEndingComics swaps in; it starts with the shared start comic and has no
// title comic.
constexpr const char* kEnding[] = {"data\\Komix\\start01.anm", "data\\Komix\\30.anm", "data\\Komix\\31.anm",
                                   "data\\Komix\\32.anm",      "data\\Komix\\33.anm", "data\\Komix\\34.anm",
                                   "data\\Komix\\35.anm",      "data\\Komix\\36.anm", "data\\Komix\\37.anm",
                                   "data\\Komix\\38.anm",      "data\\Komix\\39.anm"};

// Pointer-and-length view of one name array, so books of different lengths fit in one table.
struct Sequence {
    const char* const* names;
    size_t count;
};
// Indexed by g_CurrentBook; the constructor's 0..6 bound check matches these seven entries.
constexpr Sequence kSequences[7] = {
    {kBook0, std::size(kBook0)}, {kBook1, std::size(kBook1)}, {kBook2, std::size(kBook2)},
    {kBook3, std::size(kBook3)}, {kBook4, std::size(kBook4)}, {kBook5, std::size(kBook5)},
    {kBook6, std::size(kBook6)},
};

// Null when there is no screen manager; every caller checks the result before use.
ScreenWorld* World() { return g_ScreenManager != nullptr ? &g_ScreenManager->World() : nullptr; }

PlayerProfile* CurrentProfile() {
    return g_Application != nullptr ? g_Application->GetProfile(g_Application->GetCurrentProfileIndex()) : nullptr;
}

// Without an application, layout falls back to a 1024 x 768 back buffer.
int32_t BackBufferWidth() { return g_Application != nullptr ? g_Application->GetWidth() : 1024; }
int32_t BackBufferHeight() { return g_Application != nullptr ? g_Application->GetHeight() : 768; }

// Returns -1 without an application; TextureOf then gets -1 as its id.
int32_t TextureId(const char* name) {
    return g_Application != nullptr ? g_Application->GetTextureManager().FindByName(name) : -1;
}

Texture* TextureOf(int32_t id) {
    return g_Application != nullptr ? g_Application->GetTextureManager().GetTexture(id) : nullptr;
}

// Each comic is loaded, its resources prepared and its sounds bound before it is returned, so the
// lists hold only comics ready to draw.
std::unique_ptr<Comic> MakeComic(const char* name) {
    auto comic = std::make_unique<Comic>(name);
    comic->Load();
    comic->PrepareResources();
    comic->BindSounds();
    return comic;
}

void DropHeldItem() {
    if (ScreenWorld* world = World()) world->DropHeldItem();
}

}  // namespace

// Each scratch picks a random strip image and column. Its alpha is 0.4 plus RandomFloat(0.3), and
// its speed is 4 plus RandomFloat(2). Since progress grows by step times speed, a scratch with
// speed 5 is removed once its steps add up to 0.2.
ComicScratch::ComicScratch(int32_t screenWidth)
    : frame(RandomInt(5)),
      x(static_cast<float>(RandomInt(screenWidth))),
      alpha(RandomFloat(0.3f) + 0.4f),
      speed(RandomFloat(2.0f) + 4.0f) {}

// Rendering is enabled (opaque = 1) and the background is sized to the back buffer. Any held item
// is dropped and a world transition started before the cover and the book's comics are built.
ComicsScreen::ComicsScreen() : Screen(kScreenComics) {
    scratches.reserve(200);
    comics.reserve(10);
    opaque = 1;
    veil = 0;
    backgroundTexture = TextureId(kOverlayTexture);
    centre = Vector3(0.0f, 0.0f, 0.0f);
    backgroundWidth = static_cast<float>(BackBufferWidth());
    backgroundHeight = static_cast<float>(BackBufferHeight());
    DropHeldItem();
    if (ScreenWorld* world = World()) world->StartScreenTransition();
    cover = MakeComic(kCoverComic);
    // A book index without an entry plays the blank comic, so comics is never empty after
    // construction.
    if (g_CurrentBook >= 0 && g_CurrentBook < 7) {
        const Sequence& sequence = kSequences[g_CurrentBook];
        BuildComics(sequence.names, sequence.count);
    } else {
        BuildComics(kBlank, std::size(kBlank));
    }
}

// Puts the music back to the profile's level. For example, MusicVolume 0.5 with g_MusicMaxVolume
// 1000 gives 500.
ComicsScreen::~ComicsScreen() {
    if (const PlayerProfile* profile = CurrentProfile()) {
        SetMusicVolume(static_cast<int32_t>(
            RoundToNearest(static_cast<float>(g_MusicMaxVolume) * profile->MusicVolume)));
    }
}

// Appends to comics without clearing it; callers that replace the list clear it first.
void ComicsScreen::BuildComics(const char* const* names, size_t count) {
    for (size_t i = 0; i < count; ++i) comics.push_back(MakeComic(names[i]));
}

// Frees the old comics' textures before dropping them. Setting endingSequence makes EndSequence
// lead to the main menu and keeps activeTime at 0, so the ending cannot be skipped.
void ComicsScreen::BuildEndingComics() {
    for (const auto& comic : comics) comic->ReleaseTextures();
    comics.clear();
    endingSequence = 1;
    BuildComics(kEnding, std::size(kEnding));
}

// After a resize, moves every live scratch to a new random column within the new width and
// re-sizes the background to the back buffer.
int32_t ComicsScreen::Layout() {
    for (const auto& scratch : scratches) scratch->x = static_cast<float>(RandomInt(BackBufferWidth()));
    centre = Vector3(0.0f, 0.0f, 0.0f);
    backgroundWidth = static_cast<float>(BackBufferWidth());
    backgroundHeight = static_cast<float>(BackBufferHeight());
    return kStatusOk;
}

// ---- Sound levels ------------------------------------------------------------------------------------

void ComicsScreen::SetMusicVolume(int32_t volume) {
    // Each of these three helpers does nothing without an application or sound system; they are
    // virtual so the sound calls can be replaced.
    if (SoundSystem* sounds = g_Application != nullptr ? g_Application->GetSoundSystem() : nullptr) {
        sounds->SetMusicVolume(volume);
    }
}

void ComicsScreen::SetSoundVolume(int32_t volume) {
    if (SoundSystem* sounds = g_Application != nullptr ? g_Application->GetSoundSystem() : nullptr) {
        sounds->SetSoundVolume(volume);
    }
}

void ComicsScreen::StopAllSounds() {
    if (SoundSystem* sounds = g_Application != nullptr ? g_Application->GetSoundSystem() : nullptr) {
        sounds->StopAllSounds();
    }
}

// Music level during play is g_MusicMaxVolume times 0.4 times the sound volume. For example, 1000
// and 0.5 give 200. With no profile or a zero sound volume, the music is left unchanged.
void ComicsScreen::MusicWhilePlaying() {
    const PlayerProfile* profile = CurrentProfile();
    if (profile == nullptr || !(profile->SoundVolume > 0.0f)) return;
    const float comicLevel = 0.4f * profile->SoundVolume;
    SetMusicVolume(static_cast<int32_t>(RoundToNearest(static_cast<float>(g_MusicMaxVolume) * comicLevel)));
}

// Blends linearly from the profile's music level at alpha 0 to the comic level at alpha 1. For
// example, music 0.8, sound 0.5 (comic level 0.2), alpha 0.5 and maximum 1000 give ((0.2 - 0.8) *
// 0.5 + 0.8) * 1000 = 500.
void ComicsScreen::MusicWhileFading(float alpha) {
    const PlayerProfile* profile = CurrentProfile();
    if (profile == nullptr || !(profile->SoundVolume > 0.0f)) return;
    const float comicLevel = 0.4f * profile->SoundVolume;
    const float m = profile->MusicVolume;
    SetMusicVolume(
        static_cast<int32_t>(RoundToNearest(((comicLevel - m) * alpha + m) * static_cast<float>(g_MusicMaxVolume))));
}

// ---- Update ------------------------------------------------------------------------------------------

void ComicsScreen::ServeRequests() {
    // Pairs each close flag with the screen it closes. A set flag marks that screen closed if it
    // is found and is then cleared, so each request is served at most once, even when the screen
    // is absent.
    const struct {
        int32_t* request;
        int32_t id;
    } requests[] = {{&closeLoading, kScreenLoading}, {&closeChapter, kScreenChapter}, {&closeMainMenu, kScreenMainMenu}};
    for (const auto& r : requests) {
        if (*r.request == 0) continue;
        if (Screen* screen = g_ScreenManager != nullptr ? g_ScreenManager->FindScreen(r.id) : nullptr) screen->closed = 1;
        *r.request = 0;
    }
}

// Every 1/20 of step time a batch of scratches is spawned. The batch size is the width times
// (RandomInt(3) + 2) over 1024. At a width of 1024 that is RandomInt(3) + 2 scratches; at 2048 it
// is twice that.
void ComicsScreen::UpdateScratches(float step) {
    scratchAccumulator += step * 20.0f;
    if (scratchAccumulator >= 1.0f) {
        scratchAccumulator = 0.0f;
        const auto count = static_cast<int32_t>(
            RoundToNearest(static_cast<float>(BackBufferWidth()) * static_cast<float>(RandomInt(3) + 2) / 1024.0f));
        for (int32_t i = 0; i < count; ++i) scratches.push_back(std::make_unique<ComicScratch>(BackBufferWidth()));
    }
    // The index is advanced only when the scratch is kept, so erasing never skips the element that
    // slides into slot i.
    for (size_t i = 0; i < scratches.size();) {
        scratches[i]->progress += step * scratches[i]->speed;
        if (scratches[i]->progress >= 1.0f) {
            scratches.erase(scratches.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Switches the world to the level named by kFirstScene. It gives up silently if there is no world,
// no such level, or no current level after selecting it. Otherwise it shows the level and steps it
// once, using the manager's time factor (0 without a manager).
void ComicsScreen::EnterFirstScene() {
    ScreenWorld* world = World();
    if (world == nullptr) return;
    static constexpr const auto& kFirstScene = "Немо. Рубка"_cp1251;
    const int32_t index = world->FindLevelIndex(kFirstScene.c_str());
    if (index < 0) return;
    world->ClearTextBalloons();
    world->CloseCurrentLevel();
    world->SetCurrentLevelIndex(index);
    if (world->HasCurrentLevel() == 0) return;
    world->ResetCameraTurning();
    world->StartScreenTransition();
    world->ShowCurrentLevel();
    world->StepCurrentLevel(g_ScreenManager != nullptr ? g_ScreenManager->GetTimeFactor() : 0.0f);
}

// Clears the profile's pending-comic flag, then chooses one of three endings. With tutorialPending
// set, it enters the first scene and fades out. With endingSequence set, it fades out over a main
// menu. Otherwise it starts the leaving fade that UpdateLeaving runs.
void ComicsScreen::EndSequence() {
    if (PlayerProfile* profile = CurrentProfile()) profile->ComicPending = 0;
    ScreenWorld* world = World();
    if (tutorialPending != 0) {
        EnterFirstScene();
        phase = kPhaseFadingOut;
        gameEvent = 0;
        if (world != nullptr) world->StartScreenTransition();
    } else if (endingSequence != 0) {
        phase = kPhaseFadingOut;
        gameEvent = 0;
        if (world != nullptr) world->StartScreenTransition();
        Screen* menu = g_ScreenManager != nullptr ? g_ScreenManager->FindScreen(kScreenMainMenu) : nullptr;
        if (g_ScreenManager != nullptr && (menu == nullptr || menu->closed != 0)) {
            if (Screen* inserted = g_ScreenManager->InsertScreen(0, kScreenMainMenu, nullptr)) {
                inserted->opacity = 1.0f;
                inserted->backdropAlpha = 1.0f;
                inserted->phase = kPhaseActive;
            }
        }
    } else {
        // From here on, Update calls UpdateLeaving instead of advancing comics, and cursorAlpha
        // counts the leave from 0 to 1.
        cursorShown = 1;
        cursorAlpha = 0.0f;
    }
}

// cursorAlpha rises by twice the step, so the whole leave takes half a unit of step time. In the
// first half, sound fades from full to 0 and music returns from the comic level to the profile
// level. For example, at 0.25 (f = 0.5) with sound 0.5 and music 0.8, sound is 250 and music is
// 500 of 1000.
void ComicsScreen::UpdateLeaving(float step) {
    const float previous = cursorAlpha;
    cursorAlpha += step * 2.0f;
    const PlayerProfile* profile = CurrentProfile();
    const float m = profile != nullptr ? profile->MusicVolume : 0.0f;
    const float s = profile != nullptr ? profile->SoundVolume : 0.0f;
    const float comicLevel = 0.4f * s;
    const auto maxMusic = static_cast<float>(g_MusicMaxVolume);
    if (cursorAlpha < 0.5f) {
        const float f = cursorAlpha / 0.5f;
        if (profile != nullptr) {
            SetSoundVolume(static_cast<int32_t>(RoundToNearest((1.0f - f) * s * 1000.0f)));
            SetMusicVolume(static_cast<int32_t>(RoundToNearest(((1.0f - f) * (comicLevel - m) + m) * maxMusic)));
        }
    } else {
        // All sounds are stopped once, on the step that crosses 0.5; the following steps only hold
        // the full levels.
        if (previous < 0.5f) StopAllSounds();
        if (profile != nullptr) {
            SetSoundVolume(static_cast<int32_t>(RoundToNearest(s * 1000.0f)));
            SetMusicVolume(static_cast<int32_t>(RoundToNearest(maxMusic * m)));
        }
    }
    // The chapter screen is pushed only on the step that crosses 1, because previous must still be
    // below 1. It is told to close this screen; later steps only clamp the value.
    if (cursorAlpha >= 1.0f && previous < 1.0f) {
        cursorAlpha = 1.0f;
        Screen* pushed = g_ScreenManager != nullptr ? g_ScreenManager->PushScreen(kScreenChapter, this) : nullptr;
        if (auto* chapter = dynamic_cast<ChapterScreen*>(pushed)) chapter->closeComics = 1;
    } else if (cursorAlpha > 1.0f) {
        cursorAlpha = 1.0f;
    }
}

// Clears the magnifier, advances the scratches and runs the current phase. Afterwards the backdrop
// alpha follows opacity and the panel alpha is derived from it.
int32_t ComicsScreen::Update(float step, gfx::Device* device) {
    ScreenWorld* world = World();
    if (world != nullptr) world->ClearMagnifier();
    UpdateScratches(step);

    switch (phase) {
        case kPhaseFadingIn:
            DropHeldItem();
            // Once the burn opening reports kBurnShown, CompleteOpening ends the fade-in.
            if (UpdateBurnOpening(*this, world, step) == kBurnShown) CompleteOpening();
            MusicWhileFading(opacity);
            break;
        case kPhaseActive: {
            // Capped at 5 because only the 4-second hint and the 5-second skip thresholds read it;
            // during the ending it stays at 0.
            activeTime = endingSequence != 0 ? 0.0f : std::min(activeTime + step, 5.0f);
            ServeRequests();
            DropHeldItem();
            opacity = 1.0f;
            if (cursorShown != 0) {
                UpdateLeaving(step);
                break;
            }
            // An index past the list gives a null comic, which ends the sequence instead of
            // drawing.
            Comic* comic = currentComic >= 0 && currentComic < static_cast<int32_t>(comics.size())
                               ? comics[static_cast<size_t>(currentComic)].get()
                               : nullptr;
            MusicWhilePlaying();
            if (comic == nullptr) {
                EndSequence();
                break;
            }
            if (world != nullptr) world->SetTransitionRunning(0);
            comicTime += step;
            const float duration = comic->GetDuration();
            // On reaching a comic's duration, the next comic starts from 0. On the last comic,
            // time is pinned at its duration so its final frame stays drawn while EndSequence
            // runs.
            if (comicTime >= duration) {
                if (currentComic + 1 < static_cast<int32_t>(comics.size())) {
                    comicTime = 0.0f;
                    ++currentComic;
                } else {
                    comicTime = duration;
                    EndSequence();
                }
            }
            break;
        }
        case kPhaseFadingOut:
            DropHeldItem();
            UpdateBurnClosing(*this, world, step);
            MusicWhileFading(opacity);
            break;
        default:
            break;
    }
    previousPhase = phase;

    const float previous = backdropAlpha;
    backdropAlpha = opacity;
    // The pointer is taken once, on the update where opacity rises through 0.5.
    if (opacity >= 0.5f && previous < 0.5f) TakePointer();
    // Panel alpha is 0 up to opacity 0.5, then rises quadratically. For example, opacity 0.75
    // gives ((0.25) / 0.5)^2 = 0.25.
    panelAlpha = opacity >= 0.5f ? ((opacity - 0.5f) / 0.5f) * ((opacity - 0.5f) / 0.5f) : 0.0f;
    UpdateSparks(step, device);
    return kStatusOk;
}

// Does nothing before 5 seconds of play. Otherwise it moves to the last comic at its full
// duration, so the next active Update ends the sequence, and it also serves the close requests.
void ComicsScreen::SkipToEnd() {
    if (activeTime < 5.0f) return;
    if (!comics.empty()) {
        currentComic = static_cast<int32_t>(comics.size()) - 1;
        comicTime = comics.back()->GetDuration();
    }
    ServeRequests();
}

// ---- Input -------------------------------------------------------------------------------------------

int32_t ComicsScreen::OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    // Mouse moves always reach the main menu screen if one exists. Only the active phase, or a
    // fade-in past half backdrop, reports them as handled.
    if (Screen* menu = g_ScreenManager != nullptr ? g_ScreenManager->FindScreen(kScreenMainMenu) : nullptr) {
        menu->OnMouseMove(x, y, dx, dy);
    }
    if (phase == kPhaseActive || (phase == kPhaseFadingIn && backdropAlpha >= 0.5f)) return kStatusOk;
    return kStatusFail;
}

// A click during the fade-in completes the opening; a click before half backdrop is consumed
// there. A click during the fade-out closes the screen at once. An active click skips and serves
// the requests.
int32_t ComicsScreen::OnMouseDown(int32_t x, int32_t y, int32_t /*flags*/) {
    switch (phase) {
        case kPhaseFadingIn: {
            const bool early = backdropAlpha < 0.5f;
            CompleteOpening();
            backdropAlpha = 1.0f;
            if (early) return kStatusOk;
            break;
        }
        case kPhaseActive:
            break;
        case kPhaseFadingOut:
            opacity = 0.0f;
            closed = 1;
            return kStatusOk;
        default:
            return kStatusFail;
    }
    OnMouseMove(x, y, 0, 0);
    if (activeTime >= 5.0f) SkipToEnd();
    ServeRequests();
    return kStatusOk;
}

// During the fade-in any key completes the opening. During play any key can skip, and only Escape
// also serves the close requests.
int32_t ComicsScreen::OnKeyDown(uint16_t key) {
    switch (phase) {
        case kPhaseFadingIn:
            CompleteOpening();
            return kStatusOk;
        case kPhaseActive:
            if (activeTime >= 5.0f) SkipToEnd();
            if (key == kKeyEscape) ServeRequests();
            return kStatusOk;
        case kPhaseFadingOut:
            opacity = 0.0f;
            closed = 1;
            return kStatusOk;
        default:
            return kStatusFail;
    }
}

// ---- Drawing -----------------------------------------------------------------------------------------

int32_t ComicsScreen::RenderFirstPass(gfx::Device* device) {
    // Draws the burn transition. Once the leave is complete, it covers the screen with the opaque
    // background layer.
    if (device == nullptr) return kStatusFail;
    if (opaque == 0) return kStatusOk;
    DrawBurnTransition(*this, World(), backgroundTexture, device);
    if (cursorShown != 0 && cursorAlpha >= 1.0f && g_ScreenManager != nullptr) {
        backgroundWidth = static_cast<float>(BackBufferWidth());
        backgroundHeight = static_cast<float>(BackBufferHeight());
        g_ScreenManager->DrawImage(device, 0, centre.x, centre.y, backgroundWidth, backgroundHeight,
                                   TextureOf(backgroundTexture), 255, 255, 255, 1.0f, 0);
    }
    return kStatusOk;
}

// Appears after 4 seconds of play with alpha 0.5 * (activeTime - 4), reaching 0.5 at the 5-second
// cap. Its scale keeps a "W" in font 5 at most 20 high and the text within the width minus 100.
void ComicsScreen::DrawSkipHint(gfx::Device* /*device*/) {
    const char* text = g_Application != nullptr ? g_Application->GetText(hintTextId) : nullptr;
    if (!(activeTime > 4.0f) || text == nullptr) return;
    FontManager& fonts = g_Application->GetFontManager();
    const float height = backgroundHeight;
    const float width = backgroundWidth;
    float margin = 10.0f;
    // Screens taller than 600 use a bottom margin of 7 if wide and 50 otherwise; smaller ones use
    // 10.
    if (height > 600.0f) margin = g_Application->IsWideScreen() != 0 ? 7.0f : 50.0f;
    float scale = 1.0f;
    const float h = static_cast<float>(fonts.GetTextHeight(5, "W")) * scale;
    if (h > 20.0f) scale = 20.0f / h;
    const float w = static_cast<float>(fonts.GetTextWidth(5, text)) * scale;
    if (width - 100.0f <= w && w > 0.0f) scale = (width - 100.0f) / w;
    fonts.DrawTextSmooth(5, 0, static_cast<float>(static_cast<int32_t>(width) / 2), height - 20.0f - margin, text,
                         0xFFFFFF, 0.5f * (activeTime - 4.0f), 1, 0, scale);
}

int32_t ComicsScreen::RenderSecondPass(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (opaque == 0) return kStatusOk;
    backgroundWidth = static_cast<float>(BackBufferWidth());
    backgroundHeight = static_cast<float>(BackBufferHeight());
    // Integer halves of the back buffer, so an odd width still gives a whole-pixel centre.
    const Vector3 origin(static_cast<float>(BackBufferWidth() / 2), static_cast<float>(BackBufferHeight() / 2), 0.0f);
    ScreenManager* renderer = g_ScreenManager;
    if (cursorShown == 0 || cursorAlpha < 1.0f) {
        Comic* comic = currentComic >= 0 && currentComic < static_cast<int32_t>(comics.size())
                           ? comics[static_cast<size_t>(currentComic)].get()
                           : nullptr;
        // The comic layer is drawn during play, or during a fade while opacity is at least 0.7;
        // below that only sparks and the leave overlay are drawn.
        const bool drawn = phase == kPhaseActive || opacity >= 0.7f;
        if (drawn) {
            if (comic != nullptr) {
                if (phase == kPhaseActive) {
                    comic->Draw(device, comicTime, 1.0f, origin);
                } else {
                    comic->DrawAtTime(device, 1.0f, 1.0f, origin);
                }
            }
            for (const auto& scratch : scratches) {
                const float p = scratch->progress;
                // Scratch alpha ramps up over the first fifth of its life and down over the last
                // fifth. For example, progress 0.1 and 0.9 both give half alpha.
                const float ramp = p < 0.2f ? p / 0.2f : (p > 0.8f ? (1.0f - p) / 0.2f : 1.0f);
                Texture* texture = TextureOf(TextureId(kScratchTextures[scratch->frame]));
                if (texture == nullptr || renderer == nullptr) continue;
                renderer->QueueImage(device, 0, scratch->x, 0.0f, static_cast<float>(texture->GetWidth()),
                                     backgroundHeight, texture, 255, 255, 255, ramp * scratch->alpha, 0);
            }
            if (cover != nullptr) cover->Draw(device, 0.0f, 1.0f, origin);
            DrawSkipHint(device);
            if (phase != kPhaseActive && renderer != nullptr) {
                // During the fades the overlay covers the comic, with alpha 1 at opacity 0.7
                // falling to 0 at opacity 1.0.
                renderer->QueueImage(device, 0, centre.x, centre.y, backgroundWidth, backgroundHeight,
                                     TextureOf(backgroundTexture), 255, 255, 255, 1.0f - (opacity - 0.7f) / 0.3f, 0);
            }
        }
    }
    DrawSparks(device);
    // The leave overlay darkens with cursorAlpha until it fully hides the comic at 1.
    if (cursorShown != 0 && renderer != nullptr) {
        renderer->QueueImage(device, 0, centre.x, centre.y, backgroundWidth, backgroundHeight,
                             TextureOf(backgroundTexture), 255, 255, 255, cursorAlpha, 0);
    }
    return kStatusOk;
}
