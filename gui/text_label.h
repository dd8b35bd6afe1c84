#pragma once
// A line of text without an image. A label is hover-aware but never pressed: a left press on it
// is its click at once. Built without a width, it sizes itself for a number of characters of its
// font. ClickableLabel plays the click sound and shows the pressed colour while hovered.

#include "gui/control.h"

class TextLabel : public Control {
public:
    explicit TextLabel(const ControlParams* params);

    int32_t UpdateGeometry() override;
    int32_t Create() override;
    int32_t Render(uint32_t time, gfx::Device* device) override;
    bool HitTest(int32_t x, int32_t y) override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseMove(int32_t x, int32_t y) override;

    // Ignored below 1 or unchanged; an auto-sized label is measured again at once.
    void SetColumns(int32_t count);
    int32_t GetColumns() const { return columns; }
    int32_t IsAutoSize() const { return autoSize; }

protected:
    // The label's rectangle alone.
    bool InRectangle(int32_t x, int32_t y) const;
    // Measures an auto-sized label: `extra` pixels are added to the width (the edit box's caret).
    void MeasureAutoSize(int32_t extra);
    // Cuts an auto-sized label's own text to its columns (for good).
    void CutToColumns();
    // The shared mouse routing of labels: `clickable` adds the sound and the hover colour.
    Control* LabelMouseDown(int32_t x, int32_t y, int32_t button, bool clickable);
    Control* LabelMouseMove(int32_t x, int32_t y, bool clickable);
    int32_t RenderLabel(uint32_t time, gfx::Device* device, bool clickable);
    // A release over the label hovers it (repainted when clickable) and calls the mouse-up
    // callback.
    void ReleaseOver(int32_t x, int32_t y) override;
    bool ShowsState() const override { return false; }

    int32_t autoSize = 0;
    int32_t columns = 10;
};

class ClickableLabel : public TextLabel {
public:
    explicit ClickableLabel(const ControlParams* params);

    int32_t Render(uint32_t time, gfx::Device* device) override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseMove(int32_t x, int32_t y) override;

protected:
    bool ShowsState() const override { return true; }
};
