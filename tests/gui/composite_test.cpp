// Composite and display controls: scroll bar, list boxes, selector, progress bars, panels and
// the animated button.
#include "gui_env.h"

#include "core/random.h"
#include "gui/animated_button.h"
#include "gui/image_button.h"
#include "gui/list_box.h"
#include "gui/panel.h"
#include "gui/progress_bar.h"
#include "gui/scroll_bar.h"
#include "gui/selector.h"
#include "gui/text_label.h"
#include "platform/clock.h"

namespace {

// A vertical bar 26 wide whose track is 200 high (buttons 26, slider 26 x 26).
ControlParams BarParams(int32_t maximum) {
    ControlParams p("bar");
    p.X = 100;
    p.Y = 50;
    p.Width = 26;
    // The height of 252 is the 200-high track plus a 26-high arrow button at each end, so the bar
    // spans y 50 to 302 and the arrows take its top and bottom 26 pixels.
    p.Height = 252;
    p.MaxValue = maximum;
    return p;
}

}  // namespace

class ScrollBarTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Every tick the bar reads comes from the fixture's field, so a test moves time only by
        // changing it; the slide-sound throttle in the second test depends on this.
        platform::SetTickSourceForTesting([this] { return tick; });
    }
    void TearDown() override {
        // The hook is cleared before the base teardown, since the lambda captures this fixture.
        platform::SetTickSourceForTesting(nullptr);
        GuiTest::TearDown();
    }
    uint32_t tick = 100000;
};

TEST_F(ScrollBarTest, ValueSliderPlacementAndTrackClick) {
    int32_t changes = 0;
    ControlParams p = BarParams(100);
    p.ChangeCallback = [&](Control*) { ++changes; };
    ScrollBar* bar = Register(std::make_unique<ScrollBar>(&p));
    Ready();
    EXPECT_EQ(bar->GetWidth(), 26);
    EXPECT_EQ(bar->GetHeight(), 252);
    ASSERT_EQ(bar->GetBackPanel()->GetHeight(), 200);
    EXPECT_FALSE(bar->GetPrevButton()->IsEnabled());
    EXPECT_TRUE(bar->GetNextButton()->IsEnabled());
    bar->SetValue(50);
    EXPECT_EQ(changes, 1);
    // With a 200-pixel track and a 26-pixel slider, the slider travels 174 pixels, so value 50 of
    // 100 puts it 87 below the track's top; the highlight reaches the slider's middle, 87 + 13.
    EXPECT_EQ(bar->GetSlider()->GetY() - bar->GetBackPanel()->GetY(), 87);
    EXPECT_EQ(bar->GetHighlightPanel()->GetHeight(), 87 + 13);
    bar->SetValue(0);
    RenderFrame();
    // A click 100 below the track's top: p = 87, value 50, and the slider is held for a drag.
    const int32_t trackTop = bar->GetBackPanel()->GetAbsY();
    EXPECT_EQ(Gui().OnMouseDown(110, trackTop + 100, 0), bar);
    EXPECT_EQ(bar->GetValue(), 50);
    // The press is handed to the slider, so the following moves drag it instead of clicking the
    // track again.
    EXPECT_EQ(Gui().GetPressedId(), bar->GetSlider()->GetId());
    // Dragging past either end clamps.
    Gui().OnMouseMove(110, trackTop + 500);
    EXPECT_EQ(bar->GetValue(), 100);
    // At value 100 the slider sits at its full travel of 174.
    EXPECT_EQ(bar->GetSlider()->GetY() - bar->GetBackPanel()->GetY(), 174);
    Gui().OnMouseMove(110, trackTop - 300);
    EXPECT_EQ(bar->GetValue(), 0);
    Gui().OnMouseUp(110, trackTop - 300, 0);
    // The release clears the pressed control even though it happens off the bar.
    EXPECT_EQ(Gui().GetPressedId(), -1);
}

