/*
 * Each Update first advances the fades of the music and sound entries the manager already owns,
 * dropping those that finished or whose stream or voice is gone. It then builds a fresh list of
 * wishes (sound id plus screen position) from the open screens, the current book, level, active
 * mini-game and cursor shape. Music is handled directly: unwanted tracks get FadingOut, and
 * missing ones are started through StartMusic. StartSounds then reconciles the wish list with the
 * live sound entries: it repositions matches, fades out the rest and starts voices for leftover
 * wishes. The first manager constructed registers itself in g_AmbientSoundManager, and its
 * destructor clears it.
 */
#include "scene/ambient_sound_manager.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "gui/mouse_cursor.h"
#include "leveldata/scene_object.h"
#include "leveldata/screen_queries.h"
#include "platform/cp1251.h"
#include "render/camera.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "sound/sound_ids.h"
#include "sound/sound_system.h"
#include "sound/sound_voice.h"

namespace {

// Maps a well-known sound to its catalogue id by indexing g_SoundIds with the enum value, so every
// enum value must lie inside that table.
int32_t Id(WellKnownSound sound) {
    return g_SoundIds[static_cast<size_t>(sound)];
}

// Without an application the size is 0, so ScreenCentre is the origin and projections use a
// zero-sized viewport.
int32_t ScreenWidth() {
    return g_Application != nullptr ? g_Application->GetWidth() : 0;
}
int32_t ScreenHeight() {
    return g_Application != nullptr ? g_Application->GetHeight() : 0;
}
// Halves in integers before converting: a width of 1025 gives 512, not 512.5.
Vector3 ScreenCentre() {
    return Vector3(static_cast<float>(ScreenWidth() / 2), static_cast<float>(ScreenHeight() / 2), 0.0f);
}
// The cursor in screen pixels, or the origin when there is no application.
Vector3 MousePosition() {
    if (g_Application == nullptr) return Vector3();
    const MouseCursor& cursor = g_Application->GetMouseCursor();
    return Vector3(static_cast<float>(cursor.GetX()), static_cast<float>(cursor.GetY()), 0.0f);
}
// Projects through the application camera into pixels for the current screen size; with no
// application the result is a default Vector3.
Vector3 ProjectWorldPoint(const Vector3& point) {
    Vector3 screen;
    if (g_Application == nullptr) return screen;
    g_Application->GetCamera().ProjectToScreen(&screen, point.x, point.y, point.z, ScreenWidth(),
                                               ScreenHeight(), 0);
    return screen;
}
// False when the screen queries are absent, so Update then treats every screen as closed and
// reaches the replay or gameplay branch.
bool IsScreenOpen(int32_t id) {
    return g_ScreenQueries != nullptr && g_ScreenQueries->HasScreen(id) != 0;
}

// Music of the chapter cards and the book's own gameplay music; -1 outside the books.
int32_t ChapterMusic(int32_t book) {
    switch (book) {
        case 0:
            return Id(kSoundMainTheme);
        case 1:
            return Id(kSoundRomeoAndJuliet);
        case 2:
            return Id(kSoundTreasureIsland);
        case 3:
            return Id(kSoundHamlet);
        case 4:
            return Id(kSoundIvanhoe);
        case 5:
            return Id(kSoundThreeMusketeers);
        case 6:
            return Id(kSoundSherlockHolmes);
        default:
            return -1;
    }
}
// Book 0 uses kSoundNemo in gameplay while its chapter card uses the main theme; other books share
// one track for both, and -1 passes through for unknown books so StartMusic ignores it.
int32_t BookMusic(int32_t book) {
    return book == 0 ? Id(kSoundNemo) : ChapterMusic(book);
}

// These two cursor-hover sounds bypass fading: FadeSounds and StartSounds set their Fade straight
// to 1 or 0.
bool IsInstantSound(int32_t soundId) {
    return soundId == Id(kSoundOnOverAction) || soundId == Id(kSoundOnOverQuery);
}

// Where a scene sound sits.
enum class Place { Centre, World, ObjectAbove };

// One row of the scene-sound table: the sound is wanted while the book and level name match and
// the optional object condition holds; point is a world position for World, an offset from the
// object's position for ObjectAbove, and unused for Centre.
struct SceneSound {
    int32_t book;
    const char* level;
    WellKnownSound sound;
    Place place;
    Vector3 point;
    // The object whose current state must be one of the states (or, for ObjectAbove, whose
    // position places the sound); null: no condition.
    const char* object;
    const char* state1;
    const char* state2;
};

// Level names are matched byte for byte against Level::Name, including doubled spaces and letter
// case; several rows may name the same level, and then every matching row adds a wish.
const std::array<SceneSound, 25> kSceneSounds = {{
    {0, "Немо. Рубка"_cp1251, kSoundAmbientNemo1, Place::Centre, {}, nullptr, nullptr, nullptr},
    {0,
     "Немо. Комната"_cp1251,
     kSoundAmbientNemo2,
     Place::World,
     {-2.25f, 2.24f, 1.99f},
     nullptr,
     nullptr,
     nullptr},
    {1,
     "Ромео. Двор Джульетты"_cp1251,
     kSoundAmbientRomeo1,
     Place::World,
     {-1.83f, 2.53f, 0.95f},
     nullptr,
     nullptr,
     nullptr},
    {1,
     "Ромео. Двор Джульетты"_cp1251,
     kSoundAmbientRomeo2,
     Place::World,
     {1.88f, 0.65f, 1.37f},
     "P1Фонтан01"_cp1251,
     "Idle04",
     nullptr},
    {1,
     "Ромео. Аптекарь"_cp1251,
     kSoundAmbientRomeo3,
     Place::World,
     {2.48f, 2.24f, 0.34f},
     nullptr,
     nullptr,
     nullptr},
    {1,
     "Ромео. Будуар"_cp1251,
     kSoundAmbientRomeo4,
     Place::World,
     {-2.57f, 2.58f, 0.4f},
     nullptr,
     nullptr,
     nullptr},
    {2,
     "Гулливер. Комната короля"_cp1251,
     kSoundAmbientTreasure1,
     Place::World,
     {0.18f, 2.4f, 3.08f},
     nullptr,
     nullptr,
     nullptr},
    {2,
     "Остров Сокровищ. Таверна"_cp1251,
     kSoundAmbientTreasure2,
     Place::World,
     {1.32f, 2.88f, 2.62f},
     nullptr,
     nullptr,
     nullptr},
    {2,
     "Остров Сокровищ.  Каюта"_cp1251,
     kSoundAmbientTreasure3,
     Place::World,
     {0.0f, 2.91f, 1.59f},
     nullptr,
     nullptr,
     nullptr},
    {2,
     "Остров сокровищ.  Раскопки"_cp1251,
     kSoundAmbientTreasure4,
     Place::World,
     {-0.11f, 1.58f, 0.23f},
     nullptr,
     nullptr,
     nullptr},
    {3, "Гамлет. Двор замка"_cp1251, kSoundAmbientHamlet1, Place::Centre, {}, nullptr, nullptr, nullptr},
    {3,
     "Гамлет. Кладбище"_cp1251,
     kSoundAmbientHamlet2,
     Place::World,
     {-0.22f, 2.5f, 0.68f},
     nullptr,
     nullptr,
     nullptr},
    {4,
     "Айвенго. Первая палатка"_cp1251,
     kSoundAmbientIvanhoe1,
     Place::Centre,
     {},
     nullptr,
     nullptr,
     nullptr},
    {4,
     "Айвенго. Первая палатка"_cp1251,
     kSoundAmbientIvanhoe2,
     Place::World,
     {-2.92f, -1.81f, -0.02f},
     nullptr,
     nullptr,
     nullptr},
    {4,
     "Айвенго. Лес"_cp1251,
     kSoundAmbientIvanhoe2,
     Place::World,
     {-0.09f, -0.56f, 0.2f},
     nullptr,
     nullptr,
     nullptr},
    {4,
     "Айвенго. Лес"_cp1251,
     kSoundAmbientIvanhoe3,
     Place::World,
     {0.0f, 2.36f, 1.59f},
     nullptr,
     nullptr,
     nullptr},
    {4, "Айвенго. Замок"_cp1251, kSoundAmbientIvanhoe4, Place::Centre, {}, nullptr, nullptr, nullptr},
    {5,
     "Три мушкетера.  Комната кардинала"_cp1251,
     kSoundAmbientRomeo4,
     Place::World,
     {-0.05f, 2.31f, 0.52f},
     nullptr,
     nullptr,
     nullptr},
    {5,
     "Три Мушкетера. Таверна"_cp1251,
     kSoundAmbientRomeo4,
     Place::World,
     {0.4f, 2.63f, 0.53f},
     "Костер01"_cp1251,
     "Idle01",
     "Idle04"},
    {5,
     "Три Мушкетера. Де Тревиль"_cp1251,
     kSoundAmbientNemo2,
     Place::World,
     {3.73f, 1.06f, 1.99f},
     "Часы01"_cp1251,
     "Idle05",
     "Idle06"},
    {5,
     "Три Мушкетера. Бастион"_cp1251,
     kSoundAmbientMusketeers1,
     Place::Centre,
     {},
     nullptr,
     nullptr,
     nullptr},
    {6,
     "Холмс. Комната"_cp1251,
     kSoundAmbientRomeo4,
     Place::World,
     {-0.78f, 1.89f, 0.09f},
     nullptr,
     nullptr,
     nullptr},
    {6,
     "Холмс. Холл Баскервилей"_cp1251,
     kSoundAmbientRomeo4,
     Place::World,
     {0.04f, 2.55f, 0.07f},
     nullptr,
     nullptr,
     nullptr},
    {6, "Холмс. Пристань"_cp1251, kSoundAmbientHolmes1, Place::Centre, {}, nullptr, nullptr, nullptr},
    {6,
     "Холмс. Комната Мориарти"_cp1251,
     kSoundAmbientNemo2,
     Place::ObjectAbove,
     {0.0f, 0.0f, 3.2f},
     "БашенныеЧасы01"_cp1251,
     nullptr,
     nullptr},
}};

// The object's current state is its state of one of the names; a missing object or state fails.
bool IsInState(const SceneObject& object, const char* state1, const char* state2) {
    const ObjectState* current = object.GetCurrentState();
    if (current == nullptr) return false;
    // Each given name is resolved with FindState and compared by pointer with the current state; a
    // null name is skipped, so a row with both names null never passes.
    for (const char* name : {state1, state2}) {
        if (name == nullptr) continue;
        const ObjectState* state = object.FindState(name);
        if (state != nullptr && state == current) return true;
    }
    return false;
}

// Appends one wish per table row of the current book and level. A row naming an object that the
// level lacks is dropped for every placement. The state test applies only to World rows, so for
// ObjectAbove the object only supplies the position. Example: the ObjectAbove row adds (0, 0, 3.2)
// to the object's position before projecting, placing the sound 3.2 units above it on z.
template <typename Wishes>
void WantSceneSounds(const Level& level, Wishes& wanted) {
    for (const SceneSound& entry : kSceneSounds) {
        if (entry.book != g_CurrentBook || std::strcmp(entry.level, level.Name.c_str()) != 0) continue;
        const SceneObject* object = entry.object != nullptr ? level.FindObject(entry.object) : nullptr;
        if (entry.object != nullptr && object == nullptr) continue;
        Vector3 at;
        switch (entry.place) {
            case Place::Centre:
                at = ScreenCentre();
                break;
            case Place::World:
                // This continue leaves the switch and moves on to the next row, so no wish is
                // pushed while the object is in another state.
                if (object != nullptr && !IsInState(*object, entry.state1, entry.state2)) continue;
                at = ProjectWorldPoint(entry.point);
                break;
            case Place::ObjectAbove:
                at = ProjectWorldPoint(object->GetPosition() + entry.point);
                break;
        }
        // Two rows with the same sound in one level give two wishes, and StartSounds then keeps or
        // starts a separate voice for each.
        wanted.push_back({Id(entry.sound), at});
    }
}

// A gear standing on a peg.
bool OnPeg(const GearSoundRecord& gear) {
    return gear.state == 2 || gear.state == 3;
}

// Gear indexes 0 to 4 each have their own sound; every index from 5 on shares kSoundMgGears6. The
// caller filters out negative indexes before calling.
int32_t GearSound(int32_t index) {
    static constexpr std::array<WellKnownSound, 5> kSounds = {kSoundMgGears1, kSoundMgGears2, kSoundMgGears3,
                                                              kSoundMgGears4, kSoundMgGears5};
    return index < static_cast<int32_t>(kSounds.size()) ? Id(kSounds[static_cast<size_t>(index)])
                                                        : Id(kSoundMgGears6);
}

template <typename Wishes>
void WantMinigameSounds(const LevelMinigame& minigame, bool replay, Wishes& wanted) {
    // No mini-game sounds are wanted while any text balloon is shown or no game world exists, so
    // existing ones fade out.
    if (g_GameWorld == nullptr || !g_GameWorld->textBalloons.empty()) return;
    // Only a mini-game in state 2 with a title counts; the title alone selects which of the two
    // handled games applies.
    if (minigame.state != 2 || minigame.title.empty()) return;
    if (minigame.title == std::string_view("Остров. Проложить курс"_cp1251)) {
        const int32_t phase = minigame.GetCoursePhase();
        // The wind follows the cursor and is wanted only in course phases 1 and 3; in other phases
        // it fades out.
        if (phase == 1 || phase == 3) wanted.push_back({Id(kSoundCourseWind1), MousePosition()});
        return;
    }
    if (minigame.title != std::string_view("Айвенго. Шестеренки"_cp1251)) return;
    // Once past the checks above, this game always wants the base gear sound: at the cursor in
    // play and at the origin in replay.
    wanted.push_back({Id(kSoundMgGears0), replay ? Vector3() : MousePosition()});
    GearBoardSounds board;
    if (!minigame.GetGearBoardSounds(board)) return;
    // The board is laid out for 800x600, centred on the screen and moved down 77 pixels; on a
    // 1024x768 screen the origin is (112, 161), so peg (100, 50) sounds at (212, 211).
    const int32_t originX = (ScreenWidth() - 800) / 2;
    const int32_t originY = (ScreenHeight() - 600) / 2 + 77;
    const auto pegCount = static_cast<int32_t>(board.pegs.size());
    for (const GearSoundRecord& gear : board.gears) {
        if (gear.index < 0) continue;
        // In replay a gear qualifies by lastFlag alone. In play only a gear on a peg qualifies:
        // either by its own firstFlag, or when another gear on a peg has ownPeg equal to this
        // gear's linkedPeg and has firstFlag or secondFlag set.
        bool qualifies = false;
        if (replay) {
            qualifies = gear.lastFlag != 0;
        } else if (OnPeg(gear)) {
            qualifies = gear.firstFlag != 0;
            if (!qualifies && gear.linkedPeg >= 0) {
                for (const GearSoundRecord& other : board.gears) {
                    if (other.ownPeg == gear.linkedPeg && OnPeg(other) &&
                        (other.firstFlag != 0 || other.secondFlag != 0)) {
                        qualifies = true;
                        break;
                    }
                }
            }
        }
        // ownPeg is checked against the peg list before indexing, so a gear with no peg or an
        // out-of-range peg adds no sound.
        if (!qualifies || gear.ownPeg < 0 || gear.ownPeg >= pegCount) continue;
        const Vector3& peg = board.pegs[static_cast<size_t>(gear.ownPeg)];
        wanted.push_back({GearSound(gear.index), Vector3(peg.x + static_cast<float>(originX),
                                                         peg.y + static_cast<float>(originY), 0)});
    }
}

}  // namespace

