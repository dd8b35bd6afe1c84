// Labels, the edit box and the key-binding box: auto sizing, clicks on the press, typing
// within the width, Backspace, the caret blink and key capture.
#include "gui_env.h"

#include "gui/edit_box.h"
#include "gui/text_label.h"
#include "render/sprite_quad.h"

namespace {

// A width of 0 leaves the label auto-sized, so the height stays 0 as well; any other width gets a
// fixed 20-pixel height. For example, LabelParams("fixed", font, 100) asks for 100 by 20.
ControlParams LabelParams(const char* name, int32_t font, int32_t width = 0) {
    ControlParams p(name);
    p.Font = font;
    p.Width = width;
    p.Height = width != 0 ? 20 : 0;
    return p;
}

}  // namespace

// With font20's 20-pixel columns, an auto-sized label measures its column count times 20. The
// default 10 columns give 200 by 24 and cut the 15 characters to 10, and 12 columns give 240. A
// label with a fixed width of 100 keeps its width and its whole text.
TEST_F(GuiTest, AutoSizedLabelMeasuresColumnsAndCutsItsText) {
    const int32_t font = AddFont("font20", 20, 24);
    ControlParams p = LabelParams("label", font);
    p.Text = "ABCDEFGHIJKLMNO";  // 15 characters
    TextLabel* label = Register(std::make_unique<TextLabel>(&p));
    p = LabelParams("fixed", font, 100);
    p.Text = "ABCDEFGHIJKLMNO";
    TextLabel* fixed = Register(std::make_unique<TextLabel>(&p));
    Ready();
    EXPECT_EQ(label->GetWidth(), 200);
    EXPECT_EQ(label->GetHeight(), 24);
    EXPECT_STREQ(label->GetText(), "ABCDEFGHIJ");
    // SetText restores all 15 characters before the column count changes. The width follows
    // SetColumns at once, but the cut text is checked only after a rendered frame.
    label->SetText("ABCDEFGHIJKLMNO");
    label->SetColumns(12);
    EXPECT_EQ(label->GetWidth(), 240);
    RenderFrame();
    EXPECT_STREQ(label->GetText(), "ABCDEFGHIJKL");
    EXPECT_EQ(fixed->GetWidth(), 100);
    EXPECT_STREQ(fixed->GetText(), "ABCDEFGHIJKLMNO");
    // A font that does not resolve leaves an auto-sized label 10 by 10.
    p = LabelParams("nofont", 9);
    // Create is called on this label alone, after Ready has already run for the others.
    TextLabel* none = Register(std::make_unique<TextLabel>(&p));
    none->Create();
    EXPECT_EQ(none->GetWidth(), 10);
    EXPECT_EQ(none->GetHeight(), 10);
}

// The recording device is rebuilt with a 256-pixel texture limit before the font is added. 40
// columns of 20 pixels would need 800, so the label drops to the most that fit: 12 columns make
// 240, while 13 would make 260.
TEST_F(GuiTest, AutoSizedLabelIsLimitedByTheTextureWidth) {
    gfx::Caps caps = gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal);
    caps.maxTextureWidth = 256;
    // The application lets go of the current device before the fixture's pointer is reassigned,
    // since that assignment destroys the old device.
    g_Application->SetDevice(nullptr);
    device = gfx::CreateRecordingDevice(gfx::PresentParameters{}, caps);
    g_Application->SetDevice(device.get());
    const int32_t font = AddFont("font20", 20, 24);
    ControlParams p = LabelParams("label", font);
    p.Columns = 40;
    TextLabel* label = Register(std::make_unique<TextLabel>(&p));
    label->Create();
    EXPECT_EQ(label->GetColumns(), 12);
    EXPECT_EQ(label->GetWidth(), 240);
}

