#pragma once
// An integer spinner between 0 and a maximum: "ButtonNext" on top raises the value,
// "ButtonPrev" below lowers it; each disables itself at its end of the range.

#include "gui/control.h"

class Selector : public Control {
public:
    explicit Selector(const ControlParams* params);

    int32_t Create() override;
    int32_t Render(uint32_t time, gfx::Device* device) override;
    bool HitTest(int32_t x, int32_t y) override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseMove(int32_t x, int32_t y) override;
    Control* OnKeyDown(uint16_t key) override;
    Control* OnKeyUp(uint16_t key) override;
    Control* OnChar(uint8_t character) override;

    void SetValue(int32_t value);
    void SetMaxValue(int32_t maximum);
    int32_t GetValue() const { return value; }
    int32_t GetPreviousValue() const { return previousValue; }
    int32_t GetMaxValue() const { return maxValue; }
    Control* GetPrevButton() const { return FindChildById(prevButtonId); }
    Control* GetNextButton() const { return FindChildById(nextButtonId); }

    ControlCallback ChangeCallback;

private:
    bool IsButton(const Control* control) const;

    int32_t prevButtonId = -1;
    int32_t nextButtonId = -1;
    int32_t value = 0;
    int32_t previousValue = 0;
    int32_t maxValue = 100;
};
