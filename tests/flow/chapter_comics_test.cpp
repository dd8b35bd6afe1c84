// The chapter cards, the comics screen and the after-loading intro: hit boxes, card states, the
// entering of a scene, the tutorial's pick, the comic sequences with their skip rules and ending,
// and the intro's timeline.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixtures/anm_writer.h"
#include "flow/after_loading_screen.h"
#include "flow/chapter_screen.h"
#include "flow/comics_screen.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "platform/cp1251.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "screen_probes.h"
#include "sound/sound_ids.h"

namespace {

// A loaded book as the screens see it: levels by name with their flags, and a log of what the
// screens make the world do.
class BookWorld : public ProbeWorld {
  public:
    // Flags of one level as the chapter screen reads them; the defaults describe a level that is
    // not done and has never been opened.
    struct LevelInfo {
        int32_t done = 0;
        int32_t neverOpened = 1;
        int32_t hintsElsewhere = 0;
    };
    using ProbeWorld::ProbeWorld;

    // A level's index is its position in insertion order; names never added give -1.
    int32_t FindLevelIndex(const char* name) const override {
        int32_t index = 0;
        for (const auto& entry : order) {
            if (entry == name) return index;
            ++index;
        }
        return -1;
    }
    // An unknown name answers false, which leaves that card without a level.
    bool GetLevelFlags(const char* name, int32_t* done, int32_t* neverOpened) const override {
        auto it = levels.find(name);
        if (it == levels.end()) return false;
        *done = it->second.done;
        *neverOpened = it->second.neverOpened;
        return true;
    }
    int32_t GetCurrentLevelIndex() const override { return current; }
    void SetCurrentLevelIndex(int32_t index) override { current = index; }
    // current starts at -1, which counts as having no current level.
    int32_t HasCurrentLevel() const override { return current >= 0 && current < static_cast<int32_t>(order.size()); }
    int32_t HintPointsToOtherLevel() override {
        // Reads the current level's flag through operator[], so a current level must be set first.
        return levels[order[static_cast<size_t>(current)]].hintsElsewhere;
    }
    void RefreshHintType() override { calls.push_back("refresh hint"); }
    void CloseCurrentLevel() override { calls.push_back("close level " + std::to_string(current)); }
    void ShowCurrentLevel() override { calls.push_back("show level " + std::to_string(current)); }
    void StepCurrentLevel(float) override { calls.push_back("step level"); }
    void SetMinigameReplay(int32_t flag) override { calls.push_back("replay " + std::to_string(flag)); }
    void ClearHintTimers() override { calls.push_back("hint timers"); }
    void ResetHintReminders() override { calls.push_back("reminders"); }
    void ClearTextBalloons() override { calls.push_back("balloons"); }
    // The base class is called first so its transition state updates as well as the log.
    void StartScreenTransition() override {
        ProbeWorld::StartScreenTransition();
        calls.push_back("transition");
    }

    void Add(const std::string& name, LevelInfo info) {
        order.push_back(name);
        levels[name] = info;
    }

    std::vector<std::string> order;
    std::map<std::string, LevelInfo> levels;
    int32_t current = -1;
    std::vector<std::string> calls;
};

// Every picture 100 x 50 and opaque; the sounds are recorded.
class TestChapter : public ChapterScreen {
  public:
    std::vector<int32_t> sounds;