TEST_F(ScrollBarTest, OutOfRangeRequestsClampSilentlyAndTheSoundIsThrottled) {
    int32_t changes = 0;
    ControlParams p = BarParams(100);
    p.ChangeCallback = [&](Control*) { ++changes; };
    ScrollBar* bar = Register(std::make_unique<ScrollBar>(&p));
    Ready();
    bar->SetValue(40);
    ForgetSounds();
    changes = 0;
    // Clamping from 40 to 100 changes the value yet fires no callback and plays no sound.
    bar->SetValue(150);
    EXPECT_EQ(bar->GetValue(), 100);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(PlayedSounds().empty());
    EXPECT_FALSE(bar->GetNextButton()->IsEnabled());
    tick += 1000;
    bar->SetValue(10);
    // The change at tick 101000 plays the slide sound; the one 300 ticks later still calls back
    // but plays nothing, so only one sound is recorded.
    tick += 300;
    bar->SetValue(11);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"default_slide"});
    // A lower maximum lowers the value silently.
    bar->SetValue(40);
    changes = 0;
    bar->SetMaximum(10);
    EXPECT_EQ(bar->GetValue(), 10);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(bar->GetNextButton()->IsEnabled());
    // A negative maximum is ignored and the old maximum of 10 is kept.
    bar->SetMaximum(-3);
    EXPECT_EQ(bar->GetMaximum(), 10);
}

TEST_F(ScrollBarTest, ZeroMaximumAndArrowButtons) {
    ControlParams p = BarParams(0);
    ScrollBar* bar = Register(std::make_unique<ScrollBar>(&p));
    Ready();
    EXPECT_FALSE(bar->GetPrevButton()->IsEnabled());
    EXPECT_FALSE(bar->GetNextButton()->IsEnabled());
    // With nothing to scroll, the slider rests at the track's top, and a click on the track leaves
    // the value at 0.
    EXPECT_EQ(bar->GetSlider()->GetY(), bar->GetBackPanel()->GetY());
    const int32_t trackTop = bar->GetBackPanel()->GetAbsY();
    Gui().OnMouseDown(110, trackTop + 150, 0);
    EXPECT_EQ(bar->GetValue(), 0);
    Gui().OnMouseUp(110, trackTop + 150, 0);
    // The arrows step by one on a click; a release off the arrow does not step.
    bar->SetMaximum(5);
    RenderFrame();
    // y 297 lies in the lower arrow, the last 26 pixels of a bar spanning 50 to 302; the release
    // is reported by the bar itself.
    Gui().OnMouseDown(110, 50 + 252 - 5, 0);
    EXPECT_EQ(Gui().OnMouseUp(110, 50 + 252 - 5, 0), bar);
    EXPECT_EQ(bar->GetValue(), 1);
    RenderFrame();
    Gui().OnMouseDown(110, 50 + 252 - 5, 0);
    Gui().OnMouseUp(300, 300, 0);
    EXPECT_EQ(bar->GetValue(), 1);
    // y 55 falls in the upper arrow, which steps the value back from 1 to 0.
    Gui().OnMouseDown(110, 55, 0);
    Gui().OnMouseUp(110, 55, 0);
    EXPECT_EQ(bar->GetValue(), 0);
}

TEST_F(GuiTest, PlainListScrollsInHalfRows) {
    const int32_t font = AddFont("font20", 10, 20);
    ControlParams p("list");
    p.Font = font;
    p.Width = 228;
    p.Height = 100;
    ListBox* list = Register(std::make_unique<ListBox>(&p));
    // Twelve rows of the 20-high font overflow the 100-pixel text area, so the bar gets a non-zero
    // maximum.
    for (int i = 0; i < 12; ++i) list->AddItem(("row" + std::to_string(i)).c_str());
    Ready();
    EXPECT_EQ(list->GetTextBottom() - list->GetTextTop(), 100);
    EXPECT_EQ(list->GetScrollBar()->GetMaximum(), 15);
    list->ScrollToEnd();
    EXPECT_EQ(list->GetScrollBar()->GetValue(), 15);
    // A null text is refused with -1 and adds no row.
    EXPECT_EQ(list->AddItem(nullptr), -1);
    // A negative index appends: "end" lands at index 12, then moves to 13 when "start" is inserted
    // at 0.
    list->InsertItem(-4, "end");
    list->InsertItem(0, "start");
    EXPECT_STREQ(list->GetItem(0), "start");
    EXPECT_STREQ(list->GetItem(13), "end");
    list->SwapItems(0, 13);
    EXPECT_STREQ(list->GetItem(0), "end");
    // The out-of-range swap and remove are ignored, as the count of 13 after one real removal from
    // 14 shows.
    list->SwapItems(0, 99);
    list->RemoveItem(99);
    list->RemoveItem(0);
    EXPECT_EQ(list->GetItemCount(), 13);
    // A null text leaves the row unchanged; with "end" removed, the first row is "row0" again.
    list->SetItem(0, nullptr);
    EXPECT_STREQ(list->GetItem(0), "row0");
    EXPECT_EQ(list->GetItem(-1), nullptr);
}

