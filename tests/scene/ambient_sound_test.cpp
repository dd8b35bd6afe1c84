/*
 * Drives an ambient sound manager frame by frame against a sound system whose audio devices are
 * driven by hand, using a catalogue of looping WAV ambiences and OGG music tracks written at
 * set-up. Each test opens screens on the fixture's screen stack, or sets the current book and 3D
 * level, and then calls Frame, which runs the manager's Update and then the sound system's. It
 * then inspects the manager's sound and music entries (fade, fading-out flag, position and handle)
 * and the voices or streams the system holds under those handles. g_AmbientSoundManager,
 * g_CurrentBook and the cursor shape are saved or reset in SetUp and restored in TearDown.
 */
#include <string>
#include <vector>

#include "core/random.h"
#include "fixtures/wav_writer.h"
#include "gui/mouse_cursor.h"
#include "platform/audio.h"
#include "platform/cp1251.h"
#include "scene/ambient_sound_manager.h"
#include "scene/level_minigame.h"
#include "scene_env.h"
#include "sound/sound_ids.h"
#include "sound/sound_system.h"
#include "sound/sound_voice.h"

namespace {

// A mini-game of the test's own: a gears board, or none. (The course's wind is tested on the
// real course among the mini-games.)
class StandInMinigame : public LevelMinigame {
  public:
    int32_t GetCoursePhase() const override { return -1; }
    // Fills the board only when gearsBoard is set. Returning false tells the caller there is no
    // board at all.
    bool GetGearBoardSounds(GearBoardSounds& board) const override {
        if (!gearsBoard) return false;
        board.pegs = pegs;
        board.gears = gears;
        return true;
    }
    int32_t Reset() override { return 0; }

