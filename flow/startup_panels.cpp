// The GUI panels built once by the staged start-up: the reload panel, the after-loading panel,
// the game panel with the text log's scroll bar, and the ten modal menu panels.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/application.h"
#include "core/game_options.h"
#include "core/status.h"
#include "core/vector3.h"
#include "flow/game_flow.h"
#include "flow/loading_screen.h"
#include "flow/menu_callbacks.h"
#include "flow/player_profile.h"
#include "gui/animated_button.h"
#include "gui/control_params.h"
#include "gui/edit_box.h"
#include "gui/gui_manager.h"
#include "gui/list_box.h"
#include "gui/panel.h"
#include "gui/scroll_bar.h"
#include "gui/text_label.h"
#include "image/font_manager.h"
#include "platform/gfx_device.h"
#include "sound/sound_ids.h"

// GUI index of GamePanel01, set by BuildGamePanels; -1 until then.
int32_t g_GamePanelIndex = -1;

namespace {

// Text number of the format the loading percentage label starts from.
constexpr int32_t kPercentFormat = 28;
constexpr const char* kMenuButtonImage = "data\\controls\\menu_button01_01.png";

using MouseHandler = int32_t (*)(Control*, int32_t, int32_t, int32_t);

// The GUI passes (control, button, x, y); the handlers take (control, x, y, button).
MouseButtonCallback OnPress(MouseHandler handler) {
    // The handler's return value is dropped.
    return [handler](Control* control, int32_t button, int32_t x, int32_t y) { handler(control, x, y, button); };
}

const char* Caption(int32_t number) {
    const char* text = g_Application->GetText(number);
    // A missing text becomes the empty string, so widths, heights and captions never get null.
    return text != nullptr ? text : "";
}

float TextWidth(int32_t font, const char* text) {
    return static_cast<float>(g_Application->GetFontManager().GetTextWidth(font, text));
}

float TextHeight(int32_t font, const char* text) {
    return static_cast<float>(g_Application->GetFontManager().GetTextHeight(font, text));
}

float CaptionWidth(int32_t number) {
    return TextWidth(0, Caption(number));
}

// The common scale of a group of menu buttons: the height of "W" in font 0 at most 32, then
// for each text in turn a width that reaches the limit with the margin brings it to the target.
float FitButtonScale(std::initializer_list<float> widths, float margin, float limit, float target) {
    // Every call in this file passes a target equal to limit minus margin, so a text whose scaled
    // width would reach the target is scaled to exactly that width. Example with margin 101, limit
    // 275, target 174: a W height of 40 gives s 0.8; a width of 250 becomes 200, and 200 + 101 >=
    // 275, so s becomes 0.8 * 174 / 200 = 0.696. A following width of 150 gives 104, below the
    // limit, so s stays. Each text is tested with the scale the earlier ones left.
    float s = 1.0f;
    const float h = TextHeight(0, "W") * s;
    if (h > 32.0f) s = s * 32.0f / h;
    for (float t : widths) {
        const auto w = static_cast<float>(static_cast<int32_t>(t * s));
        // The w > 0 test keeps the division defined for empty texts.
        if (w + margin >= limit && w > 0.0f) s = s * target / w;
    }
    return s;
}

int32_t Truncated(float value) {
    return static_cast<int32_t>(value);
}

int32_t Nearest(float value) {
    return static_cast<int32_t>(RoundToNearest(value));
}

void SetTextColours(ControlParams& params, uint32_t normal, uint32_t pressed, uint32_t disabled) {
    params.Color = normal;
    params.PressedColor = pressed;
    params.DisabledColor = disabled;
}

std::unique_ptr<Control> TopPanel(const char* name, int32_t visible, int32_t width, int32_t height) {
    ControlParams params(name);
    params.ImageName = "blank.bmp";
    params.CursorShape = 0;
    params.Movable = 0;
    params.Visible = visible;
    params.Width = width;
    params.Height = height;
    return std::make_unique<Panel>(&params);
}

void AddCaptionBox(Control& panel, int32_t x, int32_t y, int32_t width, int32_t height) {
    ControlParams params("PanelForLabel01");
    params.Visible = 0;
    params.ImageName = "blank.bmp";
    params.Font = 0;
    params.CursorShape = 0;
    params.Movable = 0;
    params.X = x;
    params.Y = y;
    params.Width = width;
    params.Height = height;
    panel.AddChild(std::make_unique<Panel>(&params));
}

enum class ButtonSide { Left, Right };

// A menu button of the width max(60, w); a left button's x is its right edge minus the width,
// a centred one's x its centre minus half the width.
Control* AddMenuButton(Control& panel, const char* name, int32_t x, int32_t y, int32_t w, int32_t caption,
                       MouseHandler handler, float scale, ButtonSide side) {
    ControlParams params(name);
    params.ImageName = kMenuButtonImage;
    params.Font = 4;
    SetTextColours(params, 0xFEFEFE, 0xFEFEFE, 0x141414);
    // The width has a floor of 60, the same rule as ButtonWidth, so a width already passed through
    // ButtonWidth is kept as it is.
    params.Width = std::max(60, w);
    params.Height = 60;
    params.X = x;
    params.Y = y;
    params.Text = Caption(caption);
    params.MouseDownCallback = OnPress(handler);
    auto button = std::make_unique<AnimatedButton>(&params);
    button->SetScale(scale);
    button->SetDrawAsText(1);
    if (side == ButtonSide::Right) {
        button->SetTextLayout(36.0f, 44.0f, 44.0f, 0.0f);
    } else {
        button->SetTextLayout(46.0f, 60.0f, 60.0f, 0.0f);
    }
    // The raw pointer is taken before the move, because button is empty afterwards; null is
    // returned when the panel rejects the child.
    Control* added = button.get();
    return panel.AddChild(std::move(button)) >= 0 ? added : nullptr;
}

int32_t ButtonWidth(int32_t w) {
    return std::max(60, w);
}

// A confirm button left of x 248 and a right-hand button from x 358, sharing one scale.
void AddButtonPair(Control& panel, int32_t y, int32_t leftCaption, MouseHandler left, int32_t rightCaption,
                   MouseHandler right) {
    const float wider = std::max(CaptionWidth(leftCaption), CaptionWidth(rightCaption));
    // With no widths, FitButtonScale applies only the W-height limit; comparing s with this value
    // tells whether a caption made the scale smaller.
    const float unscaled = FitButtonScale({}, 0.0f, 1.0f, 1.0f);
    const float s = FitButtonScale({wider}, 101.0f, 275.0f, 174.0f);
    // An unreduced scale truncates the width and a reduced one rounds it. Example: wider 250 and s
    // 0.696 give 174, so both buttons are 174 wide, the left one at 248 - 174 = 74 and the right
    // one at 358.
    const int32_t w = s == unscaled ? Truncated(wider * s) : Nearest(wider * s);
    const int32_t width = ButtonWidth(w);
    AddMenuButton(panel, "Button01", 248 - width, y, width, leftCaption, left, s, ButtonSide::Left);
    AddMenuButton(panel, "Button02", 358, y, width, rightCaption, right, s, ButtonSide::Right);
}

int32_t AddTopLevel(std::unique_ptr<Control> panel) {
    const int32_t index = g_Application->GetGuiManager().AddControl(std::move(panel));
    // The index is also recorded, so CreateStartupPanels makes this panel's device resources
    // during start-up and after a reload.
    g_Application->AddPanelId(index);
    return index;
}

// ---- Loading panels -------------------------------------------------------------------------

void AddLoadingChild(Control& panel, ControlParams& params, std::unique_ptr<Control> (*make)(ControlParams&)) {
    auto child = make(params);
    Control* added = child.get();
    // The child is made opaque only when the panel accepted it.
    if (panel.AddChild(std::move(child)) >= 0) added->SetOpaque(1);
}

std::unique_ptr<Control> MakePanel(ControlParams& params) {
    return std::make_unique<Panel>(&params);
}

std::unique_ptr<Control> MakeLabel(ControlParams& params) {
    auto label = std::make_unique<TextLabel>(&params);
    label->SetScale(1.0f);
    return label;
}

void AddImagePanel(Control& panel, const char* name, const char* image) {
    ControlParams params(name);
    params.ImageName = image;
    params.CursorShape = 0;
    params.Movable = 0;
    AddLoadingChild(panel, params, MakePanel);
}

void AddPercentLabel(Control& panel) {
    // text lives until this function returns, which is after the label has been built from
    // params.Text pointing into it.
    const std::string text = FormatPercent(g_Application->GetText(kPercentFormat), 0);
    ControlParams params("LLabel");
    params.Width = 10;
    params.Height = 10;
    params.Font = 4;
    params.Text = text.c_str();
    params.AlignH = 0;
    params.AlignV = 0;
    SetTextColours(params, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
    AddLoadingChild(panel, params, MakeLabel);
}

void AddTipLabel(Control& panel) {
    ControlParams params("TipLabel");
    params.Width = 10;
    params.Height = 10;
    params.Font = 4;
    params.Text = "";
    SetTextColours(params, 0x808080, 0x808080, 0x808080);
    AddLoadingChild(panel, params, MakeLabel);
}

// ---- Menu panels ------------------------------------------------------------------------------

void BuildSelectPlayerPanel() {
    auto panel = TopPanel("SelectPlayerMenuPanel01", 0, 606, 406);
    AddCaptionBox(*panel, 28, 8, 550, 40);
    ControlParams params("PanelListBox01");
    params.X = 145;
    params.Y = 60;
    params.Width = 316;
    params.Height = 175;
    params.ImageName = "data\\menu_win\\list_box01.png";
    params.Movable = 0;
    panel->AddChild(std::make_unique<Panel>(&params));
    params.Reset("ListBox01");
    params.X = 164;
    params.Y = 75;
    params.Width = 278;
    params.Height = 150;
    params.Font = 4;
    SetTextColours(params, 0xFDFDFD, 0xFEFEFE, 0x141414);
    params.PrevButtonImage = "data\\controls\\button_up01.png";
    params.NextButtonImage = "data\\controls\\button_down01.png";
    params.SliderImage = "data\\controls\\slider01.png";
    params.BarImage = "data\\controls\\bar01.png";
    params.SelectionImage = "data\\menu_win\\selection_lb01.png";
    panel->AddChild(std::make_unique<ImageListBox>(&params));

    // One scale for all four captions, and every button gets the width of the widest, so the
    // columns line up: right edges at 248 on the left and left edges at 358 on the right, in rows
    // at y 250 and 320.
    const float s = FitButtonScale({CaptionWidth(56), CaptionWidth(61), CaptionWidth(62), CaptionWidth(63)}, 101.0f,
                                   275.0f, 174.0f);
    const float widest = std::max({CaptionWidth(56), CaptionWidth(61), CaptionWidth(62), CaptionWidth(63)});
    const int32_t width = ButtonWidth(Truncated(widest * s));
    AddMenuButton(*panel, "Button04", 248 - width, 250, width, 62, OpenCreatePlayerMenu, s, ButtonSide::Left);
    AddMenuButton(*panel, "Button03", 358, 250, width, 61, SelectPlayerFromList, s, ButtonSide::Left);
    AddMenuButton(*panel, "Button05", 248 - width, 320, width, 63, OpenDeletePlayerMenu, s, ButtonSide::Left);
    AddMenuButton(*panel, "Button06", 358, 320, width, 56, CloseSelectPlayerMenu, s, ButtonSide::Left);
    AddTopLevel(std::move(panel));
}

void BuildOneButtonPanel(const char* name, MouseHandler handler) {
    auto panel = TopPanel(name, 0, 606, 206);
    AddCaptionBox(*panel, 28, 8, 550, 100);
    const float s = FitButtonScale({CaptionWidth(55)}, 92.0f, 550.0f, 458.0f);
    const int32_t width = ButtonWidth(Truncated(CaptionWidth(55) * s));
    // Centred on x 303, half the panel's 606. Example: width 200 gives x 203.
    AddMenuButton(*panel, "Button01", 303 - width / 2, 126, width, 55, handler, s, ButtonSide::Left);
    AddTopLevel(std::move(panel));
}

// The name field of the create panel, or the name label of the delete panel, on its edit frame.
void BuildPlayerNamePanel(const char* name, bool editable, MouseHandler confirm, MouseHandler cancel) {
    auto panel = TopPanel(name, 0, 606, 206);
    AddCaptionBox(*panel, 28, 8, 550, 40);
    ControlParams params("PanelEdit01");
    params.X = 166;
    params.Y = 59;
    params.Width = 274;
    params.Height = 58;
    params.ImageName = "data\\menu_win\\panel_edit01.png";
    params.Movable = 0;
    panel->AddChild(std::make_unique<Panel>(&params));
    // h is the height of W in font 4 at the field's 0.8 scale, and y = 88 - h / 2 centres the
    // field on y 88, the middle of the edit frame that starts at 59 and is 58 high. Example: h 25
    // gives y 76 after integer division.
    const int32_t h = Nearest(TextHeight(4, "W") * 0.8f);
    params.Reset(editable ? "Edit01" : "Label01");
    params.X = 178;
    params.Y = 88 - h / 2;
    params.Width = 250;
    params.Height = h;
    params.Text = "";
    params.Font = 4;
    params.Color = params.DisabledColor = 0xFEFEFE;
    std::unique_ptr<Control> field;
    if (editable) {
        params.Focusable = 1;
        // Only the editable field gets a key handler and focus; the delete panel's label shows the
        // name read-only.
        params.KeyDownCallback = [](Control* control, uint16_t key) { return OnPlayerNameKey(control, key); };
        field = std::make_unique<EditBox>(&params);
    } else {
        field = std::make_unique<TextLabel>(&params);
    }
    Control* added = field.get();
    // The 0.8 scale matches the one used to compute h.
    if (panel->AddChild(std::move(field)) >= 0) added->SetScale(0.8f);
    AddButtonPair(*panel, 126, 55, confirm, 56, cancel);
    AddTopLevel(std::move(panel));
}

void BuildQuestionPanel(const char* name, int32_t captionY, int32_t captionHeight, int32_t buttonY,
                        int32_t yesCaption, MouseHandler yes, int32_t noCaption, MouseHandler no) {
    auto panel = TopPanel(name, 0, 606, 206);
    AddCaptionBox(*panel, 28, captionY, 550, captionHeight);
    AddButtonPair(*panel, buttonY, yesCaption, yes, noCaption, no);
    AddTopLevel(std::move(panel));
}

void AddOptionsLabel(Control& panel, int32_t caption, int32_t y) {
    const char* text = Caption(caption);
    float s = 0.7f;
    const float t = TextWidth(4, text) * s;
    // The label shrinks to 350 wide when 0.7 would reach that. Example: a text width of 600 gives
    // t 420 and s = 0.7 * 350 / 420, about 0.583, so roughly 350 wide. The label is centred on x
    // 178, half the options panel's 356.
    if (t >= 350.0f) s = s * 350.0f / t;
    const int32_t width = Truncated(TextWidth(4, text) * s);
    ControlParams params("Label02");
    params.Width = width;
    params.Height = Truncated(TextHeight(4, text) * s);
    params.X = 178 - width / 2;
    params.Y = y;
    params.Text = text;
    params.Font = 4;
    params.Color = params.DisabledColor = 0xFEFEFE;
    auto label = std::make_unique<TextLabel>(&params);
    label->SetScale(s);
    panel.AddChild(std::move(label));
}

void AddSlider(Control& panel, const char* name, int32_t y, float value, int32_t sound,
               int32_t (*changed)(ScrollBar*)) {
    ControlParams params(name);
    params.X = 52;
    params.Y = y;
    params.Vertical = 0;
    params.MaxValue = 100;
    // Example: a volume of 0.75 gives 75 of 100.
    params.Value = Nearest(100.0f * value);
    params.PrevButtonImage = "data\\controls\\button_down02.png";
    params.NextButtonImage = "data\\controls\\button_up02.png";
    params.SliderImage = "data\\controls\\slider01.png";
    params.BarImage = "data\\controls\\bar02.png";
    params.SlideSound = sound;
    params.ChangeCallback = [changed](Control* control) { changed(dynamic_cast<ScrollBar*>(control)); };
    auto bar = std::make_unique<ScrollBar>(&params);
    ScrollBar* added = bar.get();
    // The change callback runs once on the new bar, so the option takes on the slider's starting
    // value as the panel is built.
    if (panel.AddChild(std::move(bar)) >= 0) changed(added);
}

// An option's caption that toggles it, with its two check boxes stacked at its right.
void AddOptionToggle(Control& panel, const char* name, int32_t caption, int32_t y, MouseHandler toggle,
                     const char* onName, MouseHandler on, const char* offName, MouseHandler off) {
    const char* text = Caption(caption);
    float s = 0.7f;
    const float t = TextWidth(0, text) * s;
    // The caption and boxes share 350: beyond that the caption is cut to 300 wide, leaving 50 for
    // the boxes, and x centres caption plus 50 on 178. Example: width 200 gives x 53 and boxes at
    // x 265.
    if (t + 50.0f >= 350.0f) s = s * 300.0f / t;
    const int32_t width = Truncated(TextWidth(0, text) * s);
    const int32_t x = 178 - (width + 50) / 2;
    ControlParams params(name);
    params.X = x;
    params.Y = y;
    params.Width = width;
    params.Height = Truncated(TextHeight(0, text) * s);
    params.Text = text;
    params.Font = 4;
    SetTextColours(params, 0xFDFDFD, 0xFEFEFE, 0x646464);
    params.MouseDownCallback = OnPress(toggle);
    auto button = std::make_unique<AnimatedButton>(&params);
    button->SetScale(s);
    panel.AddChild(std::move(button));
    const struct {
        const char* name;
        const char* image;
        MouseHandler handler;
    } boxes[] = {{onName, "data\\controls\\check_box01.png", on}, {offName, "data\\controls\\check_box02.png", off}};
    for (const auto& box : boxes) {
        params.Reset(box.name);
        // Both boxes take the same place, 12 right of the caption and 4 above its top.
        params.X = x + width + 12;
        params.Y = y - 4;
        params.ImageName = box.image;
        params.MouseDownCallback = OnPress(box.handler);
        panel.AddChild(std::make_unique<AnimatedButton>(&params));
    }
}

void BuildOptionsPanel() {
    // The current profile's volumes are copied into g_GameOptions before the sliders read them;
    // without a profile the options keep their earlier values.
    if (PlayerProfile* profile = g_Application->GetProfile(g_Application->GetCurrentProfileIndex())) {
        g_GameOptions.soundVolume = profile->SoundVolume;
        g_GameOptions.musicVolume = profile->MusicVolume;
    }
    auto panel = TopPanel("OptionsPanel01", 0, 356, 406);
    AddCaptionBox(*panel, 128, -5, 350, 40);
    AddOptionsLabel(*panel, 72, 40);
    AddSlider(*panel, "SoundScrollBar01", 70, g_GameOptions.soundVolume, g_SoundIds[kSoundItemDrop],
              OnSoundSliderChanged);
    AddOptionsLabel(*panel, 73, 107);
    AddSlider(*panel, "MusicScrollBar01", 137, g_GameOptions.musicVolume, -1, OnMusicSliderChanged);
    AddOptionsLabel(*panel, 153, 174);
    AddSlider(*panel, "GammaFactorScrollBar01", 204, g_GameOptions.brightness, g_SoundIds[kSoundDefaultSlide],
              OnBrightnessSliderChanged);
    // Placed on the gamma slider's row at y 204.
    ControlParams params("GammaFactorScrollBar01Fake");
    params.X = 54;
    params.Y = 204;
    params.Width = 250;
    params.Height = 28;
    params.ImageName = "data\\controls\\fake_scrollbar.png";
    params.Movable = 0;
    panel->AddChild(std::make_unique<Panel>(&params));
    AddOptionToggle(*panel, "Button04", 74, 240, ToggleCustomCursorOption, "Button06", SetCustomCursorOn, "Button07",
                    SetCustomCursorOff);
    AddOptionToggle(*panel, "Button05", 75, 271, ToggleFullscreenOption, "Button08", SetFullscreenOn, "Button09",
                    SetFullscreenOff);
    AddOptionToggle(*panel, "Button15", 76, 302, ToggleLowDetailOption, "Button18", SetLowDetailOn, "Button19",
                    SetLowDetailOff);
    const float s = FitButtonScale({CaptionWidth(77)}, 92.0f, 350.0f, 258.0f);
    const int32_t width = ButtonWidth(Truncated(CaptionWidth(77) * s));
    // Centred on x 178, the middle of the 356-wide panel.
    AddMenuButton(*panel, "Button01", 178 - width / 2, 345, width, 77, OnApplyDisplayMode, s, ButtonSide::Left);
    AddTopLevel(std::move(panel));
}

void BuildPausePanel() {
    auto panel = TopPanel("PauseMenuPanel01", 0, 420, 306);
    AddCaptionBox(*panel, 147, -12, 312, 60);
    // One scale covers all four captions, but each button takes its own caption's width and is
    // centred on x 210, half the panel's 420.
    const float s =
        FitButtonScale({CaptionWidth(67), CaptionWidth(68), CaptionWidth(69), CaptionWidth(70)}, 92.0f, 312.0f, 220.0f);
    const struct {
        const char* name;
        int32_t y;
        int32_t caption;
        MouseHandler handler;
    } buttons[] = {{"Button01", 56, 67, ResumeFromPauseMenu},
                   {"Button02", 116, 68, LeaveToChapterCards},
                   {"Button03", 176, 69, OpenOptionsFromPause},
                   {"Button04", 236, 70, OpenExitFromPause}};
    for (const auto& button : buttons) {
        const int32_t width = ButtonWidth(Truncated(CaptionWidth(button.caption) * s));
        AddMenuButton(*panel, button.name, 210 - width / 2, button.y, width, button.caption, button.handler, s,
                      ButtonSide::Left);
    }
    AddTopLevel(std::move(panel));
}

}  // namespace

void AddLoadingPanelChildren(Control& panel, const char* coverImage) {
    // The children are added in a fixed order; the Loading02 cover comes only with an image, which
    // the reload panel passes and the after-loading panel does not.
    AddImagePanel(panel, "Loading01", "data\\menu\\loading.png");
    if (coverImage != nullptr) AddImagePanel(panel, "Loading02", coverImage);
    AddPercentLabel(panel);
    AddImagePanel(panel, "TitlePanel01", "title01.png");
    AddTipLabel(panel);
}

int32_t BuildReloadPanel() {
    // Without an application nothing is built, yet kStatusOk is returned.
    if (g_Application == nullptr) return kStatusOk;
    auto panel = TopPanel("LoadingPanel02", 1, g_Application->GetWidth(), g_Application->GetHeight());
    AddLoadingPanelChildren(*panel, "black01.png");
    const int32_t index = g_Application->GetGuiManager().AddControl(std::move(panel));
    // Registered as the reload state's control instead of through AddPanelId, so
    // CreateStartupPanels does not walk it.
    g_Application->AddStateControl(kStateReload, index);
    ShowLoadingPanel2(0.0f);
    return kStatusOk;
}

int32_t BuildGamePanels() {
    if (g_Application == nullptr) return kStatusOk;
    auto intro = TopPanel("AfterLoadingPanel01", 1, g_Application->GetWidth(), g_Application->GetHeight());
    AddLoadingPanelChildren(*intro, nullptr);
    AddTopLevel(std::move(intro));

    auto game = TopPanel("GamePanel01", 0, 0, 0);
    ControlParams params("LevelTextScrollBar01");
    // The log's scroll bar starts at negative coordinates, with its value at 0 of 100.
    params.X = -300;
    params.Y = -300;
    params.Vertical = 1;
    params.MaxValue = 100;
    params.Value = 0;
    params.PrevButtonImage = "data\\menu\\button_up01.png";
    params.NextButtonImage = "data\\menu\\button_down01.png";
    params.SliderImage = "data\\menu\\slider01.png";
    params.BarImage = "data\\menu\\bar01.png";
    params.SlideSound = -1;
    params.ChangeCallback = [](Control* control) { OnLevelTextScrolled(dynamic_cast<ScrollBar*>(control)); };
    auto bar = std::make_unique<ScrollBar>(&params);
    ScrollBar* log = bar.get();
    // The scroll callback runs once on the new bar so the text log starts from the bar's initial
    // value.
    if (game->AddChild(std::move(bar)) >= 0) OnLevelTextScrolled(log);
    g_GamePanelIndex = AddTopLevel(std::move(game));

    // The menu panels get their GUI indices in this order, after the after-loading and game
    // panels.
    BuildSelectPlayerPanel();
    BuildOneButtonPanel("TutorialMenuPanel01", CloseTutorialMenu);
    BuildOneButtonPanel("DupNameMenuPanel01", CloseDupNameMenu);
    BuildPlayerNamePanel("DeletePlayerMenuPanel01", false, DeleteSelectedPlayer, CloseDeletePlayerMenu);
    BuildPlayerNamePanel("CreatePlayerMenuPanel01", true, CreatePlayerFromEdit, CloseCreatePlayerMenu);
    BuildQuestionPanel("RestartGameMenuPanel01", 8, 100, 126, 65, ConfirmRestartGame, 56, CancelRestartGame);
    BuildOptionsPanel();
    BuildPausePanel();
    BuildQuestionPanel("LowDetailMenuPanel01", 3, 120, 140, 52, AcceptLowDetail, 53, CloseLowDetailMenu);
    BuildQuestionPanel("ExitMenuPanel01", 8, 100, 126, 52, ConfirmExit, 53, CloseExitMenu);
    return kStatusOk;
}