TEST_F(GuiTest, PlainListWithRowHeightOneDoesNotDivideByZero) {
    const int32_t font = AddFont("tiny", 1, 1);
    ControlParams p("list");
    p.Font = font;
    p.Width = 128;
    p.Height = 50;
    ListBox* list = Register(std::make_unique<ListBox>(&p));
    list->AddItem("a");
    Ready();
    // Half of a 1-pixel row is 0 in integer arithmetic; it is held at 1, so the scroll step is
    // never zero.
    EXPECT_EQ(list->RowHeight(), 1);
    EXPECT_EQ(list->HalfRow(), 1);
    list->ScrollToEnd();
    EXPECT_EQ(list->GetScrollBar()->GetMaximum(), 0);
}

TEST_F(GuiTest, ImageListKeepsTheSelectionInView) {
    const int32_t font = AddFont("font20", 10, 20);
    int32_t selections = 0;
    ControlParams p("players");
    p.Font = font;
    p.Width = 228;
    p.Height = 150;
    p.SelectCallback = [&](Control*) { ++selections; };
    ImageListBox* list = Register(std::make_unique<ImageListBox>(&p));
    for (int i = 0; i < 10; ++i) list->AddItem(("player" + std::to_string(i)).c_str());
    Ready();
    ScrollBar* bar = list->GetScrollBar();
    // Ten rows with seven visible give a maximum of 3, so this list scrolls in whole rows.
    EXPECT_EQ(list->VisibleRows(), 7);
    EXPECT_EQ(bar->GetMaximum(), 3);
    // Selecting the last row scrolls it into view at the bottom (rows 3 to 9), and selecting row 1
    // from there scrolls back to 0.
    list->SetSelectedIndex(9);
    EXPECT_EQ(bar->GetValue(), 3);
    list->SetSelectedIndex(1);
    EXPECT_EQ(bar->GetValue(), 0);
    // Row 7 is already visible in rows 1 to 7, so the scroll stays at 1; each of the three
    // selections fired the callback.
    bar->SetValue(1);
    list->SetSelectedIndex(7);
    EXPECT_EQ(bar->GetValue(), 1);
    EXPECT_EQ(selections, 3);
    // Clearing the selection also resets the scroll to 0, and it still counts as a selection.
    list->SetSelectedIndex(-1);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_EQ(bar->GetValue(), 0);
    EXPECT_EQ(selections, 4);
    list->SetSelectedIndex(10);  // past the end: nothing
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    // A press on a row selects it with the select sound at the list's centre.
    RenderFrame();
    ForgetSounds();
    EXPECT_EQ(list->RowAtPoint(10, 45), 2);
    EXPECT_EQ(Gui().OnMouseDown(10, 45, 0), list);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"default_select"});
    // The sound is placed at x 114, half of the list's 228-pixel width.
    EXPECT_FLOAT_EQ(PlayedPositions()[0].x, 114.0f);
    // Cleared rows drop the selection at the next content update.
    list->ClearItems();
    // ClearItems alone does not drop the selection; the frame's content update does.
    RenderFrame();
    EXPECT_EQ(list->GetSelectedIndex(), -1);
}