  protected:
    // Every picture is reported as 100 x 50 and opaque, so hit tests depend only on the card
    // layout.
    bool PictureSize(const char*, int32_t* width, int32_t* height) const override {
        *width = 100;
        *height = 50;
        return true;
    }
    bool IsPictureOpaque(const char*, int32_t, int32_t) const override { return true; }
    void PlayChapterSound(int32_t sound, const Vector3&) override { sounds.push_back(sound); }
};

// Level titles are compared in cp1251, so the UTF-8 literals are converted before use.
std::string Title(const char* utf8) { return cp1251::FromUtf8(utf8); }

class ChapterTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screens->SetWorld(&book);
        savedBook = g_CurrentBook;
        // g_CurrentBook is global, so it is saved here and restored in TearDown; book 1 is the
        // Romeo chapter set.
        g_CurrentBook = 1;
    }
    void TearDown() override {
        g_CurrentBook = savedBook;
        ScreenTest::TearDown();
    }
    // With active set, phase, opacity and backdrop go straight to their final values, so input is
    // handled at once instead of waiting for the fade-in.
    TestChapter* AddChapter(bool active = true) {
        auto made = std::make_unique<TestChapter>();
        TestChapter* chapter = made.get();
        screens->AddScreen(std::move(made));
        if (active) {
            chapter->phase = kPhaseActive;
            chapter->opacity = 1.0f;
            chapter->backdropAlpha = 1.0f;
        }
        return chapter;
    }
    // Adds a profile, selects it and sets its stored tutorial progress to the given steps.
    PlayerProfile* Profile(int32_t next, int32_t last) {
        app->AddProfile("Tester");
        app->SelectProfile(app->GetProfileCount() - 1);
        PlayerProfile* profile = app->GetProfile(app->GetCurrentProfileIndex());
        profile->TutorialNextStep = next;
        profile->TutorialLastStep = last;
        return profile;
    }
    void RomeoBook() {
        // First scene done; second not done, opened before, with hints pointing elsewhere; the
        // third scene is left out.
        book.Add(Title("Ромео. Двор Джульетты"), {1, 0, 0});
        book.Add(Title("Ромео. Аптекарь"), {0, 0, 1});
        // "Ромео. Будуар" is not in the book.
    }

    BookWorld book{&log};
    int32_t savedBook = 0;
};

TEST_F(ChapterTest, CardHitBoxesAreInWholeLayoutUnits) {
    TestChapter* chapter = AddChapter();
    ASSERT_EQ(app->GetWidth(), 1024);
    struct Case {
        int32_t x, y, card;
    };
    // Cards span x 550..972 in three rows, y 77..227, 228..378 and 379..529; each edge is checked
    // from both sides.
    const Case cases[] = {
        {600, 76, -1}, {600, 77, 0},  {549, 100, -1}, {550, 100, 0},  {972, 100, 0},  {973, 100, -1},
        {600, 227, 0}, {600, 228, 1}, {600, 378, 1},  {600, 379, 2},  {600, 529, 2},  {600, 530, -1},
    };
    for (const Case& c : cases) {
        chapter->OnMouseMove(c.x, c.y, 0, 0);
        EXPECT_EQ(chapter->hoveredCard, c.card) << c.x << "," << c.y;
    }
}

TEST_F(ChapterTest, CardStatesFollowTheLoadedBook) {
    RomeoBook();
    book.current = 1;
    TestChapter* chapter = AddChapter();
    EXPECT_EQ(chapter->sceneTitles.size(), 3u);
    // Traced: the done scene reads as done; the second, with hints elsewhere, reads as waiting;
    // the absent third reads as missing. After the second's hint flag becomes 0 it reads as in
    // progress, and the added third, never opened, reads as new.
    EXPECT_EQ(chapter->cardStates, (std::vector<int32_t>{kCardDone, kCardWaiting, kCardMissing}));
    EXPECT_EQ(chapter->doneFlags, (std::vector<int32_t>{1, 0, 0}));
    // Working out the card states must leave the book's current level as it was.
    EXPECT_EQ(book.current, 1) << "the current level is given back";

    book.levels[Title("Ромео. Аптекарь")] = {0, 0, 0};
    book.Add(Title("Ромео. Будуар"), {0, 1, 0});
    chapter->RefreshCardStates();
    EXPECT_EQ(chapter->cardStates, (std::vector<int32_t>{kCardDone, kCardInProgress, kCardNew}));

    // A done card neither highlights nor plays a sound.
    chapter->OnMouseMove(600, 100, 0, 0);
    EXPECT_EQ(chapter->hoveredCard, -1);
    EXPECT_TRUE(chapter->sounds.empty());
}

