#pragma once
// Buttons that show one of several pictures of one image by state: ImageButton (push button
// with hover "_h", pushed "_p", focus "_f" and disabled "_e" pictures), CheckBox (a press
// toggles Checked) and RadioButton (a press selects it within its group).

#include "gui/control.h"

class ImageButton : public Control {
public:
    explicit ImageButton(const ControlParams* params);

    int32_t Create() override;
    int32_t Render(uint32_t time, gfx::Device* device) override;
    bool HitTest(int32_t x, int32_t y) override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnKeyDown(uint16_t key) override;
    Control* OnKeyUp(uint16_t key) override;

    int32_t GetDisabledImage() const { return disabledImage; }
    int32_t GetFocusImage() const { return focusImage; }
    int32_t GetHoverImage() const { return hoverImage; }
    int32_t GetPressedImage() const { return pressedImage; }

protected:
    // The picture of the current state: pushed/checked, disabled, hovered, else normal.
    int32_t StatePicture() const;
    // The text colour: disabled, pressed (or checked for check boxes), else normal.
    virtual uint32_t ButtonTextColour() const;
    // Registers the main picture and the four state pictures; `animated` takes the animated
    // button's rules ("_f" always registered, no "_p").
    void RegisterPictures(bool animated);
    // The press of a mouse button or Enter: cursor, pressed state and id, pushed look, focus.
    void Press();
    // The release steps after a click or a drag off: cursor, state, ids, hover replay, look.
    void Release(int32_t x, int32_t y);
    // A release over the pressed button: mouse-up callback, click sound, click, modal result.
    void ReleasePress(int32_t x, int32_t y) override;
    float CentreX() const { return static_cast<float>(absX) + static_cast<float>(width) / 2.0f; }
    float CentreY() const { return static_cast<float>(absY) + static_cast<float>(height) / 2.0f; }
    // The base drawing of a button: picture quad, caption, focus overlay, children.
    int32_t RenderButton(uint32_t time, gfx::Device* device);
    void SetPushedLook(int32_t on);

    int32_t disabledImage = -1;
    int32_t focusImage = -1;
    int32_t hoverImage = -1;
    int32_t pressedImage = -1;
};

class CheckBox : public ImageButton {
public:
    explicit CheckBox(const ControlParams* params);

    int32_t Render(uint32_t time, gfx::Device* device) override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnKeyDown(uint16_t key) override;
    Control* OnKeyUp(uint16_t key) override;

protected:
    uint32_t ButtonTextColour() const override;
    // A box is never pressed: a release over it hovers it and calls the mouse-up callback.
    void ReleaseOver(int32_t x, int32_t y) override;
    // The choice: toggle for a check box, select for a radio button.
    virtual void Choose();
    // The hit-press sequence after the choice (sound, callbacks, focus in the type's order).
    virtual void AfterChoice(int32_t x, int32_t y);
};

class RadioButton : public CheckBox {
public:
    explicit RadioButton(const ControlParams* params);

    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnKeyDown(uint16_t key) override;

protected:
    void Choose() override;
    void AfterChoice(int32_t x, int32_t y) override;
};
