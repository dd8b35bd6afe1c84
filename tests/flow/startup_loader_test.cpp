// The staged start-up's stage machine, the loading steps and the reload after a device reset.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/status.h"
#include "core/text_list.h"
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
    int32_t LoadBook(const char* book, const char* profile) override {
        log->push_back(std::string("book ") + (book != nullptr ? book : "(none)") + " " +
                       (profile != nullptr ? profile : "(none)"));
        return book != nullptr ? kStatusOk : kStatusFail;
    }
    void LoadGraphics() override { log->push_back("load graphics"); }
    void OrbitCurrentLevel() override { log->push_back("orbit"); }
    void StoreSnapshot() override { log->push_back("snapshot"); }

  private:
    Log* log;
};

class ComicLog : public LoadingWork {
  public:
    void PreloadComic(const char* file) override { comics.emplace_back(file); }
    std::vector<std::string> comics;
};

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
        app->SetDevice(device.get());
    }
    void TearDown() override {
        app->SetDevice(nullptr);
        ScreenTest::TearDown();
    }
    void AddText(int32_t number, const char* text) {
        auto entry = std::make_unique<TextListEntry>();
        entry->number = number;
        entry->hasText = true;
        entry->text = text;
        app->TextTable().push_back(std::move(entry));
    }
    void Options(const std::string& body) { folders.WriteExe("DATA/options.ini", "[Options]\r\n" + body); }
    // Plain textures without a file, each with its preload flag.
    void AddTextures(std::initializer_list<int32_t> preloads) {
        for (int32_t preload : preloads)
            app->GetTextureManager().AddTexture(nullptr, preload, -1, nullptr, 0, 8, 8, nullptr, 0, 0, 0, 0);
    }
    std::string Loaded() {
        std::string marks;
        TextureManager& textures = app->GetTextureManager();
        for (int32_t i = 0; i < textures.GetCount(); ++i) marks += textures.GetTexture(i)->IsLoaded() ? 'x' : '.';
        return marks;
    }

    BookWorld books{&log};
    ComicLog comics;
    std::unique_ptr<gfx::Device> device;
};

TEST_F(StartupLoaderTest, EachCallRunsOneStageAndShowsItsProgressBeforehand) {
    AddText(28, "%s");
    ASSERT_EQ(app->InitResources(), kStatusOk);
    Control* label = app->GetGuiManager().FindControl("LoadingPanel01")->FindChild("LLabel");
    const char* expected[] = {"0%",  "8%",  "16%", "25%", "33%", "41%", "50%",
                              "58%", "66%", "75%", "83%", "91%", "100%"};
    for (int32_t call = 0; call < 13; ++call) {
        ASSERT_EQ(g_StartupStage, call);
        EXPECT_EQ(RunStartupStage(), kStatusOk) << call;
        EXPECT_STREQ(label->GetText(), expected[call]) << "call " << call + 1;
    }
    for (int32_t extra = 0; extra < 3; ++extra) {
        EXPECT_EQ(RunStartupStage(), kStatusFail);
        EXPECT_EQ(g_StartupStage, 13);
        EXPECT_STREQ(label->GetText(), "100%");
    }
    // What the stages built: the cursor shapes in their order, the reload and menu panels.
    MouseCursor& cursor = app->GetMouseCursor();
    ASSERT_EQ(cursor.GetShapes().GetCount(), 4);
    EXPECT_EQ(cursor.GetFrameInterval(), 30);
    EXPECT_EQ(cursor.GetSecondInterval(), 2000);
    EXPECT_EQ(cursor.GetShape(), 0);
    const char* images[] = {"MOUSE01.PNG", "MOUSE01_GEAR.PNG", "MOUSE01_QUEST.PNG", "MOUSE02.PNG"};
    for (int32_t shape = 0; shape < 4; ++shape)
        EXPECT_EQ(cursor.GetShapes().GetShape(shape)->animation,
                  app->GetAnimationManager().FindByName(images[shape]))
            << shape;
    EXPECT_GE(g_TextureIds.TexLight01, 0);
    EXPECT_NE(app->GetGuiManager().FindControl("LoadingPanel02"), nullptr);
    EXPECT_NE(app->GetGuiManager().FindControl("ExitMenuPanel01"), nullptr);
    EXPECT_EQ(app->GetPanelCount(), 12) << "the after-loading, game and ten menu panels";
}

