// A player of the generated book comes back: an option changed in the options panel is written
// to "settings.dat" and a second start has it; a player who leaves the deck once its pages have
// opened is greeted again, finds it in progress on the chapter page and is taken back to it; a
// mini-game unlocked in play shows in the mini-game list without its lock and opens from it.
// Each start is a fresh Application over the same per-user folder, driven by window messages
// only; every step keeps a screenshot and reads pixels back at known places.

#include "fixture_book_play_env.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/game_options.h"
#include "fixtures/fixture_book_interface.h"
#include "fixtures/fixture_book_shield.h"
#include "fixtures/fixture_book_story.h"
#include "fixtures/texture_files.h"
#include "flow/chapter_screen.h"
#include "flow/menu_frame.h"
#include "flow/minigame_list_screen.h"
#include "flow/player_profile.h"
#include "leveldata/screen_queries.h"
#include "minigames/minigame.h"
#include "platform/window.h"

namespace {

// Pictures installed as loose files beside the pack: the chapter page's state icons, each its
// own colour.
constexpr int32_t kIconSize = 32;
constexpr uint32_t kStateIconColours[4] = {0x10F010u, 0xF01010u, 0x1010F0u, 0xF0F010u};

class FixtureBookReturnTest : public FixtureBookPlayEnv {
  protected:
    void SetUp() override {
        FixtureBookPlayEnv::SetUp();
        UseAdapterWithoutMultisampling();
    }
    std::filesystem::path SettingsPath() const { return folders.UserDataFolder() / "settings.dat"; }
    std::string StoredSettings() const {
        std::ifstream file(SettingsPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    bool WriteLoosePictures() const {
        const std::filesystem::path data = folders.ExeFolder() / "DATA";
        bool ok = true;
        for (int32_t state = 0; state < 4 && ok; ++state) {
            ok = texfix::WriteAlphaTextureLevel(data, "data\\menu\\level_state0" + std::to_string(state) + ".png",
                                                texfix::Picture(kIconSize, kIconSize, 0xFF000000u | kStateIconColours[state]));
        }
        return ok;
    }

    // Whether the named control of a top-level panel is shown.
    bool Shown(const char* panelName, const char* controlName) {
        const Control* panel = app->GetGuiManager().FindControl(panelName);
        const Control* control = panel != nullptr ? panel->FindChild(controlName) : nullptr;
        return control != nullptr && control->IsVisible() != 0;
    }
    // The shot's pixel in the middle of a panel's control.
    uint32_t MiddleOf(const std::vector<uint32_t>& shot, const char* panelName, const char* controlName) {
        const Control* panel = app->GetGuiManager().FindControl(panelName);
        const Control* control = panel != nullptr ? panel->FindChild(controlName) : nullptr;
        if (control == nullptr) return 0xDEADBEEF;
        return At(shot, control->GetAbsX() + control->GetWidth() / 2, control->GetAbsY() + control->GetHeight() / 2);
    }

    // The in-game or main-menu exit question, its words in letters, answered yes: the
    // application asks to quit, and its run loop closes the window, which saves, and ends.
    void ConfirmExitAndClose() {
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenExit) != nullptr; }, 60)) << "the exit question";
        ASSERT_TRUE(WaitForPanel("ExitMenuPanel01"));
        const std::vector<uint32_t> shot = Screenshot("return_exit_question");
        EXPECT_TRUE(ShowsButton(shot, "ExitMenuPanel01", "Button01"));
        EXPECT_TRUE(ShowsCaption(shot, "ExitMenuPanel01")) << "the question in letters";
        ClickButton("ExitMenuPanel01", "Button01");
        ASSERT_EQ(app->GetQuitRequest(), 1) << "yes asks to quit";
        EXPECT_EQ(app->Run(), 0) << "the run loop ends";
        ASSERT_EQ(app->GetWindow(), nullptr) << "the window is closed";
    }
    // Whether a menu panel's caption box shows its words in letters.
    bool ShowsCaption(const std::vector<uint32_t>& shot, const char* panelName) {
        const Control* panel = app->GetGuiManager().FindControl(panelName);
        const Control* label = panel != nullptr ? panel->FindChild("PanelForLabel01") : nullptr;
        return label != nullptr && ShowsLetter(shot, label->GetAbsX(), label->GetAbsY(), label->GetAbsX() + label->GetWidth(),
                                               label->GetAbsY() + label->GetHeight(), 10, Light);
    }
    // Everything a new process would not have: the application, the screens, the world, the
    // options and the flow's globals; then a start over the same folders.
    Application& StartAgain() {
        EndThisStart();
        return StartToMainMenu();
    }
    // The main menu greets the player: white letters of the greeting line around (527, 176).
    int32_t GreetingWhitePixels(const std::vector<uint32_t>& shot) const {
        const MenuFrame frame = CurrentMenuFrame();
        int32_t white = 0;
        for (int32_t y = static_cast<int32_t>(158.0f * frame.sy); y < static_cast<int32_t>(194.0f * frame.sy); ++y) {
            for (int32_t x = static_cast<int32_t>(297.0f * frame.sx + frame.offset);
                 x < static_cast<int32_t>(757.0f * frame.sx + frame.offset); ++x)
                white += Near(At(shot, x, y), 0xFFFFFFu, 40) ? 1 : 0;
        }
        return white;
    }
    // The middle of a card's state icon on the chapter page.
    std::pair<int32_t, int32_t> IconMiddle(int32_t card) const {
        const MenuFrame frame = CurrentMenuFrame();
        return {static_cast<int32_t>((753.0f + kIconSize / 2.0f) * frame.sx + frame.offset),
                static_cast<int32_t>((175.0f + 151.04f * static_cast<float>(card) + kIconSize / 2.0f) * frame.sy)};
    }
    // Frames until the options panel has faded in.
    bool WaitForPanel(const char* name = "OptionsPanel01") {
        const Control* panel = app->GetGuiManager().FindControl(name);
        const bool ok = panel != nullptr && RunUntil([&] { return panel->GetAlpha() >= 1.0f; }, 100);
        RunFrames(2);
        return ok;
    }
    template <typename T>
    static T* Top(int32_t id) {
        return dynamic_cast<T*>(g_ScreenManager->FindScreen(id));
    }
};