TEST_F(GuiTest, SelectorStepsWithinItsRange) {
    int32_t changes = 0;
    ControlParams p("spin");
    p.Width = 20;
    p.Height = 40;
    p.MaxValue = 100;
    p.Value = 49;
    p.ChangeCallback = [&](Control*) { ++changes; };
    Selector* spin = Register(std::make_unique<Selector>(&p));
    Ready();
    // The count is reset after Ready, so only the changes made by the test are counted.
    changes = 0;
    spin->SetValue(50);
    EXPECT_EQ(changes, 1);
    // 150 clamps to 100 without a callback, and the next button disables at the maximum.
    spin->SetValue(150);
    EXPECT_EQ(spin->GetValue(), 100);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(spin->GetNextButton()->IsEnabled());
    spin->SetValue(0);
    EXPECT_FALSE(spin->GetPrevButton()->IsEnabled());
    spin->SetMaxValue(0);
    EXPECT_FALSE(spin->GetNextButton()->IsEnabled());
    spin->SetMaxValue(10);
    spin->SetValue(5);
    // Lowering the maximum below the current value pulls the value down to 3.
    spin->SetMaxValue(3);
    EXPECT_EQ(spin->GetValue(), 3);
    // "ButtonNext" is on top; a click raises the value, a release outside does not.
    spin->SetMaxValue(10);
    RenderFrame();
    // The 40-high selector is split into halves: y 5 hits the upper button, which raises the
    // value, and y 30 hits the lower one.
    Gui().OnMouseDown(5, 5, 0);
    Gui().OnMouseUp(5, 5, 0);
    EXPECT_EQ(spin->GetValue(), 4);
    RenderFrame();
    Gui().OnMouseDown(5, 5, 0);
    Gui().OnMouseUp(200, 200, 0);
    EXPECT_EQ(spin->GetValue(), 4);
    Gui().OnMouseDown(5, 30, 0);
    Gui().OnMouseUp(5, 30, 0);
    EXPECT_EQ(spin->GetValue(), 3);
}

TEST_F(GuiTest, ProgressBarLightsSegmentsByPercent) {
    ControlParams p("progress");
    p.Width = 200;
    p.Height = 10;
    ProgressBar bar(&p);
    // The default ten segments over 200 pixels give 20 pixels each.
    EXPECT_EQ(bar.GetSegmentWidth(), 20);
    // Lit segments are whole tenths rounded down: 37 lights 3 and 9 lights none.
    for (const auto& [percent, lit] : std::vector<std::pair<int32_t, int32_t>>{{37, 3}, {100, 10}, {9, 0}, {50, 5}}) {
        bar.SetPercent(percent);
        EXPECT_EQ(bar.GetLitSegments(), lit) << percent;
    }
    // Percents outside 0 to 100 are ignored, so the value stays at 50.
    bar.SetPercent(101);
    bar.SetPercent(-1);
    EXPECT_EQ(bar.GetPercent(), 50);
    p.Segments = 7;
    ProgressBar seven(&p);
    // 200 / 7 rounds down to 28.
    EXPECT_EQ(seven.GetSegmentWidth(), 28);
    p.Segments = 0;
    // Zero segments fall back to the default of ten.
    EXPECT_EQ(ProgressBar(&p).GetSegments(), 10);
    // With its picture loaded the bar becomes segment width x segments wide.
    WritePicture("segment.png", 28, 10, 0xFF00FF00u);
    p.Segments = 7;
    p.ImageName = "segment.png";
    ProgressBar* loaded = Register(std::make_unique<ProgressBar>(&p));
    Ready();
    // The loaded picture's width of 28 times seven segments gives 196.
    EXPECT_EQ(loaded->GetWidth(), 196);
}

TEST_F(GuiTest, PanelsCentreTheirLayoutAndFollowThePointer) {
    ControlParams p("screen");
    p.Width = 800;
    p.Height = 600;
    Panel* screen = Register(std::make_unique<Panel>(&p));
    p.Reset("button");
    p.X = 100;
    p.Y = 100;
    p.Width = 10;
    p.Height = 10;
    Control* button = Attach(screen, std::make_unique<Control>(&p));
    p.Reset("MenuHorPlane01");
    p.X = 30;
    p.Width = 800;
    p.Height = 10;
    Control* band = Attach(screen, std::make_unique<Control>(&p));
    screen->SetWidth(1024);
    screen->SetHeight(768);
    // Growing from 800x600 to 1024x768 shifts the children by half the growth, 100 + 112 = 212 and
    // 100 + 84 = 184, while the band instead spans the full new width from 0.
    EXPECT_EQ(button->GetX(), 212);
    EXPECT_EQ(button->GetY(), 184);
    EXPECT_EQ(band->GetX(), 0);
    EXPECT_EQ(band->GetWidth(), 1024);
    screen->SetWidth(800);
    screen->SetHeight(600);
    EXPECT_EQ(button->GetX(), 100);
    EXPECT_EQ(button->GetY(), 100);
    // Width 1000 shifts the button by 100 and width 1200 by 200; shrinking below 800, to 700,
    // leaves it at 100 instead of moving it left.
    screen->SetWidth(1000);
    EXPECT_EQ(button->GetX(), 200);
    screen->SetWidth(1200);
    EXPECT_EQ(button->GetX(), 300);
    screen->SetWidth(800);
    screen->SetWidth(700);
    EXPECT_EQ(button->GetX(), 100);
    screen->SetWidth(800);
    // Dragging a movable panel by 10 pixels moves it and its children; a click plays nothing.
    Ready();
    // A press marks the panel checked while held; the 10-pixel move drags it and the release
    // unchecks it.
    Gui().OnMouseDown(400, 300, 0);
    EXPECT_EQ(screen->GetChecked(), 1);
    Gui().OnMouseMove(410, 300);
    Gui().OnMouseUp(410, 300, 0);
    EXPECT_EQ(screen->GetX(), 10);
    EXPECT_EQ(screen->GetChecked(), 0);
    RenderFrame();
    // The child's absolute position, 10 + 100, is read after a frame has been rendered.
    EXPECT_EQ(button->GetAbsX(), 110);
    EXPECT_TRUE(PlayedSounds().empty());
    p.Reset("fixed");
    // With Movable cleared, the same drag leaves the panel at 900.
    p.Movable = 0;
    p.X = 900;
    p.Width = 50;
    p.Height = 50;
    Panel* fixed = Register(std::make_unique<Panel>(&p));
    Ready();
    Gui().OnMouseDown(910, 10, 0);
    Gui().OnMouseMove(930, 10);
    Gui().OnMouseUp(930, 10, 0);
    EXPECT_EQ(fixed->GetX(), 900);
}

