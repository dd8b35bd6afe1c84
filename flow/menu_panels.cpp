/*
 * Builds the modal menu panel screens from a fixed table keyed by screen id. CreateMenuPanel makes
 * a subclass for the select, create and delete player ids and the options id, and a plain
 * MenuPanel from the table row for the rest. MenuPanel::CreatePanels finds the GUI panel by its
 * table name, centres it and records its escape control. Each RenderSecondPass then re-centres the
 * panel, draws the caption fitted into its label and renders it at the alpha derived from opacity.
 * The subclasses fill their controls when the panel is created: the profile list, an empty name
 * field, the name to delete, and the option buttons that match the current settings.
 */
#include "flow/menu_panels.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/game_options.h"
#include "core/status.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/list_box.h"
#include "image/font_manager.h"

namespace {

// These four ids appear both in kPanels and in CreateMenuPanel's switch. The subclass constructors
// dereference FindMenuPanelInfo for them, so each must keep a row in the table.
constexpr int32_t kSelectPlayerId = 19;
constexpr int32_t kCreatePlayerId = 22;
constexpr int32_t kDeletePlayerId = 23;
constexpr int32_t kOptionsId = 28;

// Row fields: screen id, GUI panel name, scroll style, scroll width, caption line-table number,
// escape control name. MenuPanel holds a reference into this static array, so a row must stay in
// place for the whole program.
constexpr MenuPanelInfo kPanels[] = {
    {7, "PauseMenuPanel01", 1, 0.0f, 66, "Button01"},
    {8, "RestartGameMenuPanel01", 0, 0.0f, 64, "Button02"},
    {9, "TutorialMenuPanel01", 0, 0.0f, 131, "Button01"},
    {13, "LowDetailMenuPanel01", 0, 0.0f, 79, "Button02"},
    {18, "ExitMenuPanel01", 0, 0.0f, 54, "Button02"},
    {kSelectPlayerId, "SelectPlayerMenuPanel01", 2, 0.0f, 60, "Button06"},
    {kCreatePlayerId, "CreatePlayerMenuPanel01", 0, 0.0f, 57, "Button02"},
    {kDeletePlayerId, "DeletePlayerMenuPanel01", 0, 0.0f, 58, "Button02"},
    {24, "DupNameMenuPanel01", 0, 0.0f, 59, "Button01"},
    {kOptionsId, "OptionsPanel01", 2, 380.0f, 71, "Button01"},
};

void SetVisible(Control* control, bool visible) {
    if (control != nullptr) control->SetVisible(visible ? 1 : 0);
}

void SetEnabled(Control* control, bool enabled) {
    if (control != nullptr) control->SetEnabled(enabled ? 1 : 0);
}

// Only the full-screen flag is requested. The other three outputs are passed as null, and the flag
// stays 0 without an application.
bool IsFullscreenDisplay() {
    int32_t fullScreen = 0;
    if (g_Application != nullptr) g_Application->GetDisplaySettings(&fullScreen, nullptr, nullptr, nullptr);
    return fullScreen != 0;
}

}  // namespace

// Starts from one "W" height per line, then shrinks once for each line still too wide, using the
// already lowered scale. Example: 2 lines, label 200 x 40, "W" 30 high gives room 20 and scale
// 0.667; a 360-wide line becomes 240 > 200, so scale = 200 / 240 * 0.667 = 0.556.
float FitCaptionScale(const std::vector<std::string>& lines, float labelWidth, float labelHeight,
                      const TextMeasure& measure) {
    // An empty caption keeps scale 1 and avoids dividing by a zero line count.
    if (lines.empty()) return 1.0f;
    const float room = labelHeight / static_cast<float>(lines.size());
    const float h = measure.height("W");
    float scale = h <= room ? 1.0f : room / h;
    for (const std::string& line : lines) {
        const float w = measure.width(line.c_str()) * scale;
        if (labelWidth < w) scale = labelWidth / w * scale;
    }
    return scale;
}

const MenuPanelInfo* FindMenuPanelInfo(int32_t id) {
    for (const MenuPanelInfo& info : kPanels) {
        if (info.id == id) return &info;
    }
    return nullptr;
}

// The subclass ids are matched first, so their table rows only supply the data. Any id outside the
// table yields null.
std::unique_ptr<Screen> CreateMenuPanel(int32_t id) {
    switch (id) {
        case kSelectPlayerId:
            return std::make_unique<SelectPlayerMenu>();
        case kCreatePlayerId:
            return std::make_unique<CreatePlayerMenu>();
        case kDeletePlayerId:
            return std::make_unique<DeletePlayerMenu>();
        case kOptionsId:
            return std::make_unique<OptionsMenu>();
        default:
            break;
    }
    const MenuPanelInfo* info = FindMenuPanelInfo(id);
    return info != nullptr ? std::make_unique<MenuPanel>(*info) : nullptr;
}