    bool gearsBoard = false;
    std::vector<Vector3> pegs;
    std::vector<GearSoundRecord> gears;
};

// The gears mini-game ("Айвенго. Шестеренки"), running and shown.
std::unique_ptr<StandInMinigame> GearsGame() {
    auto game = std::make_unique<StandInMinigame>();
    // The title is stored as CP1251 bytes, the same encoding as the level names used below.
    game->title = "Айвенго. Шестеренки"_cp1251;
    game->state = 2;
    game->visible = 1;
    game->gearsBoard = true;
    return game;
}

// A catalogue of looping ambient sounds and music tracks on a hand-driven audio device, and a
// manager of the test's own.
class AmbientTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Switched on before Initialize and switched off only after Shutdown in TearDown.
        audio::SetManualDevices(true);
        system = g_Application->GetSoundSystem();
        ASSERT_EQ(system->Initialize(nullptr, 2, 2, 22050, 16), 0);
        system->EnableSound(1);
        system->EnableMusic(1);
        // Full volumes: the hover test expects a voice at full fade to read 1000.
        system->SetSoundVolume(1000);
        system->SetMusicVolume(1000);
        // Every ambience shares this one WAV body and every track shares one encoded tone; only
        // the names differ.
        const std::string wav = fixtures::MakeWav(2, 22050, 16, std::string(4 * 2205, '\x01'));
        const std::string ogg =
            fixtures::EncodeOgg(fixtures::SineTone(441.0, 22050, 22050, 2, 0.5), 2, 22050, 0.6f);
        // A header row and a row of empty fields come first. Each entry row then reads name, file,
        // loop 1, no panning by position, volume 1, pan 0 and an empty key.
        std::string csv = "name;file;loop;pan by position;volume;pan;key\r\n;;;;;;\r\n";
        // Every row asks for looping, intro included, yet the intro test expects intro to play
        // once. That choice rests with the manager.
        for (const char* name :
             {"ambient_library", "ambient_menu", "ambient_romeo1", "ambient_romeo2", "on_over_action",
              "on_over_query", "intro", "mg_gears_0", "mg_gears_1", "mg_gears_2", "course_wind1",
              "ambient_nemo1", "ambient_nemo2", "ambient_romeo4", "ambient_holmes1"}) {
            folders->WriteExe(std::string("DATA/sound/") + name + ".wav", wav);
            csv += std::string(name) + ";" + name + ".wav;1;0;1;0;\r\n";
        }
        for (const char* name :
             {"main_theme", "gameplay_theme", "romeo_and_juliet", "treasure_island", "nemo"}) {
            folders->WriteExe(std::string("DATA/sound/") + name + ".ogg", ogg);
            csv += std::string(name) + ";" + name + ".ogg;1;0;1;0;\r\n";
        }
        folders->WriteExe("DATA/sound/sounds.csv", csv);
        // Sound ids come from this catalogue, so SoundId and every Entry lookup depend on it being
        // loaded.
        g_Application->LoadSoundCatalogue();
        savedManager = g_AmbientSoundManager;
        // Cleared so that only the test's own manager is registered. TearDown puts the saved one
        // back.
        g_AmbientSoundManager = nullptr;
        manager = std::make_unique<AmbientSoundManager>();
        savedBook = g_CurrentBook;
        g_Application->GetMouseCursor().SetShape(0);
        // A fixed seed makes any random choice of track or pause repeat from run to run.
        SeedRandom(3);
    }
    void TearDown() override {
        // The manager goes first, while the sound system is still up. The catalogue file is then
        // removed and the catalogue reloaded without these entries, and the system shuts down
        // before manual devices are turned off.
        manager.reset();
        g_AmbientSoundManager = savedManager;
        g_CurrentBook = savedBook;
        g_Application->GetMouseCursor().SetShape(0);
        std::filesystem::remove(folders->ExeFolder() / "DATA" / "sound" / "sounds.csv");
        g_Application->LoadSoundCatalogue();
        system->Shutdown();
        audio::SetManualDevices(false);
        SceneTest::TearDown();
    }

    StandInScreens::Screen* Open(int32_t id) { return screens.Open(id); }
    void Close(const StandInScreens::Screen* screen) {
        // Removes the screen by identity and destroys it, so the pointer passed in must not be
        // used afterwards.
        std::erase_if(screens.stack, [screen](const auto& own) { return own.get() == screen; });
    }

    // A running frame: the manager's update, then the sound system's.
    void Frame(float dt = 0.05f, int count = 1) {
        // At the default 0.05 s per frame, 20 frames take a fade from 0 to 1.
        for (int i = 0; i < count; ++i) {
            manager->Update(dt);
            system->Update();
        }
    }

    static int32_t SoundId(const char* name) { return g_Application->FindSound(name); }
    // Returns the nth entry of the list with that sound id, in list order, or null if there is
    // none. nth is counted down only on a match, so nth = 1 skips the first matching entry.
    const AmbientSound* Entry(const std::vector<std::unique_ptr<AmbientSound>>& list, const char* name,
                              int32_t nth = 0) const {
        for (const auto& entry : list) {
            if (entry->SoundId == SoundId(name) && nth-- == 0) return entry.get();
        }
        return nullptr;
    }
    const AmbientSound* Sound(const char* name, int32_t nth = 0) const {
        return Entry(manager->SoundEntries(), name, nth);
    }
    const AmbientSound* Music(const char* name) const { return Entry(manager->MusicEntries(), name); }

    // A 3D level of the book, open, with that name.
    Level& OpenScene(int32_t book, const char* name) {
        g_CurrentBook = book;
        CurrentLevel().Name = name;
        CurrentLevel().Status = kLevelOpen3D;
        return CurrentLevel();
    }

    SoundSystem* system = nullptr;
    std::unique_ptr<AmbientSoundManager> manager;

  private:
    AmbientSoundManager* savedManager = nullptr;
    int32_t savedBook = 0;
};