TEST_F(FixtureBookReturnTest, AnOptionChangedInThePanelIsSavedAndASecondStartHasIt) {
    ASSERT_TRUE(WriteLoosePictures());
    StoreReturningPlayer("Bea", 0, 0, -1);
    StartToMainMenu();
    ASSERT_EQ(g_GameOptions.customCursor, 1);

    // Options: the custom cursor is on, so its box offers to turn it off.
    ClickMenuItem(2);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenOptions) != nullptr; }, 40)) << "the options open";
    ASSERT_TRUE(WaitForPanel());
    {
        const std::vector<uint32_t> shot = Screenshot("return_options_open");
        ASSERT_TRUE(Shown("OptionsPanel01", "Button07"));
        ASSERT_FALSE(Shown("OptionsPanel01", "Button06"));
        EXPECT_TRUE(Near(MiddleOf(shot, "OptionsPanel01", "Button07"), bookgen::kCheckTickColour))
            << std::hex << MiddleOf(shot, "OptionsPanel01", "Button07");
    }
    // A click on the option's caption turns it off; the other box shows.
    ClickButton("OptionsPanel01", "Button04");
    RunFrames(3);
    EXPECT_EQ(g_GameOptions.customCursor, 0);
    {
        const std::vector<uint32_t> shot = Screenshot("return_options_changed");
        ASSERT_TRUE(Shown("OptionsPanel01", "Button06"));
        EXPECT_FALSE(Shown("OptionsPanel01", "Button07"));
        EXPECT_TRUE(Near(MiddleOf(shot, "OptionsPanel01", "Button06"), bookgen::kCheckBoxColour))
            << std::hex << MiddleOf(shot, "OptionsPanel01", "Button06");
    }
    // Apply closes the panel; the menu's exit quits, which saves.
    ClickButton("OptionsPanel01", "Button01");
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenOptions) == nullptr; }, 60)) << "apply closes";
    RunFrames(10);
    ClickMenuItem(3);
    ASSERT_NO_FATAL_FAILURE(ConfirmExitAndClose());
    const std::string stored = StoredSettings();
    ASSERT_GE(stored.size(), 28u + 36u);
    int32_t storedCursor = -1;
    std::memcpy(&storedCursor, stored.data() + stored.size() - 28 - 36 + 24, 4);
    EXPECT_EQ(storedCursor, 0) << "the options block holds the custom cursor off";

    // A second start reads it back: the option is off and the panel shows it so.
    StartAgain();
    EXPECT_EQ(g_GameOptions.customCursor, 0);
    ClickMenuItem(2);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenOptions) != nullptr; }, 40));
    ASSERT_TRUE(WaitForPanel());
    const std::vector<uint32_t> shot = Screenshot("return_options_second_start");
    EXPECT_TRUE(Shown("OptionsPanel01", "Button06"));
    EXPECT_FALSE(Shown("OptionsPanel01", "Button07"));
    EXPECT_TRUE(Near(MiddleOf(shot, "OptionsPanel01", "Button06"), bookgen::kCheckBoxColour))
        << std::hex << MiddleOf(shot, "OptionsPanel01", "Button06");
}

