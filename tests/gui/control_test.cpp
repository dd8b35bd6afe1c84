// The control base and the GUI manager: names and ids, press / hover / focus / modal routing,
// Tab traversal, radio groups, the image sizing rules and the dirty drawing.
#include "gui_env.h"

#include <cstring>

#include "gui/image_button.h"
#include "gui/panel.h"
#include "render/sprite_quad.h"

namespace {

// Box builds a plain Control from a fresh ControlParams record. Passing a log hooks the record's
// callbacks so each event is recorded under the given name. The focusable flag is copied straight
// into the record and defaults to 0.
std::unique_ptr<Control> Box(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, CallLog* log = nullptr,
                             int32_t focusable = 0) {
    ControlParams p(name);
    p.X = x;
    p.Y = y;
    p.Width = w;
    p.Height = h;
    p.Focusable = focusable;
    // The callbacks are hooked on the record before construction because the Control is built from
    // that record; the test later sees events only through the log.
    if (log != nullptr) LogCallbacks(&p, log, name);
    return std::make_unique<Control>(&p);
}

}  // namespace

TEST_F(GuiTest, UnnamedControlsCountUpAndNegativeSizesBecomeZero) {
    ControlParams p(nullptr);
    p.Width = -5;
    p.Height = -1;
    Control a(&p);
    // a and b share the one record p, so their names differ only because of the running counter
    // for unnamed controls.
    Control b(&p);
    Control c(nullptr);
    EXPECT_EQ(a.GetName(), "UnknownControl000");
    EXPECT_EQ(b.GetName(), "UnknownControl001");
    EXPECT_EQ(c.GetName(), "UnknownControl002");
    // Ids also rise by one per construction, in step with the generated names: b comes one after
    // a.
    EXPECT_EQ(b.GetId(), a.GetId() + 1);
    EXPECT_EQ(a.GetWidth(), 0);
    EXPECT_EQ(a.GetHeight(), 0);
    // Without a record: hidden, disabled, not focusable, font and cursor shape -1.
    EXPECT_FALSE(c.IsVisible());
    EXPECT_FALSE(c.IsEnabled());
    EXPECT_EQ(c.GetFont(), -1);
    EXPECT_EQ(c.GetCursorShape(), -1);
    EXPECT_EQ(c.GetClickSound(), -1);
}

// The record constructor looks the default sounds up by name, so these checks hold only when the
// fixture's application has registered them. EXPECT_GE confirms that the click-sound lookup found
// a real sound.
TEST_F(GuiTest, RecordDefaultsTakeTheWellKnownSounds) {
    ControlParams p("x");
    EXPECT_EQ(p.ClickSound, g_Application->FindSound("menu_click_misc"));
    EXPECT_EQ(p.TypeSound, g_Application->FindSound("default_type"));
    EXPECT_EQ(p.SlideSound, g_Application->FindSound("default_slide"));
    EXPECT_EQ(p.SelectSound, g_Application->FindSound("default_select"));
    EXPECT_GE(p.ClickSound, 0);
    EXPECT_EQ(p.Color, 0xB4B4B4u);
    EXPECT_EQ(p.KeyCode, 13);
    // Reset restores every field, not just the name: the width set to 7 reads 0 afterwards.
    p.Width = 7;
    p.Reset("y");
    EXPECT_EQ(p.Width, 0);
    EXPECT_STREQ(p.Name, "y");
}

// The two boxes overlap in 50..100 on both axes, and the later top-level control wins the hit test
// there. Moving to (10,10), which is inside first only, moves the hover and puts second back to
// normal.
TEST_F(GuiTest, LaterTopLevelControlTakesPointerEventsFirst) {
    CallLog log;
    Control* first = Register(Box("first", 0, 0, 100, 100, &log));
    Control* second = Register(Box("second", 50, 50, 100, 100, &log));
    Ready();
    EXPECT_EQ(Gui().OnMouseMove(60, 60), second);
    EXPECT_EQ(Gui().GetHoveredId(), second->GetId());
    EXPECT_EQ(Gui().OnMouseMove(10, 10), first);
    EXPECT_EQ(second->GetState(), kStateNormal);
    EXPECT_EQ(first->GetState(), kStateHovered);
    EXPECT_EQ(Gui().GetHoveredId(), first->GetId());
}