// The centre is taken when the entry is constructed, so it reflects the screen size at that
// moment.
AmbientSound::AmbientSound() : Position(ScreenCentre()) {}

AmbientSoundManager::AmbientSoundManager() {
    music.reserve(10);
    sounds.reserve(10);
    // Only the first manager registers; a later one still works but is not reachable through the
    // global, and its destructor leaves the global alone.
    if (g_AmbientSoundManager == nullptr) g_AmbientSoundManager = this;
}

AmbientSoundManager::~AmbientSoundManager() {
    StopAll();
    if (g_AmbientSoundManager == this) g_AmbientSoundManager = nullptr;
}

// Fails only when there is no application; a missing or empty key keeps the default of 10 or 20
// seconds. atoi yields whole seconds, and non-numeric text reads as 0.
int32_t AmbientSoundManager::LoadMusicDelays() {
    if (g_Application == nullptr) return kStatusFail;
    const char* text = g_Application->ReadIniString("options.ini", "Options", "Music delay min");
    if (text != nullptr && text[0] != '\0') musicDelayMin = static_cast<float>(std::atoi(text));
    text = g_Application->ReadIniString("options.ini", "Options", "Music delay max");
    if (text != nullptr && text[0] != '\0') musicDelayMax = static_cast<float>(std::atoi(text));
    return kStatusOk;
}