TEST_F(FixtureBookReturnTest, ASecondStartGreetsThePlayerAndShowsHisSceneInProgress) {
    ASSERT_TRUE(WriteLoosePictures());
    StoreReturningPlayer("Cy", 0, 0, -1);
    StartToMainMenu();
    ASSERT_EQ(app->GetCurrentProfileIndex(), 0);
    EXPECT_GT(GreetingWhitePixels(Screenshot("return_first_greeting")), 20) << "the menu greets the player";

    // Play: the chapter page, both scenes new.
    ClickMenuItem(0);
    ASSERT_TRUE(RunUntil([] {
        auto* page = Top<ChapterScreen>(kScreenChapter);
        return page != nullptr && page->phase == kPhaseActive && g_ScreenManager->GetScreenCount() == 1;
    }, 200)) << "Play opens the chapter page";
    RunFrames(20);
    {
        const std::vector<uint32_t> shot = Screenshot("return_chapter_new");
        auto* page = Top<ChapterScreen>(kScreenChapter);
        ASSERT_EQ(page->cardStates, (std::vector<int32_t>{kCardNew, kCardNew}));
        for (int32_t card = 0; card < 2; ++card) {
            // The book's state mark: a captioned plate, read on its face left of the word.
            const MenuFrame frame = CurrentMenuFrame();
            const auto x = static_cast<int32_t>((753.0f + 5.0f) * frame.sx + frame.offset);
            const auto y = static_cast<int32_t>((175.0f + 151.04f * static_cast<float>(card) + 15.0f) * frame.sy);
            EXPECT_TRUE(Near(At(shot, x, y), bookgen::kMenuButtonColour)) << card << " " << std::hex << At(shot, x, y);
        }
    }
    // The second card enters the deck. (The hall, the tutorial's scene, answers Escape with the
    // tutorial's notice while its hint counter has not reached its last state.)
    {
        const MenuFrame frame = CurrentMenuFrame();
        Click(static_cast<int32_t>((549.12f + 200.0f) * frame.sx + frame.offset),
              static_cast<int32_t>((76.8f + 151.04f + 75.0f) * frame.sy));
    }
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenCount() == 0; }, 300)) << "the page burns onto the scene";
    ASSERT_NE(CurrentLevel(), nullptr);
    EXPECT_EQ(CurrentLevel()->Name, bookgen::Scene3DName());
    {
        // The deck's floor fills much of the frame.
        const auto floorPixels = [&](const std::vector<uint32_t>& shot) {
            int32_t count = 0;
            for (int32_t y = FrameTop(); y < FrameTop() + 480; y += 4) {
                for (int32_t x = FrameLeft(); x < FrameLeft() + 800; x += 4) count += Bluish(At(shot, x, y)) ? 1 : 0;
            }
            return count;
        };
        EXPECT_TRUE(RunUntil([&] {
            CloseBalloons();
            return floorPixels(BackBuffer()) > 2000;
        }, 150)) << "the deck shows";
        Screenshot("return_on_deck");
    }

    // A scene counts as visited once its pages have opened. The deck's script then starts the
    // tutorial's step 11, which holds the keys and the clicks: the window is closed, which saves
    // as the in-game menu's exit does.
    EXPECT_TRUE(RunUntil([&] { return CurrentLevel()->FirstVisit == 0; }, 400)) << "the deck opens";
    RunFrames(5);
    Screenshot("return_deck_open");
    platform::SendMessage(app->GetWindow(), platform::MessageKind::Close);
    ASSERT_EQ(app->GetWindow(), nullptr);

    // The second start greets the same player. The profile names step 11 as the tutorial's next
    // step: Play shows the chapter page with the deck in progress and the hall new, which enters
    // the deck by itself, where step 11 opens again.
    StartAgain();
    ASSERT_EQ(app->GetProfileCount(), 1);
    ASSERT_EQ(app->GetCurrentProfileIndex(), 0);
    EXPECT_EQ(app->GetProfile(0)->Name, "Cy");
    EXPECT_EQ(app->GetProfile(0)->TutorialNextStep, 11);
    EXPECT_GT(GreetingWhitePixels(Screenshot("return_second_greeting")), 20) << "the menu greets the player";
    ClickMenuItem(0);
    ASSERT_TRUE(RunUntil([] { return Top<ChapterScreen>(kScreenChapter) != nullptr; }, 100)) << "Play opens the chapter page";
    EXPECT_EQ(Top<ChapterScreen>(kScreenChapter)->cardStates, (std::vector<int32_t>{kCardNew, kCardInProgress}));
    // The page picks the card on its first active frame and burns away at once: its icons are
    // not read here (the first start reads them), its picture is kept.
    Screenshot("return_chapter_in_progress");
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenCount() == 0; }, 300)) << "the page burns onto the deck";
    EXPECT_EQ(CurrentLevel()->Name, bookgen::Scene3DName());
    EXPECT_EQ(CurrentLevel()->FirstVisit, 0) << "no second opening";
    EXPECT_NE(WaitForStep(11), nullptr);
}