// Buttons 1 and 2 are hit-tested and reported as handled by the box, yet they set no pressed state
// or pressed id and fire no callback or sound. Ready runs on each pass so both buttons start from
// the same state.
TEST_F(GuiTest, RightAndMiddlePressesAreHandledWithoutPressing) {
    CallLog log;
    Control* box = Register(Box("box", 10, 10, 50, 50, &log));
    for (int32_t button : {1, 2}) {
        Ready();
        EXPECT_EQ(Gui().OnMouseDown(20, 20, button), box) << button;
        EXPECT_EQ(box->GetState(), kStateNormal);
        EXPECT_EQ(Gui().GetPressedId(), -1);
    }
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(PlayedSounds().empty());
}

TEST_F(GuiTest, ClickOrderAndReleaseOutside) {
    CallLog log;
    Control* box = Register(Box("box", 10, 10, 50, 50, &log));
    Control* other = Register(Box("other", 100, 10, 50, 50, &log));
    // Press and release over the control: sound, click, then mouse up.
    Ready();
    // While the left button is held, the box is pressed and its checked value reads 1; after
    // release it reads 0.
    EXPECT_EQ(Gui().OnMouseDown(20, 20, 0), box);
    EXPECT_EQ(box->GetState(), kStatePressed);
    EXPECT_EQ(box->GetChecked(), 1);
    EXPECT_EQ(Gui().OnMouseUp(21, 22, 0), box);
    // The expected order is the down callback, the click, the up callback, then a move replayed at
    // the release point; that replayed move is what hovers the box again.
    EXPECT_EQ(log.events, (std::vector<std::string>{"box:down0@20,20", "box:click", "box:up0@21,22", "box:move"}));
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"menu_click_misc"});
    // The click sound is placed at the release point's x, 21, not at the press point's x, 20.
    EXPECT_FLOAT_EQ(PlayedPositions()[0].x, 21.0f);
    EXPECT_EQ(box->GetState(), kStateHovered);  // the replayed move hovers it again
    EXPECT_EQ(box->GetChecked(), 0);
    // Press, drag onto the other control, release there: no click, no sound; the other is hovered.
    ForgetSounds();
    log.Clear();
    Gui().OnMouseDown(20, 20, 0);
    // While a control is pressed, moves report that control, so other gets no hover even though
    // (120,20) lies inside it.
    EXPECT_EQ(Gui().OnMouseMove(120, 20), box);  // every move goes to the pressed control
    EXPECT_EQ(other->GetState(), kStateNormal);
    Gui().OnMouseUp(120, 20, 0);
    // Releasing off the box gives no click. The move replayed after the release goes to other,
    // which is then hovered.
    EXPECT_EQ(log.events, (std::vector<std::string>{"box:down0@20,20", "box:move", "other:move"}));
    EXPECT_TRUE(PlayedSounds().empty());
    EXPECT_EQ(box->GetState(), kStateNormal);
    EXPECT_EQ(other->GetState(), kStateHovered);
    EXPECT_EQ(Gui().GetPressedId(), -1);
    EXPECT_EQ(Gui().GetHoveredId(), other->GetId());
}

