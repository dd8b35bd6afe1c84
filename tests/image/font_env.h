#pragma once
// The test font of the font tests: its description and shift files and its atlas, written into
// the game folders, and the font manager that reads them.

#include <string>

#include "fixtures/font_file_builder.h"
#include "tests/image/tex_env.h"

inline constexpr int32_t kLineHeight = 16;
inline constexpr int32_t kBorder = 1;

// The test font: line height 16, border 1, a handful of glyphs with telling metrics, atlas
// "olietta_01.bmp" (read as OLIETTA_01.png).
inline FontFileBuilder TestFontFile() {
    FontFileBuilder b;
    b.atlasName = "olietta_01.bmp";
    b.lineHeight = kLineHeight;
    b.border = kBorder;
    b.Glyph('A') = {0, 8, 2, 10, 0, 0};
    b.Glyph('B') = {-2, 10, 1, 9, 20, 0};
    b.Glyph('C') = {1, 6, -1, 9, 40, 0};
    b.Glyph('D') = {0, 5, 0, 5, 60, 0};
    b.Glyph('E') = {-3, 7, 0, 4, 0, 20};
    b.Glyph(' ') = {0, 4, 0, 4, 80, 0};
    b.Glyph(0x98) = {0, 3, 0, 3, 0, 40};
    b.Glyph(0xC0) = {0, 9, 1, 12, 20, 20};  // Windows-1251 capital A
    b.Glyph(255) = {0, 7, 0, 7, 40, 20};
    return b;
}

inline FontShiftBuilder TestShift() {
    FontShiftBuilder s;
    s.Spaces('A') = {1, 2};
    return s;
}

class FontTest : public TexTest {
  protected:
    void WriteTestFont(const std::string& name = "olietta_01.dat", bool withShift = true,
                       bool withAtlas = true) {
        WriteData(name, TestFontFile().Build());
        if (withShift) WriteData(name + "_shift", TestShift().Build());
        if (withAtlas) WriteMagick("OLIETTA_01_mm00.PNG", texfix::Picture(128, 64, 0xFFFFFFFFu), true);
    }
    Font& AddFont(const char* file = "olietta_01.dat") {
        return *Fonts().GetFont(Fonts().AddFontFile("olietta_01", file));
    }
};