TEST_F(GuiTest, FocusedStatePanelMovesByArrowKeys) {
    ControlParams p("slider");
    p.Width = 20;
    p.Height = 20;
    p.X = 50;
    p.Y = 50;
    p.Focusable = 1;
    StatePanel* panel = Register(std::make_unique<StatePanel>(&p));
    Ready();
    panel->SetFocus(1);
    ASSERT_TRUE(panel->IsFocused());
    // Each handled key returns the panel; the two keys move it one pixel right and one pixel down,
    // and an unhandled key returns null.
    EXPECT_EQ(Gui().OnKeyDown(0x27), panel);
    EXPECT_EQ(Gui().OnKeyDown(0x28), panel);
    EXPECT_EQ(panel->GetX(), 51);
    EXPECT_EQ(panel->GetY(), 51);
    EXPECT_EQ(Gui().OnKeyDown(65), nullptr);
}

TEST_F(GuiTest, PanelWithoutVariantFilesShowsItsImageDisabledAndPressed) {
    WritePicture("back.png", 30, 30, 0xFF0000FFu);
    ControlParams p("back");
    p.ImageName = "back.png";
    Panel* panel = Register(std::make_unique<Panel>(&p));
    Ready();
    // With no variant files, the disabled and pressed looks reuse the main image.
    EXPECT_EQ(panel->GetDisabledImageIndex(), panel->GetImageIndex());
    EXPECT_EQ(panel->GetCheckedImageIndex(), panel->GetImageIndex());
    p.Reset("plain");
    p.ImageName = "plain";  // no known extension: no variants
    Panel* plain = Register(std::make_unique<Panel>(&p));
    plain->Create();
    EXPECT_EQ(plain->GetDisabledImageIndex(), -1);
}

