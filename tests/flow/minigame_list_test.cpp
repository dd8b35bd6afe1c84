// The mini-game list: pages, locks, the page of a replayed mini-game, the opening and leaving
// through the page burn, hover sounds and the choice of an entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/menu_frame.h"
#include "flow/minigame_list_screen.h"
#include "flow/minigame_titles.h"
#include "flow/player_profile.h"
#include "platform/cp1251.h"
#include "screen_probes.h"
#include "sound/sound_ids.h"

namespace {

// Test world that records the replay flag, the active title and every replay start, so the list's
// calls into the world can be checked without a running game.
class ListWorld : public ProbeWorld {
  public:
    using ProbeWorld::ProbeWorld;
    int32_t IsMinigameReplay() const override { return replay; }
    void SetMinigameReplay(int32_t flag) override { replay = flag; }
    // An empty title is reported as null, which is how the tests model "no active mini-game".
    const char* GetActiveMinigameTitle() const override { return title.empty() ? nullptr : title.c_str(); }
    // Each requested name is kept in order and 0 is returned, so a test can assert that a click
    // started nothing or started exactly one replay.
    int32_t StartMinigameReplay(const char* name) override {
        started.push_back(name);
        return 0;
    }
    int32_t replay = 0;
    std::string title;
    std::vector<std::string> started;
};

// Every button picture is 60 x 40 and opaque.
class TestList : public MiniGameListScreen {
  public:
    // Every id passed to PlayListSound, in call order; tests clear it before checking a single
    // action.
    std::vector<int32_t> sounds;

  protected:
    const char* ListText(int32_t) const override { return "Title"; }
    void MeasureText(const char*, float* width, float* height) const override {
        *width = 100.0f;
        *height = 20.0f;
    }
    // A fixed 60 x 40 size makes the page and back buttons hit-testable; ButtonPoint adds half of
    // it (30, 20) to reach a button's centre.
    bool ButtonSize(int32_t, int32_t* width, int32_t* height) const override {
        *width = 60;
        *height = 40;
        return true;
    }
    bool IsButtonOpaque(int32_t, int32_t, int32_t) const override { return true; }
    void PlayListSound(int32_t sound, const Vector3&) override { sounds.push_back(sound); }
};

class MinigameListTest : public ScreenTest {
  protected:
    // The world is set after the base SetUp, so every screen the manager creates calls into
    // listWorld rather than the default world.
    void SetUp() override {
        ScreenTest::SetUp();
        screens->SetWorld(&listWorld);
    }
    // With a nonzero argument the list skips its opening: phase, opacity and backdrop are forced
    // to their fully shown values. With 0 the list keeps the state it starts in, which the opening
    // tests rely on.
    TestList* AddList(int32_t active = 1) {
        auto made = std::make_unique<TestList>();
        TestList* list = made.get();
        // The manager takes ownership; the raw pointer stays usable only while the manager keeps
        // the screen.
        screens->AddScreen(std::move(made));
        if (active != 0) {
            list->phase = kPhaseActive;
            list->opacity = 1.0f;
            list->backdropAlpha = 1.0f;
        }
        return list;
    }
    // The centre of an entry's box on its page, in pixels.
    static void EntryPoint(int32_t entry, int32_t* x, int32_t* y) {
        float left = 0, top = 0, width = 0, height = 0;
        MiniGameListScreen::EntryBox(entry, &left, &top, &width, &height);
        *x = static_cast<int32_t>(left + width / 2);
        *y = static_cast<int32_t>(top + height / 2);
    }
    // Turns a button's top-left corner in layout units into the pixel at its centre, scaling by
    // the current menu frame and adding its horizontal offset. For example, lx 946 becomes (946 +
    // 30) * sx + offset.
    static void ButtonPoint(float lx, float ly, int32_t* x, int32_t* y) {
        const MenuFrame frame = CurrentMenuFrame();
        *x = static_cast<int32_t>((lx + 30) * frame.sx + frame.offset);
        *y = static_cast<int32_t>((ly + 20) * frame.sy);
    }
    // Moves the mouse to the centre of the slot's box on the current page and returns what the
    // list now hovers, -1 for nothing.
    int32_t Hover(TestList* list, int32_t entry) {
        int32_t x = 0, y = 0;
        EntryPoint(entry, &x, &y);
        list->OnMouseMove(x, y, 0, 0);
        return list->hoverItem;
    }

