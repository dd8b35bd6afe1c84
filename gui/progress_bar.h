#pragma once
// Display-only percentage controls. ProgressBar lights a row of identical segment pictures (the
// picture repeats once per lit segment); AnimatedProgress shows the frame of an animation that
// matches the percent. Events only pass to their children.

#include "gui/control.h"

class ProgressBar : public Control {
public:
    explicit ProgressBar(const ControlParams* params);

    int32_t UpdateGeometry() override;
    int32_t Create() override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseMove(int32_t x, int32_t y) override;
    Control* OnKeyDown(uint16_t key) override;
    Control* OnKeyUp(uint16_t key) override;
    Control* OnChar(uint8_t character) override;
    // Ignored when unchanged or outside 0..100.
    virtual void SetPercent(int32_t percent);

    int32_t GetPercent() const { return percent; }
    int32_t GetSegments() const { return segments; }
    int32_t GetLitSegments() const { return litSegments; }
    int32_t GetSegmentWidth() const { return segmentWidth; }

protected:
    int32_t percent = 0;
    int32_t segments = 10;
    int32_t litSegments = 0;
    int32_t segmentWidth = 0;
};

class AnimatedProgress : public ProgressBar {
public:
    explicit AnimatedProgress(const ControlParams* params);

    int32_t UpdateGeometry() override;
    int32_t Create() override;
    int32_t Render(uint32_t time, gfx::Device* device) override;
    void SetPercent(int32_t percent) override;

    int32_t GetAnimationIndex() const { return animationIndex; }

private:
    int32_t animationIndex = -1;
};