// Both controls are 100 by 20, so (5,5) hits the label at Y 0 and (5,55) hits the link at Y 50.
TEST_F(GuiTest, LabelClicksOnThePress) {
    const int32_t font = AddFont("font10", 10, 12);
    CallLog log;
    ControlParams p = LabelParams("label", font, 100);
    LogCallbacks(&p, &log, "label");
    TextLabel* label = Register(std::make_unique<TextLabel>(&p));
    p = LabelParams("link", font, 100);
    p.Y = 50;
    LogCallbacks(&p, &log, "link");
    ClickableLabel* link = Register(std::make_unique<ClickableLabel>(&p));
    Ready();
    // The press alone returns the label and fires its click before the down callback. The label
    // turns hovered but never becomes the pressed control, so the later release only logs its up.
    EXPECT_EQ(Gui().OnMouseDown(5, 5, 0), label);
    EXPECT_EQ(log.events, (std::vector<std::string>{"label:click", "label:down0@5,5"}));
    EXPECT_EQ(label->GetState(), kStateHovered);
    EXPECT_EQ(Gui().GetPressedId(), -1);  // a label is never pressed
    log.Clear();
    Gui().OnMouseUp(5, 5, 0);
    EXPECT_EQ(log.events, std::vector<std::string>{"label:up0@5,5"});
    EXPECT_TRUE(PlayedSounds().empty());  // a plain label is silent
    // Only the ClickableLabel plays the click sound on the press and marks its content for redraw.
    Gui().OnMouseDown(5, 55, 0);
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"menu_click_misc"});
    EXPECT_EQ(link->GetState(), kStateHovered);
    EXPECT_TRUE(link->IsContentDirty());
}

// Text is accepted while the characters plus one more 10-pixel cell for the caret fit the width.
// In 45 pixels, three characters take 40 and a fourth would need 50.
TEST_F(GuiTest, EditBoxTypesWithinItsWidthAndDeletes) {
    const int32_t font = AddFont("font10", 10, 12);
    CallLog log;
    ControlParams p = LabelParams("name", font, 45);  // "|" is 10 wide: three characters fit
    p.Focusable = 1;
    LogCallbacks(&p, &log, "name");
    // Clearing the logged key callback leaves Backspace as the only key the box handles by itself,
    // until a callback is set later in the test.
    p.KeyDownCallback = nullptr;
    int32_t changes = 0;
    // Counts only accepted edits: after typing abcd it reads 3, because the refused d changes
    // nothing.
    p.TextChangedCallback = [&](Control*) { ++changes; };
    EditBox* box = Register(std::make_unique<EditBox>(&p));
    // Before Ready the box holds no text at all, and GetText returns null.
    EXPECT_EQ(box->GetText(), nullptr);
    Ready();
    // Unfocused: characters pass by.
    EXPECT_EQ(Gui().OnChar('a'), nullptr);
    // Pressing a focusable edit box takes the focus, but unlike a label it fires no click and
    // plays no sound.
    Gui().OnMouseDown(5, 5, 0);
    EXPECT_TRUE(box->IsFocused());
    EXPECT_EQ(log.events, std::vector<std::string>{"name:down0@5,5"});  // no click, no sound
    EXPECT_TRUE(PlayedSounds().empty());
    for (uint8_t c : {'a', 'b', 'c', 'd'}) EXPECT_EQ(Gui().OnChar(c), box);
    EXPECT_STREQ(box->GetText(), "abc");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(PlayedSounds().size(), 4u);  // the refused character still sounds
    // Sounds are placed at the box's centre: half of the 45-pixel width is 22.5.
    EXPECT_FLOAT_EQ(PlayedPositions()[0].x, 22.5f);
    // Characters below 32 are never inserted.
    EXPECT_EQ(Gui().OnChar(8), nullptr);
    EXPECT_EQ(Gui().OnChar(13), nullptr);
    // Windows-1251 bytes are characters like any other.
    box->SetText("");
    EXPECT_EQ(Gui().OnChar(0xC0), box);
    EXPECT_STREQ(box->GetText(), "\xC0");
    // Clears the typing sounds so the next check sees only the two Backspace presses.
    ForgetSounds();
    EXPECT_EQ(Gui().OnKeyDown(8), box);
    EXPECT_STREQ(box->GetText(), "");
    EXPECT_EQ(Gui().OnKeyDown(8), box);  // empty: the sound plays, nothing changes
    EXPECT_EQ(PlayedSounds(), (std::vector<std::string>{"default_type", "default_type"}));
    // Other keys need the key callback.
    EXPECT_EQ(Gui().OnKeyDown(13), nullptr);
    // A callback result of 0 marks the key handled and makes the box the receiver, while -1 passes
    // it on. So Enter is taken and 27 falls through.
    box->KeyDownCallback = [](Control*, uint16_t key) { return key == 13 ? 0 : -1; };
    EXPECT_EQ(Gui().OnKeyDown(13), box);
    EXPECT_EQ(Gui().OnKeyDown(27), nullptr);
}