// ---- Common part ----------------------------------------------------------------------------------

MenuPanel::MenuPanel(const MenuPanelInfo& panelInfo) : Screen(panelInfo.id), info(panelInfo) {
    scrollStyle = info.scrollStyle;
    scrollWidth = info.scrollWidth;
}

// panels.front() is the GUI index that CreatePanels pushes, so before CreatePanels this answers
// null.
Control* MenuPanel::GetPanel() const {
    if (g_Application == nullptr || panels.empty()) return nullptr;
    return g_Application->GetGuiManager().GetControl(panels.front());
}

Control* MenuPanel::FindControl(const char* name) const {
    Control* panel = GetPanel();
    return panel != nullptr ? panel->FindChild(name) : nullptr;
}

// Uses integer halving. A 300-high panel on a 768-high buffer gets y = 234.
void MenuPanel::CentrePanel(Control* panel) const {
    if (g_Application == nullptr) return;
    panel->SetY((g_Application->GetHeight() - panel->GetHeight()) / 2);
    panel->SetX((g_Application->GetWidth() - panel->GetWidth()) / 2);
}

int32_t MenuPanel::CreatePanels() {
    if (g_Application == nullptr) return kStatusOk;
    panels.push_back(g_Application->GetGuiManager().FindIndex(info.panelName));
    Control* panel = GetPanel();
    if (panel == nullptr) return kStatusOk;
    CentrePanel(panel);
    // If no child has the table's escape name, escapeControl keeps its earlier value.
    if (Control* escape = panel->FindChild(info.escapeControl)) escapeControl = escape->GetId();
    return kStatusOk;
}

// Draw order is backdrop, then caption and panel controls, then sparks on top. The panel is
// re-centred on every pass, so a change of back-buffer size moves it. Only the first panel gets
// the caption and BeforePanelDraw, but every index in panels is rendered at the same alpha.
// Nothing but backdrop and sparks is drawn while the alpha is zero.
int32_t MenuPanel::RenderSecondPass(gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    DrawBackdrop(device);
    const float alpha = PanelAlphaFor(opacity);
    if (alpha > 0.0f && g_Application != nullptr) {
        if (Control* panel = GetPanel()) {
            CentrePanel(panel);
            DrawCaption(panel, alpha);
            BeforePanelDraw(panel);
        }
        GuiManager& gui = g_Application->GetGuiManager();
        for (int32_t index : panels) {
            if (Control* panel = gui.GetControl(index)) {
                panel->SetAlpha(alpha);
                panel->Render(g_Application->GetTime(), device);
            }
        }
    }
    DrawSparks(device);
    return kStatusOk;
}

// Lines are spaced one scaled "W" height apart and the block is centred vertically in the label.
// Example: label 40 high, step 16.67 for two lines gives block 33.33, so the first y is 3.33 below
// the label's top, plus panel and label y, rounded by floor(+0.5). Each next y is rounded again,
// and x is this screen's centre.x.
void MenuPanel::DrawCaption(Control* panel, float alpha) const {
    Control* label = panel->FindChild("PanelForLabel01");
    const std::vector<std::string>* lines = g_Application->GetTextLines(info.captionText);
    if (label == nullptr || lines == nullptr || lines->empty()) return;
    FontManager& fonts = g_Application->GetFontManager();
    const int32_t font = label->GetFontIndex();
    const TextMeasure measure = FontMeasure(font);
    const float labelHeight = static_cast<float>(label->GetHeight());
    const float scale = FitCaptionScale(*lines, static_cast<float>(label->GetWidth()), labelHeight, measure);
    const float h = measure.height("W");
    const float step = h * scale;
    const float block = static_cast<float>(lines->size()) * step;
    float y =
        std::floor((labelHeight - block) / 2.0f + static_cast<float>(panel->GetY() + label->GetY()) + 0.5f);
    for (const std::string& line : *lines) {
        fonts.DrawTextSmooth(font, 0, centre.x, y, line.c_str(), 0xFFFFFF, alpha, 1, 0, scale);
        y = std::floor(y + step + 0.5f);
    }
}

// ---- Select player ----------------------------------------------------------------------------------

SelectPlayerMenu::SelectPlayerMenu() : MenuPanel(*FindMenuPanelInfo(kSelectPlayerId)) {}

