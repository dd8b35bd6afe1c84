// The loading screen with a recorder for its pauses and loading steps, the tip choice and the
// percentage format.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/random.h"
#include "fixtures/wav_writer.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "platform/audio.h"
#include "scene/ambient_sound_manager.h"
#include "scene/game_world.h"
#include "screen_probes.h"
#include "sound/sound_system.h"

namespace {

// Logs each pause, loading step and settings save into the shared log instead of performing it.
// Each call reports 0.
class RecordingWork : public LoadingWork {
  public:
    // The log is not owned, and it must outlive this object.
    explicit RecordingWork(Log* sink) : log(sink) {}
    void Sleep(uint32_t milliseconds) override { log->push_back("sleep " + std::to_string(milliseconds)); }
    int32_t RunLoadingStep(int32_t step) override {
        log->push_back("step " + std::to_string(step));
        return 0;
    }
    int32_t SaveSettings() override {
        log->push_back("save settings");
        return 0;
    }

  private:
    Log* log;
};

// Loading work is routed to the recorder. Screen ids 1, 4 and 6 get probe entries, so the screens
// loading hands over to can be found by id.
class LoadingTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screens->SetLoadingWork(&work);
        screens->probes = {{1, {"menu", 1}}, {4, {"comics", 1}}, {6, {"chapter", 1}}};
    }
    // Appends a numbered text to the application's text table, where the tip choice looks for
    // candidates.
    void AddText(int32_t number, const char* text) {
        auto entry = std::make_unique<TextListEntry>();
        entry->number = number;
        entry->hasText = true;
        entry->text = text;
        app->TextTable().push_back(std::move(entry));
    }
    // The cast relies on kScreenLoading always building a LoadingScreen.
    LoadingScreen* Open() {
        return static_cast<LoadingScreen*>(screens->PushScreen(kScreenLoading, nullptr));
    }

    // Writes into the fixture's log, so the tests can compare what loading did.
    RecordingWork work{&log};
};

