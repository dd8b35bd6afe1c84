// The panels of the staged start-up, their layout rules, and the loading panels' layout, with
// fonts whose glyphs all have one width (font 0: 10 x 20 pixels, font 4: 8 x 16).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/game_options.h"
#include "core/status.h"
#include "core/text_list.h"
#include "fixtures/font_file_builder.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "gui/animated_button.h"
#include "gui/edit_box.h"
#include "gui/gui_manager.h"
#include "gui/list_box.h"
#include "gui/panel.h"
#include "gui/scroll_bar.h"
#include "gui/text_label.h"
#include "image/font_manager.h"
#include "screen_probes.h"

namespace {

// The first matching cast decides the name, so a control that matches several classes takes the
// earliest one. Panel is tried last, and anything else gives "?".
const char* ClassOf(const Control* control) {
    if (dynamic_cast<const EditBox*>(control) != nullptr) return "EditBox";
    if (dynamic_cast<const TextLabel*>(control) != nullptr) return "TextLabel";
    if (dynamic_cast<const AnimatedButton*>(control) != nullptr) return "AnimatedButton";
    if (dynamic_cast<const ScrollBar*>(control) != nullptr) return "ScrollBar";
    if (dynamic_cast<const ImageListBox*>(control) != nullptr) return "ImageListBox";
    if (dynamic_cast<const Panel*>(control) != nullptr) return "Panel";
    return "?";
}

// One line per control: name, class, position, size, what it calls, and "hidden" when hidden.
std::vector<std::string> Dump(const Control* panel) {
    std::vector<std::string> lines;
    // The format is "name class x,y wxh", followed by flags, for example "Button01 AnimatedButton
    // 188,126 60x60 press".
    auto line = [](const Control* c) {
        std::string text = c->GetName() + " " + ClassOf(c) + " " + std::to_string(c->GetX()) + "," +
                           std::to_string(c->GetY()) + " " + std::to_string(c->GetWidth()) + "x" +
                           std::to_string(c->GetHeight());
        if (c->MouseDownCallback) text += " press";
        if (c->KeyDownCallback) text += " key";
        // "change" is added only for scroll bars that have a change callback.
        if (const auto* bar = dynamic_cast<const ScrollBar*>(c); bar != nullptr && bar->ChangeCallback)
            text += " change";
        if (c->IsVisible() == 0) text += " hidden";
        return text;
    };
    // The panel's own line comes first, then its direct children in index order until GetChild
    // returns null. Grandchildren are not listed.
    lines.push_back(line(panel));
    for (int32_t i = 0; panel->GetChild(i) != nullptr; ++i) lines.push_back(line(panel->GetChild(i)));
    return lines;
}

class StartupPanelTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The six font files are written before InitResources reads them. Index 4 gets 8 x 16
        // glyphs and the rest get 10 x 20.
        const char* fonts[] = {"olietta_01",  "times_new_roman01", "times_new_roman02", "times_new_roman_add",
                               "olietta_add", "arialblack_01"};
        for (int32_t i = 0; i < 6; ++i) {
            const bool menu = i == 4;
            folders.WriteExe(std::string("DATA/") + fonts[i] + ".dat",
                             FontFileBuilder::Uniform(std::string(fonts[i]) + ".png", menu ? 8 : 10, menu ? 16 : 20)
                                 .Build());
        }
        // Captions looked up by number; 28 is the percentage text.
        const std::pair<int32_t, const char*> texts[] = {
            {28, "%s"},         {52, "Yes"},      {53, "No"},       {55, "OK"},      {56, "Back"},
            {61, "Choose"},     {62, "A new player here..."},       {63, "Delete player"},
            {65, "Start again"}, {67, "Continue"}, {68, "Chapters"},  {69, "Options"}, {70, "Exit"},
            {72, "Sound"},      {73, "Music"},    {153, "Brightness"}, {74, "Cursor"}, {75, "Full screen"},
            {76, "Low detail"}, {77, "Apply"},
        };
        for (const auto& [number, text] : texts) AddText(number, text);
        // These checks stop the test early if the fixture fonts did not load: five 10-pixel glyphs
        // measure 50, and font 4 is 16 high.
        ASSERT_EQ(app->InitResources(), kStatusOk);
        ASSERT_EQ(app->GetFontManager().GetTextWidth(0, "ABCDE"), 50);
        ASSERT_EQ(app->GetFontManager().GetTextHeight(4, "W"), 16);
    }
    void AddText(int32_t number, const char* text) {
        auto entry = std::make_unique<TextListEntry>();
        entry->number = number;
        entry->hasText = true;
        entry->text = text;
        app->TextTable().push_back(std::move(entry));
    }
    // Searches every control by name. Names such as PanelForLabel01 repeat across panels, so those
    // are reached with FindChild instead.
    Control* Find(const char* name) { return app->GetGuiManager().FindControl(name); }
};