TEST_F(ChapterTest, DefaultWorldReadsTheLevelsOfTheLoadedBook) {
    GameWorld gameWorld;
    GameWorld* saved = g_GameWorld;
    g_GameWorld = &gameWorld;
    // Here the flags come from real Level objects: FirstVisit acts as never opened, and Is3D
    // selects the status numbering.
    const auto add = [&](const char* name, int32_t done, int32_t firstVisit, int32_t is3D) {
        auto level = std::make_unique<Level>(Title(name).c_str());
        level->Done = done;
        level->FirstVisit = firstVisit;
        level->Is3D = is3D;
        gameWorld.levels.push_back(std::move(level));
    };
    add("Ромео. Будуар", 0, 1, 1);
    add("Ромео. Аптекарь", 0, 0, 0);
    add("Ромео. Двор Джульетты", 1, 0, 1);
    // The world holds the levels in the reverse of card order, and the card states still follow
    // the chapter's title order: done, in progress, new.
    gameWorld.currentLevel = 2;
    screens->SetWorld(nullptr);
    TestChapter* chapter = AddChapter();
    EXPECT_EQ(chapter->cardStates, (std::vector<int32_t>{kCardDone, kCardInProgress, kCardNew}));
    EXPECT_EQ(chapter->doneFlags, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(gameWorld.currentLevel, 2);

    // Leaving the current level closes it in its kind's numbering; a level opened before is
    // shown open at once.
    ScreenWorld& world = screens->World();
    world.CloseCurrentLevel();
    // The done scene is 3D, so closing it gives the 3D idle status; the pharmacy is 2D and was
    // opened before, so showing it gives the 2D open status with its transition already at 1.
    EXPECT_EQ(gameWorld.levels[2]->Status, kLevelIdle3D);
    EXPECT_EQ(gameWorld.levels[2]->Running, 0);
    world.SetCurrentLevelIndex(world.FindLevelIndex(Title("Ромео. Аптекарь").c_str()));
    EXPECT_EQ(gameWorld.currentLevel, 1);
    world.ShowCurrentLevel();
    EXPECT_EQ(gameWorld.levels[1]->Status, kLevelOpen2D);
    EXPECT_EQ(gameWorld.levels[1]->Running, 1);
    EXPECT_EQ(gameWorld.levels[1]->Transition, 1.0f);
    g_GameWorld = saved;
}

TEST_F(ChapterTest, HoverSoundPlaysOncePerChangeAndOnlyWhenAlone) {
    TestChapter* chapter = AddChapter();
    chapter->OnMouseMove(600, 100, 0, 0);
    chapter->OnMouseMove(700, 120, 0, 0);
    chapter->OnMouseMove(600, 300, 0, 0);
    chapter->OnMouseMove(10, 10, 0, 0);
    chapter->OnMouseMove(600, 300, 0, 0);
    // Moves: card 0, card 0 again (silent), card 1, empty space, card 1 again; each change onto a
    // card plays one toggle sound, three in all.
    EXPECT_EQ(chapter->sounds, (std::vector<int32_t>{kSoundMenuToggle, kSoundMenuToggle, kSoundMenuToggle}));
    // The pencil at (767, 679), 100 x 50.
    chapter->sounds.clear();
    // (800, 700) falls inside the pencil's box; the second move stays inside it, so only one sound
    // plays.
    chapter->OnMouseMove(800, 700, 0, 0);
    EXPECT_EQ(chapter->backHovered, 1);
    chapter->OnMouseMove(801, 701, 0, 0);
    EXPECT_EQ(chapter->sounds, (std::vector<int32_t>{kSoundMenuToggleMisc}));

    // Another screen is pushed on top: hover is still tracked but stays silent while the chapter
    // is not alone on the stack.
    screens->probes = {{9, {"panel", 0}}};
    screens->Push(9);
    chapter->sounds.clear();
    chapter->OnMouseMove(600, 100, 0, 0);
    EXPECT_EQ(chapter->hoveredCard, 0);
    EXPECT_TRUE(chapter->sounds.empty());
}

TEST_F(ChapterTest, ClickOnACardEntersItsScene) {
    RomeoBook();
    book.levels[Title("Ромео. Двор Джульетты")].done = 0;
    TestChapter* chapter = AddChapter();
    book.calls.clear();
    EXPECT_EQ(chapter->OnMouseDown(600, 100, 0), kStatusOk);
    // World calls made when entering a scene, in order; the level closed is -1 because no level
    // was current yet.
    EXPECT_EQ(book.calls, (std::vector<std::string>{"replay 0", "hint timers", "balloons", "close level -1",
                                                    "reminders", "transition", "show level 0", "step level"}));
    EXPECT_EQ(book.current, 0);
    EXPECT_EQ(chapter->phase, kPhaseFadingOut);
    EXPECT_EQ(chapter->chosenCard, 0);
    EXPECT_EQ(chapter->hoveredCard, -1);
    EXPECT_EQ(chapter->sounds.back(), kSoundMenuClick);
    EXPECT_GE(chapter->Sparks().size(), 47u);  // 60..69, scaled for a narrow screen only
}

TEST_F(ChapterTest, ClickOnACardWithoutLevelOnlyResetsTheHints) {
    RomeoBook();
    TestChapter* chapter = AddChapter();
    book.calls.clear();
    // (600, 400) is card 2, whose scene is not in the book, so only the replay flag and hint
    // timers are reset, with no transition or sparks.
    chapter->OnMouseDown(600, 400, 0);
    EXPECT_EQ(book.calls, (std::vector<std::string>{"replay 0", "hint timers"}));
    EXPECT_EQ(chapter->phase, kPhaseActive);
    EXPECT_TRUE(chapter->Sparks().empty());
}

TEST_F(ChapterTest, EarlyClickOnlyCompletesTheBurnIn) {
    TestChapter* chapter = AddChapter(false);
    // At backdrop 0.3 the click only completes the burn-in; at 0.6 the same click also acts on the
    // pencil and starts the fade-out.
    chapter->backdropAlpha = 0.3f;
    chapter->OnMouseDown(600, 100, 0);
    EXPECT_EQ(chapter->phase, kPhaseActive);
    EXPECT_EQ(chapter->chosenCard, -1);

    TestChapter* late = AddChapter(false);
    late->backdropAlpha = 0.6f;
    late->OnMouseDown(800, 700, 0);
    EXPECT_EQ(late->phase, kPhaseFadingOut) << "the pencil acts in the same click";
}

TEST_F(ChapterTest, TutorialPicksTheCardOfTheProfilesProgress) {
    g_CurrentBook = 0;
    book.Add(Title("Немо. Рубка"), {0, 1, 0});
    book.Add(Title("Немо. Комната"), {0, 1, 0});
    struct Case {
        int32_t next, last;
        int32_t card;
        bool opensStep10;
    };
    // Cases are next step, last step, expected card, and whether tutorial step 10 opens instead of
    // a card being entered.
    const Case cases[] = {{3, 2, 0, false}, {11, 10, 1, false}, {-1, 11, 1, false}, {10, 9, -1, true}, {-1, 9, -1, true}};
    for (const Case& c : cases) {
        screens->Reset();
        book.calls.clear();
        factory.made.clear();
        Profile(c.next, c.last);
        TestChapter* chapter = AddChapter();
        chapter->tutorialPending = 1;
        // While the pick is pending, input at (0, 0) is accepted but changes nothing until Update
        // makes the pick.
        chapter->OnMouseMove(0, 0, 0, 0);
        EXPECT_EQ(chapter->OnMouseDown(0, 0, 0), kStatusOk) << "clicks wait for the pick";
        chapter->Update(0.01f, nullptr);
        EXPECT_EQ(chapter->tutorialPending, 0);
        if (c.opensStep10) {
            ASSERT_EQ(factory.made.size(), 1u) << c.next << " " << c.last;
            EXPECT_EQ(factory.made[0]->name, "step10");
            EXPECT_EQ(chapter->phase, kPhaseActive);
        } else {
            EXPECT_EQ(chapter->chosenCard, c.card) << c.next << " " << c.last;
            EXPECT_EQ(chapter->phase, kPhaseFadingOut);
            EXPECT_TRUE(chapter->sounds.empty()) << "the pick plays no click";
        }
        // Blocking on click is expected whenever a next step is stored, or when the last step was
        // 9 or 10 with none stored; it is cleared for each case.
        const bool blocked = c.next >= 0 || ((c.last == 9 || c.last == 10) && c.next == -1);
        EXPECT_EQ(screens->IsBlockOnClick(), blocked ? 1 : 0) << c.next << " " << c.last;
        screens->SetBlockOnClick(0);
    }
}

TEST_F(ChapterTest, NaturalEndOfTheFadeOutReopensTheStoredTutorialStep) {
    g_CurrentBook = 0;
    Profile(4, 3);
    TestChapter* chapter = AddChapter();
    chapter->phase = kPhaseFadingOut;
    chapter->opacity = 0.7f;
    // With the transition running, an update of 0.2 lets the fade from 0.7 finish; closing then
    // reopens the profile's stored next step, 4, as "step4".
    book.transitionRunning = 1;
    book.transitionProgress = 0.9f;
    chapter->Update(0.2f, nullptr);
    EXPECT_EQ(chapter->closed, 1);
    ASSERT_EQ(factory.made.size(), 1u);
    EXPECT_EQ(factory.made[0]->name, "step4");

    // A click during the fade-out closes at once and opens nothing.
    factory.made.clear();
    TestChapter* clicked = AddChapter();
    clicked->phase = kPhaseFadingOut;
    book.calls.clear();
    // A click during the fade-out closes the screen at once; only the hint type is refreshed and
    // no tutorial step opens.
    clicked->OnMouseDown(0, 0, 0);
    EXPECT_EQ(clicked->closed, 1);
    EXPECT_TRUE(factory.made.empty());
    EXPECT_EQ(book.calls, (std::vector<std::string>{"refresh hint"}));
}

TEST_F(ChapterTest, StoredStepOutsideTheTutorialOpensNothingAndWritesNothing) {
    g_CurrentBook = 0;
    PlayerProfile* profile = Profile(15, 9);
    // The real factory is used: step 15 makes no screen, so no process is added and the profile's
    // steps are left unchanged.
    TutorialStepFactory real;
    screens->SetTutorialFactory(&real);
    TestChapter* chapter = AddChapter();
    chapter->phase = kPhaseFadingOut;
    chapter->opacity = 0.7f;
    // The loop is bounded at 40 steps so a screen that never closes fails the test instead of
    // hanging it.
    for (int32_t i = 0; i < 40 && chapter->closed == 0; ++i) chapter->Update(0.05f, nullptr);
    EXPECT_EQ(chapter->closed, 1);
    EXPECT_EQ(screens->GetProcessCount(), 0);
    EXPECT_EQ(profile->TutorialNextStep, 15);
    EXPECT_EQ(profile->TutorialLastStep, 9);
}

TEST_F(ChapterTest, ReplayButtonPushesTheComicsOnce) {
    screens->probes = {{kScreenComics, {"comics", 1}}};
    TestChapter* chapter = AddChapter();
    // (50, 700) is the replay button; the comics probe is pushed, and while the replay runs a
    // mouse move returns kStatusFail.
    chapter->OnMouseDown(50, 700, 0);
    EXPECT_EQ(chapter->replayRunning, 1);
    EXPECT_NE(screens->FindScreen(kScreenComics), nullptr);
    EXPECT_EQ(chapter->OnMouseMove(50, 700, 0, 0), kStatusFail);

    TestChapter* second = AddChapter();
    second->OnMouseDown(50, 700, 0);
    // Not alone on the stack: the hover is silent, the click is not.
    EXPECT_EQ(second->sounds, (std::vector<int32_t>{kSoundMenuClickMisc}));
    // The second chapter finds the comics screen already on the stack, so it does not push
    // another.
    EXPECT_EQ(second->replayRunning, 0) << "a comics screen is open already";
}

TEST_F(ChapterTest, ActiveChapterClosesTheScreensItWasAskedTo) {
    screens->probes = {{kScreenMainMenu, {"menu", 1}}, {kScreenLoading, {"loading", 1}}};
    Screen* menu = screens->Push(kScreenMainMenu);
    Screen* loading = screens->Push(kScreenLoading);
    TestChapter* chapter = AddChapter();
    // The flag asks the active chapter to close the main menu on its next update; the loading
    // screen is left open and the flag is cleared.
    chapter->closeMainMenu = 1;
    chapter->Update(0.01f, nullptr);
    EXPECT_EQ(menu->closed, 1);
    EXPECT_EQ(loading->closed, 0);
    EXPECT_EQ(chapter->closeMainMenu, 0);
}

// ---- Comics --------------------------------------------------------------------------------------------

class RecordingComics : public ComicsScreen {
  public:
    std::vector<int32_t> music;
    std::vector<int32_t> sound;
    int32_t stops = 0;

  protected:
    void SetMusicVolume(int32_t volume) override { music.push_back(volume); }
    void SetSoundVolume(int32_t volume) override { sound.push_back(volume); }
    void StopAllSounds() override { ++stops; }
};

class ComicsTest : public ChapterTest {
  protected:
    // A comic that lasts `seconds`.
    void WriteComic(const std::string& name, float seconds) {
        anmfix::Object object;
        anmfix::ScalarKey key;
        key.time = seconds;
        object.alpha = {key};
        anmfix::File file;
        file.objects = {object};
        const std::vector<uint8_t> bytes = anmfix::Bytes(file);
        folders.WriteExe("DATA/Komix/" + name, std::string(bytes.begin(), bytes.end()));
    }
    RecordingComics* Open(bool active = true) {
        auto made = std::make_unique<RecordingComics>();
        RecordingComics* comics = made.get();
        screens->AddScreen(std::move(made));
        if (active) {
            comics->phase = kPhaseActive;
            comics->opacity = 1.0f;
            comics->backdropAlpha = 1.0f;
        }
        return comics;
    }
    // Paths of the loaded comics in play order.
    static std::vector<std::string> Names(const ComicsScreen& comics) {
        std::vector<std::string> names;
        for (const auto& comic : comics.Comics()) names.emplace_back(comic->GetName());
        return names;
    }
};

TEST_F(ComicsTest, EachBookPlaysItsSequence) {
    struct Case {
        int32_t book;
        size_t count;
        const char* second;
        const char* last;
    };
    // Every book starts with start01, then its own first comic, and ends with its title card; book
    // 9 has only the blank comic.
    const Case cases[] = {
        {0, 10, "data\\Komix\\01.anm", "data\\Komix\\Title_01.anm"},
        {1, 7, "data\\Komix\\09.anm", "data\\Komix\\Title_02.anm"},
        {4, 4, "data\\Komix\\21.anm", "data\\Komix\\Title_05.anm"},
        {6, 4, "data\\Komix\\28.anm", "data\\Komix\\Title_07.anm"},
    };
    for (const Case& c : cases) {
        g_CurrentBook = c.book;
        RecordingComics* comics = Open();
        const auto names = Names(*comics);
        ASSERT_EQ(names.size(), c.count) << c.book;
        EXPECT_EQ(names[0], "data\\Komix\\start01.anm");
        EXPECT_EQ(names[1], c.second);
        EXPECT_EQ(names.back(), c.last);
    }
    g_CurrentBook = 9;
    EXPECT_EQ(Names(*Open()), (std::vector<std::string>{"data\\Komix\\blank.anm"}));

    RecordingComics* ending = Open();
    // BuildEndingComics replaces the sequence with eleven comics, 30 through 39 after the first,
    // and marks it as the ending.
    ending->currentComic = 0;
    ending->BuildEndingComics();
    const auto names = Names(*ending);
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[1], "data\\Komix\\30.anm");
    EXPECT_EQ(names.back(), "data\\Komix\\39.anm");
    EXPECT_EQ(ending->endingSequence, 1);
}