TEST_F(AmbientTest, MainMenuPlaysTheThemeAtOnceAndFadesTheMenuAmbienceIn) {
    Open(kScreenMainMenu);
    Frame();
    // The theme starts at full fade, with no fade-in.
    const AmbientSound* theme = Music("main_theme");
    ASSERT_NE(theme, nullptr);
    EXPECT_FLOAT_EQ(theme->Fade, 1.0f);
    ASSERT_NE(system->FindMusic(theme->Handle), nullptr);
    const AmbientSound* menu = Sound("ambient_menu");
    ASSERT_NE(menu, nullptr);
    // The menu ambience starts silent and fades in. It sits at 400, 300, the middle of an 800 ×
    // 600 screen.
    EXPECT_FLOAT_EQ(menu->Fade, 0.0f);
    EXPECT_FLOAT_EQ(menu->Position.x, 400.0f);
    EXPECT_FLOAT_EQ(menu->Position.y, 300.0f);
    EXPECT_EQ(system->FindVoice(menu->Handle)->IsLooping(), 1);
    // With dt capped at 0.05 s a fade takes 20 frames.
    Frame(0.05f, 19);
    // After 19 steps of 0.05 the fade reads 0.95; the 20th step reaches 1.
    EXPECT_NEAR(Sound("ambient_menu")->Fade, 0.95f, 1e-4f);
    Frame();
    EXPECT_FLOAT_EQ(Sound("ambient_menu")->Fade, 1.0f);
    EXPECT_EQ(manager->MusicEntries().size(), 1u);
    // Another screen on top: no menu ambience any more.
    Open(kScreenMinigameList);
    Frame();
    // The ambience fades out while the theme keeps playing.
    EXPECT_EQ(Sound("ambient_menu")->FadingOut, 1);
    EXPECT_NE(Music("main_theme"), nullptr);
}

TEST_F(AmbientTest, LeavingTheMenuForAScenePlaysGameplayMusicTwoFramesLaterWhileTheThemeFades) {
    StandInScreens::Screen* menu = Open(kScreenMainMenu);
    Frame();
    Close(menu);
    OpenScene(2, "Остров Сокровищ. Таверна"_cp1251);
    // On the first frame in the scene the theme starts fading and a pause of 0.01 is set, with no
    // gameplay track yet.
    Frame();
    EXPECT_EQ(Music("main_theme")->FadingOut, 1);
    EXPECT_FLOAT_EQ(manager->GetMusicPause(), 0.01f);
    EXPECT_EQ(manager->MusicEntries().size(), 1u);
    // The next frame starts the track and has taken the theme one step down, to 0.95.
    Frame();
    ASSERT_EQ(manager->MusicEntries().size(), 2u);
    const int32_t track = manager->MusicEntries()[1]->SoundId;
    EXPECT_TRUE(track == SoundId("treasure_island") || track == SoundId("gameplay_theme"));
    EXPECT_NEAR(Music("main_theme")->Fade, 0.95f, 1e-4f);
    // 18 more steps leave the theme at 0.05 and still listed; the 20th step removes it.
    Frame(0.05f, 18);
    EXPECT_NE(Music("main_theme"), nullptr);
    Frame(0.05f, 1);
    EXPECT_EQ(Music("main_theme"), nullptr);
    EXPECT_EQ(manager->MusicEntries().size(), 1u);
    // ambient_library plays in this scene as well.
    EXPECT_NE(Sound("ambient_library"), nullptr);
}