// The base call comes first so that FindControl can reach the panel. Rows are added in
// profile-index order, so the current profile's index selects its own row. Button03 and Button05
// are enabled only when a profile exists. An empty list gets selection -1.
int32_t SelectPlayerMenu::CreatePanels() {
    MenuPanel::CreatePanels();
    auto* list = dynamic_cast<ListBox*>(FindControl("ListBox01"));
    if (list == nullptr) return kStatusOk;
    list->ClearItems();
    auto* imageList = dynamic_cast<ImageListBox*>(list);
    const int32_t count = g_Application->GetProfileCount();
    SetEnabled(FindControl("Button03"), count > 0);
    SetEnabled(FindControl("Button05"), count > 0);
    if (count <= 0) {
        if (imageList != nullptr) imageList->SetSelectedIndex(-1);
        return kStatusOk;
    }
    for (int32_t i = 0; i < count; ++i) list->AddItem(g_Application->GetProfile(i)->Name.c_str());
    if (imageList != nullptr) {
        imageList->SetSelectedIndex(g_Application->GetCurrentProfileIndex());
        imageList->UpdateScrollBar();
    }
    return kStatusOk;
}

// ---- Create player ----------------------------------------------------------------------------------

CreatePlayerMenu::CreatePlayerMenu() : MenuPanel(*FindMenuPanelInfo(kCreatePlayerId)) {}

// Runs each time the panel is created, so the name field is always focused and emptied when the
// panel opens.
int32_t CreatePlayerMenu::CreatePanels() {
    MenuPanel::CreatePanels();
    SetEnabled(FindControl("Button02"), true);
    SetEnabled(FindControl("Button01"), true);
    if (Control* edit = FindControl("Edit01")) {
        edit->SetFocus(1);
        edit->SetText("");
    }
    return kStatusOk;
}

// Button01 is re-evaluated every update: it is enabled only while Edit01 holds at least one
// character.
int32_t CreatePlayerMenu::Update(float step, gfx::Device* device) {
    MenuPanel::Update(step, device);
    if (GetPanel() == nullptr) return kStatusOk;
    const Control* edit = FindControl("Edit01");
    const char* name = edit != nullptr ? edit->GetText() : nullptr;
    SetEnabled(FindControl("Button01"), name != nullptr && name[0] != '\0');
    return kStatusOk;
}

// Focus is reclaimed before each draw, so typing always reaches the name field.
void CreatePlayerMenu::BeforePanelDraw(Control* panel) {
    Control* edit = panel->FindChild("Edit01");
    if (edit != nullptr && edit->IsFocused() == 0) edit->SetFocus(1);
}

// ---- Delete player ----------------------------------------------------------------------------------

DeletePlayerMenu::DeletePlayerMenu() : MenuPanel(*FindMenuPanelInfo(kDeletePlayerId)) {}

// The name comes from the selected row of the select-player screen's ListBox01. It stays empty
// when that screen, its list, a selection or the item is missing.
int32_t DeletePlayerMenu::CreatePanels() {
    MenuPanel::CreatePanels();
    Control* label = FindControl("Label01");
    if (label == nullptr) return kStatusOk;
    const char* name = "";
    auto* select = g_ScreenManager != nullptr
                       ? dynamic_cast<MenuPanel*>(g_ScreenManager->FindScreen(kSelectPlayerId))
                       : nullptr;
    if (select != nullptr) {
        if (auto* list = dynamic_cast<ListBox*>(select->FindControl("ListBox01"))) {
            const int32_t row = list->GetSelectedIndex();
            const char* item = row >= 0 ? list->GetItem(row) : nullptr;
            if (item != nullptr) name = item;
        }
    }
    label->SetText(name);
    return kStatusOk;
}

// ---- Options ----------------------------------------------------------------------------------------

OptionsMenu::OptionsMenu() : MenuPanel(*FindMenuPanelInfo(kOptionsId)) {}

// Each option has two buttons, and only the one matching the current state is shown: Button06/07
// for the custom cursor, Button18/19 for low detail, Button08/09 for full screen.
int32_t OptionsMenu::CreatePanels() {
    g_GameOptions.CaptureDisplaySettings();
    MenuPanel::CreatePanels();
    const bool customCursor = IsCustomCursorOption() != 0;
    const bool lowDetail = IsLowDetailOption() != 0;
    const bool fullScreen = IsFullscreenDisplay();
    SetVisible(FindControl("Button06"), !customCursor);
    SetVisible(FindControl("Button07"), customCursor);
    SetVisible(FindControl("Button18"), !lowDetail);
    SetVisible(FindControl("Button19"), lowDetail);
    SetVisible(FindControl("Button08"), !fullScreen);
    SetVisible(FindControl("Button09"), fullScreen);
    ShowGammaPair();
    return kStatusOk;
}

// The gamma pair is refreshed on layout as well as on creation, because layout can follow a change
// of display mode.
int32_t OptionsMenu::Layout() {
    MenuPanel::Layout();
    ShowGammaPair();
    return kStatusOk;
}

// The real gamma scroll bar is visible only in full screen. Otherwise its "Fake" twin takes its
// place.
void OptionsMenu::ShowGammaPair() {
    const bool fullScreen = IsFullscreenDisplay();
    SetVisible(FindControl("GammaFactorScrollBar01"), fullScreen);
    SetVisible(FindControl("GammaFactorScrollBar01Fake"), !fullScreen);
}