// Keys go only to the focused control and do not bubble. When the focused parent has no key
// callback, OnKeyDown and OnChar both return nullptr.
TEST_F(GuiTest, FocusedControlKeepsKeysFromItsChildren) {
    CallLog log;
    Control* parent = Register(Box("parent", 0, 0, 200, 200, nullptr, 1));
    Control* child = Attach(parent, Box("child", 10, 10, 50, 50, &log, 1));
    Ready();
    child->SetFocus(1);
    EXPECT_EQ(Gui().OnKeyDown(65), child);
    EXPECT_EQ(log.events, std::vector<std::string>{"child:keydown65"});
    // Focus is exclusive: giving it to the parent takes it from the child.
    parent->SetFocus(1);
    EXPECT_FALSE(child->IsFocused());
    EXPECT_EQ(Gui().GetFocusedId(), parent->GetId());
    // The focused parent has no key callback: the key is not handled and the child never sees it.
    log.Clear();
    EXPECT_EQ(Gui().OnKeyDown(65), nullptr);
    EXPECT_EQ(Gui().OnChar('a'), nullptr);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(GuiTest, DisablingOrHidingAParentTakesFocusHoverAndPressAway) {
    // Each pass uses a fresh GUI from ResetGui: the first pass disables the parent and the second
    // hides it.
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "hide" : "disable");
        ResetGui();
        Control* parent = Register(Box("parent", 0, 0, 200, 200));
        Control* a = Attach(parent, Box("a", 10, 10, 50, 50, nullptr, 1));
        Control* b = Attach(parent, Box("b", 100, 10, 50, 50));
        Ready();
        a->SetFocus(1);
        // (110,20) lies only in b (x 100..150), so b is hovered while a keeps the focus.
        Gui().OnMouseMove(110, 20);
        ASSERT_EQ(Gui().GetHoveredId(), b->GetId());
        // Changing only the parent must still clear a's focus, b's hover and b's hovered state.
        if (hide) parent->SetVisible(0); else parent->SetEnabled(0);
        EXPECT_FALSE(a->IsFocused());
        EXPECT_EQ(Gui().GetFocusedId(), -1);
        EXPECT_EQ(Gui().GetHoveredId(), -1);
        EXPECT_EQ(b->GetState(), kStateNormal);
        if (hide) parent->SetVisible(1); else parent->SetEnabled(1);
        // After the parent is restored, (20,20) lands in a, so a becomes the pressed control.
        Gui().OnMouseDown(20, 20, 0);
        ASSERT_EQ(Gui().GetPressedId(), a->GetId());
        if (hide) parent->SetVisible(0); else parent->SetEnabled(0);
        EXPECT_EQ(Gui().GetPressedId(), -1);
        EXPECT_EQ(a->GetState(), kStateNormal);
        // A hidden or disabled subtree does not take the focus.
        a->SetFocus(1);
        EXPECT_FALSE(a->IsFocused());
    }
}

// Tab walks the flat list in attach order and stops only on controls that are focusable, visible
// and enabled. "plain" is not focusable and "hidden" is invisible.
TEST_F(GuiTest, TabTraversalOverTheFlatList) {
    Control* panel = Register(Box("panel", 0, 0, 300, 300));
    Control* one = Attach(panel, Box("one", 0, 0, 10, 10, nullptr, 1));
    Attach(panel, Box("plain", 20, 0, 10, 10));
    Control* two = Attach(panel, Box("two", 40, 0, 10, 10, nullptr, 1));
    Control* hidden = Attach(panel, Box("hidden", 60, 0, 10, 10, nullptr, 1));
    hidden->SetVisible(0);
    Control* three = Attach(panel, Box("three", 80, 0, 10, 10, nullptr, 1));
    Ready();
    // With nothing focused, the first Tab goes to the first candidate, one.
    EXPECT_EQ(Gui().OnKeyDown(9), one);
    EXPECT_EQ(Gui().OnKeyDown(9), two);
    EXPECT_EQ(Gui().OnKeyDown(9), three);  // the hidden one is skipped
    EXPECT_EQ(Gui().OnKeyDown(9), one);    // wraps
    // MoveFocus(0) steps backward; from one it wraps to the last candidate, three, and returns the
    // newly focused control.
    EXPECT_EQ(Gui().MoveFocus(0), three);  // backward wraps the other way
    // While a button is held down, Tab does nothing.
    Gui().OnMouseDown(85, 5, 0);
    ASSERT_EQ(Gui().GetPressedId(), three->GetId());
    EXPECT_EQ(Gui().OnKeyDown(9), nullptr);
    Gui().OnMouseUp(85, 5, 0);
    // With one focusable control the focus stays on it.
    one->SetEnabled(0);
    two->SetEnabled(0);
    EXPECT_EQ(Gui().OnKeyDown(9), nullptr);
    EXPECT_TRUE(three->IsFocused());
}