// After a device reset the device-dependent stages 9 to 12 run again.
TEST_F(StartupLoaderTest, FromStageNineTheLastFourStagesRunAgain) {
    for (int32_t call = 0; call < 13; ++call) RunStartupStage();
    AddTextures({1, 1, 1});
    g_StartupStage = 9;
    for (int32_t call = 0; call < 4; ++call) EXPECT_EQ(RunStartupStage(), kStatusOk) << call;
    EXPECT_EQ(g_StartupStage, 13);
    EXPECT_EQ(RunStartupStage(), kStatusFail);
    TextureManager& textures = app->GetTextureManager();
    EXPECT_TRUE(textures.GetTexture(textures.GetCount() - 1)->IsLoaded()) << "the preload steps ran again";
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
    const Case cases[] = {
        {10, "xxx.......", "xxxxxx....", "xxxxxxxxxx"},
        {2, "..", "x.", "xx"},
    };
    for (const Case& c : cases) {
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
    AddTextures({1, 0, 1, 0});
    RunLoadingStep(9);
    RunLoadingStep(8);
    RunLoadingStep(7);
    EXPECT_EQ(Loaded(), "x.x.") << "textures without the flag wait for their first use";
    app->GetTextureManager().GetTexture(1)->CreateDeviceTexture();
    RunLoadingStep(0);
    EXPECT_EQ(Loaded(), "x.x.") << "the release step keeps the preloaded ones";
    EXPECT_EQ(RunLoadingStep(10), kStatusOk);
    EXPECT_EQ(RunLoadingStep(-1), kStatusOk);
}

TEST_F(StartupLoaderTest, TheCurrentPackOptionChoosesTheBook) {
    app->SelectProfile(app->AddProfile("Ann"));
    struct Case {
        const char* options;
        int32_t book;
        const char* loaded;
        int32_t bookAfter;
    };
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
        g_CurrentBook = 0;
        profile->TutorialNextStep = c.next;
        profile->TutorialLastStep = c.last;
        screens->SetBlockOnClick(0);
        RunLoadingStep(1);
        EXPECT_EQ(screens->IsBlockOnClick(), c.blocked) << c.next << " " << c.last;
        EXPECT_EQ(profile->TutorialNextStep, c.nextAfter);
        EXPECT_EQ(profile->TutorialLastStep, c.lastAfter);
    }
}

TEST_F(StartupLoaderTest, DuringAReloadTheBookIsLoadedAgainOnlyUnderALoadingScreen) {
    app->SetFrameForTesting(1024, 768, kStateReload);
    for (int32_t step = 1; step <= 4; ++step) RunLoadingStep(step);
    EXPECT_EQ(log, (Log{"release graphics", "load graphics"}));
    log.clear();
    screens->probes[kScreenLoading] = {"loading", 1};
    screens->Push(kScreenLoading);
    log.clear();
    for (int32_t step = 1; step <= 4; ++step) RunLoadingStep(step);
    EXPECT_EQ(log, (Log{"release graphics", "book nemo.tsf (none)", "load graphics", "orbit", "snapshot"}));
}

TEST_F(StartupLoaderTest, TheComicsOfTheBookArePreloadedInOrder) {
    g_CurrentBook = 4;
    RunLoadingStep(6);
    EXPECT_EQ(comics.comics,
              (std::vector<std::string>{"data\\Komix\\black01.anm", "data\\Komix\\start01.anm", "data\\Komix\\21.anm",
                                        "data\\Komix\\22.anm", "data\\Komix\\Title_05.anm"}));
    EXPECT_EQ(BookComicFiles(6).size(), 15u);
    EXPECT_EQ(BookComicFiles(6)[4], "data\\Komix\\Title_07.anm");
    EXPECT_EQ(BookComicFiles(9), (std::vector<std::string>{"data\\Komix\\black01.anm", "data\\Komix\\start01.anm",
                                                             "data\\Komix\\blank.anm"}));
}

TEST_F(StartupLoaderTest, TheReloadCompletesOnItsEleventhCallAndStartsOverAfterwards) {
    AddText(28, "%s");
    BuildReloadPanel();
    Control* label = app->GetGuiManager().FindControl("LoadingPanel02")->FindChild("LLabel");
    LoadingScreen* loading = nullptr;
    screens->PushScreen(kScreenLoading, nullptr);
    loading = dynamic_cast<LoadingScreen*>(screens->FindScreen(kScreenLoading));
    ASSERT_NE(loading, nullptr);
    for (int32_t call = 0; call < 10; ++call) {
        EXPECT_EQ(RunReloadStage(), kStatusOk) << call;
        EXPECT_STREQ(label->GetText(), (std::to_string(call * 10) + "%").c_str());
    }
    EXPECT_EQ(loading->step, loading->lastStep + 1) << "the loading screen's own steps count as done";
    EXPECT_EQ(g_ReloadStep, 10);
    EXPECT_EQ(RunReloadStage(), kStatusFail);
    EXPECT_STREQ(label->GetText(), "100%");
    EXPECT_EQ(g_ReloadStep, 0);
    EXPECT_EQ(RunReloadStage(), kStatusOk);
    EXPECT_EQ(g_ReloadStep, 1);
    g_ReloadStep = 11;
    EXPECT_EQ(RunReloadStage(), kStatusFail);
    EXPECT_EQ(g_ReloadStep, 11) << "a value outside the steps stays";
    g_ReloadStep = 0;
}

TEST_F(StartupLoaderTest, TheReloadKeepsTheBackgroundsOfTheScreensShapeResident) {
    for (int32_t wide : {0, 1}) {
        app->GetTextureManager().DeleteAll();
        ClearStartupAssetSlots();
        for (int32_t* slot : {&g_TextureIds.TexMainMenu[0], &g_TextureIds.TexMainMenu[3],
                              &g_TextureIds.TexMainMenu[4], &g_TextureIds.TexMainMenu[7], &g_TextureIds.TexGate01,
                              &g_TextureIds.TexGate01Wide}) {
            *slot = app->GetTextureManager().AddTexture(nullptr, 0, -1, nullptr, 0, 8, 8, nullptr, 0, 0, 0, 0);
        }
        app->SetWideScreenForTesting(wide);
        g_ReloadStep = 0;
        RunReloadStage();
        TextureManager& textures = app->GetTextureManager();
        auto preload = [&textures](int32_t id) { return textures.GetTexture(id)->GetPreload(); };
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
