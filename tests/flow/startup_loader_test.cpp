// The staged start-up's stage machine, the loading steps and the reload after a device reset.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/status.h"
#include "core/text_list.h"
#include "fixtures/anm_writer.h"
#include "fixtures/texture_files.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "image/animation_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "flow/startup_assets.h"
#include "gui/mouse_cursor.h"
#include "leveldata/texture_ids.h"
#include "platform/gfx_display.h"
#include "platform/recording_device.h"
#include "screen_probes.h"

namespace {

// A world that logs the book loading it is asked for.
class BookWorld : public ProbeWorld {
  public:
    explicit BookWorld(Log* sink) : ProbeWorld(sink), log(sink) {}
    void ReleaseGraphics() override { log->push_back("release graphics"); }
    // Logs the requested book and profile, with "(none)" for a null pointer. It fails only when no
    // book name is passed, which is why a pack with no book file appears as "book (none) Ann" in
    // the book-choice cases.
    int32_t LoadBook(const char* book, const char* profile) override {
        log->push_back(std::string("book ") + (book != nullptr ? book : "(none)") + " " +
                       (profile != nullptr ? profile : "(none)"));
        return book != nullptr ? kStatusOk : kStatusFail;
    }
    void LoadGraphics() override { log->push_back("load graphics"); }
    void OrbitCurrentLevel() override { log->push_back("orbit"); }
    void StoreSnapshot() override { log->push_back("snapshot"); }
    void StopAllSounds() override { log->push_back("stop sounds"); }

  private:
    Log* log;
};

// Records each comic file name in the order the preload step asks for it, so the comic test can
// compare the whole sequence at once.
class ComicLog : public LoadingWork {
  public:
    void PreloadComic(const char* file) override { comics.emplace_back(file); }
    std::vector<std::string> comics;
};

// The loading screen's own work: its pauses, its loading steps and the settings file.
class ScreenWork : public LoadingWork {
  public:
    explicit ScreenWork(Log* sink) : log(sink) {}
    void Sleep(uint32_t milliseconds) override { log->push_back("sleep " + std::to_string(milliseconds)); }
    // Logs the step number and always succeeds. The reset test looks for these "screen step" lines
    // to show that a closed loading screen did no work.
    int32_t RunLoadingStep(int32_t step) override {
        log->push_back("screen step " + std::to_string(step));
        return kStatusOk;
    }
    int32_t SaveSettings() override {
        log->push_back("save settings");
        return kStatusOk;
    }

  private:
    Log* log;
};

// Routes the screen manager's world and loading work into logging objects owned by the fixture. It
// also gives the app a recording device with a 1024 x 768 back buffer.
class StartupLoaderTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screens->SetWorld(&books);
        screens->SetLoadingWork(&comics);
        gfx::PresentParameters params;
        params.backBufferWidth = 1024;
        params.backBufferHeight = 768;
        device = gfx::CreateRecordingDevice(params, gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal));
        // The fixture keeps ownership of the device; the app only receives the raw pointer.
        app->SetDevice(device.get());
    }
    void TearDown() override {
        // Detaches the device from the app before the base teardown. The device itself is freed
        // later, together with the fixture object that owns it.
        app->SetDevice(nullptr);
        ScreenTest::TearDown();
    }
    // Appends one text-table entry. Text 28 set to "%s" makes the percentage labels show only the
    // number and its percent sign, such as "8%".
    void AddText(int32_t number, const char* text) {
        auto entry = std::make_unique<TextListEntry>();
        entry->number = number;
        entry->hasText = true;
        entry->text = text;
        app->TextTable().push_back(std::move(entry));
    }
    // Replaces DATA/options.ini with an [Options] section holding the given CRLF-separated lines.
    // An empty body leaves the section with no keys at all.
    void Options(const std::string& body) { folders.WriteExe("DATA/options.ini", "[Options]\r\n" + body); }
    // Plain textures without a file, each with its preload flag.
    void AddTextures(std::initializer_list<int32_t> preloads) {
        // Each texture is appended to the end of the list, so the last one added sits at index
        // GetCount() - 1.
        for (int32_t preload : preloads)
            app->GetTextureManager().AddTexture(nullptr, preload, -1, nullptr, 0, 8, 8, nullptr, 0, 0, 0, 0);
    }
    // Returns one mark per texture in index order: 'x' when loaded and '.' otherwise. For example,
    // preload flags 1,0,1,0 after the preload steps give "x.x.".
    std::string Loaded() {
        std::string marks;
        TextureManager& textures = app->GetTextureManager();
        for (int32_t i = 0; i < textures.GetCount(); ++i) marks += textures.GetTexture(i)->IsLoaded() ? 'x' : '.';
        return marks;
    }

    // The world and the screen work write to the same fixture log, so one vector shows their calls
    // interleaved in the order they happened.
    BookWorld books{&log};
    ComicLog comics;
    // Only the reset test installs this as loading work; the other tests run with the comic log.
    ScreenWork screenWork{&log};
    std::unique_ptr<gfx::Device> device;
};