TEST_F(GuiTest, NamesAndIdsResolveAndClearDropsEveryId) {
    Control* panel = Register(Box("panel", 0, 0, 300, 300));
    Control* inner = Attach(panel, Box("inner", 0, 0, 100, 100));
    Control* deep = Attach(inner, Box("deep", 0, 0, 10, 10, nullptr, 1));
    // FindControl and FindById reach nested controls. FindIndex counts only top-level entries, so
    // deep gives -1. FindChild searches below the control and does not match the control itself.
    EXPECT_EQ(Gui().FindControl("deep"), deep);
    EXPECT_EQ(Gui().FindIndex("panel"), 0);
    EXPECT_EQ(Gui().FindIndex("deep"), -1);
    EXPECT_EQ(Gui().FindById(deep->GetId()), deep);
    EXPECT_EQ(panel->FindChild("deep"), deep);
    EXPECT_EQ(panel->FindChild("panel"), nullptr);
    // The flat list is depth-first in attach order: panel, then inner, then deep.
    EXPECT_EQ(Gui().GetFlatList(), (std::vector<Control*>{panel, inner, deep}));
    Ready();
    deep->SetFocus(1);
    Gui().OnMouseMove(5, 5);
    Gui().OnMouseDown(5, 5, 0);
    // Clear must drop every tracked control and id so that all the getters below return nullptr or
    // -1.
    Gui().Clear();
    EXPECT_EQ(Gui().GetFocusedControl(), nullptr);
    EXPECT_EQ(Gui().GetHoveredControl(), nullptr);
    EXPECT_EQ(Gui().GetPressedControl(), nullptr);
    EXPECT_EQ(Gui().GetModalControl(), nullptr);
    EXPECT_EQ(Gui().GetFocusedId(), -1);
    EXPECT_EQ(Gui().GetPressedId(), -1);
    // A new GUI works at once: a stale pressed id cannot hold input.
    Control* fresh = Register(Box("fresh", 0, 0, 50, 50));
    EXPECT_EQ(Gui().OnMouseDown(5, 5, 0), fresh);
}

TEST_F(GuiTest, StalePressedIdDoesNotBlockInput) {
    Control* panel = Register(Box("panel", 0, 0, 300, 300));
    Ready();
    Gui().OnMouseDown(5, 5, 0);
    ASSERT_EQ(Gui().GetPressedId(), panel->GetId());
    Gui().Clear();  // the raw id is left as it was
    Control* fresh = Register(Box("fresh", 0, 0, 50, 50));
    // The press still reaches the new control and replaces the leftover raw pressed id with the
    // new control's id.
    EXPECT_EQ(Gui().OnMouseDown(5, 5, 0), fresh);
    EXPECT_EQ(Gui().GetPressedId(), fresh->GetId());
}

TEST_F(GuiTest, AddChildRefusals) {
    Control* panel = Register(Box("panel", 0, 0, 300, 300));
    // AddChild returns -1 for a null pointer and for a PlainPanel. A refused child is not taken,
    // so the unique_ptr still holds it after std::move.
    EXPECT_EQ(panel->AddChild(std::unique_ptr<Control>()), -1);
    auto modal = std::make_unique<PlainPanel>(nullptr);
    EXPECT_EQ(panel->AddChild(std::move(modal)), -1);
    EXPECT_NE(modal, nullptr);  // refused: the caller keeps it
    EXPECT_EQ(panel->GetChildren().GetCount(), 0);
    // Children added before registration reach the flat list with their parent.
    auto outer = Box("outer", 0, 0, 10, 10);
    Control* leaf = Attach(outer.get(), Box("leaf", 0, 0, 5, 5));
    Register(std::move(outer));
    EXPECT_EQ(Gui().GetFlatList().back(), leaf);
}