    ListWorld listWorld{&log};
};

// A known title gives its index in the list; an unknown title, an empty string and null all give
// -1.
TEST(MinigameTitlesTest, IndexOfATitle) {
    EXPECT_EQ(MinigameIndex("Немо. Собрать пульт"_cp1251), 0);
    EXPECT_EQ(MinigameIndex("Холмс. Соединить провода"_cp1251), 27);
    EXPECT_EQ(MinigameIndex("Айвенго. Раскраска щита"_cp1251), 13);
    EXPECT_EQ(MinigameIndex("Холмс. Сундук Холмса"_cp1251), -1);
    EXPECT_EQ(MinigameIndex(""), -1);
    EXPECT_EQ(MinigameIndex(nullptr), -1);
}

// The entry in a slot is page * 6 + slot, so page 2 slot 1 is 13 and page 4 slot 3 is 27. Page 4
// slot 4 would be 28, past the last of the 28 entries, so it hovers nothing.
TEST_F(MinigameListTest, PagesHoldSixEntriesInTwoColumnsAndWrapAround) {
    TestList* list = AddList();
    struct Case {
        int32_t page, slot, entry;
    };
    // slot: column * 3 + row on the page; -1 expected where the page has no entry.
    const Case cases[] = {
        {0, 0, 0}, {0, 2, 2}, {0, 3, 3}, {0, 5, 5}, {2, 1, 13}, {4, 0, 24}, {4, 2, 26}, {4, 3, 27}, {4, 4, -1}, {4, 5, -1},
    };
    for (const Case& c : cases) {
        list->page = c.page;
        EXPECT_EQ(Hover(list, c.slot), c.entry) << "page " << c.page << " slot " << c.slot;
    }

    struct PageCase {
        float lx, ly;
        int32_t from, to;
    };
    // The button at (946, 690) goes forward and the one at (22, 690) goes back; both wrap over the
    // five pages, 4 to 0 and 0 to 4.
    const PageCase presses[] = {{946, 690, 4, 0}, {946, 690, 1, 2}, {22, 690, 0, 4}, {22, 690, 3, 2}};
    for (const PageCase& p : presses) {
        list->page = p.from;
        int32_t x = 0, y = 0;
        ButtonPoint(p.lx, p.ly, &x, &y);
        list->sounds.clear();
        // A page press returns 0 and plays the misc click rather than the entry click.
        EXPECT_EQ(list->OnMouseDown(x, y, 0), 0);
        EXPECT_EQ(list->page, p.to) << p.from;
        EXPECT_EQ(list->sounds.back(), kSoundMenuClickMisc);
    }
}

// Without a current profile nothing is locked; once a profile exists, only mini-games it has
// solved are open.
TEST_F(MinigameListTest, LockedEntriesCannotBeHoveredOrChosen) {
    TestList* list = AddList();
    EXPECT_EQ(Hover(list, 0), 0) << "no profile: every entry open";

    app->SelectProfile(app->AddProfile("Ann"));
    PlayerProfile* profile = app->GetProfile(app->GetCurrentProfileIndex());
    profile->MinigameSolved[13] = 1;
    // The flags are refreshed explicitly after the profile changes; the test expects one flag per
    // entry, 1 for locked.
    list->RefreshLockedFlags();
    ASSERT_EQ(list->lockedFlags.size(), 28u);
    for (int32_t i = 0; i < 28; ++i) EXPECT_EQ(list->lockedFlags[static_cast<size_t>(i)], i == 13 ? 0 : 1) << i;
    list->page = 2;
    // Page 2 slot 0 is entry 12, still locked, so the hover stays at -1 while slot 1 (entry 13) is
    // hovered.
    EXPECT_EQ(Hover(list, 0), -1) << "entry 12 is locked";
    EXPECT_EQ(Hover(list, 1), 13);

    int32_t x = 0, y = 0;
    EntryPoint(0, &x, &y);
    // A press on a locked entry neither starts a replay nor moves the list out of its active
    // phase.
    list->OnMouseDown(x, y, 0);
    EXPECT_TRUE(listWorld.started.empty());
    EXPECT_EQ(list->phase, kPhaseActive);
}

// While the world is in replay mode, the constructor opens the page of the active title: index 13
// gives page 13 / 6 = 2, index 27 gives page 4. An unknown title, or replay mode 0, leaves page 0.
TEST_F(MinigameListTest, AReplayedMinigameOpensItsPage) {
    struct Case {
        int32_t replay;
        std::string title;
        int32_t page;
    };
    const Case cases[] = {
        {1, "Айвенго. Раскраска щита"_cp1251.str(), 2},
        {1, "Холмс. Соединить провода"_cp1251.str(), 4},
        {1, "Холмс. Сундук Холмса"_cp1251.str(), 0},
        {0, "Холмс. Соединить провода"_cp1251.str(), 0},
    };
    for (const Case& c : cases) {
        listWorld.replay = c.replay;
        listWorld.title = c.title;
        // Built directly, not added to the manager, yet the constructor still starts the world's
        // page burn.
        MiniGameListScreen list;
        EXPECT_EQ(list.page, c.page) << c.title;
        EXPECT_EQ(listWorld.transitionRunning, 1) << "the list opens with the page burn";
    }
}

// During the opening, opacity follows the burn: after 0.25 s it is 0.7 * 0.25 = 0.175. An early
// click finishes the opening instead of choosing.
TEST_F(MinigameListTest, TheOpeningFollowsTheBurnAndAnEarlyClickOnlyCompletesIt) {
    TestList* list = AddList(0);
    list->Update(0.25f, nullptr);
    EXPECT_FLOAT_EQ(list->opacity, 0.7f * 0.25f);
    int32_t x = 0, y = 0;
    EntryPoint(0, &x, &y);
    EXPECT_EQ(list->OnMouseDown(x, y, 0), 0);
    EXPECT_EQ(list->phase, kPhaseActive);
    EXPECT_FLOAT_EQ(list->backdropAlpha, 1.0f);
    EXPECT_TRUE(listWorld.started.empty()) << "the click only completed the opening";

    // The second click acts: it starts the entry's replay title, remembers the entry, clears the
    // hover, begins fading out, plays the click and scatters sparks over the entry.
    list->OnMouseDown(x, y, 0);
    ASSERT_EQ(listWorld.started.size(), 1u);
    EXPECT_EQ(listWorld.started[0], kReplayMinigameTitles[0]);
    EXPECT_EQ(list->chosenEntry, 0);
    EXPECT_EQ(list->hoverItem, -1);
    EXPECT_EQ(list->phase, kPhaseFadingOut);
    EXPECT_EQ(list->sounds.back(), kSoundMenuClick);
    EXPECT_GE(list->Sparks().size(), 46u) << "a burst over the chosen entry";

    // During the fade-out, a further click closes the list at once.
    list->OnMouseDown(x, y, 0);
    EXPECT_EQ(list->closed, 1) << "a click while burning away removes the list";
}

// After 0.8 s the backdrop is at least half shown but the list is still fading in; a click now
// both finishes the opening and chooses entry 4 in the same call.
TEST_F(MinigameListTest, AClickPastHalfOfTheOpeningCompletesItAndActs) {
    TestList* list = AddList(0);
    list->Update(0.8f, nullptr);
    ASSERT_GE(list->backdropAlpha, 0.5f);
    ASSERT_EQ(list->phase, kPhaseFadingIn);
    int32_t x = 0, y = 0;
    EntryPoint(4, &x, &y);
    EXPECT_EQ(list->OnMouseDown(x, y, 2), 0);
    ASSERT_EQ(listWorld.started.size(), 1u);
    EXPECT_EQ(listWorld.started[0], kReplayMinigameTitles[4]);
    EXPECT_EQ(list->phase, kPhaseFadingOut);
}

// The first key press only finishes the opening, and no screen is added.
TEST_F(MinigameListTest, AKeyCompletesTheOpeningAndEscapeThenLeavesOverANewMenu) {
    TestList* list = AddList(0);
    list->Update(0.1f, nullptr);
    EXPECT_EQ(list->OnKeyDown(27), 0);
    EXPECT_EQ(list->phase, kPhaseActive);
    EXPECT_EQ(screens->GetScreenCount(), 1) << "Escape during the opening only completes it";

    // The second press fades the list out and puts an already active main menu with a full
    // backdrop under it, at index 0 of the manager.
    list->OnKeyDown(27);
    EXPECT_EQ(list->phase, kPhaseFadingOut);
    ASSERT_EQ(screens->GetScreenCount(), 2);
    Screen* menu = screens->GetScreen(0);
    EXPECT_EQ(menu->GetId(), kScreenMainMenu);
    EXPECT_EQ(menu->phase, kPhaseActive);
    EXPECT_FLOAT_EQ(menu->backdropAlpha, 1.0f);

    // Forty updates of 0.05 s give the burn up to 2 s to finish; the loop stops as soon as the
    // list reports itself closed.
    for (int i = 0; i < 40 && list->closed == 0; ++i) list->Update(0.05f, nullptr);
    EXPECT_EQ(list->closed, 1) << "the burn away ends with the closed flag";
}

// Event 5 leaves a main menu screen in the manager, which the assertion checks before the list is
// added.
TEST_F(MinigameListTest, TheMenuThatOpenedTheListClosesOnceItIsShown) {
    screens->HandleGameEvent(5, nullptr);
    Screen* menu = screens->FindScreen(kScreenMainMenu);
    ASSERT_NE(menu, nullptr);
    TestList* list = AddList();
    list->closeMainMenuWhenShown = 1;
    listWorld.replay = 1;
    // The first update of a shown list with the flag set closes that menu, clears the flag and
    // ends the world's replay mode.
    list->Update(0.01f, nullptr);
    EXPECT_EQ(menu->closed, 1);
    EXPECT_EQ(list->closeMainMenuWhenShown, 0);
    EXPECT_EQ(listWorld.replay, 0) << "the replay mode ends once the list is shown";
}

// Two moves inside entry 1's box play one toggle sound, not two; moving to another entry plays
// another.
TEST_F(MinigameListTest, HoverSoundsOncePerEntryAndNotUnderAPanel) {
    TestList* list = AddList();
    float left = 0, top = 0, width = 0, height = 0;
    MiniGameListScreen::EntryBox(1, &left, &top, &width, &height);
    list->OnMouseMove(static_cast<int32_t>(left + 5), static_cast<int32_t>(top + 5), 0, 0);
    list->OnMouseMove(static_cast<int32_t>(left + width - 5), static_cast<int32_t>(top + height - 5), 0, 0);
    EXPECT_EQ(list->sounds, (std::vector<int32_t>{kSoundMenuToggle}));
    Hover(list, 2);
    EXPECT_EQ(list->sounds.size(), 2u);
    int32_t x = 0, y = 0;
    // The back button plays its own misc toggle once across two moves and sets backHover.
    ButtonPoint(657, 679, &x, &y);
    list->OnMouseMove(x, y, 0, 0);
    list->OnMouseMove(x + 1, y, 0, 0);
    EXPECT_EQ(list->backHover, 1);
    EXPECT_EQ(list->sounds, (std::vector<int32_t>{kSoundMenuToggle, kSoundMenuToggle, kSoundMenuToggleMisc}));

    // Registering a probe screen for id 28 and pushing it puts a panel over the list; the hover
    // still resolves entry 0, but no sound plays.
    screens->probes[28] = {"options", 0};
    screens->Push(28);
    list->sounds.clear();
    EXPECT_EQ(Hover(list, 0), 0);
    EXPECT_TRUE(list->sounds.empty());
}

}  // namespace