TEST_F(StartupPanelTest, TheMenuPanelsFollowTheirTables) {
    // Both builders must succeed before the dumps are compared.
    ASSERT_EQ(BuildReloadPanel(), kStatusOk);
    ASSERT_EQ(BuildGamePanels(), kStatusOk);
    using Lines = std::vector<std::string>;
    // The widest select-player caption (200 pixels) reaches the limit: s = 174 / 200.
    EXPECT_EQ(Dump(Find("SelectPlayerMenuPanel01")),
              (Lines{"SelectPlayerMenuPanel01 Panel 0,0 606x406 hidden", "PanelForLabel01 Panel 28,8 550x40 hidden",
                     "PanelListBox01 Panel 145,60 316x175", "ListBox01 ImageListBox 164,75 278x150",
                     "Button04 AnimatedButton 74,250 174x60 press", "Button03 AnimatedButton 358,250 174x60 press",
                     "Button05 AnimatedButton 74,320 174x60 press", "Button06 AnimatedButton 358,320 174x60 press"}));
    // 174 / 200 = 0.87 is the scale given to every button in the select-player group.
    EXPECT_FLOAT_EQ(Find("SelectPlayerMenuPanel01")->FindChild("Button03")->GetScale(), 0.87f);
    for (const char* name : {"TutorialMenuPanel01", "DupNameMenuPanel01"}) {
        EXPECT_EQ(Dump(Find(name)), (Lines{std::string(name) + " Panel 0,0 606x206 hidden",
                                           "PanelForLabel01 Panel 28,8 550x100 hidden",
                                           "Button01 AnimatedButton 273,126 60x60 press"}));
    }
    // "W" in font 4 is 16 high: the field is 13 high, centred on y 88.
    EXPECT_EQ(Dump(Find("DeletePlayerMenuPanel01")),
              (Lines{"DeletePlayerMenuPanel01 Panel 0,0 606x206 hidden", "PanelForLabel01 Panel 28,8 550x40 hidden",
                     "PanelEdit01 Panel 166,59 274x58", "Label01 TextLabel 178,82 250x13",
                     "Button01 AnimatedButton 188,126 60x60 press", "Button02 AnimatedButton 358,126 60x60 press"}));
    EXPECT_EQ(Dump(Find("CreatePlayerMenuPanel01")),
              (Lines{"CreatePlayerMenuPanel01 Panel 0,0 606x206 hidden", "PanelForLabel01 Panel 28,8 550x40 hidden",
                     "PanelEdit01 Panel 166,59 274x58", "Edit01 EditBox 178,82 250x13 key",
                     "Button01 AnimatedButton 188,126 60x60 press", "Button02 AnimatedButton 358,126 60x60 press"}));
    // Restart's buttons are 110 wide instead of 60 and start 50 pixels further left, at 138
    // instead of 188.
    EXPECT_EQ(Dump(Find("RestartGameMenuPanel01")),
              (Lines{"RestartGameMenuPanel01 Panel 0,0 606x206 hidden", "PanelForLabel01 Panel 28,8 550x100 hidden",
                     "Button01 AnimatedButton 138,126 110x60 press", "Button02 AnimatedButton 358,126 110x60 press"}));
    EXPECT_EQ(Dump(Find("LowDetailMenuPanel01")),
              (Lines{"LowDetailMenuPanel01 Panel 0,0 606x206 hidden", "PanelForLabel01 Panel 28,3 550x120 hidden",
                     "Button01 AnimatedButton 188,140 60x60 press", "Button02 AnimatedButton 358,140 60x60 press"}));
    EXPECT_EQ(Dump(Find("ExitMenuPanel01")),
              (Lines{"ExitMenuPanel01 Panel 0,0 606x206 hidden", "PanelForLabel01 Panel 28,8 550x100 hidden",
                     "Button01 AnimatedButton 188,126 60x60 press", "Button02 AnimatedButton 358,126 60x60 press"}));
    EXPECT_EQ(Dump(Find("PauseMenuPanel01")),
              (Lines{"PauseMenuPanel01 Panel 0,0 420x306 hidden", "PanelForLabel01 Panel 147,-12 312x60 hidden",
                     "Button01 AnimatedButton 170,56 80x60 press", "Button02 AnimatedButton 170,116 80x60 press",
                     "Button03 AnimatedButton 175,176 70x60 press", "Button04 AnimatedButton 180,236 60x60 press"}));
    // The scroll bars report 0x0. The gamma bar has a 250 x 28 "Fake" panel beside it at 54,204.
    EXPECT_EQ(Dump(Find("OptionsPanel01")),
              (Lines{"OptionsPanel01 Panel 0,0 356x406 hidden", "PanelForLabel01 Panel 128,-5 350x40 hidden",
                     "Label02 TextLabel 164,40 28x11", "SoundScrollBar01 ScrollBar 52,70 0x0 change",
                     "Label02 TextLabel 164,107 28x11", "MusicScrollBar01 ScrollBar 52,137 0x0 change",
                     "Label02 TextLabel 150,174 56x11", "GammaFactorScrollBar01 ScrollBar 52,204 0x0 change",
                     "GammaFactorScrollBar01Fake Panel 54,204 250x28",
                     "Button04 AnimatedButton 132,240 42x14 press", "Button06 AnimatedButton 186,236 0x0 press",
                     "Button07 AnimatedButton 186,236 0x0 press", "Button05 AnimatedButton 115,271 77x14 press",
                     "Button08 AnimatedButton 204,267 0x0 press", "Button09 AnimatedButton 204,267 0x0 press",
                     "Button15 AnimatedButton 118,302 70x14 press", "Button18 AnimatedButton 200,298 0x0 press",
                     "Button19 AnimatedButton 200,298 0x0 press", "Button01 AnimatedButton 148,345 60x60 press"}));
    EXPECT_EQ(Dump(Find("GamePanel01")),
              (Lines{"GamePanel01 Panel 0,0 0x0 hidden", "LevelTextScrollBar01 ScrollBar -300,-300 0x0 change"}));
    // g_GamePanelIndex holds the GUI manager's index of GamePanel01.
    EXPECT_EQ(app->GetGuiManager().GetControl(g_GamePanelIndex), Find("GamePanel01"));
    // The after-loading panel spans the 1024 x 768 back buffer and is not hidden.
    EXPECT_EQ(Dump(Find("AfterLoadingPanel01"))[0], "AfterLoadingPanel01 Panel 0,0 1024x768");
    // The panel line plus its five children.
    EXPECT_EQ(Dump(Find("LoadingPanel02")).size(), 6u);
}

