// The callbacks of the player panels, the question panels and the level text log.

#include <string>

#include "core/application.h"
#include "core/status.h"
#include "flow/game_flow.h"
#include "flow/menu_callbacks.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/list_box.h"
#include "gui/panel.h"
#include "gui/scroll_bar.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/progress_copy_name.h"

namespace {

// Text number that CreateDefaultPlayer reads as the name for the profile it makes when there are
// no profiles.
constexpr int32_t kDefaultPlayerName = 47;
// The panel screens of the menus.
constexpr int32_t kScreenPause = 7;
// Closed with exit code 1 by ConfirmRestartGame and with 0 by CancelRestartGame; the code lands in
// the screen's gameEvent.
constexpr int32_t kScreenRestart = 8;
constexpr int32_t kScreenTutorialNotice = 9;
constexpr int32_t kScreenExit = 18;
constexpr int32_t kScreenSelectPlayer = 19;
constexpr int32_t kScreenCreatePlayer = 22;
constexpr int32_t kScreenDeletePlayer = 23;
// Pushed over the create-player screen when ProfileNameTaken rejects the typed name.
constexpr int32_t kScreenDupName = 24;
constexpr int32_t kScreenOptions = 28;

// Null when there is no screen manager or the screen with this id is not open. Every callback
// below goes through it, so a button on a panel that is already gone does nothing.
Screen* FindOpenScreen(int32_t id) {
    return g_ScreenManager != nullptr ? g_ScreenManager->FindScreen(id) : nullptr;
}

// Starts the fade-out of the screen when it is open; the exit code goes with it.
void CloseScreen(int32_t id, int32_t exitCode = -1) {
    Screen* screen = FindOpenScreen(id);
    if (screen == nullptr) return;
    screen->phase = kPhaseFadingOut;
    // A negative code leaves gameEvent as it was, so the default -1 only starts the fade.
    if (exitCode >= 0) screen->gameEvent = exitCode;
}

// The new screen is pushed with the open parent as its parent; nothing happens when the parent is
// not open.
void OpenOver(int32_t parentId, int32_t id) {
    if (Screen* parent = FindOpenScreen(parentId)) g_ScreenManager->PushScreen(id, parent);
}

// The control of the screen's first panel; null when the screen, its panel or the control is
// missing.
Control* ScreenControl(const Screen* screen, const char* name) {
    if (screen == nullptr || screen->panels.empty() || g_Application == nullptr) return nullptr;
    // Only the first panel is searched, so a control on any later panel is not found.
    Control* panel = g_Application->GetGuiManager().GetControl(screen->panels.front());
    return panel != nullptr ? panel->FindChild(name) : nullptr;
}

// The create and delete callbacks read this list too, so they only see a selection while the
// select-player screen is open.
ImageListBox* PlayerList() {
    return dynamic_cast<ImageListBox*>(ScreenControl(FindOpenScreen(kScreenSelectPlayer), "ListBox01"));
}

void SetEnabled(Control* control, int32_t flag) {
    if (control != nullptr) control->SetEnabled(flag);
}

void ForgetBookInPlay() {
    if (g_ScreenManager != nullptr) g_ScreenManager->World().ClearProgressLoaded();
}

void ClearStateFlag() {
    if (g_ScreenManager != nullptr) g_ScreenManager->ClearGameStateEntered();
}

// With no profiles, Button03 and Button05 are disabled, Button06 is enabled and no row is
// selected. Otherwise Button03 and Button05 are enabled, Button06 becomes the escape control, and
// the current profile's row is selected.
void RefillPlayerList() {
    Screen* screen = FindOpenScreen(kScreenSelectPlayer);
    ImageListBox* list = PlayerList();
    if (list == nullptr) return;
    list->ClearItems();
    Control* choose = ScreenControl(screen, "Button03");
    Control* remove = ScreenControl(screen, "Button05");
    Control* cancel = ScreenControl(screen, "Button06");
    if (g_Application->GetProfileCount() < 1) {
        list->SetSelectedIndex(-1);
        SetEnabled(choose, 0);
        SetEnabled(remove, 0);
        SetEnabled(cancel, 1);
        return;
    }
    SetEnabled(choose, 1);
    SetEnabled(remove, 1);
    if (cancel != nullptr) {
        // screen is not null here, because PlayerList only finds its list on an open select-player
        // screen.
        screen->escapeControl = cancel->GetId();
        cancel->SetEnabled(1);
    }
    // Rows follow profile order, so a row index can be passed straight to SelectProfile and
    // DeleteProfile.
    for (int32_t i = 0; i < g_Application->GetProfileCount(); ++i) list->AddItem(g_Application->GetProfile(i)->Name.c_str());
    list->SetSelectedIndex(g_Application->GetCurrentProfileIndex());
    list->UpdateScrollBar();
}

// A name the progress copies cannot carry counts as no name.
bool IsUsableName(const char* name) {
    // A null or empty name fails before ProgressCopyName is called; a name whose copy name comes
    // back empty fails as well.
    return name != nullptr && name[0] != '\0' && !ProgressCopyName(name, "nemo.tsf").empty();
}

// The name is a profile's, or differs from one only in letter case while the older copy names
// that keep the two profiles' progress apart cannot be formed (too long) for one of them.
bool ProfileNameTaken(const char* name) {
    if (g_Application->ProfileNameExists(name) != 0) return true;
    // older is true when the older copy name can be formed for the new name.
    const bool older = !LegacyProgressCopyName(name, "nemo.tsf").empty();
    for (int32_t i = 0; i < g_Application->GetProfileCount(); ++i) {
        const std::string& other = g_Application->GetProfile(i)->Name;
        // Profiles with an empty name, or whose progress copies do not collide with the new name,
        // are skipped.
        if (other.empty() || !ProgressCopiesCollide(other.c_str(), name)) continue;
        // A collision is allowed only when both names can form the older copy name. If the new
        // name cannot form it, any colliding profile makes the name taken.
        if (!older || LegacyProgressCopyName(other.c_str(), "nemo.tsf").empty()) return true;
    }
    return false;
}

// Saves the current player's progress, then appends the named profile and makes it current.
void AddCurrentProfile(const char* name) {
    // The outgoing profile is saved before the switch, and the index that AddProfile returns
    // becomes current.
    g_Application->SaveProfileProgress(g_Application->GetCurrentProfileIndex());
    g_Application->SelectProfile(g_Application->AddProfile(name));
    ClearStateFlag();
}

}  // namespace