TEST_F(StartupLoaderTest, EachCallRunsOneStageAndShowsItsProgressBeforehand) {
    // With "%s" as text 28, the label reads exactly the percentage that the start-up fills in.
    AddText(28, "%s");
    ASSERT_EQ(app->InitResources(), kStatusOk);
    Control* label = app->GetGuiManager().FindControl("LoadingPanel01")->FindChild("LLabel");
    // Each entry is call * 100 / 12, truncated. Call 1 gives 8.33, shown as 8%, and call 11 gives
    // 91.67, shown as 91%; the thirteenth call shows 100%.
    const char* expected[] = {"0%",  "8%",  "16%", "25%", "33%", "41%", "50%",
                              "58%", "66%", "75%", "83%", "91%", "100%"};
    for (int32_t call = 0; call < 13; ++call) {
        // The counter must match the number of calls made so far, so each successful call advances
        // it by exactly one.
        ASSERT_EQ(g_StartupStage, call);
        EXPECT_EQ(RunStartupStage(), kStatusOk) << call;
        EXPECT_STREQ(label->GetText(), expected[call]) << "call " << call + 1;
    }
    // Once all 13 stages have run, every further call fails and leaves both the counter and the
    // label as they were.
    for (int32_t extra = 0; extra < 3; ++extra) {
        EXPECT_EQ(RunStartupStage(), kStatusFail);
        EXPECT_EQ(g_StartupStage, 13);
        EXPECT_STREQ(label->GetText(), "100%");
    }
    // What the stages built: the cursor shapes in their order, the reload and menu panels.
    MouseCursor& cursor = app->GetMouseCursor();
    // The stages must have built four cursor shapes with frame interval 30 and second interval
    // 2000, starting on shape 0.
    ASSERT_EQ(cursor.GetShapes().GetCount(), 4);
    EXPECT_EQ(cursor.GetFrameInterval(), 30);
    EXPECT_EQ(cursor.GetSecondInterval(), 2000);
    EXPECT_EQ(cursor.GetShape(), 0);
    // Each shape is compared with the animation found by its file name, so the order of the four
    // shapes is checked as well.
    const char* images[] = {"MOUSE01.PNG", "MOUSE01_GEAR.PNG", "MOUSE01_QUEST.PNG", "MOUSE02.PNG"};
    for (int32_t shape = 0; shape < 4; ++shape)
        EXPECT_EQ(cursor.GetShapes().GetShape(shape)->animation,
                  app->GetAnimationManager().FindByName(images[shape]))
            << shape;
    // A non-negative id shows that one of the stages registered this texture.
    EXPECT_GE(g_TextureIds.TexLight01, 0);
    EXPECT_NE(app->GetGuiManager().FindControl("LoadingPanel02"), nullptr);
    EXPECT_NE(app->GetGuiManager().FindControl("ExitMenuPanel01"), nullptr);
    EXPECT_EQ(app->GetPanelCount(), 12) << "the after-loading, game and ten menu panels";
}