TEST_F(GuiTest, ImageButtonStatePicturesAndEnter) {
    WritePicture("button_up01.png", 100, 40, 0xFF808080u);
    WritePicture("button_up01_e.png", 100, 40, 0xFF404040u);
    texfix::Picture pushed(100, 40, 0xFFFFFFFFu);
    pushed.FillRect(0, 0, 10, 10, 0x00000000u);  // a transparent corner
    WritePicture("button_up01_p.png", pushed);
    CallLog log;
    ControlParams p("ok");
    p.ImageName = "data\\button_up01.png";
    p.Focusable = 1;
    LogCallbacks(&p, &log, "ok");
    ImageButton* button = Register(std::make_unique<ImageButton>(&p));
    Ready();
    EXPECT_EQ(button->GetWidth(), 100);
    EXPECT_EQ(button->GetHoverImage(), button->GetImageIndex());  // no "_h" file
    EXPECT_EQ(button->GetFocusImage(), -1);
    EXPECT_NE(button->GetPressedImage(), -1);
    // The pressed picture's name is the main name with "_p" added, stored in upper case.
    EXPECT_EQ(Textures().GetTexture(button->GetPressedImage())->GetName(), "DATA\\BUTTON_UP01_P.PNG");
    // Pushed, the transparent corner misses.
    Gui().OnMouseDown(50, 20, 0);
    RenderFrame();
    // While pushed, a point in the pressed picture's transparent corner misses, while the centre
    // still hits.
    EXPECT_FALSE(button->HitTest(2, 2));
    EXPECT_TRUE(button->HitTest(50, 20));
    Gui().OnMouseUp(50, 20, 0);
    // A full click logs down, then up, then the click, then a move.
    EXPECT_EQ(log.events, (std::vector<std::string>{"ok:down0@50,20", "ok:up0@50,20", "ok:click", "ok:move"}));
    // Enter: the press look on key down, the click at the centre on key up, no mouse up.
    log.Clear();
    ForgetSounds();
    ASSERT_TRUE(button->IsFocused());
    EXPECT_EQ(Gui().OnKeyDown(13), button);
    EXPECT_EQ(button->GetChecked(), 1);
    EXPECT_EQ(Gui().OnKeyUp(13), button);
    EXPECT_EQ(button->GetChecked(), 0);
    // The click callback runs between key down and key up, and the sound is placed at the button's
    // centre, 50 by 20.
    EXPECT_EQ(log.events, (std::vector<std::string>{"ok:keydown13", "ok:click", "ok:keyup13"}));
    ASSERT_EQ(PlayedSounds(), std::vector<std::string>{"menu_click_misc"});
    EXPECT_FLOAT_EQ(PlayedPositions()[0].x, 50.0f);
    EXPECT_FLOAT_EQ(PlayedPositions()[0].y, 20.0f);
}

TEST_F(GuiTest, CheckBoxTogglesOnLeftPressOnly) {
    CallLog log;
    ControlParams p("tick");
    p.Width = 20;
    p.Height = 20;
    LogCallbacks(&p, &log, "tick");
    CheckBox* box = Register(std::make_unique<CheckBox>(&p));
    Ready();
    // A non-left press is handled, but it does not toggle, play a sound or call back.
    EXPECT_EQ(Gui().OnMouseDown(5, 5, 2), box);
    EXPECT_EQ(box->GetChecked(), 0);
    EXPECT_TRUE(PlayedSounds().empty());
    EXPECT_TRUE(log.events.empty());
    Gui().OnMouseDown(5, 5, 0);
    EXPECT_EQ(box->GetChecked(), 1);
    // A left press toggles at once without holding the press: the box is hovered, no control is
    // pressed, and the click is logged before the down event.
    EXPECT_EQ(box->GetState(), kStateHovered);
    EXPECT_EQ(Gui().GetPressedId(), -1);
    Gui().OnMouseDown(5, 5, 0);
    EXPECT_EQ(box->GetChecked(), 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"tick:click", "tick:down0@5,5", "tick:click", "tick:down0@5,5"}));
}

TEST_F(GuiTest, ReleaseOverAControlThatIsNeverPressedHoversItAndCallsMouseUp) {
    struct Case {
        const char* name;
        std::unique_ptr<Control> (*make)(const ControlParams* params);
    };
    const Case cases[] = {
        {"check", [](const ControlParams* p) -> std::unique_ptr<Control> { return std::make_unique<CheckBox>(p); }},
        {"radio", [](const ControlParams* p) -> std::unique_ptr<Control> { return std::make_unique<RadioButton>(p); }},
        {"menu", [](const ControlParams* p) -> std::unique_ptr<Control> { return std::make_unique<AnimatedButton>(p); }},
        {"label", [](const ControlParams* p) -> std::unique_ptr<Control> { return std::make_unique<TextLabel>(p); }},
        {"link", [](const ControlParams* p) -> std::unique_ptr<Control> { return std::make_unique<ClickableLabel>(p); }},
    };
    for (const Case& c : cases) {
        // Each control starts in a fresh GUI.
        ResetGui();
        CallLog log;
        ControlParams p(c.name);
        p.Width = 40;
        p.Height = 20;
        LogCallbacks(&p, &log, c.name);
        Control* control = Register(c.make(&p));
        Ready();
        // With a non-left button the release is only hit-tested: the control is returned, but no
        // callback runs.
        EXPECT_EQ(Gui().OnMouseUp(5, 6, 1), control) << c.name;  // other buttons only hit
        EXPECT_TRUE(log.events.empty()) << c.name;
        EXPECT_EQ(Gui().OnMouseUp(5, 6, 0), control) << c.name;
        EXPECT_EQ(log.events, std::vector<std::string>{std::string(c.name) + ":up0@5,6"}) << c.name;
        // A release with no earlier press still leaves the control hovered.
        EXPECT_EQ(control->GetState(), kStateHovered) << c.name;
        EXPECT_EQ(Gui().GetHoveredId(), control->GetId()) << c.name;
        EXPECT_EQ(Gui().GetPressedId(), -1) << c.name;
        // x 60 is past the 40-wide control, so nothing is hit.
        EXPECT_EQ(Gui().OnMouseUp(60, 6, 0), nullptr) << c.name;
    }
}