TEST_F(ComicsTest, ComicsPlayInTurnAndTimePastTheEndIsDropped) {
    g_CurrentBook = 4;
    WriteComic("start01.anm", 0.1f);
    WriteComic("21.anm", 1.0f);
    RecordingComics* comics = Open();
    // start01 lasts 0.1 s, so the second update ends it; the time left over is dropped, and the
    // next comic starts at 0.
    comics->Update(0.05f, nullptr);
    EXPECT_EQ(comics->currentComic, 0);
    comics->Update(0.05f, nullptr);
    EXPECT_EQ(comics->currentComic, 1);
    EXPECT_EQ(comics->comicTime, 0.0f);
    comics->Update(0.05f, nullptr);
    EXPECT_FLOAT_EQ(comics->comicTime, 0.05f);
}

TEST_F(ComicsTest, SkippingNeedsFiveSecondsAndEndsTheSequenceInTheNextUpdate) {
    PlayerProfile* profile = Profile(-1, 13);
    profile->ComicPending = 1;
    g_CurrentBook = 1;
    WriteComic("start01.anm", 100.0f);
    RecordingComics* comics = Open();
    // 80 updates of 0.05 s give 4 s, so the click and the Space key (32) are both ignored;
    // activeTime then stops growing at 5 s.
    for (int32_t i = 0; i < 80; ++i) comics->Update(0.05f, nullptr);
    EXPECT_NEAR(comics->activeTime, 4.0f, 1e-4f);
    comics->OnMouseDown(0, 0, 0);
    comics->OnKeyDown(32);
    EXPECT_EQ(comics->currentComic, 0) << "no skip before five seconds";
    for (int32_t i = 0; i < 40; ++i) comics->Update(0.05f, nullptr);
    EXPECT_FLOAT_EQ(comics->activeTime, 5.0f);
    comics->OnKeyDown(32);
    EXPECT_EQ(comics->currentComic, 6) << "past every comic, the title card included";
    EXPECT_EQ(comics->cursorShown, 0);
    comics->Update(0.05f, nullptr);
    // The next update ends the skipped sequence: the cursor is shown again and the profile's
    // pending comic flag is cleared.
    EXPECT_EQ(comics->cursorShown, 1) << "the sequence ends and the screen leaves";
    EXPECT_EQ(profile->ComicPending, 0);

    // Leaving fades sounds out, stops them once at half, and pushes the chapter cards at the end.
    for (int32_t i = 0; i < 12; ++i) comics->Update(0.05f, nullptr);
    EXPECT_EQ(comics->stops, 1);
    auto* chapter = dynamic_cast<ChapterScreen*>(screens->FindScreen(kScreenChapter));
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(chapter->closeComics, 1);
    EXPECT_EQ(comics->sound.back(), 1000);
}