// The second book: the first scene finished, the second entered; there the in-game menu opens
// with Escape, which also closes it, and with the HUD's menu button; its exit asks, yes quits
// and the run loop ends. The second start greets the player in his book, whose chapter page
// shows the first scene done and the second in progress; the second opens at once, without its
// opening, its things still to find.
TEST_F(FixtureBookReturnTest, TheInGameMenuQuitsAndASecondStartResumesTheSceneInProgress) {
    StoreReturningPlayer("Eve", 1, 0, -1);
    StartToMainMenu();
    const std::vector<std::string> scenes = bookgen::BookSceneNames(1);
    ASSERT_EQ(scenes.size(), 3u);
    const auto openChapterPage = [&] {
        ClickMenuItem(0);
        const bool shown = RunUntil([] {
            auto* page = Top<ChapterScreen>(kScreenChapter);
            return page != nullptr && page->phase == kPhaseActive && g_ScreenManager->GetScreenCount() == 1;
        }, 600);
        Move(4, static_cast<int32_t>(app->GetHeight()) / 2);  // no card lit, the drawn pointer clear of the corner read below
        RunFrames(20);
        return shown;
    };
    // The second scene's first thing (a blue vial), lit in its own hue, at its place on the
    // screen once the camera rests.
    const bookgen::StoryFind& vial = bookgen::Book(1)->scenes[1].finds[0];
    ASSERT_TRUE(Bluish(vial.colour));
    const auto showsVial = [&](const std::string& step) {
        RunUntil([] { return g_GameWorld->turning == 0; }, 200);
        RunFrames(2);
        const std::vector<uint32_t> shot = Screenshot(step);
        const auto [x, y] = ScreenPointOf(vial.name);
        EXPECT_TRUE(Bluish(At(shot, x, y))) << step << ": the vial at " << x << "," << y << " " << std::hex << At(shot, x, y);
    };
    // A card's state mark, in menu coordinates.
    const auto markPixels = [&](const std::vector<uint32_t>& shot, int32_t card) {
        const MenuFrame frame = CurrentMenuFrame();
        std::vector<uint32_t> mark;
        for (float ly = 0.0f; ly < 30.0f; ly += 1.0f) {
            for (float lx = 0.0f; lx < 72.0f; lx += 1.0f) {
                mark.push_back(At(shot, static_cast<int32_t>((753.0f + lx) * frame.sx + frame.offset),
                                  static_cast<int32_t>((175.0f + 151.04f * static_cast<float>(card) + ly) * frame.sy)));
            }
        }
        return mark;
    };
    const auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int32_t count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += Near(a[i], b[i], 40) ? 0 : 1;
        return count;
    };

    // Play: the book's page, its three scenes new, their marks alike.
    ASSERT_TRUE(openChapterPage()) << "Play opens the second book's chapter page";
    std::vector<uint32_t> newMark;
    {
        const std::vector<uint32_t> shot = Screenshot("return_book1_new");
        EXPECT_TRUE(Near(At(shot, 8, 8), bookgen::kBookPageColours[1])) << std::hex << At(shot, 8, 8);
        EXPECT_EQ(Top<ChapterScreen>(kScreenChapter)->cardStates, (std::vector<int32_t>{kCardNew, kCardNew, kCardNew}));
        EXPECT_LT(differing(markPixels(shot, 0), markPixels(shot, 1)), 20) << "the same mark";
        EXPECT_EQ(StampPixels(shot, 0), 0) << "no stamp";
        newMark = markPixels(shot, 1);
    }
    // The first scene: its things found, the scene is done and the page comes back.
    ASSERT_NO_FATAL_FAILURE(FindEverything(scenes[0], 0));
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenChapter) == kPhaseActive; }, 400))
        << "the closed scene leads back to the chapter page";
    // The second scene, entered and opened.
    ClickCard(1);
    ASSERT_TRUE(OpenedScene(scenes[1])) << "the second card opens the second scene";
    ASSERT_TRUE(RunUntil([&] { return CurrentLevel()->FirstVisit == 0; }, 400)) << "the scene opens";
    showsVial("return_scene_open");

    // Escape opens the in-game menu, its caption in letters and its four buttons; Escape
    // closes it again.
    const auto pauseShown = [&](const std::string& step) {
        ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenPhase(kScreenPause) == kPhaseActive; }, 100))
            << "the in-game menu opens";
        ASSERT_TRUE(WaitForPanel("PauseMenuPanel01"));
        const std::vector<uint32_t> shot = Screenshot(step);
        for (const char* button : {"Button01", "Button02", "Button03", "Button04"})
            EXPECT_TRUE(ShowsButton(shot, "PauseMenuPanel01", button)) << button;
        EXPECT_TRUE(ShowsCaption(shot, "PauseMenuPanel01")) << "the menu's title in letters";
    };
    Key(inputfix::Key::Escape);
    ASSERT_NO_FATAL_FAILURE(pauseShown("return_pause_escape"));
    Key(inputfix::Key::Escape);
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->GetScreenCount() == 0; }, 100)) << "Escape closes the menu";
    EXPECT_EQ(CurrentLevel()->Name, scenes[1]);
    // The HUD's menu button (40 x 40, 49 pixels from the left and 117 from the bottom) opens it.
    {
        const int32_t left = 49;
        const int32_t top = static_cast<int32_t>(app->GetHeight()) - 117;
        const std::vector<uint32_t> shot = Screenshot("return_scene_hud");
        EXPECT_TRUE(Near(At(shot, left + 20, top + 5), bookgen::kHudButtonColour, 24)) << std::hex << At(shot, left + 20, top + 5);
        Click(left + 20, top + 20);
    }
    ASSERT_NO_FATAL_FAILURE(pauseShown("return_pause_button"));
    // Exit: the question over the menu; yes quits.
    ClickButton("PauseMenuPanel01", "Button04");
    ASSERT_TRUE(RunUntil([] { return g_ScreenManager->FindScreen(kScreenExit) != nullptr; }, 60)) << "the exit question";
    EXPECT_NE(g_ScreenManager->FindScreen(kScreenPause), nullptr) << "over the in-game menu";
    ASSERT_NO_FATAL_FAILURE(ConfirmExitAndClose());

    // The second start: the same player in the same book.
    StartAgain();
    ASSERT_EQ(app->GetProfileCount(), 1);
    EXPECT_EQ(app->GetProfile(0)->Name, "Eve");
    EXPECT_EQ(app->GetProfile(0)->Chapter, 1);
    EXPECT_EQ(g_ScreenManager->FindScreen(kScreenCreatePlayer), nullptr) << "no name asked";
    EXPECT_GT(GreetingWhitePixels(Screenshot("return_book1_greeting")), 20) << "the menu greets the player";
    ASSERT_TRUE(openChapterPage()) << "Play opens the book's chapter page";
    {
        const std::vector<uint32_t> shot = Screenshot("return_book1_progress");
        EXPECT_EQ(Top<ChapterScreen>(kScreenChapter)->cardStates, (std::vector<int32_t>{kCardDone, kCardInProgress, kCardNew}));
        EXPECT_GT(StampPixels(shot, 0), 40) << "the finished scene's stamp";
        EXPECT_LT(StampPixels(shot, 1), 10) << "none on the scene in progress";
        EXPECT_GT(differing(markPixels(shot, 1), newMark), 20) << "the scene in progress has its own mark";
        EXPECT_GT(differing(markPixels(shot, 0), markPixels(shot, 1)), 20) << "the finished scene has its own mark";
    }
    // The scene in progress opens at once: no opening, its things still there.
    ClickCard(1);
    ASSERT_TRUE(OpenedScene(scenes[1])) << "the second card opens the scene in progress";
    Level& scene = *CurrentLevel();
    EXPECT_EQ(scene.FirstVisit, 0) << "no second opening";
    EXPECT_EQ(scene.Done, 0);
    ASSERT_FALSE(scene.TargetObjects.empty());
    EXPECT_EQ(scene.TargetObjects[0]->IsAllFound(), 0) << "the things are still to find";
    showsVial("return_scene_again");
}