// After a device reset the device-dependent stages 9 to 12 run again.
TEST_F(StartupLoaderTest, FromStageNineTheLastFourStagesRunAgain) {
    // Runs the full start-up once, so everything built by stages 0 to 8 exists before the last
    // stages are replayed.
    for (int32_t call = 0; call < 13; ++call) RunStartupStage();
    // These textures are added after the first pass, so they can only end up loaded if the
    // replayed stages preload again.
    AddTextures({1, 1, 1});
    g_StartupStage = 9;
    // Stages 9, 10, 11 and 12 each succeed. The counter ends at 13, where the next call fails just
    // as it did after the first pass.
    for (int32_t call = 0; call < 4; ++call) EXPECT_EQ(RunStartupStage(), kStatusOk) << call;
    EXPECT_EQ(g_StartupStage, 13);
    EXPECT_EQ(RunStartupStage(), kStatusFail);
    TextureManager& textures = app->GetTextureManager();
    EXPECT_TRUE(textures.GetTexture(textures.GetCount() - 1)->IsLoaded()) << "the preload steps ran again";
    // A negative stage lies outside the table: the call fails and the value is left as it was set.
    g_StartupStage = -3;
    EXPECT_EQ(RunStartupStage(), kStatusFail);
    EXPECT_EQ(g_StartupStage, -3);
}

TEST_F(StartupLoaderTest, ThePreloadStepsEachMakeAThirdOfTheFlaggedTextures) {
    struct Case {
        int32_t count;
        const char* afterSeven;
        const char* afterEight;
        const char* afterNine;
    };
    // Flagged textures load in thirds. With 10 textures, step 7 stops at 10 / 3 = 3, step 8 at 20
    // / 3 = 6 and step 9 loads all 10. With 2 textures the bounds are 0, 1 and 2.
    const Case cases[] = {
        {10, "xxx.......", "xxxxxx....", "xxxxxxxxxx"},
        {2, "..", "x.", "xx"},
    };
    for (const Case& c : cases) {
        // Clearing between cases restarts the indices, so each case's marks cover only its own
        // textures.
        app->GetTextureManager().DeleteAll();
        for (int32_t i = 0; i < c.count; ++i) AddTextures({1});
        RunLoadingStep(7);
        EXPECT_EQ(Loaded(), c.afterSeven);
        RunLoadingStep(8);
        EXPECT_EQ(Loaded(), c.afterEight);
        RunLoadingStep(9);
        EXPECT_EQ(Loaded(), c.afterNine);
    }
    app->GetTextureManager().DeleteAll();
    // Two flagged and two unflagged textures, with the steps run in reverse order. The flagged
    // pair still ends loaded and the others stay unloaded.
    AddTextures({1, 0, 1, 0});
    RunLoadingStep(9);
    RunLoadingStep(8);
    RunLoadingStep(7);
    EXPECT_EQ(Loaded(), "x.x.") << "textures without the flag wait for their first use";
    // Texture 1 has no preload flag and is given a device texture by hand. After step 0 its mark
    // is '.' again, while the two flagged textures still show 'x'.
    app->GetTextureManager().GetTexture(1)->CreateDeviceTexture();
    RunLoadingStep(0);
    EXPECT_EQ(Loaded(), "x.x.") << "the release step keeps the preloaded ones";
    // Step numbers outside 0 to 9 still report success.
    EXPECT_EQ(RunLoadingStep(10), kStatusOk);
    EXPECT_EQ(RunLoadingStep(-1), kStatusOk);
}