TEST_F(ComicsTest, EndingCannotBeSkippedAndClosesIntoAnActiveMainMenu) {
    screens->probes = {{kScreenMainMenu, {"menu", 1}}};
    RecordingComics* comics = Open();
    comics->BuildEndingComics();
    // In the ending sequence activeTime stays 0, so the five-second skip rule never allows a skip
    // and each click is ignored.
    for (int32_t i = 0; i < 200; ++i) {
        comics->Update(0.05f, nullptr);
        if (comics->phase != kPhaseActive) break;
        EXPECT_EQ(comics->activeTime, 0.0f);
        comics->OnMouseDown(0, 0, 0);
    }
    // Every missing comic lasts 0: the sequence ended.
    EXPECT_EQ(comics->phase, kPhaseFadingOut);
    ASSERT_GE(screens->GetScreenCount(), 2);
    Screen* menu = screens->GetScreen(0);
    EXPECT_EQ(menu->GetId(), kScreenMainMenu);
    EXPECT_EQ(menu->phase, kPhaseActive);
    EXPECT_EQ(menu->opacity, 1.0f);
    // Closing ends at the first click.
    comics->OnMouseDown(0, 0, 0);
    EXPECT_EQ(comics->closed, 1);
}

TEST_F(ComicsTest, FirstSceneIsEnteredForTheTutorial) {
    g_CurrentBook = 0;
    book.Add(Title("Немо. Комната"), {0, 0, 0});
    book.Add(Title("Немо. Рубка"), {0, 1, 0});
    RecordingComics* comics = Open();
    // With the tutorial pending, the end of the sequence enters the second Nemo scene, index 1,
    // which has never been opened.
    comics->tutorialPending = 1;
    // Every comic is missing and lasts 0: one ends in each update.
    for (int32_t i = 0; i < 20 && comics->phase == kPhaseActive; ++i) comics->Update(0.05f, nullptr);
    EXPECT_EQ(book.current, 1);
    EXPECT_EQ(comics->phase, kPhaseFadingOut);
    EXPECT_EQ(comics->gameEvent, 0);
    const std::vector<std::string> expected = {"balloons", "close level -1", "transition", "show level 1",
                                               "step level", "transition"};
    ASSERT_GE(book.calls.size(), expected.size());
    // Only the last calls are compared, because the calls made before them depend on how many
    // comics ended first.
    std::vector<std::string> tail(book.calls.end() - static_cast<std::ptrdiff_t>(expected.size()), book.calls.end());
    EXPECT_EQ(tail, expected);
}