// Panels keep their own order; the loading panels take the back buffer's shape.
TEST_F(StartupPanelTest, OnAWideScreenTheLoadingPanelsFillTheBackBuffer) {
    // A 1280 x 720 back buffer with the wide screen turned on.
    app->SetFrameForTesting(1280, 720, -1);
    app->SetWideScreenForTesting(1);
    BuildReloadPanel();
    BuildGamePanels();
    using Lines = std::vector<std::string>;
    // Loading01 is centred: (1280 - 257) / 2 = 511.5, which gives x 512.
    EXPECT_EQ(Dump(Find("LoadingPanel02")),
              (Lines{"LoadingPanel02 Panel 0,0 1280x720", "Loading01 Panel 512,554 257x116",
                     "Loading02 Panel 551,606 178x26", "LLabel TextLabel 628,610 10x10",
                     "TitlePanel01 Panel 290,54 699x120", "TipLabel TextLabel 0,0 10x10"}));
    // The exit panel's button is placed exactly as on 4:3, so the menu panels keep their layout on
    // a wide screen.
    EXPECT_EQ(Dump(Find("ExitMenuPanel01"))[2], "Button01 AnimatedButton 188,126 60x60 press");
    std::vector<int32_t> order;
    // GetPanelId returns GUI manager indices. The names below give the registration order, with
    // the after-loading and game panels first.
    for (int32_t i = 0; i < app->GetPanelCount(); ++i) order.push_back(app->GetPanelId(i));
    ASSERT_EQ(order.size(), 12u);
    const char* names[] = {"AfterLoadingPanel01",     "GamePanel01",          "SelectPlayerMenuPanel01",
                           "TutorialMenuPanel01",     "DupNameMenuPanel01",   "DeletePlayerMenuPanel01",
                           "CreatePlayerMenuPanel01", "RestartGameMenuPanel01", "OptionsPanel01",
                           "PauseMenuPanel01",        "LowDetailMenuPanel01", "ExitMenuPanel01"};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(app->GetGuiManager().GetControl(order[i])->GetName(), names[i]);
}

