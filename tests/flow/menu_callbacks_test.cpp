// The callbacks of the start-up's menu panels: a player's life through the select, create and
// delete panels with the progress copies on disk, the question panels, and the options.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/game_options.h"
#include "core/status.h"
#include "core/text_list.h"
#include "fixtures/book_file.h"
#include "fixtures/level_file.h"
#include "flow/game_flow.h"
#include "flow/menu_callbacks.h"
#include "flow/player_profile.h"
#include "gui/control_params.h"
#include "gui/gui_manager.h"
#include "gui/panel.h"
#include "image/texture_manager.h"
#include "gui/list_box.h"
#include "gui/scroll_bar.h"
#include "scene/game_world.h"
#include "sound/sound_system.h"
#include "screen_probes.h"

namespace {

constexpr int32_t kSelect = 19;
constexpr int32_t kCreate = 22;
constexpr int32_t kDelete = 23;
constexpr int32_t kDupName = 24;

// Screen ids 19, 22, 23 and 24 are the same ids the panel tests use for the select, create, delete
// and duplicate-name panels. Open and Phase take these ids.
class MenuCallbackTest : public ScreenTest {
  protected:
    // Every test starts with the main menu pushed and text entry 47 set to "Player". When the
    // select panel closes with no profiles left, that text becomes the default player's name, as
    // the first test shows. The last test lengthens it instead.
    void SetUp() override {
        ScreenTest::SetUp();
        screens->probes[kScreenMainMenu] = {"menu", 1};
        screens->probes[kDupName] = {"dup", 0};
        screens->probes[7] = {"pause", 0};
        screens->probes[18] = {"exit", 0};
        screens->probes[kScreenLowDetail] = {"low", 0};
        auto entry = std::make_unique<TextListEntry>();
        entry->number = 47;
        entry->hasText = true;
        entry->text = "Player";
        app->TextTable().push_back(std::move(entry));
        // Child, List and every panel lookup below need the controls this call builds, so a
        // failure stops the test here.
        ASSERT_EQ(BuildGamePanels(), kStatusOk);
        // The main menu is the parent for Open, and it is the one screen CloseAll leaves behind.
        screens->Push(kScreenMainMenu);
    }
    // Each panel opens on top with the main menu screen as its parent, the way it would open from
    // the menu.
    Screen* Open(int32_t id) { return screens->PushScreen(id, screens->FindScreen(kScreenMainMenu)); }
    Control* Child(const char* panel, const char* name) {
        return app->GetGuiManager().FindControl(panel)->FindChild(name);
    }
    // The select panel's list is read through its concrete type, so items and the selection come
    // from the list itself rather than from the profiles.
    ImageListBox* List() { return dynamic_cast<ImageListBox*>(Child("SelectPlayerMenuPanel01", "ListBox01")); }
    // The whole list is read in order, so the tests can check order and count together in one
    // comparison.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int32_t i = 0; i < List()->GetItemCount(); ++i) rows.emplace_back(List()->GetItem(i));
        return rows;
    }
    // The order is the profile order, so a position in this vector matches GetCurrentProfileIndex.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& profile : app->Profiles()) names.push_back(profile->Name);
        return names;
    }
    // Types the name into the create panel's field and presses Enter there.
    void TypeName(const std::string& name) {
        // The field is emptied and focused first, so the characters typed below replace whatever
        // an earlier step left in it.
        Control* edit = Child("CreatePlayerMenuPanel01", "Edit01");
        edit->SetText("");
        edit->SetFocus(1);
        // Each character goes through OnChar, as a keystroke would, instead of SetText. This
        // checks that the field takes typed input.
        for (char c : name) edit->OnChar(static_cast<uint8_t>(c));
        // The text is checked before Enter, so a field that drops or limits characters fails here
        // and not as a wrong profile list.
        ASSERT_STREQ(edit->GetText(), name.c_str());
        // Key 13 is Enter. The name test below shows that any other key creates nothing.
        edit->KeyDownCallback(edit, 13);
    }
    // Closes every screen but the main menu.
    void CloseAll() {
        while (screens->GetScreenCount() > 1) screens->RemoveScreen(screens->GetScreen(screens->GetScreenCount() - 1));
    }
    // Loading the book under a profile name is what gives that player progress. When the player
    // later stops being current, it shows up as "<name>_hall.lvl" and "<name>_nemo.tsf".
    void PlayBook(const char* profile) { ASSERT_EQ(g_GameWorld->LoadBook("nemo.tsf", profile), kStatusOk); }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        // If the user data folder does not exist yet, the result is an empty list rather than an
        // error from the directory iterator.
        if (!std::filesystem::exists(folders.UserDataFolder())) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folders.UserDataFolder()))
            names.push_back(entry.path().filename().string());
        // The names are sorted so the comparisons do not depend on the order the directory lists
        // them in.
        std::sort(names.begin(), names.end());
        return names;
    }
    int32_t Phase(int32_t id) {
        const Screen* screen = screens->FindScreen(id);
        // The result is -1 when the screen is gone, which is never a real phase.
        return screen != nullptr ? screen->phase : -1;
    }
};