TEST_F(AmbientTest, PauseBetweenGameplayTracksComesFromTheDelayBounds) {
    struct Case {
        float min;
        float max;
        float pause;
    };
    // Equal bounds give exactly that pause, and zero bounds give the 0.01 floor. With max below
    // min the pause is only bounded, by 0.01 and 3, so the third case's pause field goes unused.
    for (const Case& c : {Case{5.0f, 5.0f, 5.0f}, Case{0.0f, 0.0f, 0.01f}, Case{3.0f, 2.0f, 3.0f - 1.0f}}) {
        manager->StopAll();
        manager->musicDelayMin = c.min;
        manager->musicDelayMax = c.max;
        OpenScene(1, "Ромео. Аптекарь"_cp1251);
        Frame();
        if (c.max >= c.min) {
            EXPECT_FLOAT_EQ(manager->GetMusicPause(), c.pause) << c.min << " " << c.max;
        } else {
            EXPECT_LE(manager->GetMusicPause(), 3.0f);
            EXPECT_GE(manager->GetMusicPause(), 0.01f);
        }
        // Each case only sets the pause; no track starts on its first frame.
        EXPECT_TRUE(manager->MusicEntries().empty());
    }
    // Book 0 starts its own music at once.
    manager->StopAll();
    OpenScene(0, "Немо. Рубка"_cp1251);
    Frame();
    EXPECT_NE(Music("nemo"), nullptr);
}

TEST_F(AmbientTest, DelayBoundsComeFromTheOptionsFileWhenPresent) {
    folders->WriteExe("DATA/options.ini", "[Options]\r\nMusic delay min=5\r\nMusic delay max=5\r\n");
    // Both bounds come from the file's Options section.
    EXPECT_EQ(manager->LoadMusicDelays(), 0);
    EXPECT_FLOAT_EQ(manager->musicDelayMin, 5.0f);
    EXPECT_FLOAT_EQ(manager->musicDelayMax, 5.0f);
    OpenScene(3, "Гамлет. Кладбище"_cp1251);
    Frame();
    EXPECT_FLOAT_EQ(manager->GetMusicPause(), 5.0f);
    // A file that names only the maximum leaves the minimum at its earlier value.
    folders->WriteExe("DATA/options.ini", "[Options]\r\nMusic delay max=30\r\n");
    manager->LoadMusicDelays();
    EXPECT_FLOAT_EQ(manager->musicDelayMin, 5.0f);
    EXPECT_FLOAT_EQ(manager->musicDelayMax, 30.0f);
}

TEST_F(AmbientTest, FountainSoundFollowsTheFountainsStateWhileTheCourtyardSoundStays) {
    Level& level = OpenScene(1, "Ромео. Двор Джульетты"_cp1251);
    const int32_t scene = BoxScene("F", {0, 0, 0}, {1, 1, 1});
    // The fountain object starts in Idle04, the first state in the list.
    AddModelObject(std::string("P1Фонтан01"_cp1251), {{"Idle04", scene}, {"Idle01", scene}});
    Frame(0.05f, 21);  // started at fade 0, then 20 fading frames
    const AmbientSound* courtyard = Sound("ambient_romeo1");
    const AmbientSound* fountain = Sound("ambient_romeo2");
    ASSERT_NE(courtyard, nullptr);
    ASSERT_NE(fountain, nullptr);
    EXPECT_FLOAT_EQ(fountain->Fade, 1.0f);
    // Idle01 stops the fountain's sound.
    level.FindObject("P1Фонтан01"_cp1251)->SetState("Idle01", 0);
    Frame();
    EXPECT_EQ(Sound("ambient_romeo2")->FadingOut, 1);
    Frame(0.05f, 19);
    EXPECT_NE(Sound("ambient_romeo2"), nullptr);
    Frame();
    EXPECT_EQ(Sound("ambient_romeo2"), nullptr);
    // The courtyard entry is the same object as before; it was neither restarted nor faded.
    EXPECT_EQ(Sound("ambient_romeo1"), courtyard);
    EXPECT_EQ(courtyard->FadingOut, 0);
    // Names are compared byte for byte: another letter case is another scene.
    manager->StopAll();
    level.Name = "Ромео. двор Джульетты"_cp1251;
    Frame();
    EXPECT_EQ(Sound("ambient_romeo1"), nullptr);
    EXPECT_NE(Sound("ambient_library"), nullptr);
}