TEST_F(StartupLoaderTest, TheCurrentPackOptionChoosesTheBook) {
    // The name of the selected profile is the second argument that the world logs for each book
    // load.
    app->SelectProfile(app->AddProfile("Ann"));
    struct Case {
        const char* options;
        int32_t book;
        const char* loaded;
        int32_t bookAfter;
    };
    // Each row holds the options text, the book before step 1, the expected load line and the book
    // afterwards. Pack 3 switches to hamlet.tsf, "x" ends on book 0 (nemo.tsf), and 9 has no book
    // file. An empty value, UseCurrentPack=0 or an empty file all keep the current book.
    const Case cases[] = {
        {"UseCurrentPack=1\r\nCurrentPack=3\r\n", 1, "book hamlet.tsf Ann", 3},
        {"UseCurrentPack=1\r\nCurrentPack=x\r\n", 5, "book nemo.tsf Ann", 0},
        // No book file for 9: the world refuses the load and keeps what it had.
        {"UseCurrentPack=1\r\nCurrentPack=9\r\n", 2, "book (none) Ann", 9},
        {"UseCurrentPack=1\r\nCurrentPack=\r\n", 4, "book ivanhoe.tsf Ann", 4},
        {"UseCurrentPack=0\r\nCurrentPack=3\r\n", 6, "book holmes.tsf Ann", 6},
        {"", 2, "book treasure.tsf Ann", 2},
    };
    for (const Case& c : cases) {
        Options(c.options);
        g_CurrentBook = c.book;
        // Clearing the log leaves only step 1's own calls, which show that graphics are released
        // before the book is loaded.
        log.clear();
        RunLoadingStep(1);
        EXPECT_EQ(log, (Log{"release graphics", c.loaded})) << c.options;
        EXPECT_EQ(g_CurrentBook, c.bookAfter) << c.options;
    }
}

TEST_F(StartupLoaderTest, TheFirstBookBlocksWorldClicksWhileTheTutorialRuns) {
    const int32_t index = app->AddProfile("Ann");
    app->SelectProfile(index);
    PlayerProfile* profile = app->GetProfile(index);
    struct Case {
        const char* options;
        int32_t next;
        int32_t last;
        int32_t blocked;
        int32_t nextAfter;
        int32_t lastAfter;
    };
    // Each row holds the options, the tutorial's next and last step before the load, the expected
    // block flag, and the next and last step afterwards. Only the forced pack 0 resets the
    // tutorial to next 0 and last -1. With next -1, clicks are blocked for last steps 9 and 10 but
    // not for 8 or 13; next 0 also blocks.
    const Case cases[] = {
        {"UseCurrentPack=1\r\nCurrentPack=0\r\n", -1, 13, 1, 0, -1},
        {"", 0, -1, 1, 0, -1},
        {"", -1, 9, 1, -1, 9},
        {"", -1, 10, 1, -1, 10},
        {"", -1, 13, 0, -1, 13},
        {"", -1, 8, 0, -1, 8},
    };
    for (const Case& c : cases) {
        Options(c.options);
        // Every row starts on book 0.
        g_CurrentBook = 0;
        profile->TutorialNextStep = c.next;
        profile->TutorialLastStep = c.last;
        // The flag is cleared before each step, so the expected value comes from that step alone.
        screens->SetBlockOnClick(0);
        RunLoadingStep(1);
        EXPECT_EQ(screens->IsBlockOnClick(), c.blocked) << c.next << " " << c.last;
        EXPECT_EQ(profile->TutorialNextStep, c.nextAfter);
        EXPECT_EQ(profile->TutorialLastStep, c.lastAfter);
    }
}