TEST_F(StartupPanelTest, TheLoadingPanelLaysOutItsBarCoverLabelAndTitle) {
    Control* panel = Find("LoadingPanel01");
    auto at = [panel](const char* name) {
        const Control* c = panel->FindChild(name);
        return std::to_string(c->GetX()) + "," + std::to_string(c->GetY()) + " " + std::to_string(c->GetWidth()) +
               "x" + std::to_string(c->GetHeight());
    };
    struct Case {
        float fraction;
        const char* cover;
        const char* label;
    };
    // The cover's right edge stays at 606 while its width shrinks from 189: at 0.5 it is 95 wide
    // at x 511, and at 0.999 one pixel is left while the label truncates to 99%. Fractions above 1
    // or below 0 give the same layouts as 1 and 0.
    const Case cases[] = {
        {0.0f, "417,647 189x27", "0%"},   {0.5f, "511,647 95x27", "50%"}, {0.999f, "605,647 1x27", "99%"},
        {1.0f, "606,647 0x27", "100%"},   {1.5f, "606,647 0x27", "100%"}, {-1.0f, "417,647 189x27", "0%"},
    };
    for (const Case& c : cases) {
        ShowLoadingPanel(c.fraction);
        EXPECT_EQ(at("Loading02"), c.cover) << c.fraction;
        EXPECT_STREQ(panel->FindChild("LLabel")->GetText(), c.label) << c.fraction;
    }
    EXPECT_EQ(at("Loading01"), "375,591 274x124");
    EXPECT_EQ(at("LLabel"), "500,651 10x10") << "placed by the measuring text \"10%\"";
    EXPECT_EQ(at("TitlePanel01"), "139,58 746x128") << "no title picture: the whole box";
    EXPECT_EQ(at("BlackPanel01"), "0,0 1024x768");

    // At 800 x 600, each size scales by 800 / 1024 = 0.78125 and is rounded: 274 x 124 becomes 214
    // x 97, and x 375 becomes 293.
    app->SetFrameForTesting(800, 600, -1);
    ShowLoadingPanel(0.0f);
    EXPECT_EQ(at("Loading01"), "293,462 214x97");
    EXPECT_EQ(at("TitlePanel01"), "109,45 583x100");
}

TEST_F(StartupPanelTest, TheBlackCoverFadesWithTheLoadingTimer) {
    const Control* black = Find("LoadingPanel01")->FindChild("BlackPanel01");
    // The cover's alpha falls linearly from 1 at timer 0 to 0 at 0.7, so 0.35 gives 0.5, and any
    // later time stays at 0.
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {0.35f, 0.5f}, {0.7f, 0.0f}, {2.0f, 0.0f}};
    for (const auto& [timer, alpha] : cases) {
        g_LogoTimer = timer;
        ShowLoadingPanel(0.3f);
        EXPECT_NEAR(black->GetAlpha(), alpha, 1e-5) << timer;
    }
}

