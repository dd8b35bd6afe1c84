#pragma once
// Chooses an integer between 0 and a maximum with two arrow buttons, a track, a slider and a
// highlight strip laid out end to end along a vertical or horizontal axis. The bar draws nothing
// itself; every change can play a throttled slide sound and calls the change callback.

#include "gui/control.h"

class Panel;
class StatePanel;

class ScrollBar : public Control {
public:
    explicit ScrollBar(const ControlParams* params);

    int32_t Create() override;
    int32_t Render(uint32_t time, gfx::Device* device) override;
    bool HitTest(int32_t x, int32_t y) override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseMove(int32_t x, int32_t y) override;
    Control* OnKeyDown(uint16_t key) override;
    Control* OnKeyUp(uint16_t key) override;
    Control* OnChar(uint8_t character) override;
    // Passes the request to the slider.
    void SetFocus(int32_t flag) override;

    void SetValue(int32_t value);
    int32_t GetValue() const { return value; }
    void SetMaximum(int32_t maximum);
    int32_t GetMaximum() const { return maxValue; }
    int32_t GetSoundId() const { return slideSound; }
    void SetSoundId(int32_t soundId) { slideSound = soundId; }
    bool IsSliderFocused() const;
    int32_t IsVertical() const { return vertical; }

    Control* GetPrevButton() const { return FindChildById(prevButtonId); }
    Control* GetNextButton() const { return FindChildById(nextButtonId); }
    StatePanel* GetSlider() const;
    Panel* GetBackPanel() const;
    Panel* GetHighlightPanel() const;

    ControlCallback ChangeCallback;

private:
    void PlaceSlider();
    // The value under a pointer position on the track (the slider's middle follows it).
    int32_t ValueAtPointer(int32_t x, int32_t y) const;
    // One of the five parts, by id.
    bool IsPart(const Control* control) const;

    int32_t prevButtonId = -1;
    int32_t nextButtonId = -1;
    int32_t sliderId = -1;
    int32_t backPanelId = -1;
    int32_t highlightPanelId = -1;
    int32_t value = 0;
    int32_t maxValue = 0;
    int32_t vertical = 1;
    int32_t slideSound = -1;
    uint32_t lastSoundTick = 0;
};