TEST_F(StartupLoaderTest, DuringAReloadTheBookIsLoadedAgainOnlyUnderALoadingScreen) {
    // In the reload state with no loading screen, steps 1 to 4 only release and reload graphics:
    // there is no book load, orbit or snapshot.
    app->SetFrameForTesting(1024, 768, kStateReload);
    for (int32_t step = 1; step <= 4; ++step) RunLoadingStep(step);
    EXPECT_EQ(log, (Log{"release graphics", "load graphics"}));
    log.clear();
    // A probe for the loading screen is registered before it is pushed, so the push can create
    // that screen.
    screens->probes[kScreenLoading] = {"loading", 1};
    screens->Push(kScreenLoading);
    // The log is cleared again after the push, so only the lines written by the steps are
    // compared. The book line shows "(none)" because no profile is selected.
    log.clear();
    for (int32_t step = 1; step <= 4; ++step) RunLoadingStep(step);
    EXPECT_EQ(log, (Log{"release graphics", "book nemo.tsf (none)", "load graphics", "orbit", "snapshot"}));
}

TEST_F(StartupLoaderTest, TheComicsOfTheBookArePreloadedInOrder) {
    g_CurrentBook = 4;
    RunLoadingStep(6);
    // Book 4's files in call order: black01 and start01 first, then 21 and 22, then Title_05.
    EXPECT_EQ(comics.comics,
              (std::vector<std::string>{"data\\Komix\\black01.anm", "data\\Komix\\start01.anm", "data\\Komix\\21.anm",
                                        "data\\Komix\\22.anm", "data\\Komix\\Title_05.anm"}));
    // Book 6 has 15 files, the fifth being Title_07.anm. Book 9's list is black01, start01 and
    // blank.anm.
    EXPECT_EQ(BookComicFiles(6).size(), 15u);
    EXPECT_EQ(BookComicFiles(6)[4], "data\\Komix\\Title_07.anm");
    EXPECT_EQ(BookComicFiles(9), (std::vector<std::string>{"data\\Komix\\black01.anm", "data\\Komix\\start01.anm",
                                                             "data\\Komix\\blank.anm"}));
}

// The game's own loading work, no stand-in: each comic of the book is read and its pictures, a
// child's included, are made resident; the comics are thrown away, their textures stay.
TEST_F(StartupLoaderTest, TheGamesLoadingWorkMakesTheBookComicsPicturesResident) {
    // With no loading work set, the screens fall back to the game's own comic preloading.
    screens->SetLoadingWork(nullptr);
    // Builds one fixture object that shows a single picture with texture kind 0.
    const auto still = [](const char* picture) {
        anmfix::Object object;
        object.picture = picture;
        object.textureKind = 0;
        return object;
    };
    // Serialises a fixture comic and writes it into DATA/Komix under the given name.
    const auto writeComic = [this](const char* name, std::vector<anmfix::Object> objects) {
        anmfix::File file;
        file.objects = std::move(objects);
        const std::vector<uint8_t> bytes = anmfix::Bytes(file);
        folders.WriteExe(std::string("DATA/Komix/") + name, std::string(bytes.begin(), bytes.end()));
    };
    anmfix::Object frame = still("frame21.bmp");
    // The inset is a child of the frame, so the assertions show whether the preload descends into
    // children.
    frame.children.push_back(still("inset21.bmp"));
    writeComic("21.anm", {frame});
    writeComic("black01.anm", {still("cover01.bmp")});
    // 09.anm is written to disk but is not in book 4's list.
    writeComic("09.anm", {still("romeo09.bmp")});
    // Each picture is an 8 x 8 24-bit BMP, so a loaded texture reports a width of 8.
    for (const char* picture : {"frame21.bmp", "inset21.bmp", "cover01.bmp", "romeo09.bmp"})
        folders.WriteExe(std::string("DATA/") + picture, texfix::Bmp24(texfix::Picture(8, 8, 0xFF806040u)));

    g_CurrentBook = 4;
    // Book 4 also lists start01, 22 and Title_05, which have no files here; the step still reports
    // success.
    EXPECT_EQ(RunLoadingStep(6), kStatusOk);
    TextureManager& textures = app->GetTextureManager();
    for (const char* picture : {"frame21.bmp", "inset21.bmp", "cover01.bmp"}) {
        const Texture* texture = textures.FindTexture(picture);
        ASSERT_NE(texture, nullptr) << picture;
        EXPECT_TRUE(texture->IsLoaded()) << picture;
        EXPECT_EQ(texture->GetWidth(), 8) << picture;
    }
    // -1 means that no texture of that name was registered at all, not merely that it was left
    // unloaded.
    EXPECT_EQ(textures.FindByName("romeo09.bmp"), -1) << "another book's comic";
}

