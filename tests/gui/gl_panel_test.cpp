// A panel of controls drawn on the OpenGL device from generated pictures, read back and
// compared with the boxes the layout puts them in, through hover and press.
#include "core/status.h"
#include "fixtures/sprite_sheet_builder.h"
#include "gui/animated_button.h"
#include "gui/edit_box.h"
#include "gui/image_button.h"
#include "gui/list_box.h"
#include "gui/panel.h"
#include "gui/progress_bar.h"
#include "gui/scroll_bar.h"
#include "gui/selector.h"
#include "gui/text_label.h"
#include "gui_env.h"
#include "platform/gfx_display.h"
#include "platform/window.h"
#include "render/sprite_renderer.h"
#include "render/state_block_pool.h"

namespace {

// The window, the back buffer and the aspect ratio all use 256 x 192, and At indexes the read-back
// pixels as rows of kWidth.
constexpr int32_t kWidth = 256;
constexpr int32_t kHeight = 192;
// The colours are all different, so a pixel's value names the picture that covered it. kClear
// fills each pixel that no quad reaches.
constexpr uint32_t kClear = 0xFF000000u;
constexpr uint32_t kPanel = 0xFF202060u;
constexpr uint32_t kButton = 0xFF808080u;
constexpr uint32_t kButtonHover = 0xFF00C000u;
constexpr uint32_t kButtonPressed = 0xFFC00000u;
constexpr uint32_t kCheck = 0xFF404040u;
constexpr uint32_t kChecked = 0xFFFFFF00u;
constexpr uint32_t kSegment = 0xFF00FFFFu;
constexpr uint32_t kSegmentEdge = 0xFF0000FFu;
constexpr uint32_t kPrev = 0xFFFF40C0u;  // not the colour key (magenta)
constexpr uint32_t kNext = 0xFFFF8000u;
constexpr uint32_t kTrack = 0xFF008080u;
constexpr uint32_t kSlider = 0xFFFFFFFFu;
constexpr uint32_t kListBack = 0xFF303030u;
constexpr uint32_t kSelection = 0xFFC0C0FFu;
constexpr uint32_t kCursor = 0xFF00FF80u;
constexpr uint32_t kText = 0xFFB4B4B4u;     // the controls' default text colour on a white atlas
constexpr uint32_t kTextLit = 0xFFFFFFFFu;  // the selected row's text

// A half-open rectangle of back-buffer pixels that ExpectBox checks is filled with colour; what
// labels its failures.
struct Box {
    const char* what;
    int32_t left;
    int32_t top;
    int32_t right;   // exclusive
    int32_t bottom;  // exclusive
    uint32_t colour;
};

}  // namespace