TEST_F(ComicsTest, MusicDropsWhilePlayingAndScratchesFollowTheWidth) {
    PlayerProfile* profile = Profile(-1, 13);
    profile->MusicVolume = 0.5f;
    profile->SoundVolume = 0.5f;
    RecordingComics* comics = Open(false);
    book.transitionRunning = 1;
    comics->Update(0.1f, nullptr);
    // Fading at alpha 0.07: ((0.2 - 0.5) * 0.07 + 0.5) * 1000.
    EXPECT_EQ(comics->music.back(), 479);
    comics->phase = kPhaseActive;
    WriteComic("blank.anm", 1.0f);
    comics->Update(0.01f, nullptr);
    // Once active with a comic playing, music is held at 200, that is 0.2 * 1000, whatever the
    // profile volume.
    EXPECT_EQ(comics->music.back(), 200);

    // At a width of 1280, each update with the accumulator near 1 must add between 3 and 5
    // scratches.
    app->SetFrameForTesting(1280, 720, app->GetState());
    RecordingComics* scratched = Open();
    size_t before = 0;
    for (int32_t i = 0; i < 40; ++i) {
        scratched->scratchAccumulator = 0.99f;
        before = scratched->Scratches().size();
        scratched->Update(0.001f, nullptr);
        const size_t added = scratched->Scratches().size() - before;
        EXPECT_TRUE(added >= 3 && added <= 5) << added;
    }
}