TEST_F(StartupLoaderTest, TheReloadCompletesOnItsEleventhCallAndStartsOverAfterwards) {
    AddText(28, "%s");
    BuildReloadPanel();
    // The percentage label of the reload's panel, which BuildReloadPanel creates above.
    Control* label = app->GetGuiManager().FindControl("LoadingPanel02")->FindChild("LLabel");
    LoadingScreen* loading = nullptr;
    screens->PushScreen(kScreenLoading, nullptr);
    loading = dynamic_cast<LoadingScreen*>(screens->FindScreen(kScreenLoading));
    ASSERT_NE(loading, nullptr);
    // Before each stage the label shows call * 10 percent: 0% on the first call, up to 90% on the
    // tenth.
    for (int32_t call = 0; call < 10; ++call) {
        EXPECT_EQ(RunReloadStage(), kStatusOk) << call;
        EXPECT_STREQ(label->GetText(), (std::to_string(call * 10) + "%").c_str());
    }
    // A step of lastStep + 1 shows that the reload marked the loading screen's own steps as
    // finished.
    EXPECT_EQ(loading->step, loading->lastStep + 1) << "the loading screen's own steps count as done";
    EXPECT_EQ(g_ReloadStep, 10);
    // The eleventh call fails, shows 100% and wraps the counter to 0. The next call therefore
    // starts a new reload and leaves the counter at 1.
    EXPECT_EQ(RunReloadStage(), kStatusFail);
    EXPECT_STREQ(label->GetText(), "100%");
    EXPECT_EQ(g_ReloadStep, 0);
    EXPECT_EQ(RunReloadStage(), kStatusOk);
    EXPECT_EQ(g_ReloadStep, 1);
    // 11 lies past the ten steps, so the call fails and does not touch the value.
    g_ReloadStep = 11;
    EXPECT_EQ(RunReloadStage(), kStatusFail);
    EXPECT_EQ(g_ReloadStep, 11) << "a value outside the steps stays";
    // g_ReloadStep is global and outlives this test, so it is set back to 0 for the tests that
    // follow.
    g_ReloadStep = 0;
}

