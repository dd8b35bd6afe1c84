#pragma once
// The message box, drawn by this process in a window of its own: a text of short lines (Windows-1251
// bytes, never wrapped), an icon and an OK button. Its loop runs on the application's thread and
// leaves every event for the other windows but their input in SDL's queue; SDL's quit event
// (SIGTERM, SIGINT) closes it and stays queued for the game. No other process takes part, so the box
// ends with the process however that ends.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/window.h"

namespace platform {

struct BoxRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool Contains(int32_t px, int32_t py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// How the OK button is drawn.
enum class BoxButtonLook { Normal, Hot, Pressed };

// The box's picture: its layout from the text and the font, and its pixels.
class MessageBoxPicture {
public:
    // Colours (0xRRGGBB) the picture is drawn in.
    static constexpr uint32_t kTextArea = 0xFFFFFF;
    static constexpr uint32_t kButtonBand = 0xF0F0F0;
    static constexpr uint32_t kText = 0x000000;
    static constexpr uint32_t kErrorIcon = 0xD42A1E;
    static constexpr uint32_t kWarningIcon = 0xF0B400;
    static constexpr uint32_t kInformationIcon = 0x1E66C8;

    // `maxWidth` (0: none) bounds the box's width; longer lines are cut at its edge.
    MessageBoxPicture(SystemFont& font, const std::string& text, MessageBoxIcon icon, int32_t maxWidth = 0);

    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    const BoxRect& Button() const { return button; }
    // The icon's square; empty for MessageBoxIcon::None.
    const BoxRect& Icon() const { return icon; }
    // The cell of each line of text, top to bottom (an empty line's cell has no width).
    const std::vector<BoxRect>& Lines() const { return lines; }
    // The icon's colour, 0 for none.
    uint32_t IconColour() const;

    // Draws the whole box into Width() x Height() pixels (0xAARRGGBB, `pitch` bytes a row).
    void Draw(uint32_t* pixels, int32_t pitch, BoxButtonLook look) const;

private:
    int32_t TextWidth(const std::string& line) const;
    void DrawText(const std::string& line, int32_t x, int32_t y, uint32_t colour, uint32_t* pixels,
                  int32_t pitch, int32_t right) const;
    void DrawIcon(uint32_t* pixels, int32_t pitch) const;

    SystemFont& font;
    std::vector<std::string> textLines;
    MessageBoxIcon kind = MessageBoxIcon::None;
    std::vector<BoxRect> lines;
    BoxRect icon;
    BoxRect button;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bandTop = 0;
};

enum class BoxEnd {
    Closed,       // its user closed it (OK, Enter, Space, Escape, the close box)
    Interrupted,  // SDL's quit event came (before the box showed, or while it was up)
    NotShown,     // no window or no font for it
};

// Shows the box (caption in UTF-8) over `owner` (an SDL_Window*, or null for the desktop's middle)
// and returns once it is closed. The system cursor shows while it is up, and a pointer grab is let
// go; both come back after. No window of the game, this copy's or another's, stays over the box
// while it is up. Without a window manager the keyboard goes back, when the box closes, to the
// window that held it before.
// `shown`, when given, is called once the box is first drawn, with its window's SDL id and its
// picture (tests act there as its user would, through SDL's queue).
BoxEnd RunMessageBox(void* owner, const std::string& text, const std::string& caption, MessageBoxIcon icon,
                     const std::function<void(uint32_t window, const MessageBoxPicture& picture)>& shown = {});

}  // namespace platform