int32_t AmbientSoundManager::StopAll() {
    // With the pause cleared, the next gameplay update picks a new delay instead of continuing an
    // old countdown.
    musicPause = 0.0f;
    SoundSystem* system = g_Application != nullptr ? g_Application->GetSoundSystem() : nullptr;
    for (const auto& entry : music) {
        // An entry whose stream is already gone is simply dropped; clear releases every
        // AmbientSound through its unique_ptr.
        SoundVoice* stream = system != nullptr ? system->FindMusic(entry->Handle) : nullptr;
        if (stream != nullptr) stream->Stop();
    }
    music.clear();
    for (const auto& entry : sounds) {
        SoundVoice* voice = system != nullptr ? system->FindVoice(entry->Handle) : nullptr;
        if (voice != nullptr) voice->Stop();
    }
    sounds.clear();
    return kStatusOk;
}

namespace {
void StepFade(AmbientSound& entry, float dt) {
    if (entry.FadingOut != 0) {
        entry.Fade -= dt;
        if (entry.Fade <= 0.0f) {
            entry.Fade = 0.0f;
            entry.Finished = 1;
        }
    } else {
        entry.Fade += dt;
        if (entry.Fade > 1.0f) entry.Fade = 1.0f;
    }
}
// Truncates toward zero: volume 100 at fade 0.255 gives 25.
int32_t Scaled(int32_t volume, float fade) {
    return static_cast<int32_t>(static_cast<float>(volume) * fade);
}
}  // namespace

