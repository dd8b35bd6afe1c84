#pragma once
// Image-only containers: every menu window, dialog background and title picture is a Panel with
// children placed on it. A panel shows its normal, disabled ("_e") or checked ("_p") image and
// no text; a movable panel follows the pointer while pressed; a full-screen panel keeps the
// children of an 800 x 600 layout centred and stretches its band children. StatePanel adds a
// focus image ("_f") and arrow-key moves; PlainPanel is the modal panel.

#include "gui/control.h"

class Panel : public Control {
public:
    explicit Panel(const ControlParams* params);

    int32_t Create() override;
    int32_t Render(uint32_t time, gfx::Device* device) override;
    bool HitTest(int32_t x, int32_t y) override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseMove(int32_t x, int32_t y) override;
    void SetWidth(int32_t width) override;
    void SetHeight(int32_t height) override;
    // Shows the texture in all three states; ignored for the current image or a bad handle.
    virtual void SetImage(int32_t textureHandle);

    // Places the "MenuNamePanel" and "MenuPelkon3DTextPanel" children of a screen-sized panel.
    void PlaceNamePanels();

    int32_t GetDisabledImageIndex() const { return disabledImageIndex; }
    int32_t GetCheckedImageIndex() const { return checkedImageIndex; }
    int32_t IsMovable() const { return movable; }

protected:
    // The image of the current state: checked, else normal when enabled, else disabled.
    int32_t ShownImage() const;
    // Looks up or registers a state variant ("_e", "_p"): a missing file falls back to a texture
    // already registered under the name, else to the normal image.
    int32_t FindVariant(const char* suffix);
    // A left press: checked with ContentDirty when it was clear.
    void SetPushed();
    // The shared press handling of Panel and StatePanel; `takeFocus` for the state panel.
    Control* PanelMouseDown(int32_t x, int32_t y, int32_t button, bool takeFocus);
    // The release of a pressed panel: mouse-up callback and modal result when over it, then back
    // to normal and unchecked.
    void ReleasePress(int32_t x, int32_t y) override;

    int32_t disabledImageIndex = -1;
    int32_t checkedImageIndex = -1;
    int32_t lastX = 0;
    int32_t lastY = 0;
    int32_t movable = 1;
};

class StatePanel : public Panel {
public:
    explicit StatePanel(const ControlParams* params);

    int32_t Create() override;
    int32_t Render(uint32_t time, gfx::Device* device) override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnKeyDown(uint16_t key) override;

    // Presses the panel from code (the scroll bar's track click); no hit test.
    int32_t Press(int32_t x, int32_t y);
    int32_t GetFocusImageIndex() const { return focusImageIndex; }

private:
    int32_t focusImageIndex = -1;
};

class PlainPanel : public Panel {
public:
    explicit PlainPanel(const ControlParams* params);
};