// When a row other than the current profile is selected, this sets g_BookReloadFlag, saves the old
// profile's progress, selects the row and clears the world and state marks. The select-player
// screen always fades out, even with no selection or the same row.
int32_t SelectPlayerFromList(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    Screen* screen = FindOpenScreen(kScreenSelectPlayer);
    if (screen == nullptr || g_Application == nullptr) return kStatusOk;
    const ImageListBox* list = PlayerList();
    const int32_t row = list != nullptr ? list->GetSelectedIndex() : -1;
    const int32_t current = g_Application->GetCurrentProfileIndex();
    if (row >= 0 && row != current) {
        g_BookReloadFlag = 1;
        g_Application->SaveProfileProgress(current);
        g_Application->SelectProfile(row);
        ForgetBookInPlay();
        ClearStateFlag();
    }
    screen->phase = kPhaseFadingOut;
    return kStatusOk;
}

int32_t OpenCreatePlayerMenu(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    OpenOver(kScreenMainMenu, kScreenCreatePlayer);
    return kStatusOk;
}

int32_t OpenDeletePlayerMenu(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    OpenOver(kScreenMainMenu, kScreenDeletePlayer);
    return kStatusOk;
}

int32_t CloseSelectPlayerMenu(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    if (FindOpenScreen(kScreenSelectPlayer) == nullptr) return kStatusOk;
    // Closing with no profiles first tries to make the default player, so the menu leaves zero
    // profiles only if that attempt fails.
    if (g_Application->GetProfileCount() == 0) CreateDefaultPlayer();
    CloseScreen(kScreenSelectPlayer);
    return kStatusOk;
}

// An unusable name leaves the create screen open with no message. A taken name pushes the
// duplicate-name notice over it.
int32_t CreatePlayerFromEdit(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    Screen* screen = FindOpenScreen(kScreenCreatePlayer);
    if (screen == nullptr || g_Application == nullptr) return kStatusOk;
    Control* panel = g_Application->GetGuiManager().FindControl("CreatePlayerMenuPanel01");
    const Control* edit = panel != nullptr ? panel->FindChild("Edit01") : nullptr;
    const std::string name = edit != nullptr && edit->GetText() != nullptr ? edit->GetText() : "";
    if (!IsUsableName(name.c_str())) return kStatusOk;
    if (ProfileNameTaken(name.c_str())) {
        g_ScreenManager->PushScreen(kScreenDupName, screen);
        return kStatusOk;
    }
    AddCurrentProfile(name.c_str());
    // When the select-player screen is open underneath, its list is rebuilt so the new profile
    // appears as the current row.
    if (FindOpenScreen(kScreenSelectPlayer) != nullptr) {
        g_BookReloadFlag = 1;
        ForgetBookInPlay();
        RefillPlayerList();
    }
    screen->phase = kPhaseFadingOut;
    // The refilled list selects the current index, so SelectPlayerFromList finds row equal to
    // current and only fades the select-player screen out. If that screen is not open, it does
    // nothing.
    return SelectPlayerFromList(nullptr, 0, 0, 0);
}

int32_t CloseCreatePlayerMenu(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    if (FindOpenScreen(kScreenCreatePlayer) == nullptr) return kStatusOk;
    if (g_Application->GetProfileCount() == 0) CreateDefaultPlayer();
    CloseScreen(kScreenCreatePlayer);
    return kStatusOk;
}