TEST_F(MenuCallbackTest, APlayersLifeThroughThePanels) {
    screens->SetWorld(nullptr);
    levelfix::LevelDesc hall;
    hall.name = "hall";
    folders.WriteExe("DATA/hall.lvl", levelfix::LevelFile(hall));
    bookfix::BookDesc book;
    // The book has one entry, the hall level, so each player's progress is exactly two copies: the
    // level and the book.
    book.entries = bookfix::Entries({"data\\hall.lvl"});
    folders.WriteExe("DATA/nemo.tsf", bookfix::BookFile(book));

    // The first player, typed in while the select panel is open.
    Open(kSelect);
    Open(kCreate);
    TypeName("Ann");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(app->GetCurrentProfileIndex(), 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
    // Confirming a name fades out both panels at once, so the player comes back to the main menu.
    EXPECT_EQ(Phase(kCreate), kPhaseFadingOut);
    EXPECT_EQ(Phase(kSelect), kPhaseFadingOut) << "creating closes the select panel as well";
    // Creating a player raises the book-reload flag. The delete step below clears it first so it
    // can see the flag raised again.
    EXPECT_EQ(g_BookReloadFlag, 1);
    CloseAll();

    // The same name again opens the duplicate-name panel.
    PlayBook("Ann");
    Open(kSelect);
    Open(kCreate);
    TypeName("Ann");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann"}));
    // A taken name pushes the duplicate-name panel and leaves the create panel open, still fading
    // in, so another name can be typed.
    ASSERT_NE(screens->FindScreen(kDupName), nullptr);
    EXPECT_EQ(Phase(kCreate), kPhaseFadingIn);
    CloseDupNameMenu(nullptr, 0, 0, 0);
    EXPECT_EQ(Phase(kDupName), kPhaseFadingOut);
    // Nothing updates the fade here, so the faded duplicate panel is removed by hand before typing
    // again.
    screens->RemoveScreen(screens->FindScreen(kDupName));
    TypeName("Eve");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Eve"}));
    // The new player is appended at index 1 and becomes current, in place of Ann.
    EXPECT_EQ(app->GetCurrentProfileIndex(), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Ann_hall.lvl", "Ann_nemo.tsf"}))
        << "the player who stops being current keeps his progress";
    // Creating a player also ends the book that was being played.
    EXPECT_EQ(g_GameWorld->bookInPlay, 0);
    CloseAll();

    // Choosing the other row saves the current player's copies and switches.
    PlayBook("Eve");
    Open(kSelect);

    List()->SetSelectedIndex(0);
    // Eve is current and playing while Ann's row is chosen. So Eve's two copies are written before
    // Ann becomes current, which gives four files.
    SelectPlayerFromList(nullptr, 0, 0, 0);
    EXPECT_EQ(app->GetCurrentProfileIndex(), 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Ann_hall.lvl", "Ann_nemo.tsf", "Eve_hall.lvl", "Eve_nemo.tsf"}));
    EXPECT_EQ(Phase(kSelect), kPhaseFadingOut);
    CloseAll();

    // Deleting the current player: its copies go, the first row becomes current.
    g_BookReloadFlag = 0;
    Open(kSelect);
    // Row 0 is Ann, the current player. Deleting her removes her two copies, and Eve, now at index
    // 0, becomes current.
    List()->SetSelectedIndex(0);
    Open(kDelete);
    DeleteSelectedPlayer(nullptr, 0, 0, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Eve"}));
    EXPECT_EQ(app->GetCurrentProfileIndex(), 0);
    EXPECT_EQ(g_BookReloadFlag, 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Eve_hall.lvl", "Eve_nemo.tsf"}));
    EXPECT_EQ(Phase(kDelete), kPhaseFadingOut);
    // Deleting refills the list in the select panel, which stays open for further choices.
    EXPECT_NE(Phase(kSelect), kPhaseFadingOut) << "the select panel stays with the list refilled";
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Eve"}));
    CloseAll();

    // Deleting a player listed before the current one keeps the same player current.
    app->SelectProfile(app->AddProfile("Bob"));
    // The profiles are now Eve, Bob and Cid, with Bob current at index 1. Deleting row 0 moves Bob
    // to index 0, so the check below looks him up by name.
    app->AddProfile("Cid");
    Open(kSelect);
    List()->SetSelectedIndex(0);
    Open(kDelete);
    DeleteSelectedPlayer(nullptr, 0, 0, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bob", "Cid"}));
    EXPECT_EQ(app->GetProfile(app->GetCurrentProfileIndex())->Name, "Bob");
    // Eve's copies went with her, and Bob and Cid never played, so no copies remain.
    EXPECT_TRUE(Files().empty());
    CloseAll();

    // Deleting the only player leaves none: choose and delete off, cancel on; cancelling then
    // makes the default player.
    app->DeleteProfile(1);
    Open(kSelect);
    List()->SetSelectedIndex(0);
    Open(kDelete);
    // Bob is the only profile left after the delete above, so this empties the list.
    DeleteSelectedPlayer(nullptr, 0, 0, 0);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(app->GetCurrentProfileIndex(), -1);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(List()->GetSelectedIndex(), -1);
    EXPECT_EQ(Child("SelectPlayerMenuPanel01", "Button03")->IsEnabled(), 0);
    EXPECT_EQ(Child("SelectPlayerMenuPanel01", "Button05")->IsEnabled(), 0);
    EXPECT_EQ(Child("SelectPlayerMenuPanel01", "Button06")->IsEnabled(), 1);
    // With no profiles, closing the select panel creates one from text entry 47 and makes it
    // current.
    CloseSelectPlayerMenu(nullptr, 0, 0, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Player"}));
    EXPECT_EQ(app->GetCurrentProfileIndex(), 0);
    EXPECT_EQ(Phase(kSelect), kPhaseFadingOut);
    // The game world is global, so the book loaded through PlayBook is cleared before the next
    // test.
    g_GameWorld->Clear();
}

TEST_F(MenuCallbackTest, NamesTheCopiesCannotCarryAndOtherKeysCreateNothing) {
    Open(kCreate);
    Control* edit = Child("CreatePlayerMenuPanel01", "Edit01");
    edit->SetText("Ann");
    // Any key other than Enter returns OK and leaves the name unconfirmed.
    EXPECT_EQ(OnPlayerNameKey(edit, 'A'), kStatusOk);
    EXPECT_TRUE(Names().empty()) << "only Enter confirms";
    // 161 letters, or 54 colons (escaped to 162 characters), give no copy name.
    for (const std::string& name : {std::string(), std::string(161, 'a'), std::string(54, ':')}) {
        edit->SetText(name.c_str());
        CreatePlayerFromEdit(nullptr, 0, 0, 0);
        EXPECT_TRUE(Names().empty()) << name.size();
        EXPECT_EQ(Phase(kCreate), kPhaseFadingIn) << "the panel stays open";
    }
    // A name of 160 characters still gives copy names, so it is accepted. It is one character
    // shorter than the refused 161.
    edit->SetText(std::string(160, 'A').c_str());
    CreatePlayerFromEdit(nullptr, 0, 0, 0);
    EXPECT_EQ(Names().size(), 1u);
    EXPECT_EQ(Phase(kCreate), kPhaseFadingOut);
}

// A name that differs from a profile's only in letter case is a new player: the two keep their
// copies apart under the older names, which escape every capital. Only where those names cannot
// be formed (an older stem over 160 characters) is it refused like the same name.
TEST_F(MenuCallbackTest, ANameAlikeButForLetterCaseIsANewPlayerWhereTheirCopiesCanBeKeptApart) {
    // One profile named existing is current, and typed is confirmed in the create panel. created
    // says whether a second profile should result.
    struct Case {
        std::string existing;
        std::string typed;
        bool created;
    };
    // Worked numbers: each capital turns into three characters, so 53 capitals give 159 and 54
    // give 162. The last case refuses 54 capitals in the typed name, so the length check covers
    // the new name as well as the existing one.
    const Case cases[] = {
        {"Ann", "ann", true},
        {"Ann", "ANN", true},
        {"ann", "Ann", true},
        {"Ann", "Ann", false},
        // A capital is written "%41" in the older names: 53 make a stem of 159 characters, 54 one
        // of 162.
        {std::string(53, 'A'), std::string(53, 'a'), true},
        {std::string(54, 'A'), std::string(54, 'a'), false},
        {std::string(54, 'a'), std::string(54, 'A'), false},
    };
    Control* edit = Child("CreatePlayerMenuPanel01", "Edit01");
    for (const Case& c : cases) {
        // The profiles are cleared each round, so each case starts with just its existing profile,
        // made current.
        app->Profiles().clear();
        app->SelectProfile(app->AddProfile(c.existing.c_str()));
        Open(kCreate);
        edit->SetText(c.typed.c_str());
        CreatePlayerFromEdit(nullptr, 0, 0, 0);
        if (c.created) {
            EXPECT_EQ(Names(), (std::vector<std::string>{c.existing, c.typed})) << c.typed;
            // A new player is appended after the existing one and becomes current.
            EXPECT_EQ(app->GetCurrentProfileIndex(), 1) << c.typed;
            EXPECT_EQ(screens->FindScreen(kDupName), nullptr) << c.typed;
        } else {
            EXPECT_EQ(Names(), std::vector<std::string>{c.existing}) << c.typed;
            EXPECT_NE(screens->FindScreen(kDupName), nullptr) << c.typed;
        }
        CloseAll();
    }
}

TEST_F(MenuCallbackTest, ADefaultPlayerNameTheCopiesCannotCarryMakesNoPlayer) {
    // The last text entry is the default name from SetUp. At 161 characters it is one over the
    // length that still gives copy names.
    app->TextTable().back()->text = std::string(161, 'p');
    Open(kSelect);
    CloseSelectPlayerMenu(nullptr, 0, 0, 0);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(app->GetCurrentProfileIndex(), -1);
}

TEST_F(MenuCallbackTest, CallbacksWithoutTheirScreenDoNothing) {
    // Only the main menu is open, so each callback below finds none of its panels and must leave
    // the profile, the screens and the quit request alone.
    app->SelectProfile(app->AddProfile("Ann"));
    SelectPlayerFromList(nullptr, 0, 0, 0);
    CreatePlayerFromEdit(nullptr, 0, 0, 0);
    DeleteSelectedPlayer(nullptr, 0, 0, 0);
    CloseSelectPlayerMenu(nullptr, 0, 0, 0);
    OpenOptionsFromPause(nullptr, 0, 0, 0);
    ConfirmExit(nullptr, 0, 0, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(screens->GetScreenCount(), 1);
    EXPECT_EQ(app->GetQuitRequest(), 0);
    // With no level the text log's scroll bar changes nothing.
    EXPECT_EQ(OnLevelTextScrolled(nullptr), kStatusOk);
}

TEST_F(MenuCallbackTest, QuestionPanelsCloseWithTheirExitCodes) {
    struct Case {
        int32_t id;
        int32_t (*press)(Control*, int32_t, int32_t, int32_t);
        int32_t exitCode;
    };
    // Ids 8 and 9 get probes here; the other ids in the cases already have them from SetUp.
    screens->probes[8] = {"restart", 0};
    screens->probes[9] = {"tutorial", 0};
    const Case cases[] = {
        {8, ConfirmRestartGame, 1}, {8, CancelRestartGame, 0},   {7, ResumeFromPauseMenu, 0},
        {7, LeaveToChapterCards, 4}, {9, CloseTutorialMenu, 0}, {24, CloseDupNameMenu, 0},
        {13, CloseLowDetailMenu, 0}, {18, CloseExitMenu, 0},
    };
    for (const Case& c : cases) {
        Screen* screen = screens->PushScreen(c.id, nullptr);
        // The event starts at 7, a value none of the presses writes, so a press that leaves the
        // event alone can be told apart from one that writes 0.
        screen->gameEvent = 7;
        c.press(nullptr, 0, 0, 0);
        EXPECT_EQ(screen->phase, kPhaseFadingOut) << c.id;
        // Ids 9, 24, 13 and 18 close without writing an event, so 7 stays. The restart and pause
        // presses write their code, 0 included: restart confirm gives 1, and leaving to the
        // chapter cards gives 4.
        EXPECT_EQ(screen->gameEvent, c.exitCode == 0 && (c.id == 9 || c.id == 24 || c.id == 13 || c.id == 18)
                                         ? 7
                                         : c.exitCode)
            << c.id;
        screens->RemoveScreen(screen);
    }
    // From the pause screen, both the options screen (28) and the exit question (18) open.
    // Confirming the exit is what raises the quit request.
    screens->PushScreen(7, nullptr);
    OpenOptionsFromPause(nullptr, 0, 0, 0);
    OpenExitFromPause(nullptr, 0, 0, 0);
    EXPECT_NE(screens->FindScreen(28), nullptr);
    EXPECT_NE(screens->FindScreen(18), nullptr);
    ConfirmExit(nullptr, 0, 0, 0);
    EXPECT_EQ(app->GetQuitRequest(), 1);
    // The quit request is cleared so it does not carry into later tests.
    app->RequestQuit(0);
}

TEST_F(MenuCallbackTest, SlidersSetTheVolumesBrightnessAndTheCurrentPlayersCopy) {
    app->SelectProfile(app->AddProfile("Ann"));
    auto* sound = dynamic_cast<ScrollBar*>(Child("OptionsPanel01", "SoundScrollBar01"));
    auto* music = dynamic_cast<ScrollBar*>(Child("OptionsPanel01", "MusicScrollBar01"));
    auto* gamma = dynamic_cast<ScrollBar*>(Child("OptionsPanel01", "GammaFactorScrollBar01"));
    // Slider values run from 0 to 100, so 37 gives 0.37 for both the global option and the current
    // profile. The sound system uses a 0 to 1000 scale, which gives 370.
    sound->SetValue(37);
    EXPECT_FLOAT_EQ(g_GameOptions.soundVolume, 0.37f);
    EXPECT_FLOAT_EQ(app->GetProfile(0)->SoundVolume, 0.37f);
    // The sound-system checks run only when the application has one.
    if (SoundSystem* system = app->GetSoundSystem()) {
        EXPECT_EQ(system->GetSoundVolume(), 370);
    }
    gamma->SetValue(20);
    EXPECT_FLOAT_EQ(g_GameOptions.brightness, 0.2f);

    // The music maximum is read from options.ini only while it is 1000. Here it becomes 500, so
    // slider 60 gives 0.6 × 500 = 300.
    folders.WriteExe("DATA/options.ini", "[Options]\r\nMusic max volume(0-1000)=500\r\n");
    g_MusicMaxVolume = 1000;
    music->SetValue(60);
    EXPECT_EQ(g_MusicMaxVolume, 500);
    if (SoundSystem* system = app->GetSoundSystem()) {
        EXPECT_EQ(system->GetMusicVolume(), 300);
    }
    EXPECT_FLOAT_EQ(app->GetProfile(0)->MusicVolume, 0.6f);
    folders.WriteExe("DATA/options.ini", "[Options]\r\nMusic max volume(0-1000)=800\r\n");
    music->SetValue(40);
    EXPECT_EQ(g_MusicMaxVolume, 500) << "below 1000 the key is not read again";
    g_MusicMaxVolume = 1000;
    folders.WriteExe("DATA/options.ini", "[Options]\r\n");
    // With no key in the file, the maximum stays 1000, so slider 30 gives 0.3 × 1000 = 300.
    music->SetValue(30);
    EXPECT_EQ(g_MusicMaxVolume, 1000);
    if (SoundSystem* system = app->GetSoundSystem()) {
        EXPECT_EQ(system->GetMusicVolume(), 300);
    }
}

TEST_F(MenuCallbackTest, TheCheckBoxPairsSwapAndApplyCloses) {
    g_GameOptions.customCursor = 0;
    g_GameOptions.fullScreen = 0;
    g_GameOptions.lowDetail = 0;
    Screen* options = screens->PushScreen(28, nullptr);
    ASSERT_NE(options, nullptr);
    auto shown = [this](const char* name) { return Child("OptionsPanel01", name)->IsVisible(); };
    // Setting full screen off first puts the pair in a known state, Button08 shown. Each toggle
    // then flips the flag and which of the two buttons shows.
    SetFullscreenOff(nullptr, 0, 0, 0);
    ASSERT_EQ(shown("Button08"), 1);
    ASSERT_EQ(shown("Button09"), 0);
    ToggleFullscreenOption(nullptr, 0, 0, 0);
    EXPECT_EQ(g_GameOptions.fullScreen, 1);
    EXPECT_EQ(shown("Button08"), 0);
    EXPECT_EQ(shown("Button09"), 1);
    ToggleFullscreenOption(nullptr, 0, 0, 0);
    EXPECT_EQ(g_GameOptions.fullScreen, 0);
    EXPECT_EQ(shown("Button08"), 1);
    ToggleCustomCursorOption(nullptr, 0, 0, 0);
    EXPECT_EQ(IsCustomCursorOption(), 1);
    EXPECT_EQ(shown("Button07"), 1);
    SetLowDetailOn(nullptr, 0, 0, 0);
    EXPECT_EQ(IsLowDetailOption(), 1);
    EXPECT_EQ(shown("Button19"), 1);
    ToggleLowDetailOption(nullptr, 0, 0, 0);
    EXPECT_EQ(IsLowDetailOption(), 0);
    OnApplyDisplayMode(nullptr, 0, 0, 0);
    EXPECT_EQ(options->phase, kPhaseFadingOut);

    screens->RemoveScreen(options);
    g_GameOptions.lowDetail = 0;
    // Once the options screen is removed, the same callback changes nothing. The low-detail
    // question screen has its own accept callback, which sets the option and fades the question
    // out.
    SetLowDetailOn(nullptr, 0, 0, 0);
    EXPECT_EQ(g_GameOptions.lowDetail, 0) << "without the options screen nothing changes";
    Screen* question = screens->Push(kScreenLowDetail);
    AcceptLowDetail(nullptr, 0, 0, 0);
    EXPECT_EQ(g_GameOptions.lowDetail, 1);
    EXPECT_EQ(question->phase, kPhaseFadingOut);
    g_GameOptions.lowDetail = 0;
}

TEST_F(MenuCallbackTest, AHintPanelShowsCentredWithItsPicture) {
    // The holder panel does not exist yet, so the call fails.
    EXPECT_EQ(ShowCentredHintPanel("NoSuchPanel", 3), kStatusFail);
    ControlParams params("HintHolder01");
    params.Width = 300;
    params.Height = 101;
    params.Visible = 0;
    auto holder = std::make_unique<Panel>(&params);
    params.Reset("HintPanel01");
    holder->AddChild(std::make_unique<Panel>(&params));
    app->GetGuiManager().AddControl(std::move(holder));
    // The 8 by 8 texture is the picture; its index is what the child panel must end up showing.
    const int32_t picture = app->GetTextureManager().AddTexture("hint.png", 0, -1, nullptr, 0, 8, 8, nullptr, 0, 0, 0, 0);
    ASSERT_EQ(ShowCentredHintPanel("HintHolder01", picture), kStatusOk);
    const Control* shown = app->GetGuiManager().FindControl("HintHolder01");
    EXPECT_EQ(shown->IsVisible(), 1);
    // The holder is centred in the 1024 by 768 frame. The x is (1024 - 300) / 2 = 362, and the y
    // uses integer division, (768 - 101) / 2 = 333.
    EXPECT_EQ(shown->GetX(), (1024 - 300) / 2);
    EXPECT_EQ(shown->GetY(), (768 - 101) / 2);
    EXPECT_EQ(shown->FindChild("HintPanel01")->GetImageIndex(), picture);
}

}  // namespace