TEST_F(GuiTest, ModalPanelCapturesInputAndReleasesTheHeldButton) {
    CallLog log;
    Control* button = Register(Box("button", 0, 0, 100, 100, &log));
    ControlParams p("dialog");
    p.X = 200;
    p.Y = 200;
    p.Width = 200;
    p.Height = 200;
    LogCallbacks(&p, &log, "dialog");
    // dialog is registered hidden and shows only through SetVisible. ok's ModalResult of 7 is what
    // closes the dialog when ok is clicked.
    PlainPanel* dialog = Register(std::make_unique<PlainPanel>(&p));
    ControlParams okParams("ok");
    okParams.X = 10;
    okParams.Y = 10;
    okParams.Width = 50;
    okParams.Height = 20;
    okParams.ModalResult = 7;
    Control* ok = Attach(dialog, std::make_unique<Control>(&okParams));
    EXPECT_FALSE(dialog->IsVisible());
    // The pointer rests over "ok" while a button outside is held down.
    Ready();
    // The dialog sits at 200, and ok covers 10..60 by 10..30 inside it, so (215,215) is over ok.
    // That lets showing the dialog hover ok from the cursor position alone, without any move
    // event.
    Cursor().SetPosition(215, 215);
    Gui().OnMouseDown(10, 10, 0);
    ASSERT_EQ(Gui().GetPressedId(), button->GetId());
    log.Clear();
    // Showing the modal panel cancels the held press on button without clicking it and makes the
    // dialog the modal control.
    dialog->SetVisible(1);
    EXPECT_EQ(Gui().GetModalId(), dialog->GetId());
    EXPECT_EQ(button->GetState(), kStateNormal);
    EXPECT_EQ(Gui().GetPressedId(), -1);
    EXPECT_EQ(ok->GetState(), kStateHovered);
    EXPECT_EQ(log.events, std::vector<std::string>{"dialog:show"});  // no click of the button
    EXPECT_TRUE(PlayedSounds().empty());
    // Outside the dialog nothing answers.
    EXPECT_EQ(Gui().OnMouseDown(10, 10, 0), nullptr);
    // A second modal panel cannot show meanwhile.
    PlainPanel* other = Register(std::make_unique<PlainPanel>(&p));
    other->SetVisible(1);
    EXPECT_FALSE(other->IsVisible());
    // Clicking "ok" closes the dialog with its result.
    log.Clear();
    // (220,220) is ok's local (20,20), inside its 50 by 20 area, so press and release make a
    // click.
    Gui().OnMouseDown(220, 220, 0);
    Gui().OnMouseUp(220, 220, 0);
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_EQ(dialog->GetReceivedResult(), 7);
    EXPECT_EQ(Gui().GetModalId(), -1);
    EXPECT_EQ(log.events, std::vector<std::string>{"dialog:hide"});
    // With no modal panel left, the second panel can now show.
    other->SetVisible(1);
    EXPECT_TRUE(other->IsVisible());
}

// Radio buttons are exclusive by Group value across the whole GUI, not per parent. a and b sit in
// different panels but share group 5, while c in group 6 is unaffected.
TEST_F(GuiTest, RadioGroupsSpanPanels) {
    auto radio = [&](Control* parent, const char* name, int32_t group, int32_t x) {
        ControlParams p(name);
        p.X = x;
        p.Width = 20;
        p.Height = 20;
        p.Group = group;
        return Attach(parent, std::make_unique<RadioButton>(&p));
    };
    Control* left = Register(Box("left", 0, 0, 100, 100));
    Control* right = Register(Box("right", 200, 0, 100, 100));
    RadioButton* a = radio(left, "a", 5, 0);
    RadioButton* b = radio(right, "b", 5, 0);
    RadioButton* c = radio(right, "c", 6, 40);
    Ready();
    c->SetChecked(1);
    a->SetChecked(1);
    EXPECT_EQ(a->GetChecked(), 1);
    b->SetChecked(1);
    EXPECT_EQ(a->GetChecked(), 0);
    EXPECT_EQ(b->GetChecked(), 1);
    EXPECT_EQ(c->GetChecked(), 1);
    // Unchecking a checked radio button changes nothing.
    b->SetChecked(0);
    EXPECT_EQ(b->GetChecked(), 1);
    // By the mouse: a press selects it with the focus, sound and callbacks.
    CallLog log;
    // The callbacks are hooked onto the existing control here, not onto a record.
    LogCallbacks(a, &log, "a");
    // (5,5) is inside a. For a radio button the click fires before the down callback, whereas a
    // plain control clicks only on release.
    Gui().OnMouseDown(5, 5, 0);
    EXPECT_EQ(a->GetChecked(), 1);
    EXPECT_EQ(b->GetChecked(), 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"a:click", "a:down0@5,5"}));
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"menu_click_misc"});
}

