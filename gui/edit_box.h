#pragma once
// One-line text entry: a label that takes the keyboard focus when clicked, appends typed
// characters (Windows-1251 bytes) while they fit its width, deletes with Backspace and shows a
// blinking "|" caret. KeyBindBox captures one key or mouse button and shows its name.

#include <string>

#include "gui/text_label.h"

// Pseudo key codes of the mouse buttons in a key binding.
constexpr uint16_t kKeyMouseLeft = 0xFF00;
constexpr uint16_t kKeyMouseMiddle = 0xFF01;
constexpr uint16_t kKeyMouseRight = 0xFF02;

class EditBox : public TextLabel {
public:
    explicit EditBox(const ControlParams* params);

    int32_t Create() override;
    int32_t Render(uint32_t time, gfx::Device* device) override;
    int32_t UpdateContent() override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnKeyDown(uint16_t key) override;
    Control* OnChar(uint8_t character) override;

    int32_t IsCaretVisible() const { return caretVisible; }
    uint32_t GetCaretBlinkTime() const { return caretBlinkTime; }
    void SetCaretBlinkTime(uint32_t milliseconds) { caretBlinkTime = milliseconds; }

    ControlCallback TextChangedCallback;

protected:
    // Blink step of a draw at `time`.
    void Blink(uint32_t time);
    void PlayTypeSound(float x, float y) const;
    float CentreX() const { return static_cast<float>(absX) + static_cast<float>(width) / 2.0f; }
    float CentreY() const { return static_cast<float>(absY) + static_cast<float>(height) / 2.0f; }
    // The left press of an edit box: hover, the mouse-down callback, then the focus.
    Control* PressBox(int32_t x, int32_t y, int32_t button);
    int32_t CaretWidth() const;

    int32_t caretVisible = 0;
    uint32_t caretBlinkTime = 0;
    uint32_t lastBlinkTime = 0;
    int32_t typeSound = -1;
};

class KeyBindBox : public EditBox {
public:
    explicit KeyBindBox(const ControlParams* params);

    int32_t Render(uint32_t time, gfx::Device* device) override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnKeyDown(uint16_t key) override;
    Control* OnChar(uint8_t character) override;

    void SetKeyCode(uint16_t code);
    uint16_t GetKeyCode() const { return keyCode; }
    // Resets a code without a name to 0 (KeyCodeToName).
    void ClearKeyCode() { keyCode = 0; }

    ControlCallback ChangeCallback;

private:
    uint16_t keyCode = 0;
};

// The name of the box's key code (at most 12 characters); a code without a name resets the
// box's code to 0 and gives "none".
std::string KeyCodeToName(KeyBindBox* box);
// The name of a code by the same table; empty for a code without a name.
std::string KeyName(uint16_t code);