// Runs the GUI on a hardware device and a window of kWidth x kHeight in place of the base
// fixture's recording device, so drawn pixels can be read back.
class GlPanelTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        window = platform::CreateWindow("gui gl", kWidth, kHeight, platform::WindowOptions{false, false});
        ASSERT_NE(window, nullptr);
        // The application lets go of the recording device before device.reset() frees it, so it
        // never keeps a freed pointer. CreateDevice then writes the new device into the same
        // member, which the base TearDown releases.
        g_Application->SetDevice(nullptr);
        device.reset();
        gfx::PresentParameters pp;
        pp.backBufferWidth = kWidth;
        pp.backBufferHeight = kHeight;
        pp.backBufferFormat = gfx::Format::X8R8G8B8;
        pp.windowed = 1;
        pp.enableAutoDepthStencil = 1;
        pp.autoDepthStencilFormat = gfx::Format::D32;
        pp.swapEffect = gfx::SwapEffect::Discard;
        pp.deviceWindow = window->NativeHandle();
        gfx::DisplaySystem display;
        ASSERT_EQ(display.CreateDevice(0, gfx::DeviceType::Hal, window->NativeHandle(),
                                       gfx::kCreateHardwareVertexProcessing, &pp, &device),
                  gfx::kOk);
        g_Application->SetDevice(device.get());
        // Same third argument as the base fixture, with this fixture's frame size.
        g_Application->SetFrameForTesting(kWidth, kHeight, 6);
        StatePresetSettings settings;
        // 256 / 192 gives an aspect of about 1.33.
        settings.aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
        ASSERT_EQ(RecordStatePresets(g_Application->GetStateBlockPool(), settings), kStatusOk);
        g_Application->ReserveQuadBuffers(200);
        // The layers are created before the renderer is installed; the base TearDown uninstalls it
        // again.
        renderer.CreateLayers();
        g_Application->SetScreenRenderer(&renderer);
    }
    // Device objects go first, while the hardware device still exists: the cursor's objects, the
    // quad batch, the state blocks and the vertex buffers. GuiTest::TearDown then drops the
    // device, and only after that is the window it was created on destroyed.
    void TearDown() override {
        ResetGui();
        Cursor().ReleaseDeviceObjects();
        Cursor().GetShapes().Clear();
        g_Application->FreeQuadBatch();
        g_Application->GetStateBlockPool().DeleteAll();
        g_Application->GetVertexBufferManager().DeleteAll();
        ResetManagers();
        GuiTest::TearDown();
        if (window != nullptr) platform::DestroyWindow(window);
    }

    // One frame: the GUI, then the cursor, then the batch; the back buffer read back.
    void Frame(uint32_t time) {
        g_Application->RetireQuadBatch();
        device->BeginScene();
        // Every frame starts from kClear, so nothing drawn in the previous frame shows in the
        // read-back.
        device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kClear, 1.0f, 0);
        ASSERT_EQ(Gui().Render(time, device.get()), kStatusOk);
        // The cursor is queued after the GUI, so its quad lands on top of the controls.
        Cursor().Update(time, device.get());
        ASSERT_EQ(g_Application->DrawQuadBatch(), kStatusOk);
        device->EndScene();
        uint32_t w = 0;
        uint32_t h = 0;
        // Checking the read-back size keeps At's unchecked indexing inside pixels.
        ASSERT_EQ(device->ReadBackBuffer(&pixels, &w, &h), gfx::kOk);
        ASSERT_EQ(w, static_cast<uint32_t>(kWidth));
        ASSERT_EQ(h, static_cast<uint32_t>(kHeight));
    }
    uint32_t At(int32_t x, int32_t y) const {
        // Row-major: At(5, 5) reads pixels[5 * 256 + 5] = pixels[1285]. Coordinates must lie
        // inside the buffer, since nothing checks them. The top byte is forced to 0xFF because
        // X8R8G8B8 leaves it unused, so expected colours compare whatever it holds.
        return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] | 0xFF000000u;
    }
    // The box is filled with its colour up to each edge, and the pixels just outside are not.
    void ExpectBox(const Box& box) {
        SCOPED_TRACE(box.what);
        // Seven pixels are sampled, not the whole area. For the box 10,10,50,30 the inside samples
        // are (10, 10), (49, 29) and (30, 20), and the outside ones are (9, 20), (50, 20), (30, 9)
        // and (30, 30). An outside check is skipped when its edge lies on the buffer's border.
        const int32_t cx = (box.left + box.right) / 2;
        const int32_t cy = (box.top + box.bottom) / 2;
        EXPECT_EQ(At(box.left, box.top), box.colour);
        EXPECT_EQ(At(box.right - 1, box.bottom - 1), box.colour);
        EXPECT_EQ(At(cx, cy), box.colour);
        if (box.left > 0) {
            EXPECT_NE(At(box.left - 1, cy), box.colour);
        }
        if (box.right < kWidth) {
            EXPECT_NE(At(box.right, cy), box.colour);
        }
        if (box.top > 0) {
            EXPECT_NE(At(cx, box.top - 1), box.colour);
        }
        if (box.bottom < kHeight) {
            EXPECT_NE(At(cx, box.bottom), box.colour);
        }
    }

    // Created in SetUp and destroyed last in TearDown, after the device that renders into it.
    platform::Window* window = nullptr;
    SpriteRenderer renderer;
    // The back buffer from the latest Frame, kWidth * kHeight pixels.
    std::vector<uint32_t> pixels;
};