// A device reset while a loading screen loads the book: the reload's layout opens the next
// screen at once and the reload loads the book itself. In the update after the reload the
// closed loading screen runs none of its own work and opens nothing more.
TEST_F(StartupLoaderTest, AfterAResetDuringLoadingExactlyOneNextScreenOpens) {
    struct Case {
        int32_t comicPending;
        int32_t next;
        int32_t other;
    };
    // With no comic pending, the chapter screen opens next; with one pending, the comics screen
    // opens. The other screen must never appear.
    const Case cases[] = {{0, kScreenChapter, kScreenComics}, {1, kScreenComics, kScreenChapter}};
    screens->SetLoadingWork(&screenWork);
    // Counts the open screens with the given id, so that a screen opened twice is caught.
    const auto count = [this](int32_t id) {
        int32_t n = 0;
        for (int32_t i = 0; i < screens->GetScreenCount(); ++i) n += screens->GetScreen(i)->GetId() == id ? 1 : 0;
        return n;
    };
    for (const Case& c : cases) {
        screens->Reset();
        screens->probes = {{kScreenChapter, {"chapter", 1}}, {kScreenComics, {"comics", 1}}};
        // Clearing the profiles makes the new player index 0 in every row.
        app->Profiles().clear();
        app->SelectProfile(app->AddProfile("Ann"));
        app->GetProfile(0)->ComicPending = c.comicPending;
        g_CurrentBook = 2;
        app->SetFrameForTesting(1024, 768, kStateGame);
        auto* loading = dynamic_cast<LoadingScreen*>(screens->PushScreen(kScreenLoading, nullptr));
        ASSERT_NE(loading, nullptr);
        loading->OnKeyDown(13);
        uint32_t time = 1000;
        while (loading->step < 6) screens->Update(time += 40, nullptr);
        ASSERT_EQ(loading->done, 0) << "the reset comes in the middle of the book's loading";

        app->SetFrameForTesting(1024, 768, kStateReload);
        g_ReloadStep = 0;
        int32_t calls = 0;
        while (RunReloadStage() == kStatusOk && calls < 20) ++calls;
        ASSERT_EQ(calls, 10);
        app->SetFrameForTesting(1024, 768, kStateGame);
        EXPECT_EQ(count(c.next), 1) << "the reload's layout opened the next screen";

        // Only the lines written during the following update are checked.
        log.clear();
        screens->Update(time += 40, nullptr);
        EXPECT_EQ(screens->FindScreen(kScreenLoading), nullptr) << "the closed loading screen is gone";
        EXPECT_EQ(count(c.next), 1) << c.comicPending;
        EXPECT_EQ(count(c.other), 0) << c.comicPending;
        // None of the screen work's lines may appear, and neither may the world's "stop sounds".
        for (const std::string& line : log) {
            EXPECT_TRUE(line.rfind("sleep", 0) != 0 && line.rfind("screen step", 0) != 0 &&
                        line != "save settings" && line != "stop sounds")
                << "the closed loading screen worked: " << line;
        }
    }
    // Puts the global step back to 0 for the tests that follow.
    g_ReloadStep = 0;
}

TEST_F(StartupLoaderTest, TheReloadKeepsTheBackgroundsOfTheScreensShapeResident) {
    // 0 runs the 4:3 layout and 1 the wide one.
    for (int32_t wide : {0, 1}) {
        app->GetTextureManager().DeleteAll();
        ClearStartupAssetSlots();
        // Six unflagged textures are added, and their ids are written into the slots whose preload
        // flags the reload sets.
        for (int32_t* slot : {&g_TextureIds.TexMainMenu[0], &g_TextureIds.TexMainMenu[3],
                              &g_TextureIds.TexMainMenu[4], &g_TextureIds.TexMainMenu[7], &g_TextureIds.TexGate01,
                              &g_TextureIds.TexGate01Wide}) {
            *slot = app->GetTextureManager().AddTexture(nullptr, 0, -1, nullptr, 0, 8, 8, nullptr, 0, 0, 0, 0);
        }
        app->SetWideScreenForTesting(wide);
        g_ReloadStep = 0;
        // A single call from step 0 sets all the flags checked below.
        RunReloadStage();
        TextureManager& textures = app->GetTextureManager();
        auto preload = [&textures](int32_t id) { return textures.GetTexture(id)->GetPreload(); };
        // On 4:3, menu backgrounds 0 and 3 and Gate01 get the flag. On wide screens, backgrounds 4
        // and 7 and Gate01Wide get it, and the others end at 0.
        EXPECT_EQ(preload(g_TextureIds.TexMainMenu[0]), 1 - wide);
        EXPECT_EQ(preload(g_TextureIds.TexMainMenu[3]), 1 - wide);
        EXPECT_EQ(preload(g_TextureIds.TexMainMenu[4]), wide);
        EXPECT_EQ(preload(g_TextureIds.TexMainMenu[7]), wide);
        EXPECT_EQ(preload(g_TextureIds.TexGate01), 1 - wide);
        EXPECT_EQ(preload(g_TextureIds.TexGate01Wide), wide);
    }
    g_ReloadStep = 0;
}

}  // namespace