TEST_F(AmbientTest, SceneSoundsFollowBookSceneNameStatusAndObjectConditions) {
    struct Case {
        const char* what;
        int32_t book;
        const char* level;
        int32_t status;
        const char* object;  // added with states Idle01, Idle04 and Idle05, `state` current
        const char* state;
        std::vector<const char*> expected;
    };
    // Status 1 counts as not yet open, while both the 2D and 3D open statuses count. In the
    // tavern, the study and the attic room the sound depends on whether the object is present and
    // which state it is in.
    const Case cases[] = {
        {"bridge", 0, "Немо. Рубка"_cp1251, kLevelOpen3D, nullptr, nullptr, {"ambient_nemo1"}},
        {"2D level open", 0, "Немо. Рубка"_cp1251, kLevelOpen2D, nullptr, nullptr, {"ambient_nemo1"}},
        {"level still opening", 0, "Немо. Рубка"_cp1251, 1, nullptr, nullptr, {}},
        {"scene of another book", 1, "Немо. Рубка"_cp1251, kLevelOpen3D, nullptr, nullptr, {}},
        {"tavern fire burning",
         5,
         "Три Мушкетера. Таверна"_cp1251,
         kLevelOpen3D,
         "Костер01"_cp1251,
         "Idle04",
         {"ambient_romeo4"}},
        {"tavern fire out",
         5,
         "Три Мушкетера. Таверна"_cp1251,
         kLevelOpen3D,
         "Костер01"_cp1251,
         "Idle05",
         {}},
        {"tavern without the fire", 5, "Три Мушкетера. Таверна"_cp1251, kLevelOpen3D, nullptr, nullptr, {}},
        {"clock ticking",
         5,
         "Три Мушкетера. Де Тревиль"_cp1251,
         kLevelOpen3D,
         "Часы01"_cp1251,
         "Idle05",
         {"ambient_nemo2"}},
        {"tower clock",
         6,
         "Холмс. Комната Мориарти"_cp1251,
         kLevelOpen3D,
         "БашенныеЧасы01"_cp1251,
         "Idle01",
         {"ambient_nemo2"}},
        {"no tower clock", 6, "Холмс. Комната Мориарти"_cp1251, kLevelOpen3D, nullptr, nullptr, {}},
        {"pier", 6, "Холмс. Пристань"_cp1251, kLevelOpen3D, nullptr, nullptr, {"ambient_holmes1"}},
    };
    const int32_t scene = BoxScene("S", {0, 0, 0}, {1, 1, 1});
    for (const Case& c : cases) {
        manager->StopAll();
        CurrentLevel().Objects.clear();
        OpenScene(c.book, c.level).Status = c.status;
        if (c.object != nullptr) {
            // The case's state comes first, so it is the current one; the other two follow.
            std::vector<std::pair<std::string, int32_t>> states = {{c.state, scene}};
            for (const char* other : {"Idle01", "Idle04", "Idle05"}) {
                if (std::string(other) != c.state) states.emplace_back(other, scene);
            }
            AddModelObject(c.object, states, Vector3(0.5f, 1.0f, 0.0f));
        }
        Frame();
        std::vector<std::string> names;
        // ambient_library is left out, so each case checks only the scene's own sounds. Ids are
        // compared as strings so that a mismatch prints them.
        for (const auto& entry : manager->SoundEntries()) {
            if (entry->SoundId != SoundId("ambient_library")) names.push_back(std::to_string(entry->SoundId));
        }
        std::vector<std::string> expected;
        for (const char* name : c.expected) expected.push_back(std::to_string(SoundId(name)));
        EXPECT_EQ(names, expected) << c.what;
    }
    // Centre and projected points.
    EXPECT_FLOAT_EQ(Sound("ambient_holmes1")->Position.x, 400.0f);
    manager->StopAll();
    CurrentLevel().Objects.clear();
    OpenScene(6, "Холмс. Комната Мориарти"_cp1251);
    AddModelObject(std::string("БашенныеЧасы01"_cp1251), {{"Idle01", scene}}, Vector3(0.5f, 1.0f, 0.0f));
    Frame();
    Vector3 expected;
    // The clock sound is expected at the object's position raised by 3.2 on z, projected onto an
    // 800 by 600 screen.
    const Vector3 at = CurrentLevel().Objects[0]->GetPosition() + Vector3(0.0f, 0.0f, 3.2f);
    g_Application->GetCamera().ProjectToScreen(&expected, at.x, at.y, at.z, 800, 600, 0);
    ASSERT_NE(Sound("ambient_nemo2"), nullptr);
    EXPECT_FLOAT_EQ(Sound("ambient_nemo2")->Position.x, expected.x);
    EXPECT_FLOAT_EQ(Sound("ambient_nemo2")->Position.y, expected.y);
}

