// The drawn cursor: hotspot placement, frame animation, shapes and alpha; and a panel driven
// end to end by the window's message records.
#include "gui_env.h"

#include <cstring>

#include "fixtures/sprite_sheet_builder.h"
#include "gui/edit_box.h"
#include "gui/image_button.h"
#include "gui/panel.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "render/sprite_quad.h"

namespace {

// ReadQuad copies the first four vertices out of a buffer. For a null buffer or a failed lock it
// returns zero-initialised vertices, so the checks fail instead of reading bad memory.
std::array<VertexScreen, 4> ReadQuad(gfx::VertexBuffer* buffer) {
    std::array<VertexScreen, 4> v{};
    uint8_t* data = nullptr;
    if (buffer != nullptr && buffer->Lock(0, 0, &data, 0) >= 0) {
        std::memcpy(v.data(), data, sizeof(VertexScreen) * 4);
        buffer->Unlock();
    }
    return v;
}

}  // namespace

class CursorTest : public GuiTest {
protected:
    // A one-row sprite sheet of `frames` frames of 16 x 16.
    void WriteShape(const std::string& base, int32_t frames) {
        SpriteSheetBuilder sheet;
        sheet.frameWidth = 16;
        sheet.frameHeight = 16;
        SpriteSheetPart part;
        // Frame i starts at x i times 16 on row 0; the third value is 0 for every frame.
        for (int32_t i = 0; i < frames; ++i) part.frames.push_back({i * 16, 0, 0});
        sheet.parts.push_back(part);
        // The sheet descriptor goes to DATA/<base>.DAT and the image to <base>_part00.png, 16
        // times frames wide.
        folders->WriteExe("DATA/" + base + ".DAT", sheet.Build());
        WritePicture(base + "_part00.png", 16 * frames, 16, 0xFFFFFFFFu);
    }
    // The shapes register as indices 0 to 3 in this order, and the tests depend on that: 1 is the
    // five-frame gear, 2 is quest, 3 is mouse02.
    void WriteStandardShapes() {
        WriteShape("mouse01", 1);
        WriteShape("mouse01_gear", 5);
        WriteShape("mouse01_quest", 1);
        WriteShape("mouse02", 1);
        Cursor().RegisterStandardShapes();
        ASSERT_EQ(Cursor().CreateDeviceObjects(), 0);
    }
};

TEST_F(CursorTest, QuadSitsAtThePointerMinusTheHotspot) {
    WriteStandardShapes();
    EXPECT_EQ(Cursor().GetShape(), 0);
    EXPECT_EQ(Cursor().GetDefaultShape(), 0);
    EXPECT_EQ(Cursor().GetWidth(), 16);
    // The expected corners, (96.5,47.5) and (112.5,63.5), match the pointer minus a 3 by 2 hotspot
    // with the same -0.5 offset that controls use; the far corner is 16 further on each axis.
    Cursor().SetPosition(100, 50);
    // Retiring the batch empties the queue, so the count checked afterwards covers only the
    // cursor's quad.
    g_Application->RetireQuadBatch();
    ASSERT_EQ(Cursor().Update(1000, device.get()), 0);
    const auto v = ReadQuad(Cursor().GetVertexBuffer());
    EXPECT_FLOAT_EQ(v[1].x, 96.5f);
    EXPECT_FLOAT_EQ(v[1].y, 47.5f);
    EXPECT_FLOAT_EQ(v[2].x, 112.5f);
    EXPECT_FLOAT_EQ(v[2].y, 63.5f);
    ASSERT_EQ(g_Application->GetQueuedQuads().size(), 1u);
    EXPECT_EQ(g_Application->GetQueuedQuads()[0]->statePreset, 0);
    // Alpha: out of range ignored, 0 keeps the quad queued but invisible.
    Cursor().SetAlpha(1.5f);
    EXPECT_FLOAT_EQ(Cursor().GetAlpha(), 1.0f);
    Cursor().SetAlpha(0.0f);
    g_Application->RetireQuadBatch();
    Cursor().Update(1010, device.get());
    EXPECT_EQ(ReadQuad(Cursor().GetVertexBuffer())[0].diffuse >> 24, 0u);
    EXPECT_EQ(g_Application->GetQueuedQuads().size(), 1u);
    // No device: failure and nothing queued.
    EXPECT_NE(Cursor().Update(1020, nullptr), 0);
}