// Every control is a child of one full-screen panel. Their pictures are single colours, so each
// expected box reads as one value.
TEST_F(GlPanelTest, PanelOfEveryControlMatchesItsLayout) {
    // Glyphs 8 wide and 12 high set each caption's box. "Name" is 4 x 8 = 32 pixels; centred in
    // the label's 60 from x 100, it runs from 100 + (60 − 32) / 2 = 114 to 146.
    const int32_t font = AddFont("font8", 8, 12);
    // The panel picture has the buffer's size, so any pixel that no control covers reads kPanel.
    WritePicture("panel.png", kWidth, kHeight, kPanel);
    // The "_h" and "_p" pictures are what the later checks expect while the button is hovered and
    // pressed.
    WritePicture("btn.png", 40, 20, kButton);
    WritePicture("btn_h.png", 40, 20, kButtonHover);
    WritePicture("btn_p.png", 40, 20, kButtonPressed);
    WritePicture("check.png", 20, 20, kCheck);
    WritePicture("check_p.png", 20, 20, kChecked);
    // Segment pictures fill their texture surface (a power of two, at least 32), so that the
    // picture repeats once per segment.
    texfix::Picture segment(32, 32, kSegment);
    // Left half kSegment, right half kSegmentEdge: columns 0 to 15 and 16 to 31 of each segment.
    segment.FillRect(16, 0, 32, 32, kSegmentEdge);
    WritePicture("segment.png", segment);
    WritePicture("prev.png", 26, 26, kPrev);
    WritePicture("next.png", 26, 26, kNext);
    WritePicture("track.png", 26, 100, kTrack);
    WritePicture("slider.png", 26, 26, kSlider);
    WritePicture("listback.png", 122, 100, kListBack);
    WritePicture("selection.png", 128, 12, kSelection);
    // A one-part sheet of 16 x 16 frames, whose frame picture gives the kCursor box expected at
    // the pointer.
    SpriteSheetBuilder sheet;
    sheet.frameWidth = 16;
    sheet.frameHeight = 16;
    sheet.parts.push_back(SpriteSheetPart{{{0, 0, 0}}, std::nullopt});
    folders->WriteExe("DATA/arrow.DAT", sheet.Build());
    WritePicture("arrow_part00.png", 16, 16, kCursor);

    // One record serves every control: Reset names the next control before its fields are set.
    ControlParams p("screen");
    p.ImageName = "panel.png";
    p.Movable = 0;
    // Only the screen is registered with the GUI; every other control is attached to it as a
    // child.
    Panel* screen = Register(std::make_unique<Panel>(&p));
    p.Reset("btn");
    p.ImageName = "btn.png";
    p.X = 10;
    p.Y = 10;
    p.Focusable = 1;
    // Focusable, so the click below leaves the button focused.
    ImageButton* button = Attach(screen, std::make_unique<ImageButton>(&p));
    p.Reset("check");
    p.ImageName = "check.png";
    p.X = 60;
    p.Y = 10;
    p.Checked = 1;
    // Checked, so its box is expected in the check_p.png colour kChecked.
    Attach(screen, std::make_unique<CheckBox>(&p));
    p.Reset("progress");
    p.ImageName = "segment.png";
    p.X = 10;
    p.Y = 40;
    p.Width = 96;
    p.Height = 10;
    p.Segments = 3;
    // 96 pixels in 3 segments makes each 32 wide. At 70% two segments are lit: x 10 to 41 and 42
    // to 73.
    ProgressBar* progress = Attach(screen, std::make_unique<ProgressBar>(&p));
    progress->SetPercent(70);
    p.Reset("bar");
    p.X = 200;
    p.Y = 10;
    p.Width = 26;
    p.Height = 152;
    p.PrevButtonImage = "prev.png";
    p.NextButtonImage = "next.png";
    p.BarImage = "track.png";
    p.SliderImage = "slider.png";
    // 26 x 152 from y 10. The prev and next buttons are 26 high, at 10–36 and 136–162, which
    // leaves a 100-pixel track from 36 to 136. The 26-high slider therefore sits at 36–62 at value
    // 0 and at 110–136 at value 100.
    ScrollBar* bar = Attach(screen, std::make_unique<ScrollBar>(&p));
    p.Reset("players");
    p.X = 10;
    p.Y = 60;
    p.Width = 150;
    p.Height = 100;
    p.Font = font;
    p.ImageName = "listback.png";
    p.SelectionImage = "selection.png";
    // Each row is one 12-pixel font line from y 60: row 0 at 60–72, row 1 at 72–84, row 2 at
    // 84–96. Each three-letter name is 24 pixels wide, x 10 to 34.
    ImageListBox* list = Attach(screen, std::make_unique<ImageListBox>(&p));
    for (const char* row : {"Ann", "Bob", "Cid"}) list->AddItem(row);
    p.Reset("caption");
    p.X = 100;
    p.Y = 10;
    p.Width = 60;
    p.Height = 12;
    p.Font = font;
    p.Text = "Name";
    Attach(screen, std::make_unique<TextLabel>(&p));
    p.Reset("edit");
    p.X = 100;
    p.Y = 24;
    p.Width = 60;
    p.Height = 12;
    p.Font = font;
    p.Focusable = 1;
    // The edit box starts empty, so it adds no text box to check.
    Attach(screen, std::make_unique<EditBox>(&p));
    p.Reset("menu");
    p.X = 170;
    p.Y = 170;
    p.Width = 20;
    p.Height = 12;
    p.Font = font;
    p.Text = "Go";
    // "Go" is 16 pixels, centred in 20 from x 170: 172 to 188.
    Attach(screen, std::make_unique<AnimatedButton>(&p));

    // With the pointer at (128, 150), the 16 x 16 frame is expected at (128 − 3, 150 − 2) = (125,
    // 148), using the 3 and 2 given here.
    Cursor().GetShapes().AddShape("arrow.png", 1, 3, 2, -1);
    Cursor().SetShape(0);
    Cursor().SetDefaultShape(0);
    ASSERT_EQ(Cursor().CreateDeviceObjects(), kStatusOk);
    Cursor().SetPosition(128, 150);
    // Controls are created only once all of them are attached; the list's selection is set
    // afterwards.
    ASSERT_EQ(Gui().CreateAll(), kStatusOk);
    list->SetSelectedIndex(1);

    Frame(1000);
    const std::vector<Box> layout = {
        {"button", 10, 10, 50, 30, kButton},
        {"check box (checked)", 60, 10, 80, 30, kChecked},
        {"scroll bar slider at value 0", 200, 36, 226, 62, kSlider},
        {"scroll bar track below the slider", 200, 62, 226, 136, kTrack},
        {"scroll bar next", 200, 136, 226, 162, kNext},
        {"cursor at the pointer less its hotspot", 125, 148, 141, 164, kCursor},
        // Captions: every glyph of the generated font is an 8 x 12 box of the atlas.
        {"label caption, centred in its 60 pixels", 114, 10, 146, 22, kText},
        {"animated button caption, centred", 172, 170, 188, 182, kText},
        {"list row 0 text", 10, 60, 34, 72, kText},
        {"list row 1 text (selected)", 10, 72, 34, 84, kTextLit},
        {"list row 2 text", 10, 84, 34, 96, kText},
    };
    for (const Box& box : layout) ExpectBox(box);
    // (5, 5) lies outside every control.
    EXPECT_EQ(At(5, 5), kPanel);
    // At value 0 the disabled "ButtonPrev" has no "_e" picture: nothing is drawn there.
    EXPECT_EQ(At(210, 20), kPanel);
    // At 70% two of the three segments are lit: the quad covers them only, the picture repeated
    // in each.
    for (int32_t segmentLeft : {10, 42}) {
        // In each lit segment, columns 0–15 show the picture's left half and 16–31 its right half,
        // checked at the top, middle and last row of the 10-pixel bar.
        SCOPED_TRACE(segmentLeft);
        for (int32_t y : {40, 45, 49}) {
            EXPECT_EQ(At(segmentLeft, y), kSegment);
            EXPECT_EQ(At(segmentLeft + 15, y), kSegment);
            EXPECT_EQ(At(segmentLeft + 16, y), kSegmentEdge);
            EXPECT_EQ(At(segmentLeft + 31, y), kSegmentEdge);
        }
    }
    // x 74 is just past the second lit segment, x 9 just before the first, and y 50 just below the
    // bar's 40 + 10.
    EXPECT_EQ(At(74, 45), kPanel);
    EXPECT_EQ(At(9, 45), kPanel);
    EXPECT_EQ(At(20, 50), kPanel);
    // The selected row's highlight is added (preset 3) over the list's back panel and, three
    // pixels to the left of it, over the screen panel.
    const uint32_t overBack = 0xFFF0F0FFu;
    // The highlight is added to what lies beneath, each channel clamped at 0xFF. Over the list
    // back, red and green are 0x30 + 0xC0 = 0xF0; over the panel they are 0x20 + 0xC0 = 0xE0. Blue
    // saturates in both.
    const uint32_t overPanel = 0xFFE0E0FFu;
    EXPECT_EQ(At(60, 65), kListBack);  // row 0, not selected
    // The highlight starts at x 7, three pixels left of the list's x 10; x 6 is bare panel.
    EXPECT_EQ(At(7, 72), overPanel);
    EXPECT_EQ(At(6, 72), kPanel);
    EXPECT_EQ(At(40, 72), overBack);
    // The highlight covers y 72 to 83, row 1 only, and ends after x 127.
    EXPECT_EQ(At(124, 83), overBack);
    EXPECT_EQ(At(127, 78), overBack);
    EXPECT_EQ(At(128, 78), kListBack);
    EXPECT_EQ(At(60, 71), kListBack);
    EXPECT_EQ(At(60, 84), kListBack);

    // The cursor is made invisible (alpha 0) so that it does not cover the button.
    Cursor().SetAlpha(0.0f);

    // Hovered, the button shows its "_h" picture; pressed, its "_p" picture.
    Cursor().SetPosition(30, 20);
    // The cursor sprite and the GUI are moved separately; (30, 20) is the button's centre.
    Gui().OnMouseMove(30, 20);
    Frame(1100);
    ExpectBox({"hovered button", 10, 10, 50, 30, kButtonHover});
    Gui().OnMouseDown(30, 20, 0);
    Frame(1200);
    ExpectBox({"pressed button", 10, 10, 50, 30, kButtonPressed});
    // After the release the pointer is still over the button, so it goes back to its "_h" picture
    // rather than the plain one.
    Gui().OnMouseUp(30, 20, 0);
    Frame(1300);
    ExpectBox({"released and hovered again", 10, 10, 50, 30, kButtonHover});
    EXPECT_TRUE(button->IsFocused());
    // The slider follows the value: 100 of 100 puts it at the track's end.
    bar->SetValue(100);
    // At 100 the slider sits at the track's end, 136 − 26 = 110 to 136. The prev button, 200–226 x
    // 10–36, is now drawn, and the next button at 136–162 is not.
    Frame(1400);
    ExpectBox({"slider at the end", 200, 110, 226, 136, kSlider});
    ExpectBox({"enabled prev button", 200, 10, 226, 36, kPrev});
    EXPECT_EQ(At(210, 150), kPanel);  // "ButtonNext" is disabled now
}