// Uses an index loop because entries are erased in place; i advances only when the current entry
// stays. A stream the sound system no longer finds counts as finished, so a track that ended on
// its own is dropped and, in gameplay, PlayCase then starts a new pause.
void AmbientSoundManager::FadeMusic(SoundSystem* system, float dt) {
    for (size_t i = 0; i < music.size();) {
        AmbientSound& entry = *music[i];
        StepFade(entry, dt);
        SoundVoice* stream = system != nullptr ? system->FindMusic(entry.Handle) : nullptr;
        if (stream != nullptr) {
            // Reads the global music volume every update, so a settings change applies at once.
            stream->SetVolume(Scaled(system->GetMusicVolume(), entry.Fade));
        } else {
            entry.Finished = 1;
        }
        if (entry.Finished != 0) {
            if (stream != nullptr) stream->Stop();
            music.erase(music.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// The same sweep as FadeMusic over the voices, but it also moves each voice to its entry's
// Position, which StartSounds refreshed during the previous update.
void AmbientSoundManager::FadeSounds(SoundSystem* system, float dt) {
    for (size_t i = 0; i < sounds.size();) {
        AmbientSound& entry = *sounds[i];
        // Hover sounds jump to 1 or 0 before the step. A hover sound that is fading out therefore
        // finishes in this same update, and a wanted one stays at full volume.
        if (IsInstantSound(entry.SoundId)) entry.Fade = entry.FadingOut != 0 ? 0.0f : 1.0f;
        // The intro is reset to 1 every update, so even while fading out it drops by only one dt
        // from full, and it leaves the list once its voice is gone (or when dt reaches 1).
        if (entry.SoundId == Id(kSoundIntro)) entry.Fade = 1.0f;
        StepFade(entry, dt);
        SoundVoice* voice = system != nullptr ? system->FindVoice(entry.Handle) : nullptr;
        if (voice != nullptr) {
            voice->SetVolume(Scaled(system->GetSoundVolume(), entry.Fade));
            voice->SetPosition(entry.Position);
        } else {
            entry.Finished = 1;
        }
        if (entry.Finished != 0) {
            if (voice != nullptr) voice->Stop();
            sounds.erase(sounds.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Entries already fading out count too, so a track on its way out is not started a second time
// until it leaves the list.
int32_t AmbientSoundManager::HasMusic(int32_t soundId) const {
    for (const auto& entry : music) {
        if (entry->SoundId == soundId) return 1;
    }
    return 0;
}

void AmbientSoundManager::FadeOutMusicExcept(int32_t keep) {
    for (const auto& entry : music) {
        // FadingOut is never cleared here, so a kept track that was already fading keeps fading.
        if (keep < 0 || entry->SoundId != keep) entry->FadingOut = 1;
    }
}

// Music starts at full fade rather than from silence; it fades only on the way out. A negative id,
// such as ChapterMusic outside the books, starts nothing. If the stream cannot be found, the entry
// is discarded without being tracked. The stream is placed at (400, 300) whatever the screen size.
void AmbientSoundManager::StartMusic(SoundSystem* system, int32_t soundId) {
    if (system == nullptr || g_Application == nullptr || soundId < 0) return;
    auto entry = std::make_unique<AmbientSound>();
    entry->SoundId = soundId;
    entry->Fade = 1.0f;
    entry->Handle = g_Application->PlayMusic(soundId, Vector3(400.0f, 300.0f, 0.0f), -1, -1, 0);
    SoundVoice* stream = system->FindMusic(entry->Handle);
    if (stream == nullptr) return;
    stream->SetVolume(Scaled(system->GetMusicVolume(), 1.0f));
    music.push_back(std::move(entry));
}

void AmbientSoundManager::StartSounds(SoundSystem* system, std::vector<Wish>& wanted) {
    // Each entry takes the first wish for its sound; an entry nobody wants any more fades out.
    for (const auto& entry : sounds) {
        auto match = wanted.begin();
        while (match != wanted.end() && match->soundId != entry->SoundId) ++match;
        if (match == wanted.end()) {
            entry->FadingOut = 1;
        } else {
            entry->Position = match->position;
            wanted.erase(match);
        }
    }
    // Matching and fading out run even without a sound system; only starting new voices needs one.
    if (system == nullptr || g_Application == nullptr) return;
    for (const Wish& wish : wanted) {
        if (wish.soundId < 0) continue;
        const bool intro = wish.soundId == Id(kSoundIntro);
        auto entry = std::make_unique<AmbientSound>();
        entry->SoundId = wish.soundId;
        entry->Position = wish.position;
        // New ambient voices start silent and fade in over about a second; the intro and hover
        // sounds start at full volume.
        entry->Fade = intro || IsInstantSound(wish.soundId) ? 1.0f : 0.0f;
        entry->Handle = g_Application->PlaySound(wish.soundId, wish.position, intro ? 0 : 1, -1, 0);
        SoundVoice* voice = system->FindVoice(entry->Handle);
        // A voice that cannot be found is not tracked, and because the wish list is rebuilt every
        // update, the same wish tries again next time.
        if (voice == nullptr) continue;
        voice->SetVolume(Scaled(system->GetSoundVolume(), entry->Fade));
        voice->SetPosition(entry->Position);
        sounds.push_back(std::move(entry));
    }
}

// The gameplay branch of Update. The main theme always fades out here while other music plays on.
// With no other track playing, book 0 starts kSoundNemo at once; other books count down musicPause
// and then pick the book's track or the gameplay theme through RandomInt(2). With the default
// delays, a new pause is 10 plus RandomFloat(10) seconds.
void AmbientSoundManager::PlayCase(SoundSystem* system, float dt, std::vector<Wish>& wanted) {
    const int32_t mainTheme = Id(kSoundMainTheme);
    bool mainThemePlaying = false;
    bool otherPlaying = false;
    for (const auto& entry : music) {
        if (entry->SoundId == mainTheme) {
            entry->FadingOut = 1;
            mainThemePlaying = true;
        } else {
            otherPlaying = true;
        }
    }
    if (!otherPlaying) {
        if (g_CurrentBook == 0) {
            musicPause = 0.0f;
            // StartMusic is retried on every update until a non-main-theme track is playing.
            StartMusic(system, Id(kSoundNemo));
        } else if (musicPause > 0.0f) {
            musicPause -= dt;
            if (musicPause <= 0.0f) {
                musicPause = 0.0f;
                const int32_t track = RandomInt(2) == 0 ? BookMusic(g_CurrentBook) : Id(kSoundGameplayTheme);
                StartMusic(system, track);
            }
        } else if (mainThemePlaying) {
            // Just after the main theme, the pause is only 0.01, so a book track starts on the
            // next update instead of after the random delay.
            musicPause = 0.01f;
        } else {
            musicPause = musicDelayMin + RandomFloat(musicDelayMax - musicDelayMin);
            // A non-positive delay, as when both options are 0, becomes 0.01 so that the countdown
            // branch still runs and starts a track.
            if (musicPause <= 0.0f) musicPause = 0.01f;
        }
    }
    // Gameplay always wants the library ambience, placed at the (width, height) corner of the
    // screen.
    wanted.push_back({Id(kSoundAmbientLibrary),
                      Vector3(static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight()), 0.0f)});
    const LevelMinigame* minigame = g_GameWorld != nullptr ? g_GameWorld->GetActiveMinigame() : nullptr;
    if (minigame != nullptr) {
        WantMinigameSounds(*minigame, false, wanted);
        // An active mini-game replaces the scene's sounds, so no scene wishes are added.
        return;
    }
    const Level* level = g_GameWorld != nullptr ? g_GameWorld->GetCurrentLevel() : nullptr;
    // Scene sounds need an open level that has a name.
    if (level != nullptr && level->IsOpen() != 0 && !level->Name.empty()) WantSceneSounds(*level, wanted);
}

// The order matters. Fades run first, so entries that finished leave before wishes are matched;
// the chosen branch then marks music and gathers wishes, and StartSounds runs last on the whole
// list. The branches rank loading first, then the intro screen, then menus, comics and the
// mini-game list, then a chapter card, then replay, then gameplay.
int32_t AmbientSoundManager::Update(float dt) {
    if (paused != 0) return kStatusOk;
    SoundSystem* system = g_Application != nullptr ? g_Application->GetSoundSystem() : nullptr;
    const bool mainMenu = IsScreenOpen(kScreenMainMenu);
    const bool loading = IsScreenOpen(kScreenLoading);
    const bool comics = IsScreenOpen(kScreenComics);
    const bool chapter = IsScreenOpen(kScreenChapter);
    const bool minigameList = IsScreenOpen(kScreenMinigameList);
    const bool intro = IsScreenOpen(kScreenAfterLoading);
    // Menu ambience needs the main menu without any of the other five screens; with the main menu
    // and comics open, the menu branch runs but adds no ambience.
    const bool menuAmbience = mainMenu && !(loading || comics || chapter || minigameList || intro);
    const bool chapterOnly = chapter && !(mainMenu || loading || comics || minigameList || intro);

    FadeMusic(system, dt);
    FadeSounds(system, dt);

    std::vector<Wish> wanted;
    wanted.reserve(10);
    const int32_t mainTheme = Id(kSoundMainTheme);
    if (loading) {
        // Loading counts as finished through IsLoadingDone or when the loading screen reaches
        // phase 2. Before that every track fades; after it every track but the main theme fades,
        // and the main theme starts if absent.
        const bool finished =
            g_ScreenQueries->IsLoadingDone() != 0 || g_ScreenQueries->GetScreenPhase(kScreenLoading) == 2;
        for (const auto& entry : music) {
            if (entry->SoundId != mainTheme || !finished) entry->FadingOut = 1;
        }
        if (finished && HasMusic(mainTheme) == 0) StartMusic(system, mainTheme);
    } else if (intro) {
        FadeOutMusicExcept(-1);
        // All music fades and, apart from hover sounds, only the intro is wanted, so every other
        // ambient voice fades out too.
        wanted.push_back({Id(kSoundIntro), ScreenCentre()});
    } else if (mainMenu || comics || minigameList) {
        // During the comics ending sequence, kSoundRomeoAndJuliet plays instead of the main theme.
        const int32_t track =
            comics && g_ScreenQueries->IsComicsEndingSequence() != 0 ? Id(kSoundRomeoAndJuliet) : mainTheme;
        FadeOutMusicExcept(track);
        if (HasMusic(track) == 0) StartMusic(system, track);
        if (menuAmbience) wanted.push_back({Id(kSoundAmbientMenu), ScreenCentre()});
    } else if (chapterOnly) {
        // Chapter music starts only when there is no music entry at all, so a track still fading
        // out delays it until that track leaves the list.
        if (music.empty()) StartMusic(system, ChapterMusic(g_CurrentBook));
    } else if (g_GameWorld != nullptr && g_GameWorld->IsMinigameReplay() != 0) {
        FadeOutMusicExcept(mainTheme);
        if (HasMusic(mainTheme) == 0) StartMusic(system, mainTheme);
        // Replay wants the main theme and the library ambience and, unlike gameplay, no scene
        // sounds.
        wanted.push_back({Id(kSoundAmbientLibrary), Vector3(static_cast<float>(ScreenWidth()),
                                                            static_cast<float>(ScreenHeight()), 0.0f)});
        const LevelMinigame* minigame = g_GameWorld->GetActiveMinigame();
        if (minigame != nullptr) WantMinigameSounds(*minigame, true, wanted);
    } else {
        PlayCase(system, dt, wanted);
    }

    if (g_Application != nullptr) {
        // Cursor shapes 1 and 2 add a hover sound at the cursor in every branch, and since hover
        // sounds skip fading they start and stop with the shape.
        const int32_t shape = g_Application->GetMouseCursor().GetShape();
        if (shape == 1) wanted.push_back({Id(kSoundOnOverAction), MousePosition()});
        if (shape == 2) wanted.push_back({Id(kSoundOnOverQuery), MousePosition()});
    }
    // This runs even with an empty list, in which case every current sound fades out.
    StartSounds(system, wanted);
    return kStatusOk;
}