TEST_F(FixtureBookReturnTest, AnUnlockedMinigameShowsInTheListAndOpensFromIt) {
    ASSERT_TRUE(WriteLoosePictures());
    StoreReturningPlayer("Dee", 0, 0, bookgen::kMinigameIndex);
    StartToMainMenu();

    ClickMenuItem(1);
    ASSERT_TRUE(RunUntil([] {
        auto* list = Top<MiniGameListScreen>(kScreenMinigameList);
        return list != nullptr && list->phase == kPhaseActive && g_ScreenManager->GetScreenCount() == 1;
    }, 200)) << "the mini-game list opens over the menu";
    auto* list = Top<MiniGameListScreen>(kScreenMinigameList);
    const MenuFrame frame = CurrentMenuFrame();
    // The right arrow pages on to the page that holds the mini-game.
    const int32_t page = bookgen::kMinigameIndex / MiniGameListScreen::kEntriesPerPage;
    for (int32_t i = 0; i < page; ++i) {
        Click(static_cast<int32_t>((946.0f + 28.0f) * frame.sx + frame.offset), static_cast<int32_t>((690.0f + 28.0f) * frame.sy));
        RunFrames(2);
    }
    ASSERT_EQ(list->page, page);
    RunFrames(10);
    ASSERT_LT(static_cast<size_t>(bookgen::kMinigameIndex), list->lockedFlags.size());
    EXPECT_EQ(list->lockedFlags[static_cast<size_t>(bookgen::kMinigameIndex)], 0);
    EXPECT_EQ(list->lockedFlags[static_cast<size_t>(bookgen::kMinigameIndex - 1)], 1);
    {
        // Entry 13 (second row of the first column) shows its thumbnail without a lock; entry 12
        // above it carries the lock.
        const std::vector<uint32_t> shot = Screenshot("return_minigame_list");
        const auto at = [&](float lx, float ly) {
            return At(shot, static_cast<int32_t>(lx * frame.sx + frame.offset), static_cast<int32_t>(ly * frame.sy));
        };
        const int32_t row = bookgen::kMinigameIndex % MiniGameListScreen::kEntriesPerPage % 3;
        const float rowTop = 200.0f * static_cast<float>(row);
        EXPECT_TRUE(Near(at(138.0f + 120.0f, 80.0f + rowTop + 75.0f), bookgen::kThumbnailColour))
            << std::hex << at(258.0f, 155.0f + rowTop);
        EXPECT_TRUE(Near(at(136.0f + 24.0f, 70.0f + rowTop + 24.0f), bookgen::kThumbnailColour)) << "no lock over it";
        // The book's lock, a padlock drawn in one colour, somewhere in its 64 x 64 box.
        int32_t lockPixels = 0;
        for (float ly = 0.0f; ly < 64.0f; ly += 1.0f) {
            for (float lx = 0.0f; lx < 64.0f; lx += 1.0f) {
                if (Near(at(136.0f + lx, 70.0f + rowTop - 200.0f + ly), 0xB0A080u, 40)) ++lockPixels;
            }
        }
        EXPECT_GT(lockPixels, 40) << "the entry above is locked";
    }

    // A click on the entry opens the mini-game for replay: the shield's board shows, its cloth
    // around the shield.
    float left = 0.0f, top = 0.0f, boxWidth = 0.0f, boxHeight = 0.0f;
    MiniGameListScreen::EntryBox(bookgen::kMinigameIndex, &left, &top, &boxWidth, &boxHeight);
    Click(static_cast<int32_t>(left + boxWidth / 2.0f), static_cast<int32_t>(top + boxHeight / 2.0f));
    ASSERT_TRUE(RunUntil([] { return g_GameWorld->IsMinigameReplay() != 0 && g_ScreenManager->GetScreenCount() == 0; }, 300))
        << "the list burns away onto the mini-game";
    ASSERT_NE(g_GameWorld->replayMinigame, nullptr);
    const int32_t x = Minigame::BoardOriginX() + 150;
    const int32_t y = Minigame::BoardOriginY() + 150;
    RunUntil([&] { return Near(At(BackBuffer(), x, y), bookgen::kShieldGroundColour, 24); }, 150);
    const std::vector<uint32_t> shot = Screenshot("return_minigame_replay");
    EXPECT_TRUE(Near(At(shot, x, y), bookgen::kShieldGroundColour, 24)) << std::hex << At(shot, x, y);
}

}  // namespace