TEST_F(StartupPanelTest, ATipShowsOnlyWhenAPlayerExistsAndATipTextDoes) {
    Control* tip = Find("LoadingPanel01")->FindChild("TipLabel");
    ShowLoadingPanel(0.0f);
    EXPECT_STREQ(tip->GetText(), "");
    EXPECT_EQ(tip->IsEnabled(), 0) << "before the first player no tip is chosen";
    EXPECT_EQ(g_LoadingTipId, -1);

    app->SelectProfile(app->AddProfile("Ann"));
    ShowLoadingPanel(0.0f);
    // With a player but no tip text, no tip is chosen and the id stays -1.
    EXPECT_STREQ(tip->GetText(), "") << "no tip text: no tip, and no endless search for one";
    EXPECT_EQ(tip->IsEnabled(), 0);
    EXPECT_EQ(g_LoadingTipId, -1);

    // Text 133 is chosen. Adding text 95 afterwards does not replace it within the same loading.
    AddText(133, "Look under the carpet");
    ShowLoadingPanel(0.2f);
    EXPECT_EQ(g_LoadingTipId, 133);
    EXPECT_STREQ(tip->GetText(), "Look under the carpet");
    EXPECT_EQ(tip->IsEnabled(), 1);
    AddText(95, "Another tip");
    ShowLoadingPanel(0.4f);
    EXPECT_EQ(g_LoadingTipId, 133) << "the same loading keeps its tip";

    BuildGamePanels();
    // The after-loading panel reuses the chosen tip and shows 100%.
    ShowAfterLoadingPanel();
    EXPECT_STREQ(Find("AfterLoadingPanel01")->FindChild("TipLabel")->GetText(), "Look under the carpet");
    EXPECT_STREQ(Find("AfterLoadingPanel01")->FindChild("LLabel")->GetText(), "100%");
    g_LoadingTipId = -1;
    // With the id cleared, the after-loading panel shows no tip, because it does not choose one
    // itself.
    ShowAfterLoadingPanel();
    EXPECT_EQ(Find("AfterLoadingPanel01")->FindChild("TipLabel")->IsEnabled(), 0) << "the intro never chooses";
}

// The percentage text is no printf format: conversions in it stay text.
TEST_F(StartupPanelTest, APercentageTextFullOfConversionsShowsAsText) {
    app->TextTable().clear();
    // Only the first "%s" is replaced, by "37%"; the rest stays literal, giving "%n37%%s".
    AddText(28, "%n%s%s");
    ShowLoadingPanel(0.37f);
    EXPECT_STREQ(Find("LoadingPanel01")->FindChild("LLabel")->GetText(), "%n37%%s");
    BuildReloadPanel();
    // LoadingPanel02 follows the same rule with 100.
    ShowLoadingPanel2(1.0f);
    EXPECT_STREQ(Find("LoadingPanel02")->FindChild("LLabel")->GetText(), "%n100%%s");
}

// "W" 40 pixels high in font 0 starts every group at s = 0.8.
TEST_F(StartupPanelTest, TallCaptionsStartAtASmallerScale) {
    folders.WriteExe("DATA/olietta_01.dat", FontFileBuilder::Uniform("olietta_01.png", 10, 40).Build());
    // Clearing the fonts makes InitResources read the 40-pixel font 0 that was just written.
    app->GetFontManager().DeleteAll();
    app->TextTable().clear();
    AddText(52, "Yes");
    AddText(53, "No");
    app->InitResources();
    BuildGamePanels();
    const Control* exit = Find("ExitMenuPanel01");
    EXPECT_FLOAT_EQ(exit->FindChild("Button01")->GetScale(), 0.8f);
    // At scale 0.8 the button still reports its unscaled width of 60.
    EXPECT_EQ(exit->FindChild("Button01")->GetWidth(), 60);
}

}  // namespace