int32_t OnPlayerNameKey(Control* control, uint16_t key) {
    // Key 13 (Enter) submits the name just like the create button.
    if (key == 13) CreatePlayerFromEdit(control, 0, 0, 0);
    return kStatusOk;
}

int32_t CreateDefaultPlayer() {
    // Does nothing unless there are no profiles at all.
    if (g_Application == nullptr || g_Application->GetProfileCount() != 0) return kStatusOk;
    const char* name = g_Application->GetText(kDefaultPlayerName);
    // The name must also be usable and not already a profile's name; otherwise no profile is made.
    if (!IsUsableName(name) || g_Application->ProfileNameExists(name) != 0) return kStatusOk;
    const std::string copy = name;
    AddCurrentProfile(copy.c_str());
    RefillPlayerList();
    return SelectPlayerFromList(nullptr, 0, 0, 0);
}

int32_t DeleteSelectedPlayer(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    Screen* screen = FindOpenScreen(kScreenDeletePlayer);
    if (screen == nullptr || g_Application == nullptr) return kStatusOk;
    const ImageListBox* list = PlayerList();
    const int32_t row = list != nullptr ? list->GetSelectedIndex() : -1;
    if (row < 0) return kStatusOk;
    // DeleteProfile shifts later rows down by one, so the current index is corrected afterwards.
    // Deleting the current row selects profile 0, and deleting a lower row moves current back.
    // Example: current 3, delete row 1, SelectProfile(2).
    const int32_t current = g_Application->GetCurrentProfileIndex();
    g_Application->DeleteProfile(row);
    // Only a change of current player sets the reload flag and clears the world's progress mark;
    // deleting a higher row leaves current as it is.
    if (row == current) {
        g_Application->SelectProfile(0);
        g_BookReloadFlag = 1;
        ForgetBookInPlay();
    } else if (row < current) {
        g_Application->SelectProfile(current - 1);
    }
    ClearStateFlag();
    RefillPlayerList();
    screen->phase = kPhaseFadingOut;
    return kStatusOk;
}

int32_t CloseDeletePlayerMenu(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    CloseScreen(kScreenDeletePlayer);
    return kStatusOk;
}

int32_t CloseTutorialMenu(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    CloseScreen(kScreenTutorialNotice);
    return kStatusOk;
}

int32_t CloseDupNameMenu(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    CloseScreen(kScreenDupName);
    return kStatusOk;
}

int32_t ConfirmRestartGame(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    CloseScreen(kScreenRestart, 1);
    return kStatusOk;
}

int32_t CancelRestartGame(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    CloseScreen(kScreenRestart, 0);
    return kStatusOk;
}

int32_t ResumeFromPauseMenu(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    CloseScreen(kScreenPause, 0);
    return kStatusOk;
}

int32_t LeaveToChapterCards(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    // Hands exit code 4 to the pause screen's gameEvent, where ResumeFromPauseMenu hands 0.
    CloseScreen(kScreenPause, 4);
    return kStatusOk;
}

int32_t OpenOptionsFromPause(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    OpenOver(kScreenPause, kScreenOptions);
    return kStatusOk;
}

int32_t OpenExitFromPause(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    OpenOver(kScreenPause, kScreenExit);
    return kStatusOk;
}

int32_t CloseLowDetailMenu(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    CloseScreen(kScreenLowDetail);
    return kStatusOk;
}

int32_t ConfirmExit(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    // The quit request is made only while the exit question is actually open.
    if (FindOpenScreen(kScreenExit) != nullptr) g_Application->RequestQuit(1);
    return kStatusOk;
}

int32_t CloseExitMenu(Control* /*control*/, int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) {
    CloseScreen(kScreenExit);
    return kStatusOk;
}

int32_t OnLevelTextScrolled(ScrollBar* bar) {
    if (bar == nullptr || g_GameWorld == nullptr) return kStatusOk;
    // The scroll bar's value is stored in the current level's LogScroll; without a world or a
    // level it is dropped.
    if (Level* level = g_GameWorld->GetCurrentLevel()) level->LogScroll = bar->GetValue();
    return kStatusOk;
}

// Fails only when the named control is missing. Otherwise it closes the modal control, creates and
// centres the named one, and shows it, then sets HintPanel01's image when that child is a Panel.
int32_t ShowCentredHintPanel(const char* name, int32_t imageIndex) {
    Control* control = g_Application != nullptr ? g_Application->GetGuiManager().FindControl(name) : nullptr;
    if (control == nullptr) return kStatusFail;
    CloseModalControl();
    control->Create();
    // Integer centring, for example a window width of 800 and a control width of 300 give x = 250.
    control->SetX((g_Application->GetWidth() - control->GetWidth()) / 2);
    control->SetY((g_Application->GetHeight() - control->GetHeight()) / 2);
    control->SetVisible(1);
    if (auto* hint = dynamic_cast<Panel*>(control->FindChild("HintPanel01"))) hint->SetImage(imageIndex);
    return kStatusOk;
}
