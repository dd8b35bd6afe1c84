#pragma once
// One text balloon: the dimmed screen, the speaker's portrait coming in through a short
// animation, the speech bubble and the text fitted into a box with a caption under it. The world
// keeps a queue of them and shows the front one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx {
class Device;
}

// Box: x, y, width, height in the 800 x 600 layout frame.
struct BalloonBox {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

class TextLine {
  public:
    enum State : int32_t { kWaiting = 0, kOpening = 1, kShown = 2, kClosing = 3 };

    TextLine() { Lines.reserve(5); }
    virtual ~TextLine() = default;
    TextLine(const TextLine&) = delete;
    TextLine& operator=(const TextLine&) = delete;

    // Null does nothing; else keeps the text, fits its lines into the text box and sets the time
    // it stays: max(4, 2 + 0.08 x byte length) seconds.
    int32_t SetText(const char* text);
    // Null or empty leaves no caption; else keeps it with the scale that fits the caption box.
    int32_t SetCaption(const char* text);
    int32_t Open();
    int32_t Close();
    int32_t Update(float dt);
    // Queued into the 2D batch; kStatusFail without a device.
    int32_t Draw(float alpha, gfx::Device* device);
    // Every field but the hint flag.
    std::unique_ptr<TextLine> Clone() const;

    int32_t HintFlag = 0;
    std::string Text;
    std::vector<std::string> Lines;
    BalloonBox TextBox;
    int32_t TextFont = -1;
    float TextScale = 1.0f;
    int32_t TextColour = 0;
    std::string Caption;
    BalloonBox CaptionBox{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t CaptionFont = 0;
    float CaptionScale = 1.0f;
    int32_t CaptionColour = 255;
    float BubbleX = 0.0f;
    float BubbleY = 0.0f;
    int32_t NpcFlag = 0;
    int32_t Portrait = -1;
    int32_t AppearAnimation = -1;
    float PortraitX = 0.0f;
    float PortraitY = 0.0f;
    int32_t Opened = 0;
    int32_t State = kWaiting;
    float Progress = 0.0f;
    float RemainingTime = 0.0f;
    int32_t Finished = 0;
};