TEST_F(AmbientTest, ComicsEndingPlaysTheLoveTheme) {
    StandInScreens::Screen* comics = Open(kScreenComics);
    Frame();
    EXPECT_NE(Music("main_theme"), nullptr);
    EXPECT_TRUE(manager->SoundEntries().empty());  // no menu ambience over the comics
    // Starting the ending sequence brings in the love theme while the main theme fades out.
    comics->endingSequence = 1;
    Frame();
    EXPECT_EQ(Music("main_theme")->FadingOut, 1);
    EXPECT_NE(Music("romeo_and_juliet"), nullptr);
    Close(comics);
}

TEST_F(AmbientTest, HoverSoundStartsAtFullVolumeFollowsTheMouseAndStopsAtOnce) {
    OpenScene(1, "Ромео. Аптекарь"_cp1251);
    MouseCursor& cursor = g_Application->GetMouseCursor();
    cursor.SetPosition(120, 80);
    cursor.SetShape(1);
    Frame();
    const AmbientSound* hover = Sound("on_over_action");
    ASSERT_NE(hover, nullptr);
    // The hover sound starts at full fade and full volume, placed at the cursor.
    EXPECT_FLOAT_EQ(hover->Fade, 1.0f);
    SoundVoice* voice = system->FindVoice(hover->Handle);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetVolume(), 1000);
    EXPECT_FLOAT_EQ(voice->GetSourcePosition().x, 120.0f);
    cursor.SetPosition(300, 200);
    Frame();
    // Two frames pass before the voice's new position is checked.
    Frame();
    EXPECT_FLOAT_EQ(system->FindVoice(hover->Handle)->GetSourcePosition().x, 300.0f);
    cursor.SetShape(0);
    // After the shape goes back to 0, the entry lasts one more frame and then goes, without a
    // 20-frame fade.
    Frame();
    ASSERT_NE(Sound("on_over_action"), nullptr);
    Frame();
    EXPECT_EQ(Sound("on_over_action"), nullptr);
    cursor.SetShape(2);
    Frame();
    // Shape 2 picks the query hover sound.
    EXPECT_NE(Sound("on_over_query"), nullptr);
}