// The same full-screen panel holds the remaining control types. The frames at 1000, 1600, 1700 and
// 1800 show the caret blinking; then a click, a hover, value changes and a focus change; then a
// modal panel being shown.
TEST_F(GlPanelTest, TheOtherControlTypesMatchTheirLayout) {
    constexpr uint32_t kRadio = 0xFF604020u;
    constexpr uint32_t kRadioOn = 0xFF20A0F0u;
    constexpr uint32_t kStatePanel = 0xFF506070u;
    constexpr uint32_t kStateFocus = 0xFFA0B0C0u;
    constexpr uint32_t kDialog = 0xFF705030u;
    constexpr uint32_t kFirstFrame = 0xFF10E010u;
    constexpr uint32_t kLastFrame = 0xFFE01010u;
    const int32_t font = AddFont("font8", 8, 12);
    WritePicture("panel.png", kWidth, kHeight, kPanel);
    WritePicture("prev.png", 20, 20, kPrev);
    WritePicture("next.png", 20, 20, kNext);
    WritePicture("radio.png", 20, 20, kRadio);
    WritePicture("radio_p.png", 20, 20, kRadioOn);
    WritePicture("state.png", 30, 20, kStatePanel);
    WritePicture("state_f.png", 30, 20, kStateFocus);
    WritePicture("dialog.png", 40, 30, kDialog);
    // Two 32 x 16 parts with one picture each; the animated progress draws the first at 0% and the
    // last at 100%.
    SpriteSheetBuilder sheet;
    sheet.frameWidth = 32;
    sheet.frameHeight = 16;
    sheet.parts.push_back(SpriteSheetPart{{{0, 0, 0}}, std::nullopt});
    sheet.parts.push_back(SpriteSheetPart{{{0, 0, 0}}, std::nullopt});
    folders->WriteExe("DATA/fill.DAT", sheet.Build());
    WritePicture("fill_part00.png", 32, 16, kFirstFrame);
    WritePicture("fill_part01.png", 32, 16, kLastFrame);

    ControlParams p("screen");
    p.ImageName = "panel.png";
    p.Movable = 0;
    Panel* screen = Register(std::make_unique<Panel>(&p));
    p.Reset("spin");
    p.X = 10;
    p.Y = 10;
    p.Width = 20;
    p.Height = 40;
    p.PrevButtonImage = "prev.png";
    p.NextButtonImage = "next.png";
    p.MaxValue = 10;
    p.Value = 5;
    // 20 x 40 from (10, 10) splits into two 20 x 20 buttons: next on top at y 10–30, prev below at
    // 30–50. At value 5 of 10 both are enabled.
    Selector* spin = Attach(screen, std::make_unique<Selector>(&p));
    for (int32_t i = 0; i < 2; ++i) {
        p.Reset(i == 0 ? "radio0" : "radio1");
        p.ImageName = "radio.png";
        p.X = 40 + 30 * i;
        p.Y = 10;
        // Both radios share group 1, so checking one clears the other.
        p.Group = 1;
        RadioButton* radio = Attach(screen, std::make_unique<RadioButton>(&p));
        if (i == 1) radio->SetChecked(1);
    }
    p.Reset("bind");
    p.X = 100;
    p.Y = 10;
    p.Width = 80;
    p.Height = 12;
    p.Font = font;
    // The bound key's name is drawn centred. Its box, 120 to 160, is 40 pixels or five 8-pixel
    // glyphs, with (80 − 40) / 2 = 20 on either side in the 80 from x 100.
    p.KeyCode = 13;
    Attach(screen, std::make_unique<KeyBindBox>(&p));
    p.Reset("edit");
    p.X = 100;
    p.Y = 30;
    p.Width = 80;
    p.Height = 12;
    p.Font = font;
    p.Focusable = 1;
    EditBox* edit = Attach(screen, std::make_unique<EditBox>(&p));
    p.Reset("rows");
    p.X = 10;
    p.Y = 60;
    p.Width = 100;
    p.Height = 48;
    p.Font = font;
    // Two rows of one 12-pixel line each, 60 to 84; three letters span x 10 to 34.
    ListBox* rows = Attach(screen, std::make_unique<ListBox>(&p));
    for (const char* row : {"one", "two"}) rows->AddItem(row);
    p.Reset("fill");
    p.ImageName = "fill.png";
    p.X = 120;
    p.Y = 60;
    p.Segments = 2;
    // Its expected box matches one 32 x 16 frame: 120 to 152 and 60 to 76.
    AnimatedProgress* fill = Attach(screen, std::make_unique<AnimatedProgress>(&p));
    p.Reset("link");
    p.X = 120;
    p.Y = 90;
    p.Width = 60;
    p.Height = 12;
    p.Font = font;
    p.Text = "Link";
    // "Link" is 32 pixels, centred in 60 from x 120: 134 to 166.
    Attach(screen, std::make_unique<ClickableLabel>(&p));
    p.Reset("state");
    p.ImageName = "state.png";
    p.X = 10;
    p.Y = 120;
    p.Focusable = 1;
    StatePanel* state = Attach(screen, std::make_unique<StatePanel>(&p));
    p.Reset("dialog");
    p.ImageName = "dialog.png";
    p.X = 200;
    p.Y = 140;
    // Registered on its own rather than as a child of the screen, and not drawn until SetVisible.
    // It covers 200–240 x 140–170.
    PlainPanel* dialog = Register(std::make_unique<PlainPanel>(&p));
    ASSERT_EQ(Gui().CreateAll(), kStatusOk);
    // Focus comes first so the two characters reach the edit box. "Ab" is 16 pixels, centred in 80
    // from x 100: 132 to 148.
    edit->SetFocus(1);
    Gui().OnChar('A');
    Gui().OnChar('b');
    // At 1000 the caret is on and extends the text box by four pixels, to x 152.
    Frame(1000);
    const std::vector<Box> layout = {
        {"selector's ButtonNext on top", 10, 10, 30, 30, kNext},
        {"selector's ButtonPrev below it", 10, 30, 30, 50, kPrev},
        {"radio button, clear", 40, 10, 60, 30, kRadio},
        {"radio button, checked", 70, 10, 90, 30, kRadioOn},
        {"key-binding box shows the key's name, centred", 120, 10, 160, 22, kText},
        // The focused box's caret blinks on at the first interval: a bar centred on the text's end.
        {"edit box shows the typed text, centred, and the caret", 132, 30, 152, 42, kText},
        {"plain list rows", 10, 60, 34, 84, kText},
        {"animated progress at 0% shows the first frame", 120, 60, 152, 76, kFirstFrame},
        {"clickable label", 134, 90, 166, 102, kText},
        {"state panel", 10, 120, 40, 140, kStatePanel},
    };
    for (const Box& box : layout) ExpectBox(box);
    EXPECT_EQ(At(210, 150), kPanel);  // the modal panel starts hidden

    // By 1600 the caret is off and the box ends with the text at x 148.
    Frame(1600);
    ExpectBox({"edit box text after the caret blinked off", 132, 30, 148, 42, kText});

    // A press and release at (50, 20), the first radio's centre, checks it. The move to (150, 96)
    // lands inside the clickable label.
    Gui().OnMouseDown(50, 20, 0);
    Gui().OnMouseUp(50, 20, 0);
    Gui().OnMouseMove(150, 96);
    spin->SetValue(10);
    fill->SetPercent(100);
    // Focusing the state panel draws state_f.png and leaves the edit box unfocused, so its caret
    // is gone.
    state->SetFocus(1);
    Frame(1700);
    const std::vector<Box> changed = {
        {"hovered clickable label", 134, 90, 166, 102, kTextLit},
        {"clicked radio button", 40, 10, 60, 30, kRadioOn},
        {"the other radio button of its group", 70, 10, 90, 30, kRadio},
        {"ButtonPrev stays enabled", 10, 30, 30, 50, kPrev},
        {"animated progress at 100% shows the last frame", 120, 60, 152, 76, kLastFrame},
        {"focused state panel", 10, 120, 40, 140, kStateFocus},
        {"edit box without the focus has no caret", 132, 30, 148, 42, kText},
    };
    for (const Box& box : changed) ExpectBox(box);
    EXPECT_EQ(At(20, 20), kPanel);  // ButtonNext is disabled at the maximum and has no "_e" picture

    // Once shown, the modal panel covers (210, 150), which was bare panel before.
    dialog->SetVisible(1);
    Frame(1800);
    ExpectBox({"modal panel", 200, 140, 240, 170, kDialog});
}