TEST_F(CursorTest, GearShapeAdvancesOneFrameAfterTheInterval) {
    WriteStandardShapes();
    Cursor().SetShape(1);
    // The steps show a frame advancing once 31 ms have passed since the last advance (1031, 1062).
    // A long gap still advances only one frame (5000 gives 3), and after the fifth frame, 4, the
    // count wraps to 0.
    const std::vector<std::pair<uint32_t, int32_t>> steps = {
        {1000, 0}, {1030, 0}, {1031, 1}, {1050, 1}, {1062, 2}, {5000, 3}, {5031, 4}, {5062, 0}};
    for (const auto& [time, frame] : steps) {
        Cursor().Update(time, device.get());
        EXPECT_EQ(Cursor().GetFrame(), frame) << time;
    }
    // SetFrame with an index out of range, 7 or -2, resets the frame to 0.
    Cursor().SetFrame(7);
    EXPECT_EQ(Cursor().GetFrame(), 0);
    Cursor().SetFrame(-2);
    EXPECT_EQ(Cursor().GetFrame(), 0);
}

TEST_F(CursorTest, DefaultShapeRules) {
    WriteStandardShapes();
    // FindShapeIndex matches a full file name or a part of a name such as "quest"; the empty
    // string matches nothing.
    EXPECT_EQ(Cursor().GetShapes().FindShapeIndex("mouse02.png"), 3);
    EXPECT_EQ(Cursor().GetShapes().FindShapeIndex("quest"), 2);
    EXPECT_EQ(Cursor().GetShapes().FindShapeIndex(""), -1);
    // SetShape(-1) shows the default shape, which is 0 here.
    Cursor().SetShape(-1);
    EXPECT_EQ(Cursor().GetShape(), 0);
    Cursor().SetDefaultShape(3);  // the old default was shown: the new one shows
    EXPECT_EQ(Cursor().GetShape(), 3);
    Cursor().SetShape(2);
    Cursor().SetDefaultShape(0);  // the default was not shown: the shape stays
    EXPECT_EQ(Cursor().GetShape(), 2);
    Cursor().SetShape(-1);
    EXPECT_EQ(Cursor().GetShape(), 0);
    // A hovered or pressed control shows its shape; leaving it brings the default back.
    ControlParams p("gear");
    p.Width = 50;
    p.Height = 50;
    p.CursorShape = 1;
    Register(std::make_unique<Control>(&p));
    Ready();
    Gui().OnMouseMove(10, 10);
    EXPECT_EQ(Cursor().GetShape(), 1);
    Gui().OnMouseMove(100, 100);
    EXPECT_EQ(Cursor().GetShape(), 0);
}

TEST_F(CursorTest, MissingShapeImageDrawsNothing) {
    // The image for this shape is never written, so the cursor's width stays 0 and no queued quad
    // carries a texture.
    Cursor().GetShapes().AddShape("nothing.png", 1, 3, 2, -1);
    Cursor().SetShape(0);
    Cursor().CreateDeviceObjects();
    EXPECT_EQ(Cursor().GetWidth(), 0);
    g_Application->RetireQuadBatch();
    Cursor().Update(1000, device.get());
    for (const auto& quad : g_Application->GetQueuedQuads()) EXPECT_EQ(quad->texture, nullptr);
}