// With no size requested, Create takes the image's 40 by 30. The fixed control asks for 80 by 60,
// which registers a second texture with its own handle, so the count is 2.
TEST_F(GuiTest, CreateTakesTheImageSizeOrRegistersTheRequestedSize) {
    WritePicture("pic.png", 40, 30, 0xFF00FF00u);
    ControlParams p("auto");
    p.ImageName = "pic.png";
    Control* sized = Register(std::make_unique<Control>(&p));
    Ready();
    ASSERT_EQ(sized->Create(), 0);
    EXPECT_EQ(sized->GetWidth(), 40);
    EXPECT_EQ(sized->GetHeight(), 30);
    const int32_t handle = sized->GetImageIndex();
    p.Reset("fixed");
    p.ImageName = "pic.png";
    p.Width = 80;
    p.Height = 60;
    Control* fixed = Register(std::make_unique<Control>(&p));
    ASSERT_EQ(fixed->Create(), 0);
    EXPECT_NE(fixed->GetImageIndex(), handle);
    EXPECT_EQ(Textures().GetCount(), 2);
}

TEST_F(GuiTest, DrawingQueuesOnlyVisibleControlsAndRebuildsOnlyWhenDirty) {
    WritePicture("pic.png", 16, 16, 0xFFFF0000u);
    ControlParams p("parent");
    p.ImageName = "pic.png";
    Control* parent = Register(std::make_unique<Control>(&p));
    p.Reset("child");
    p.ImageName = "pic.png";
    p.X = 4;
    Control* child = Attach(parent, std::make_unique<Control>(&p));
    Ready();
    ASSERT_EQ(Gui().CreateAll(), 0);
    // Alpha multiplies down the tree: 0.5 for the parent times 0.5 for the child gives 0.25.
    parent->SetAlpha(0.5f);
    child->SetAlpha(0.5f);
    RenderFrame();
    ASSERT_EQ(g_Application->GetQueuedQuads().size(), 2u);
    EXPECT_FLOAT_EQ(child->GetEffectiveAlpha(), 0.25f);
    // The child's vertices carry alpha 63 (trunc 255 x 0.25) and sit at x 4 - 0.5.
    uint8_t* data = nullptr;
    // An offset of 0 and a size of 0 map the buffer from its start; the four vertices are copied
    // out before Unlock.
    ASSERT_GE(child->GetVertexBuffer()->Lock(0, 0, &data, 0), 0);
    VertexScreen v[4];
    std::memcpy(v, data, sizeof(v));
    child->GetVertexBuffer()->Unlock();
    EXPECT_EQ(v[0].diffuse >> 24, 63u);
    // v[1] is the top-left corner and v[0] the bottom-left, so for a 16-high image at y 0 the
    // bottom edge is 16 - 0.5 = 15.5.
    EXPECT_FLOAT_EQ(v[1].x, 3.5f);
    EXPECT_FLOAT_EQ(v[1].y, -0.5f);
    EXPECT_FLOAT_EQ(v[0].y, 15.5f);
    // A frame without changes locks no buffer.
    device->ClearCallLog();
    RenderFrame();
    for (const auto& record : device->GetCallLog()) EXPECT_NE(record.name, "VertexBuffer::Lock");
    // A hidden parent draws neither itself nor its child.
    parent->SetVisible(0);
    RenderFrame();
    EXPECT_TRUE(g_Application->GetQueuedQuads().empty());
}

