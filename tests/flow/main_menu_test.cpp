// The main menu: where play goes, hover sounds, the backdrop cross-fade, the create-player
// question, and the game events that build the menu.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/game_flow.h"
#include "flow/main_menu_screen.h"
#include "flow/menu_frame.h"
#include "flow/player_profile.h"
#include "scene/game_world.h"
#include "screen_probes.h"
#include "sound/sound_ids.h"

namespace {

// Texts, fonts, pictures and sounds the test chooses. Item 1's picture is opaque everywhere,
// item 2's only in its right half; items 3 and 4 are opaque; the label measures 100 x 20.
class TestMenu : public MainMenuScreen {
  public:
    // Sound ids are recorded in the order they are requested, in place of being played.
    std::vector<int32_t> sounds;
    // Setting this to 0 makes text 48 missing.
    int32_t hasLabel = 1;

  protected:
    // Only texts 46 and 48 exist; every other number has none.
    const char* MenuText(int32_t number) const override {
        if (number == 48) return hasLabel != 0 ? "Player" : nullptr;
        return number == 46 ? "Hello" : nullptr;
    }
    void MeasureText(const char*, float* width, float* height) const override {
        *width = 100.0f;
        *height = 20.0f;
    }
    // Items 1 to 4 measure 100 by 40; any other item has no picture.
    bool PictureSize(int32_t item, int32_t* width, int32_t* height) const override {
        if (item < 1 || item > 4) return false;
        *width = 100;
        *height = 40;
        return true;
    }
    // Only item 2 has a see-through part: its pixels with x below 50.
    bool IsPictureOpaque(int32_t item, int32_t x, int32_t) const override { return item != 2 || x >= 50; }
    void PlayItemSound(int32_t sound, const Vector3&) override { sounds.push_back(sound); }
};

class MainMenuTest : public ScreenTest {
  protected:
    // By default the fade-in is skipped by setting phase, opacity and backdrop directly. Passing 0
    // leaves the menu fading in.
    TestMenu* AddMenu(int32_t active = 1) {
        auto made = std::make_unique<TestMenu>();
        TestMenu* menu = made.get();
        screens->AddScreen(std::move(made));
        if (active != 0) {
            menu->phase = kPhaseActive;
            menu->opacity = 1.0f;
            menu->backdropAlpha = 1.0f;
        }
        return menu;
    }
    // The pixel of a layout point.
    static int32_t PX(float x) {
        // Layout to pixels: scale, shift by the frame offset, then round by adding 0.5 and
        // truncating. For example, with a scale of 1.28 and no offset, x = 300 gives 384.5, which
        // becomes pixel 384.
        const MenuFrame frame = CurrentMenuFrame();
        return static_cast<int32_t>(x * frame.sx + frame.offset + 0.5f);
    }
    static int32_t PY(float y) { return static_cast<int32_t>(y * CurrentMenuFrame().sy + 0.5f); }
    PlayerProfile* MakeProfile() {
        app->SelectProfile(app->AddProfile("Ann"));
        return app->GetProfile(app->GetCurrentProfileIndex());
    }
};

TEST_F(MainMenuTest, PlayGoesWhereTheProfileSays) {
    struct Case {
        const char* what;
        int32_t profile, finished, comicPending, reload, book, nextStep, lastStep;
        int32_t pushed, tutorialPending, ending, playStarted;
    };
    // Id 8 is the restart question's probe. A reload takes precedence over a pending comic. With
    // no profile, play goes to the chapter cards, or to loading when a reload is flagged.
    const Case cases[] = {
        {"finished, no comic: restart question", 1, 1, 0, 0, 0, 0, -1, 8, 0, 0, 0},
        {"finished with a comic: ending comics", 1, 1, 1, 1, 0, 0, -1, kScreenComics, 0, 1, 1},
        {"reload wins over a pending comic", 1, 0, 1, 1, 0, 0, -1, kScreenLoading, 0, 0, 1},
        {"pending comic, tutorial ahead", 1, 0, 1, 0, 0, 0, -1, kScreenComics, 1, 0, 1},
        {"pending comic, tutorial done", 1, 0, 1, 0, 0, -1, 13, kScreenComics, 0, 0, 1},
        {"chapter cards, tutorial by last step", 1, 0, 0, 0, 0, -1, 12, kScreenChapter, 1, 0, 1},
        {"chapter cards, second book", 1, 0, 0, 0, 1, 0, -1, kScreenChapter, 0, 0, 1},
        {"no profile: chapter cards", 0, 0, 0, 0, 0, 0, -1, kScreenChapter, 0, 0, 1},
        {"no profile, reload: loading", 0, 0, 0, 1, 0, 0, -1, kScreenLoading, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screens->Reset();
        // Reset drops the probe entries, so this one is registered again for each case.
        screens->probes[8] = {"restart", 0};
        TestMenu* menu = AddMenu();
        if (c.profile != 0) {
            PlayerProfile* p = MakeProfile();
            p->Finished = c.finished;
            p->ComicPending = c.comicPending;
            p->TutorialNextStep = c.nextStep;
            p->TutorialLastStep = c.lastStep;
        } else {
            app->SelectProfile(-1);
        }
        g_CurrentBook = c.book;
        g_BookReloadFlag = c.reload;

        EXPECT_EQ(menu->OnPlay(), 0);
        ASSERT_EQ(screens->GetScreenCount(), 2);
        Screen* top = screens->GetScreen(1);
        EXPECT_EQ(top->GetId(), c.pushed);
        EXPECT_EQ(menu->playStarted, c.playStarted);
        if (auto* comics = dynamic_cast<ComicsScreen*>(top)) {
            EXPECT_EQ(comics->closeMainMenu, 1);
            EXPECT_EQ(comics->endingSequence, c.ending);
            EXPECT_EQ(comics->tutorialPending, c.tutorialPending);
        }
        if (auto* chapter = dynamic_cast<ChapterScreen*>(top)) {
            EXPECT_EQ(chapter->closeMainMenu, 1);
            EXPECT_EQ(chapter->tutorialPending, c.tutorialPending);
        }
        if (auto* loading = dynamic_cast<LoadingScreen*>(top)) {
            EXPECT_EQ(loading->closeMainMenu, 1);
            // Pushing the loading screen clears the reload flag.
            EXPECT_EQ(g_BookReloadFlag, 0);
        }
        screens->Reset();
        while (app->GetProfileCount() > 0) app->DeleteProfile(0);
    }
}

TEST_F(MainMenuTest, HoverSoundsOncePerChangeAndNotUnderAPanel) {
    TestMenu* menu = AddMenu();
    const std::vector<int32_t> toggle{kSoundMenuToggle};
    struct Step {
        float lx, ly;
        int32_t hover;
        std::vector<int32_t> sounds;
    };
    // A sound plays only when the hovered item changes, and not while the cursor stays on the same
    // item. The transparent half of item 2 hovers nothing. Item 0 uses its own sound.
    const Step steps[] = {
        {300, 290, 1, toggle},
        {310, 295, 1, {}},
        {350, 380, 2, toggle},
        {290, 380, -1, {}},  // transparent half of item 2
        {350, 380, 2, toggle},
        {527, 212, 0, {kSoundMenuToggleMisc}},
        {527, 214, 0, {}},
        {10, 10, -1, {}},
    };
    for (const Step& s : steps) {
        menu->sounds.clear();
        EXPECT_EQ(menu->OnMouseMove(PX(s.lx), PY(s.ly), 0, 0), 0);
        EXPECT_EQ(menu->hoverItem, s.hover) << s.lx << "," << s.ly;
        EXPECT_EQ(menu->sounds, s.sounds) << s.lx << "," << s.ly;
    }

    // With a panel pushed on top, the hover still follows the cursor, but no sound plays.
    screens->probes[28] = {"options", 0};
    screens->Push(28);
    menu->sounds.clear();
    menu->OnMouseMove(PX(300), PY(290), 0, 0);
    EXPECT_EQ(menu->hoverItem, 1) << "the hover follows the cursor under a panel";
    EXPECT_TRUE(menu->sounds.empty());
}

TEST_F(MainMenuTest, EqualPictureIdsCrossFadeWithoutHanging) {
    TestMenu* menu = AddMenu();
    // With no pictures loaded, both picture ids are -1, yet the two slots must still differ.
    EXPECT_EQ(menu->PictureA(), menu->PictureB()) << "no pictures loaded: every id is -1";
    EXPECT_NE(menu->pictureSlotA, menu->pictureSlotB);
    // Each completed cross-fade moves the old slot B into slot A and picks a new slot B in 0 to 3
    // that differs from A. Fifty rounds show the pick never stalls when the ids are equal.
    for (int i = 0; i < 50; ++i) {
        const int32_t oldB = menu->pictureSlotB;
        menu->crossFade = 0.99f;
        menu->Update(0.01f, nullptr);
        EXPECT_FLOAT_EQ(menu->crossFade, 0.0f);
        EXPECT_EQ(menu->pictureSlotA, oldB);
        EXPECT_NE(menu->pictureSlotA, menu->pictureSlotB);
        EXPECT_GE(menu->pictureSlotB, 0);
        EXPECT_LT(menu->pictureSlotB, 4);
    }
    EXPECT_EQ(menu->Layout(), 0);
    EXPECT_NE(menu->pictureSlotA, menu->pictureSlotB);
}

TEST_F(MainMenuTest, WithoutProfilesTheCreatePlayerPanelOpensOnceWhenActiveAndAlone) {
    screens->probes[22] = {"create", 0};
    TestMenu* menu = AddMenu(0);
    EXPECT_EQ(menu->askCreatePlayer, 1);
    // The create-player panel (probe 22) is not pushed while the menu is still fading in.
    for (int i = 0; i < 20 && menu->phase != kPhaseActive; ++i) menu->Update(0.05f, nullptr);
    EXPECT_EQ(screens->GetScreenCount(), 1) << "not while fading in";
    // The first update in the active phase pushes it, and only one time.
    menu->Update(0.05f, nullptr);
    ASSERT_EQ(screens->GetScreenCount(), 2);
    EXPECT_EQ(screens->GetScreen(1)->GetId(), 22);
    screens->RemoveScreen(screens->GetScreen(1));
    for (int i = 0; i < 5; ++i) menu->Update(0.05f, nullptr);
    EXPECT_EQ(screens->GetScreenCount(), 1) << "closing the panel does not ask again";
}

TEST_F(MainMenuTest, ClicksAndKeys) {
    screens->probes = {{18, {"exit", 0}}, {28, {"options", 0}}, {kScreenMinigameList, {"list", 1}}};
    TestMenu* menu = AddMenu(0);
    // Escape opens the exit probe (18) even during the fade-in; clicks in that state are refused
    // with a non-zero result.
    EXPECT_EQ(menu->OnKeyDown(27), 0) << "Escape is not gated by the fade";
    EXPECT_EQ(screens->GetScreen(1)->GetId(), 18);
    EXPECT_NE(menu->OnMouseDown(PX(300), PY(290), 1), 0) << "no clicks while fading in";
    screens->Reset();

    menu = AddMenu();
    // A right click on the options item opens panel 28, clears the hover and plays the toggle
    // sound then the click sound.
    EXPECT_EQ(menu->OnMouseDown(PX(350), PY(460), 2), 0) << "a right click on options";
    ASSERT_EQ(screens->GetScreenCount(), 2);
    EXPECT_EQ(screens->GetScreen(1)->GetId(), 28);
    EXPECT_EQ(menu->hoverItem, -1);
    EXPECT_EQ(menu->sounds, (std::vector<int32_t>{kSoundMenuToggle, kSoundMenuClick}));
    screens->Reset();

    menu = AddMenu();
    // Clicking item 2 opens the minigame list and marks play as started. From then on, mouse moves
    // are refused and the hover stays cleared.
    menu->OnMouseDown(PX(350), PY(380), 1);
    EXPECT_EQ(screens->GetScreen(1)->GetId(), kScreenMinigameList);
    EXPECT_EQ(menu->playStarted, 1);
    EXPECT_EQ(menu->hoverItem, -1);
    EXPECT_NE(menu->OnMouseMove(PX(300), PY(290), 0, 0), 0) << "deaf once the list was chosen";
    EXPECT_EQ(menu->hoverItem, -1);
}

TEST_F(MainMenuTest, AReturnFlashClickEndsTheFadeIn) {
    TestMenu* menu = AddMenu(0);
    // The return flash slows the fade-in: after 0.4 s the opacity is only 0.3.
    menu->returnFlash = 1;
    menu->Update(0.4f, nullptr);
    EXPECT_FLOAT_EQ(menu->opacity, 0.3f) << "half speed";
    menu->Update(0.3f, nullptr);
    ASSERT_GE(menu->backdropAlpha, 0.5f);
    // Once the backdrop is at least half visible, a click ends the flash and makes the menu
    // active.
    menu->OnMouseDown(0, 0, 1);
    EXPECT_EQ(menu->returnFlash, 0);
    EXPECT_EQ(menu->phase, kPhaseActive);
}

TEST_F(MainMenuTest, GameEventsBuildTheMenuAndRestartPlays) {
    // Event 6 builds the menu with the return flash on and asks to create a player.
    screens->HandleGameEvent(6, nullptr);
    auto* menu = dynamic_cast<MainMenuScreen*>(screens->FindScreen(kScreenMainMenu));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->returnFlash, 1);
    EXPECT_EQ(menu->askCreatePlayer, 1);
    screens->Reset();

    PlayerProfile* profile = MakeProfile();
    // Event 5, with a profile selected, builds the menu with neither the flash nor the question.
    screens->HandleGameEvent(5, nullptr);
    menu = dynamic_cast<MainMenuScreen*>(screens->FindScreen(kScreenMainMenu));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->returnFlash, 0);
    EXPECT_EQ(menu->askCreatePlayer, 0);

    profile->Finished = 1;
    profile->ComicPending = 0;
    screens->probes[kScreenLoading] = {"loading", 1};
    // Event 1 clears the finished flag, opens the loading screen for the book and marks play as
    // started.
    screens->HandleGameEvent(1, nullptr);
    EXPECT_EQ(profile->Finished, 0);
    ASSERT_EQ(screens->GetScreenCount(), 2);
    EXPECT_EQ(screens->GetScreen(1)->GetId(), kScreenLoading) << "the reset profile reloads its book";
    EXPECT_EQ(menu->playStarted, 1);
}

}  // namespace