TEST_F(GuiTest, NarrowBoxHoldsFewerCharactersThanAWideOne) {
    const int32_t font = AddFont("font10", 10, 12);
    // Each pair is a width and the characters it holds under the caret rule. 30 and 31 hold 2,
    // since 3 would need 40; 100 holds 9, since 9 plus the caret is exactly 100; 19 holds none,
    // since one character needs 20.
    for (const auto& [width, fits] : std::vector<std::pair<int32_t, size_t>>{{30, 2}, {31, 2}, {100, 9}, {19, 0}}) {
        // A fresh GUI for each width keeps focus and text from carrying over between rounds.
        ResetGui();
        ControlParams p = LabelParams("name", font, width);
        p.Focusable = 1;
        EditBox* box = Register(std::make_unique<EditBox>(&p));
        Ready();
        box->SetFocus(1);
        for (int i = 0; i < 20; ++i) Gui().OnChar('x');
        EXPECT_EQ(std::string(box->GetText()).size(), fits) << width;
    }
}

// The blink period starts at the 530 ms default and is set to 500 before Ready; frames rendered
// while unfocused keep the caret hidden.
TEST_F(GuiTest, CaretBlinksOnlyWhileFocused) {
    const int32_t font = AddFont("font10", 10, 12);
    ControlParams p = LabelParams("name", font, 100);
    p.Focusable = 1;
    EditBox* box = Register(std::make_unique<EditBox>(&p));
    EXPECT_EQ(box->GetCaretBlinkTime(), 530u);  // the platform default
    box->SetCaretBlinkTime(500);
    Ready();
    for (uint32_t t : {1000u, 1600u, 2200u}) RenderFrame(t);
    EXPECT_EQ(box->IsCaretVisible(), 0);  // unfocused: no blinking
    box->SetFocus(1);
    // The caret flips on the first frame more than 500 ms after its last flip. It is shown at 2300
    // and still at 2700, hidden at 2801, still hidden at 3301 (exactly 500 ms later), shown at
    // 3302 and hidden at 3900.
    const std::vector<std::pair<uint32_t, int32_t>> steps = {
        {2300, 1}, {2700, 1}, {2801, 0}, {3301, 0}, {3302, 1}, {3900, 0}};
    for (const auto& [time, visible] : steps) {
        RenderFrame(time);
        EXPECT_EQ(box->IsCaretVisible(), visible) << time;
    }
    // Unfocusing stops the blinking, so a frame long afterwards leaves the caret hidden, as it was
    // at 3900.
    box->SetFocus(0);
    RenderFrame(9000);
    EXPECT_EQ(box->IsCaretVisible(), 0);  // the phase it had stays
}