TEST_F(AmbientTest, TurningGearsEachGetTheirSoundAtTheirPeg) {
    auto gears = GearsGame();
    gears->pegs = {Vector3(10.0f, 20.0f, 0.0f), Vector3(30.0f, 40.0f, 0.0f), Vector3(50.0f, 60.0f, 0.0f)};
    GearSoundRecord turning;
    turning.index = 0;
    turning.state = 2;
    turning.firstFlag = 1;
    turning.ownPeg = 0;
    GearSoundRecord driven = turning;  // same index, driven through its linked peg
    driven.firstFlag = 0;
    driven.ownPeg = 1;
    driven.linkedPeg = 0;
    GearSoundRecord still = turning;  // not turning
    still.state = 1;
    still.ownPeg = 2;
    GearSoundRecord offBoard = turning;  // on no peg, or on a peg that does not exist
    offBoard.ownPeg = -1;
    GearSoundRecord badPeg = turning;
    badPeg.ownPeg = 9;
    // Of the five records only turning and driven get a sound: still has state 1, offBoard has no
    // peg, and badPeg names peg 9 when there are three.
    gears->gears = {turning, driven, still, offBoard, badPeg};
    CurrentLevel().Minigames.push_back(std::move(gears));
    OpenScene(4, "Айвенго. Лес"_cp1251);
    g_Application->GetMouseCursor().SetPosition(5, 6);
    Frame();
    // Board origin at 800 x 600: (0, 77).
    ASSERT_NE(Sound("mg_gears_1", 0), nullptr);
    ASSERT_NE(Sound("mg_gears_1", 1), nullptr);
    EXPECT_EQ(Sound("mg_gears_1", 2), nullptr);
    // Peg 0's y of 20 plus the board's 77 gives 97; peg 1 at (30, 40) gives (30, 117).
    EXPECT_FLOAT_EQ(Sound("mg_gears_1", 0)->Position.y, 97.0f);
    EXPECT_FLOAT_EQ(Sound("mg_gears_1", 1)->Position.x, 30.0f);
    EXPECT_FLOAT_EQ(Sound("mg_gears_1", 1)->Position.y, 117.0f);
    // Turning and driven share an index, yet each gets its own voice.
    EXPECT_NE(system->FindVoice(Sound("mg_gears_1", 0)->Handle),
              system->FindVoice(Sound("mg_gears_1", 1)->Handle));
    // mg_gears_0 follows the mouse, set to 5, 6 above.
    EXPECT_FLOAT_EQ(Sound("mg_gears_0")->Position.x, 5.0f);
    // Not while a balloon is shown.
    world.AddHeroBalloon("Hello");
    Frame();
    // Showing a hero balloon makes the board sound fade out.
    EXPECT_EQ(Sound("mg_gears_0")->FadingOut, 1);
    world.ClearTextBalloons();
}

TEST_F(AmbientTest, ReplayOfTheGearsPlaysTheThemeAndPutsTheBoardSoundAtTheOrigin) {
    auto gears = GearsGame();
    // Hidden, but played through world.replayMinigame.
    gears->visible = 0;
    gears->pegs = {Vector3(10.0f, 20.0f, 0.0f)};
    GearSoundRecord gear;
    gear.index = 7;
    gear.ownPeg = 0;
    gear.lastFlag = 1;
    gears->gears = {gear};
    world.replayMinigame = std::move(gears);
    world.minigameReplay = 1;
    Frame();
    EXPECT_NE(Music("main_theme"), nullptr);
    ASSERT_NE(Sound("mg_gears_0"), nullptr);
    EXPECT_FLOAT_EQ(Sound("mg_gears_0")->Position.x, 0.0f);
    // In a replay the board sound sits at 0, 0 instead of at the mouse.
    EXPECT_FLOAT_EQ(Sound("mg_gears_0")->Position.y, 0.0f);
    // Index 7 asks for "mg_gears_6", which this catalogue lacks: nothing starts, nothing breaks.
    EXPECT_EQ(manager->SoundEntries().size(), 2u);
    EXPECT_NE(Sound("ambient_library"), nullptr);
    world.minigameReplay = 0;
    world.replayMinigame.reset();
}