// A dialog driven through the window's message queue, as the application's message handler
// feeds the GUI: every mouse message moves the cursor, buttons are 0 left, 1 middle, 2 right.
TEST_F(CursorTest, PanelDrivenByWindowMessages) {
    const int32_t font = AddFont("font10", 10, 12);
    platform::Window* window = platform::CreateWindow("gui", 320, 240, platform::WindowOptions{false, false});
    ASSERT_NE(window, nullptr);
    // The procedure unpacks x and y from lParam for every message, though only the mouse cases use
    // them. Left maps to button 0 and right to button 2; all other kinds fall to the default
    // procedure.
    window->SetProcedure([this](const platform::Message& m) -> platform::MessageResult {
        const int32_t x = platform::PointX(m.lParam);
        const int32_t y = platform::PointY(m.lParam);
        switch (m.kind) {
            case platform::MessageKind::MouseMove: Cursor().SetPosition(x, y); Gui().OnMouseMove(x, y); break;
            case platform::MessageKind::LeftButtonDown: Cursor().SetPosition(x, y); Gui().OnMouseDown(x, y, 0); break;
            case platform::MessageKind::LeftButtonUp: Cursor().SetPosition(x, y); Gui().OnMouseUp(x, y, 0); break;
            case platform::MessageKind::RightButtonDown: Cursor().SetPosition(x, y); Gui().OnMouseDown(x, y, 2); break;
            case platform::MessageKind::RightButtonUp: Cursor().SetPosition(x, y); Gui().OnMouseUp(x, y, 2); break;
            case platform::MessageKind::KeyDown: Gui().OnKeyDown(static_cast<uint16_t>(m.wParam)); break;
            case platform::MessageKind::KeyUp: Gui().OnKeyUp(static_cast<uint16_t>(m.wParam)); break;
            case platform::MessageKind::Char: Gui().OnChar(static_cast<uint8_t>(m.wParam)); break;
            default: return platform::DefaultWindowProcedure(m);
        }
        return 0;
    });
    auto post = [&](platform::MessageKind kind, platform::WParam w, platform::LParam l) {
        platform::PostMessage(window, kind, w, l);
    };
    // pump dispatches until the queue is empty, so the checks after it see every posted message
    // handled in posting order.
    auto pump = [] {
        platform::Message m;
        while (platform::PollMessage(&m)) platform::DispatchMessage(m);
    };

    ControlParams p("dialog");
    p.Width = 300;
    p.Height = 200;
    // Movable is 0, and the last check confirms the dialog's X stays 0 after all the clicks.
    p.Movable = 0;
    Panel* dialog = Register(std::make_unique<Panel>(&p));
    p.Reset("name");
    p.X = 10;
    p.Y = 10;
    p.Width = 200;
    p.Height = 20;
    p.Font = font;
    p.Focusable = 1;
    EditBox* name = Attach(dialog, std::make_unique<EditBox>(&p));
    p.Reset("ok");
    p.X = 10;
    p.Y = 100;
    p.Width = 80;
    p.Height = 30;
    p.Focusable = 1;
    std::vector<std::string> clicks;
    // Each click appends "name:text" for the clicked control, which lets the checks count the
    // clicks and see which control made them.
    p.ClickCallback = [&](Control* c) { clicks.push_back(c->GetName() + ":" + c->GetText()); };
    p.Text = "OK";
    ImageButton* ok = Attach(dialog, std::make_unique<ImageButton>(&p));
    Ready();

    // (20,15) lies in the edit box (10..210 by 10..30), so the click gives it the focus before the
    // characters arrive.
    post(platform::MessageKind::MouseMove, 0, platform::MakePointParam(20, 15));
    post(platform::MessageKind::LeftButtonDown, platform::kMouseFlagLeft, platform::MakePointParam(20, 15));
    post(platform::MessageKind::LeftButtonUp, 0, platform::MakePointParam(20, 15));
    for (uint8_t c : std::vector<uint8_t>{'A', 'n', 'n', 0xE0}) post(platform::MessageKind::Char, c, 0);
    post(platform::MessageKind::KeyDown, 8, platform::kKeyRepeatCountOne);
    post(platform::MessageKind::Char, 8, 0);
    pump();
    EXPECT_EQ(Cursor().GetX(), 20);
    EXPECT_TRUE(name->IsFocused());
    // Four characters plus a key-down and a character of code 8 are expected to leave the three
    // letters "Ann".
    EXPECT_STREQ(name->GetText(), "Ann");
    // Tab to the button, Enter clicks it; then a mouse click on it clicks again.
    post(platform::MessageKind::KeyDown, 9, platform::kKeyRepeatCountOne);
    post(platform::MessageKind::KeyDown, 13, platform::kKeyRepeatCountOne);
    post(platform::MessageKind::KeyUp, 13, platform::kKeyFlagReleased);
    pump();
    EXPECT_TRUE(ok->IsFocused());
    EXPECT_EQ(clicks, std::vector<std::string>{"ok:OK"});
    post(platform::MessageKind::MouseMove, 0, platform::MakePointParam(30, 110));
    // The right press and release over ok add no click, so clicks still holds a single entry when
    // the left press arrives.
    post(platform::MessageKind::RightButtonDown, platform::kMouseFlagRight, platform::MakePointParam(30, 110));
    post(platform::MessageKind::RightButtonUp, 0, platform::MakePointParam(30, 110));
    post(platform::MessageKind::LeftButtonDown, platform::kMouseFlagLeft, platform::MakePointParam(30, 110));
    pump();
    EXPECT_EQ(ok->GetState(), kStatePressed);
    // The release at (31,111) is still inside ok (10..90 by 100..130), so it makes the second
    // click and ok ends up hovered.
    post(platform::MessageKind::LeftButtonUp, 0, platform::MakePointParam(31, 111));
    pump();
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_EQ(ok->GetState(), kStateHovered);
    EXPECT_EQ(dialog->GetX(), 0);
    platform::DestroyWindow(window);
    platform::DiscardMessages();
}