// Each case renders one frame and checks every queued glyph quad: the key name draws one quad per
// letter, and capturing draws only the caret. Only an enabled box with a nonzero key uses Color;
// no key, disabled, or capturing without a key all use DisabledColor.
TEST_F(GuiTest, KeyBindBoxTextTakesItsColourOnlyWhenEnabledWithAKey) {
    const int32_t font = AddFont("font10", 10, 12);
    constexpr uint32_t kColour = 0x00FF00;  // both the same in either byte order
    constexpr uint32_t kDisabled = 0x808080;
    struct Case {
        const char* what;
        uint16_t key;
        int32_t enabled;
        bool capturing;
        size_t glyphs;
        uint32_t colour;
    };
    const Case cases[] = {
        {"a key", 13, 1, false, 5, kColour},    // "enter"
        {"no key", 0, 1, false, 4, kDisabled},  // "none"
        {"disabled", 13, 0, false, 5, kDisabled},
        {"capturing with a key", 13, 1, true, 1, kColour},  // "|"
        {"capturing without a key", 0, 1, true, 1, kDisabled},
    };
    for (const Case& c : cases) {
        ResetGui();
        ControlParams p = LabelParams("bind", font, 200);
        p.Focusable = 1;
        p.KeyCode = c.key;
        p.Color = kColour;
        p.DisabledColor = kDisabled;
        KeyBindBox* box = Register(std::make_unique<KeyBindBox>(&p));
        Gui().CreateAll();
        // SetEnabled comes after the focus, and the assertion confirms each box ends focused
        // exactly when its case is capturing.
        if (c.capturing) box->SetFocus(1);
        box->SetEnabled(c.enabled);
        ASSERT_EQ(box->IsFocused(), c.capturing) << c.what;
        RenderFrame(100000);  // long after the last blink: the caret is in its visible phase
        const auto& quads = g_Application->GetQueuedQuads();
        ASSERT_EQ(quads.size(), c.glyphs) << c.what;
        for (const auto& quad : quads) {
            // Only the low 24 bits are compared, so the alpha byte of the vertex colour does not
            // matter.
            EXPECT_EQ(quad->vertices[0].diffuse & 0xFFFFFFu, c.colour) << c.what;
        }
    }
}

// A box built from null params reads "none"; a box bound to 13 reads "enter" and reserves at least
// 13 columns.
TEST_F(GuiTest, KeyBindBoxCapturesKeysAndButtons) {
    KeyBindBox empty(nullptr);
    EXPECT_STREQ(empty.GetText(), "none");
    const int32_t font = AddFont("font10", 10, 12);
    ControlParams p = LabelParams("bind", font, 200);
    p.Focusable = 1;
    p.KeyCode = 13;
    int32_t changes = 0;
    p.ChangeCallback = [&](Control*) { ++changes; };
    KeyBindBox* box = Register(std::make_unique<KeyBindBox>(&p));
    EXPECT_GE(box->GetColumns(), 13);
    EXPECT_STREQ(box->GetText(), "enter");
    Ready();
    // Pressing the box focuses it, which starts capture.
    Gui().OnMouseDown(5, 5, 0);
    ASSERT_TRUE(box->IsFocused());
    // Escape ends capture without changing the binding or firing ChangeCallback.
    EXPECT_EQ(Gui().OnKeyDown(27), box);  // Escape cancels
    EXPECT_FALSE(box->IsFocused());
    EXPECT_EQ(box->GetKeyCode(), 13);
    EXPECT_EQ(changes, 0);
    const std::vector<std::pair<uint16_t, const char*>> keys = {
        {65, "A"}, {116, "f5"}, {97, "numpad 1"}, {42, "print"}, {0xC0, "`"}, {3, "none"}};
    // Each key pressed while capturing becomes the new binding and ends capture at once. Code 3
    // has no name, so the text reads "none" and the code becomes 0.
    for (const auto& [key, name] : keys) {
        box->SetFocus(1);
        EXPECT_EQ(Gui().OnKeyDown(key), box);
        EXPECT_STREQ(box->GetText(), name) << key;
        EXPECT_FALSE(box->IsFocused());
    }
    EXPECT_EQ(box->GetKeyCode(), 0);  // a code without a name falls back to 0
    // While capturing, a click anywhere is the binding.
    box->SetFocus(1);
    // The click lies far outside the box yet is still delivered to it, and button 2 binds
    // kKeyMouseRight.
    EXPECT_EQ(Gui().OnMouseDown(900, 700, 2), box);
    EXPECT_STREQ(box->GetText(), "mouse right");
    EXPECT_EQ(box->GetKeyCode(), kKeyMouseRight);
    EXPECT_EQ(KeyName(kKeyMouseMiddle), "mouse middle");
    EXPECT_EQ(KeyName(123), "f12");
    EXPECT_EQ(KeyName(220), "|");
}