TEST_F(AmbientTest, IntroPlaysOnceAtFullVolumeAndEveryMusicFadesOut) {
    Open(kScreenMainMenu);
    Frame();
    Open(kScreenAfterLoading);
    // The after-loading screen on top starts intro once, at full fade, and fades out every music
    // entry.
    Frame();
    const AmbientSound* intro = Sound("intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_FLOAT_EQ(intro->Fade, 1.0f);
    EXPECT_EQ(system->FindVoice(intro->Handle)->IsLooping(), 0);
    EXPECT_EQ(Music("main_theme")->FadingOut, 1);
}

TEST_F(AmbientTest, PauseFreezesTheDecisionsAndStopAllStopsEverything) {
    Open(kScreenMainMenu);
    Frame();
    const int32_t voiceId = Sound("ambient_menu")->Handle;
    const int32_t streamId = Music("main_theme")->Handle;
    manager->Pause();
    // While paused, five frames leave the fade untouched; one frame after resuming adds one step
    // of 0.05.
    Frame(0.05f, 5);
    EXPECT_FLOAT_EQ(Sound("ambient_menu")->Fade, 0.0f);
    manager->Resume();
    Frame();
    EXPECT_NEAR(Sound("ambient_menu")->Fade, 0.05f, 1e-5f);
    EXPECT_EQ(manager->StopAll(), 0);
    // One system update after StopAll, neither the voice nor the stream can be found.
    system->Update();
    EXPECT_TRUE(manager->SoundEntries().empty());
    EXPECT_TRUE(manager->MusicEntries().empty());
    EXPECT_EQ(system->FindVoice(voiceId), nullptr);
    EXPECT_EQ(system->FindMusic(streamId), nullptr);
}

TEST_F(AmbientTest, VoiceStoppedElsewhereIsRestartedAsAFreshEntry) {
    Open(kScreenMainMenu);
    Frame(0.05f, 10);
    const AmbientSound* menu = Sound("ambient_menu");
    const int32_t oldHandle = menu->Handle;
    // The voice is stopped outside the manager, whose next frame finds the handle gone.
    system->StopAllSounds();
    system->Update();
    Frame();
    ASSERT_NE(Sound("ambient_menu"), nullptr);
    // The replacement has a new handle and starts its fade from 0 again.
    EXPECT_NE(Sound("ambient_menu")->Handle, oldHandle);
    EXPECT_FLOAT_EQ(Sound("ambient_menu")->Fade, 0.0f);
}

TEST_F(AmbientTest, ChapterCardsStartTheBooksMusicOnlyWhenNothingPlays) {
    // Book 1's chapter card starts romeo_and_juliet.
    g_CurrentBook = 1;
    Open(kScreenChapter);
    Frame();
    EXPECT_NE(Music("romeo_and_juliet"), nullptr);
    EXPECT_EQ(manager->MusicEntries().size(), 1u);
    // Three more frames start no further music, and the chapter card gets no ambience.
    Frame(0.05f, 3);
    EXPECT_EQ(manager->MusicEntries().size(), 1u);
    EXPECT_TRUE(manager->SoundEntries().empty());
}

// While the book loads the theme fades away; from the frame the loading is done it plays again
// and stays while the loading screen closes.
TEST_F(AmbientTest, LoadingSilencesTheThemeUntilItIsDone) {
    Open(kScreenMainMenu);
    Frame();
    StandInScreens::Screen* loading = Open(kScreenLoading);
    // Phase 1 fades the theme out; 20 frames later it is gone.
    loading->phase = 1;
    Frame();
    EXPECT_EQ(Music("main_theme")->FadingOut, 1);
    Frame(0.05f, 20);
    EXPECT_EQ(Music("main_theme"), nullptr);
    loading->done = 1;
    // Once done is set, the theme comes back at once and is not fading out.
    Frame();
    ASSERT_NE(Music("main_theme"), nullptr);
    EXPECT_EQ(Music("main_theme")->FadingOut, 0);
    const int32_t stream = Music("main_theme")->Handle;
    // Moving on to phase 2 keeps the same stream handle, so the theme is not restarted.
    loading->phase = 2;
    Frame();
    ASSERT_NE(Music("main_theme"), nullptr);
    EXPECT_EQ(Music("main_theme")->Handle, stream);
    EXPECT_EQ(Music("main_theme")->FadingOut, 0);
}

}  // namespace