// ---- After-loading intro -------------------------------------------------------------------------------

class RecordingIntro : public AfterLoadingScreen {
  public:
    std::vector<std::pair<int32_t, int32_t>> sounds;
    int32_t updates = 0;

  protected:
    void PlayIntroSound(int32_t sound) override { sounds.emplace_back(sound, updates); }
};

TEST_F(ChapterTest, IntroTimelineAtAFixedStep) {
    auto made = std::make_unique<RecordingIntro>();
    RecordingIntro* intro = made.get();
    screens->AddScreen(std::move(made));
    // The intro's game event is 6 from construction and must still be 6 after it closes.
    EXPECT_EQ(intro->gameEvent, 6);
    intro->Update(0.0f, nullptr);
    EXPECT_EQ(intro->PanelAlpha(), 1.0f);
    float lastPanel = 1.0f;
    int32_t closedAt = 0;
    // Fixed steps of 0.025 s: the panel alpha never rises, the fade colour has a zero alpha byte
    // and stays black up to progress 0.55, and the screen stays active until it closes.
    for (int32_t i = 1; i <= 400 && closedAt == 0; ++i) {
        intro->updates = i;
        intro->Update(0.025f, nullptr);
        if (intro->closed != 0) {
            closedAt = i;
            break;
        }
        EXPECT_LE(intro->PanelAlpha(), lastPanel);
        EXPECT_GE(intro->PanelAlpha(), 0.0f);
        lastPanel = intro->PanelAlpha();
        const uint32_t colour = intro->GetFadeColour();
        EXPECT_EQ(colour >> 24, 0u);
        if (intro->progress <= 0.55f) {
            EXPECT_EQ(colour, 0u);
        }
        EXPECT_EQ(intro->phase, kPhaseActive);
    }
    // Update 227 is about 5.7 s; the door sound comes near update 62 (about 1.55 s) and the second
    // sound near 156 (about 3.9 s).
    EXPECT_NEAR(closedAt, 227, 2);
    ASSERT_EQ(intro->sounds.size(), 2u);
    EXPECT_EQ(intro->sounds[0].first, kSoundIntroDoor);
    EXPECT_NEAR(intro->sounds[0].second, 62, 1);
    EXPECT_EQ(intro->sounds[1].first, kSoundFiatLux);
    EXPECT_NEAR(intro->sounds[1].second, 156, 1);
    EXPECT_EQ(intro->gameEvent, 6);
}