// The first %s becomes the number followed by a percent sign, and %% becomes %. Other specifiers
// are left alone, and so is a second %s: "%s%s" with 100 gives "100%" followed by a literal "%s".
// A null format gives an empty string, and a lone % stays as it is.
TEST(FormatPercentTest, ReplacesTheFirstStringAndTheDoublePercent) {
    struct Case {
        const char* format;
        int32_t percent;
        const char* expected;
    };
    const Case cases[] = {
        {"Loading %s", 37, "Loading 37%"},
        {"%s done, 100%%", 5, "5% done, 100%"},
        {"%n and %d", 10, "%n and %d"},
        {"%s%s", 100, "100%%s"},
        {nullptr, 10, ""},
        {"50%", 0, "50%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatPercent(c.format, c.percent), c.expected) << (c.format ? c.format : "null");
    }
}

TEST_F(LoadingTest, WithoutTipTextsNoTipIsChosenAndNothingLoops) {
    // With no tip texts, the choice is -1 and the remembered last tip stays -1.
    EXPECT_EQ(ChooseTip(true), -1);
    LoadingScreen* loading = Open();
    EXPECT_EQ(loading->tipNumber, -1);
    EXPECT_EQ(LoadingScreen::lastTip, -1);
}

TEST_F(LoadingTest, OneTipShowsOnceThenTheNextScreenShowsNone) {
    // Only text 134 counts as a tip here; text 120 is never chosen. That leaves a single
    // candidate, and the fixed seed makes the first choice repeatable.
    AddText(134, "Look under the rug.");
    AddText(120, "not a tip");
    SeedRandom(7);
    LoadingScreen* first = Open();
    EXPECT_EQ(first->tipNumber, 134);
    EXPECT_EQ(LoadingScreen::lastTip, 134);
    LoadingScreen* second = Open();
    // The only candidate equals the last tip shown, so the second screen gets none. The remembered
    // tip is unchanged.
    EXPECT_EQ(second->tipNumber, -1) << "two loading screens in a row never show the same tip";
    EXPECT_EQ(LoadingScreen::lastTip, 134);
    // Passing false skips the check against the last tip.
    EXPECT_EQ(ChooseTip(false), 134) << "the start-up panels may show it again";
}

TEST_F(LoadingTest, TheStepsRunInOrderOnePerFrameAndTheBarFillsInFives) {
    LoadingScreen* loading = Open();
    // Opening the screen only starts the world transition; no loading work has run yet.
    EXPECT_EQ(log, (Log{"world transition"}));
    // The first update begins the fade-in, and loading has not started.
    screens->Update(1000, nullptr);
    EXPECT_EQ(loading->phase, kPhaseFadingIn);
    EXPECT_EQ(loading->IsLoading(), 0);
    // The world runs no transition here: 0.7 at once, then 1 per second.
    for (uint32_t t = 1050; loading->phase == kPhaseFadingIn; t += 50) screens->Update(t, nullptr);
    EXPECT_EQ(loading->IsLoading(), 1);
    log.clear();
    std::vector<int32_t> percents;
    // Before each update, the bar value is taken from step and lastStep. The 10 loading steps,
    // their pauses and the settings save are spread over 20 updates. The bar rises by a twentieth
    // per update: 5, 10, and so on up to 100.
    uint32_t time = 5000;
    screens->Update(time, nullptr);
    // Capped at 30 updates so a loader that never finishes cannot hang the test.
    while (loading->done == 0 && percents.size() < 30) {
        percents.push_back(loading->step * 100 / loading->lastStep);
        time += 40;
        screens->Update(time, nullptr);
    }
    const Log expected = {"save settings", "sleep 150", "sleep 150", "step 0",   "sleep 150", "step 1",
                          "sleep 150",     "sleep 150", "step 2",    "step 3",   "sleep 150", "sleep 150",
                          "step 4",        "sleep 150", "step 5",    "step 6",   "step 7",    "sleep 150",
                          "step 8",        "step 9",    "sleep 150", "sleep 200"};
    // This local log shadows the fixture's work member. It keeps only the work lines and drops
    // everything else, such as the world transition entry.
    Log work;
    for (const std::string& line : log) {
        // rfind with position 0 matches only at the start of the line, so this works as a
        // starts-with test.
        if (line.rfind("sleep", 0) == 0 || line.rfind("step", 0) == 0 || line == "save settings")
            work.push_back(line);
    }
    EXPECT_EQ(work, expected);
    ASSERT_EQ(percents.size(), 20u);
    for (size_t i = 0; i < percents.size(); ++i) EXPECT_EQ(percents[i], static_cast<int32_t>(i + 1) * 5);
    EXPECT_EQ(loading->IsLoading(), 0) << "after the last step";
    // No profile is selected, so when loading ends, a chapter screen is pushed and sits on top.
    ASSERT_NE(screens->FindScreen(kScreenChapter), nullptr) << "no profile: the chapter card";
    EXPECT_EQ(screens->GetScreen(screens->GetScreenCount() - 1)->GetId(), kScreenChapter);
}

// Over the world's own page burn: once the page has burnt in (alpha 0.7) it stays whole, the
// world's transition flag up, on every frame until the screen is active.
TEST_F(LoadingTest, TheBurntInPageStaysWholeUntilTheScreenIsActive) {
    ASSERT_NE(g_GameWorld, nullptr);
    // With no world handed to the screens, the loading screen's burn runs on the screens' own
    // world, read through this reference.
    screens->SetWorld(nullptr);
    ScreenWorld& burn = screens->World();
    LoadingScreen* loading = Open();
    ASSERT_EQ(burn.IsTransitionRunning(), 1);
    int32_t burntInFrames = 0;
    float lastBurnProgress = 0.0f;
    uint32_t time = 1000;
    // Frames are 40 ms apart. The loop is capped at 3000 frames in case the screen never becomes
    // active.
    for (int32_t i = 0; i < 3000 && loading->phase == kPhaseFadingIn; ++i) {
        screens->Update(time, nullptr);
        time += 40;
        if (loading->phase != kPhaseFadingIn) break;
        // Until the page has burnt in, only the latest burn progress is tracked.
        if (loading->opacity < 0.7f) {
            lastBurnProgress = burn.GetTransitionProgress();
            continue;
        }
        ++burntInFrames;
        EXPECT_EQ(burn.IsTransitionRunning(), 1) << "alpha " << loading->opacity;
    }
    ASSERT_EQ(loading->phase, kPhaseActive);
    EXPECT_GT(lastBurnProgress, 0.5f) << "the page burnt in through the world's grid";
    // The alpha climbs from 0.7 to 1 at 1 per second, which is 0.3 s, or 7.5 frames of 40 ms.
    EXPECT_GE(burntInFrames, 7) << "0.3 s at 1 per second";
    // Stops the transition, its sound and the world's grid cells so later tests start from a quiet
    // world.
    burn.SetTransitionRunning(0);
    burn.StopTransitionSound();
    g_GameWorld->ClearTransitionCells();
}

TEST_F(LoadingTest, TheProfileChoosesTheNextScreenAndTheTutorial) {
    struct Case {
        int32_t comicPending;
        int32_t book;
        int32_t next;
        int32_t last;
        int32_t screen;
        int32_t tutorial;
    };
    // Traces: with no pending comic, book 0, next step -1 and last step 13, the chapter screen
    // opens without the tutorial; last step 12 turns the tutorial on. A pending comic opens the
    // comics screen, here with the tutorial. Book 2 with next step 0 gets no tutorial.
    const Case cases[] = {
        {0, 0, -1, 13, kScreenChapter, 0},
        {0, 0, -1, 12, kScreenChapter, 1},
        {1, 0, 0, 13, kScreenComics, 1},
        {0, 2, 0, 12, kScreenChapter, 0},
    };
    // Probes are cleared so that real chapter and comics screens are built; the casts below need
    // them.
    screens->probes.clear();
    for (const Case& c : cases) {
        screens->Reset();
        app->Profiles().clear();
        // A fresh profile for each case, so no field carries over from the case before.
        app->SelectProfile(app->AddProfile("Ann"));
        PlayerProfile* profile = app->GetProfile(0);
        profile->ComicPending = c.comicPending;
        profile->TutorialNextStep = c.next;
        profile->TutorialLastStep = c.last;
        g_CurrentBook = c.book;
        LoadingScreen* loading = Open();
        // Enter skips the fade-in. Updates then run until loading is done, or until 3000 ms at
        // most.
        loading->OnKeyDown(13);
        for (uint32_t t = 1000; loading->done == 0 && t < 3000; t += 40) screens->Update(t, nullptr);
        Screen* top = screens->GetScreen(screens->GetScreenCount() - 1);
        ASSERT_EQ(top->GetId(), c.screen);
        // The screen that follows loading must know to close the loading screen, and must carry
        // the tutorial choice.
        if (auto* chapter = dynamic_cast<ChapterScreen*>(top)) {
            EXPECT_EQ(chapter->closeLoading, 1);
            EXPECT_EQ(chapter->tutorialPending, c.tutorial);
        } else {
            auto* comics = dynamic_cast<ComicsScreen*>(top);
            ASSERT_NE(comics, nullptr);
            EXPECT_EQ(comics->closeLoading, 1);
            EXPECT_EQ(comics->tutorialPending, c.tutorial);
        }
    }
}

TEST_F(LoadingTest, ClicksAndKeysSkipTheFadesAndTheMainMenuClosesWhenAsked) {
    // Id 1 is a probe entry, standing in as the main menu that the loading screen may close.
    Screen* menu = screens->Push(1);
    LoadingScreen* loading = Open();
    loading->closeMainMenu = 1;
    // A click during the fade-in jumps straight to the active phase.
    EXPECT_EQ(loading->OnMouseDown(5, 5, 0), kStatusOk);
    EXPECT_EQ(loading->phase, kPhaseActive);
    screens->Update(1000, nullptr);
    // The menu is closed on the first update after the click, and the request flag is cleared so
    // it is not closed twice.
    EXPECT_EQ(menu->closed, 1) << "closed as loading starts";
    EXPECT_EQ(loading->closeMainMenu, 0);
    loading->phase = kPhaseFadingOut;
    loading->opacity = 0.9f;
    // A key while fading out closes the screen at once.
    EXPECT_EQ(loading->OnKeyDown(13), kStatusOk);
    EXPECT_EQ(loading->closed, 1);
}

TEST_F(LoadingTest, ARelayoutAfterLoadingNeitherClosesNorPushes) {
    LoadingScreen* loading = Open();
    loading->OnKeyDown(13);
    for (uint32_t t = 1000; loading->done == 0 && t < 3000; t += 40) screens->Update(t, nullptr);
    const int32_t count = screens->GetScreenCount();
    // Once loading is done, a relayout leaves the screen open and pushes nothing.
    loading->Layout();
    EXPECT_EQ(loading->closed, 0);
    EXPECT_EQ(screens->GetScreenCount(), count);

    LoadingScreen* early = Open();
    // A second screen that has not loaded yet hands over on layout. It closes itself, and an
    // active, fully opaque chapter screen ends up on top.
    early->Layout();
    EXPECT_EQ(early->closed, 1) << "during loading the layout hands over at once";
    Screen* top = screens->GetScreen(screens->GetScreenCount() - 1);
    EXPECT_EQ(top->GetId(), kScreenChapter);
    EXPECT_EQ(top->phase, kPhaseActive);
    EXPECT_FLOAT_EQ(top->opacity, 1.0f);
}

// The music around the loading: a catalogue of music tracks on a hand-driven audio device, the
// ambient sounds of the test's own, and the real loading screen and chapter cards (book 1, whose
// chapter cards have their own music).
class LoadingMusicTest : public LoadingTest {
  protected:
    // Audio runs on hand-driven devices. One looping tone is written under three track names into
    // a sound catalogue, with a header and an empty row. The ambient manager and screen queries
    // are swapped for the test's own, and book 1 is selected.
    void SetUp() override {
        LoadingTest::SetUp();
        screens->probes = {{kScreenMainMenu, {"menu", 1}}};
        audio::SetManualDevices(true);
        system = g_Application->GetSoundSystem();
        ASSERT_EQ(system->Initialize(nullptr, 2, 2, 22050, 16), 0);
        system->EnableMusic(1);
        system->SetMusicVolume(1000);
        const std::string ogg =
            fixtures::EncodeOgg(fixtures::SineTone(441.0, 22050, 22050, 2, 0.5), 2, 22050, 0.6f);
        std::string csv = "name;file;loop;pan by position;volume;pan;key\r\n;;;;;;\r\n";
        for (const char* name : {"main_theme", "gameplay_theme", "romeo_and_juliet"}) {
            folders.WriteExe(std::string("DATA/sound/") + name + ".ogg", ogg);
            csv += std::string(name) + ";" + name + ".ogg;1;0;1;0;\r\n";
        }
        folders.WriteExe("DATA/sound/sounds.csv", csv);
        g_Application->LoadSoundCatalogue();
        savedManager = g_AmbientSoundManager;
        // The global is cleared while the test keeps its own manager in the member below; TearDown
        // puts the saved one back.
        g_AmbientSoundManager = nullptr;
        ambient = std::make_unique<AmbientSoundManager>();
        savedQueries = g_ScreenQueries;
        g_ScreenQueries = screens.get();
        savedBook = g_CurrentBook;
        g_CurrentBook = 1;
    }
    void TearDown() override {
        // Restores everything in reverse. The catalogue file is deleted and the catalogue reloaded
        // so later tests do not see these tracks. The sound system is shut down before the manual
        // devices are switched off.
        screens->Reset();
        g_ScreenQueries = savedQueries;
        ambient.reset();
        g_AmbientSoundManager = savedManager;
        g_CurrentBook = savedBook;
        std::filesystem::remove(folders.ExeFolder() / "DATA" / "sound" / "sounds.csv");
        g_Application->LoadSoundCatalogue();
        system->Shutdown();
        audio::SetManualDevices(false);
        LoadingTest::TearDown();
    }

    // The sounds of one frame after the screens' update, as the game frame runs them.
    void Sounds() {
        // 0.04 s matches the 40 ms steps of the clock these tests drive.
        ambient->Update(0.04f);
        system->Update();
    }
    // The music entry of that track; null when none.
    const AmbientSound* Music(const char* name) const {
        for (const auto& entry : ambient->MusicEntries()) {
            // The sound id is looked up for each entry; a name missing from the catalogue matches
            // no entry.
            if (entry->SoundId == g_Application->FindSound(name)) return entry.get();
        }
        return nullptr;
    }
    // The loading screen skipped to its steps and, when `done`, run to their end, which opens
    // the chapter cards on top.
    LoadingScreen* LoadingIn(int32_t phase, bool done) {
        LoadingScreen* loading = Open();
        // Every phase except fading in is reached by skipping the fade-in with Enter.
        if (phase != kPhaseFadingIn) loading->OnKeyDown(13);
        screens->Update(time += 40, nullptr);
        while (done && loading->done == 0 && time < 100000) screens->Update(time += 40, nullptr);
        EXPECT_EQ(loading->done, done ? 1 : 0);
        // The fade-out is set by hand, at 0.9 opacity, instead of being reached by updates.
        if (phase == kPhaseFadingOut) {
            loading->phase = kPhaseFadingOut;
            loading->opacity = 0.9f;
        }
        return loading;
    }

    SoundSystem* system = nullptr;
    std::unique_ptr<AmbientSoundManager> ambient;
    // One clock is shared by every helper, so successive screens always see later times.
    uint32_t time = 1000;

  private:
    AmbientSoundManager* savedManager = nullptr;
    ScreenQueries* savedQueries = nullptr;
    int32_t savedBook = 0;
};

// The theme is kept or started once the loading screen is done or closing, and only then; every
// other track fades out under it.
TEST_F(LoadingMusicTest, TheThemePlaysOnceTheLoadingIsDoneOrClosing) {
    struct Case {
        int32_t done;
        int32_t phase;
    };
    for (const Case c : {Case{0, kPhaseFadingIn}, Case{0, kPhaseActive}, Case{1, kPhaseActive},
                         Case{0, kPhaseFadingOut}, Case{1, kPhaseFadingOut}}) {
        // The theme is expected exactly when loading is done or the screen is fading out.
        const bool theme = c.done != 0 || c.phase == kPhaseFadingOut;
        for (const bool playing : {false, true}) {
            SCOPED_TRACE("done " + std::to_string(c.done) + ", phase " + std::to_string(c.phase) +
                         (playing ? ", the theme playing" : ", nothing playing"));
            // Each case starts with no screens and no ambient sounds.
            screens->Reset();
            ambient->StopAll();
            if (playing) {
                // The main menu starts the theme.
                Screen* menu = screens->Push(kScreenMainMenu);
                Sounds();
                ASSERT_NE(Music("main_theme"), nullptr);
                screens->RemoveScreen(menu);
            }
            const LoadingScreen* loading = LoadingIn(c.phase, c.done != 0);
            ASSERT_EQ(loading->phase, c.phase);
            EXPECT_EQ(screens->FindScreen(kScreenChapter) != nullptr, c.done != 0);
            Sounds();
            const AmbientSound* music = Music("main_theme");
            // Expected state: while the theme is wanted, it runs fully faded in on a live stream.
            // Otherwise a theme the menu had started is fading out, and with nothing started there
            // is no entry at all.
            if (theme) {
                ASSERT_NE(music, nullptr);
                EXPECT_EQ(music->FadingOut, 0);
                EXPECT_FLOAT_EQ(music->Fade, 1.0f);
                EXPECT_NE(system->FindMusic(music->Handle), nullptr);
            } else if (playing) {
                ASSERT_NE(music, nullptr);
                EXPECT_EQ(music->FadingOut, 1);
            } else {
                EXPECT_EQ(music, nullptr);
            }
            // There is never more than the one theme entry.
            EXPECT_EQ(ambient->MusicEntries().size(), music != nullptr ? 1u : 0u);
        }
    }
}

// Along the player's way: silence while the book loads, the theme from the frame loading ends,
// and the chapter cards keep it when they close the loading screen (no book music of their own).
TEST_F(LoadingMusicTest, TheThemeRunsFromTheEndOfLoadingUnderTheChapterCards) {
    LoadingScreen* loading = Open();
    loading->OnKeyDown(13);
    while (loading->done == 0 && time < 100000) {
        screens->Update(time += 40, nullptr);
        Sounds();
        if (loading->done == 0) {
            // No music entry at all may exist while any loading step is still running.
            EXPECT_TRUE(ambient->MusicEntries().empty()) << "step " << loading->step;
        }
    }
    ASSERT_NE(Music("main_theme"), nullptr) << "from the frame the loading is done";
    // The stream is remembered so the check below can confirm the theme was not restarted.
    const int32_t stream = Music("main_theme")->Handle;
    // Updates run until the chapter cards close the loading screen, at most 500 frames.
    for (int32_t i = 0; i < 500 && screens->FindScreen(kScreenLoading) != nullptr; ++i) {
        screens->Update(time += 40, nullptr);
        Sounds();
    }
    ASSERT_EQ(screens->FindScreen(kScreenLoading), nullptr) << "the chapter cards closed the loading screen";
    ASSERT_NE(screens->FindScreen(kScreenChapter), nullptr);
    screens->Update(time += 40, nullptr);
    Sounds();
    ASSERT_EQ(ambient->MusicEntries().size(), 1u);
    // The same handle means the stream kept running rather than being started again.
    EXPECT_EQ(ambient->MusicEntries().front()->Handle, stream) << "the same stream runs on";
    EXPECT_EQ(Music("romeo_and_juliet"), nullptr);
}

}  // namespace
