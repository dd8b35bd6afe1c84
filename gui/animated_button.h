#pragma once
// The text button of the menus: a button with a caption that plays a sound when the pointer
// enters it, throws sparks while hovered and acts on the press. It draws either the single
// picture of its state or, framed, three pieces (left end, stretched middle, right end) from
// three consecutive textures starting at the state picture's handle.

#include <string>
#include <vector>

#include "gui/image_button.h"

class AnimatedButton : public ImageButton {
public:
    explicit AnimatedButton(const ControlParams* params);

    int32_t Create() override;
    int32_t Render(uint32_t time, gfx::Device* device) override;
    bool HitTest(int32_t x, int32_t y) override;
    Control* OnMouseDown(int32_t x, int32_t y, int32_t button) override;
    Control* OnMouseMove(int32_t x, int32_t y) override;
    Control* OnKeyDown(uint16_t key) override;
    Control* OnKeyUp(uint16_t key) override;

    void SetDrawAsText(int32_t flag) { framed = flag; }
    int32_t SetTextLayout(float capWidth, float pieceHeight, float referenceHeight, float sideMargin);
    // Replaces the line copies (an empty line for a null or empty string); null empties them.
    int32_t SetLines(const std::vector<const char*>* lines);
    void SetSparksEnabled(int32_t flag) { sparksEnabled = flag; }

    int32_t IsFramed() const { return framed; }
    float GetSparkAccumulator() const { return sparkAccumulator; }
    float GetFrameScale() const { return frameScale; }
    const std::vector<std::string>& GetLines() const { return lines; }

    // The framed layout at the current size: scale k, piece height, side and cap widths, top.
    struct FrameBox {
        float scale = 1.0f;
        float side = 0.0f;
        float cap = 0.0f;
        float pieceHeight = 0.0f;
        float top = 0.0f;
        float left = 0.0f;   // AbsX - side - cap
        float width = 0.0f;  // width + 2 x (side + cap)
    };
    // False when the reference height is 0 or less (no frame can be laid out).
    bool ComputeFrameBox(FrameBox* box);

protected:
    // Never pressed: a release over the button hovers it and calls the mouse-up callback.
    void ReleaseOver(int32_t x, int32_t y) override;

private:
    uint32_t CaptionColour() const;
    void ThrowSparks();

    float sparkAccumulator = 0.0f;
    int32_t sparksEnabled = 1;
    int32_t framed = 0;
    float frameScale = 1.0f;
    float frameCapWidth = 16.0f;
    float framePieceHeight = 56.0f;
    float frameReferenceHeight = 25.0f;
    float frameSideMargin = 12.0f;
    std::vector<std::string> lines;
};
