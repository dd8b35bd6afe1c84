#pragma once
// System fonts, standing in for the desktop's font handles and text output: a face found among
// the installed fonts by family name, weight and slant (fontconfig), measured and drawn with
// FreeType. Characters are Windows-1251 bytes.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Vertical resolution the font sizes are worked out at (dots per inch).
constexpr int32_t kScreenDpi = 96;

// What a font is asked for.
struct FontRequest {
    std::string face;          // family name, e.g. "DejaVu Sans"
    // Negative: the character height (em size) in pixels; positive: the cell height (ascent +
    // descent); 0: a default of 16 pixels.
    int32_t height = 0;
    int32_t weight = 400;      // 400 regular, 700 bold
    bool italic = false;
    bool underline = false;
};

// One character's ABC widths in pixels: A the space before the ink (may be negative), B the
// ink's width, C the space after (may be negative); A + B + C is the advance.
struct CharWidths {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

class SystemFont {
public:
    // Null when fontconfig finds no face for the request or FreeType cannot open it. The match
    // may be a fallback family (fontconfig's choice), like the desktop's font mapper.
    static std::unique_ptr<SystemFont> Create(const FontRequest& request);
    virtual ~SystemFont() = default;

    // The file and family of the face that was chosen.
    virtual const std::string& FilePath() const = 0;
    virtual const std::string& Family() const = 0;

    // False for a character the face cannot measure.
    virtual bool GetCharWidths(uint8_t character, CharWidths* widths) = 0;
    // Width (the advance) and height (ascent + descent) of a one-character string.
    virtual bool GetTextExtent(uint8_t character, int32_t* cx, int32_t* cy) = 0;
    // Ascent in pixels: the baseline lies this far below the top of a text cell.
    virtual int32_t Ascent() const = 0;

    // Draws the character with the top-left of its text cell at (x, y) into 32-bit pixels
    // (0xAARRGGBB words, rows top first, `pitch` bytes apart), blending `colour` (0xRRGGBB) over
    // what is there by the glyph's coverage; pixels outside width x height are not touched.
    virtual void DrawChar(uint8_t character, int32_t x, int32_t y, uint32_t colour, uint32_t* pixels,
                          int32_t width, int32_t height, int32_t pitch) = 0;
};

}  // namespace platform
