#pragma once
// The creation record of every GUI control, and the callback kinds a control can carry.
//
// A builder keeps one record, resets it per control, fills the fields it needs and hands it to
// the control's constructor. String fields are borrowed: the control copies what it keeps.

#include <cstdint>
#include <functional>

class Control;

// Pointer callbacks: control, button (0 left, 1 middle, 2 right), client x, y.
using MouseButtonCallback = std::function<void(Control*, int32_t, int32_t, int32_t)>;
// Move callback: control, client x, y.
using MoveCallback = std::function<void(Control*, int32_t, int32_t)>;
// Key callbacks: a negative status means the key was not handled.
using KeyCallback = std::function<int32_t(Control*, uint16_t)>;
using CharacterCallback = std::function<int32_t(Control*, uint8_t)>;
// Notifications (hide, show, click, text changed, value changed, selection changed).
using ControlCallback = std::function<void(Control*)>;

struct ControlParams {
    explicit ControlParams(const char* name = nullptr);
    ~ControlParams() = default;

    // Stores the name and restores every other field to its default.
    void Reset(const char* name);
    void SetDefaults();

    const char* Name = nullptr;
    int32_t Focusable = 0;
    int32_t Enabled = 1;
    int32_t Visible = 1;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    const char* Text = nullptr;
    int32_t Checked = 0;
    int32_t CursorShape = 0;
    int32_t Font = 0;
    int32_t ModalResult = 0;
    int32_t TextureReleaseLevel = -1;
    int32_t TexturePreload = 1;
    const char* ImageName = nullptr;
    int32_t Group = 0;
    // Two ints (x, y) relative to the control's top-left corner, or null.
    const int32_t* TextOffset = nullptr;
    int32_t AlignH = 1;
    int32_t AlignV = 1;
    uint32_t Color = 0xB4B4B4;
    uint32_t PressedColor = 0xFFFFFF;
    uint32_t DisabledColor = 0x646464;
    int32_t Columns = 10;
    MouseButtonCallback MouseDownCallback;
    MouseButtonCallback MouseUpCallback;
    MoveCallback MouseMoveCallback;
    KeyCallback KeyDownCallback;
    KeyCallback KeyUpCallback;
    CharacterCallback CharCallback;
    ControlCallback HideCallback;
    ControlCallback ShowCallback;
    ControlCallback ClickCallback;
    ControlCallback TextChangedCallback;
    ControlCallback ChangeCallback;
    uint16_t KeyCode = 13;
    int32_t Movable = 1;
    const char* PrevButtonImage = nullptr;
    const char* NextButtonImage = nullptr;
    int32_t MaxValue = 100;
    int32_t Value = 0;
    int32_t Vertical = 1;
    const char* SliderImage = nullptr;
    const char* BarImage = nullptr;
    const char* HighlightImage = nullptr;
    // Margins top, bottom, left, right of a list's text area, then the back-panel-over-text flag.
    int32_t ListLayout[5] = {0, 0, 0, 0, 0};
    const char* SelectionImage = nullptr;
    ControlCallback SelectCallback;
    int32_t Segments = 10;
    // Sound ids; a reset takes the well-known ids of "menu_click_misc", "default_type",
    // "default_slide" and "default_select" as they stand then (-1 plays nothing).
    int32_t ClickSound = -1;
    int32_t TypeSound = -1;
    int32_t SlideSound = -1;
    int32_t SelectSound = -1;

private:
    struct BlankTag {};
    explicit ControlParams(BlankTag) {}
};