TEST_F(GuiTest, AnimatedButtonFrameLayoutAndSparks) {
    ControlParams p("menu");
    p.X = 300;
    p.Y = 100;
    p.Width = 200;
    p.Height = 60;
    AnimatedButton* button = Register(std::make_unique<AnimatedButton>(&p));
    button->SetDrawAsText(1);
    // The reference height of 60 equals the button's height, so the scale is 1.
    button->SetTextLayout(46, 60, 60, 0);
    AnimatedButton::FrameBox box;
    ASSERT_TRUE(button->ComputeFrameBox(&box));
    EXPECT_FLOAT_EQ(box.scale, 1.0f);
    Ready();
    // The hit area reaches 46 pixels past each side: 254 to 545 inclusive, which is 46 + 200 + 46
    // pixels.
    EXPECT_FALSE(button->HitTest(300 - 47, 110));
    EXPECT_TRUE(button->HitTest(300 - 46, 110));
    EXPECT_TRUE(button->HitTest(300 + 245, 110));
    EXPECT_FALSE(button->HitTest(300 + 246, 110));
    button->SetHeight(30);
    button->SetWidth(150);
    ASSERT_TRUE(button->ComputeFrameBox(&box));
    // Halving the height to 30 halves the scale, so the 46-pixel cap becomes 23.
    EXPECT_FLOAT_EQ(box.scale, 0.5f);
    EXPECT_FLOAT_EQ(box.cap, 23.0f);
    EXPECT_FLOAT_EQ(box.pieceHeight, 30.0f);
    EXPECT_FLOAT_EQ(box.top, 100.0f);
    // A reference height of 0 lays out nothing and misses.
    button->SetTextLayout(46, 60, 0, 0);
    EXPECT_FALSE(button->ComputeFrameBox(&box));
    EXPECT_FALSE(button->HitTest(350, 110));
    RenderFrame();  // still draws (its caption) without dividing by zero

    // Sparks of a single-picture button 100 x 40 at frame factor 1: every third frame.
    p.Reset("toggle");
    p.X = 0;
    p.Y = 400;
    p.Width = 100;
    p.Height = 40;
    AnimatedButton* toggle = Register(std::make_unique<AnimatedButton>(&p));
    std::vector<int> sparkFrames;
    int frame = 0;
    // Each spark records the frame it came on and must fall inside the button's 100 x 40
    // rectangle.
    g_Application->SetSparkThrower([&](float x, float y, float) {
        sparkFrames.push_back(frame);
        EXPECT_GE(x, 0.0f);
        EXPECT_LT(x, 100.0f);
        EXPECT_GE(y, 400.0f);
        EXPECT_LT(y, 440.0f);
    });
    Ready();
    // A fixed seed keeps the spark positions the same on every run.
    SeedRandom(3);
    Gui().OnMouseMove(50, 420);
    // A second move inside the button plays no second sound.
    Gui().OnMouseMove(51, 421);
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"menu_toggle_misc"});  // once per entry
    for (frame = 1; frame <= 9; ++frame) RenderFrame();
    // Sparks come on every third frame: frames 3, 6 and 9.
    EXPECT_EQ(sparkFrames, (std::vector<int>{3, 6, 9}));
    Gui().OnMouseMove(500, 500);
    Gui().OnMouseMove(50, 420);
    // Leaving and coming back in counts as a new entry, so the sound plays again.
    EXPECT_EQ(PlayedSounds().size(), 2u);
    // The right button: handled, silent, no callbacks.
    ForgetSounds();
    // A right press is handled but plays nothing.
    EXPECT_EQ(Gui().OnMouseDown(50, 420, 2), toggle);
    EXPECT_TRUE(PlayedSounds().empty());
}