TEST_F(ChapterTest, IntroCameraRisesAndARelayoutEndsIt) {
    auto made = std::make_unique<RecordingIntro>();
    RecordingIntro* intro = made.get();
    screens->AddScreen(std::move(made));
    const Vector3 start = intro->GetCameraTarget();
    EXPECT_FLOAT_EQ(intro->GetCameraPosition().y, start.y + 1.0f);
    intro->progress = 0.6f;
    intro->Update(0.0f, nullptr);
    // The target rises 16 * t * t with t = (progress - 0.2) / 0.8; at 0.6, t is 0.5 and the rise
    // is 4 units.
    const float t = (0.6f - 0.2f) / 0.8f;
    EXPECT_NEAR(intro->GetCameraTarget().y - start.y, 16.0f * t * t, 1e-4f);
    EXPECT_EQ(intro->GetCameraUp().z, 1.0f);
    // Escape (27) is ignored and the intro stays active.
    intro->OnKeyDown(27);
    intro->Update(0.0f, nullptr);
    EXPECT_EQ(intro->phase, kPhaseActive) << "Escape leaves no trace";
    intro->progress = 0.99f;
    // The fade's low byte is 150 * (progress - 0.55) / 0.45; at 0.99 that is about 146.7,
    // truncated to 146.
    EXPECT_EQ(intro->GetFadeColour() & 0xFF, static_cast<uint32_t>(150.0f * (0.99f - 0.55f) / 0.45f));
    EXPECT_EQ(intro->closed, 0);
    // A relayout closes the intro at once, whatever its progress.
    screens->Relayout();
    EXPECT_EQ(intro->closed, 1);
}

}  // namespace
