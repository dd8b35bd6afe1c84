#pragma once
// Bitmap fonts: 224 glyphs for the Windows-1251 byte codes 32..255, their images side by side in
// one atlas texture. A file font reads a ".dat" description (with an optional "_shift"
// companion) and an atlas image; a system font is measured and rasterised from an installed
// face. Text is one line of bytes; bytes below 32 are skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx_types.h"

namespace platform {
class SystemFont;
}
class Texture;

constexpr int32_t kFontFirstCode = 32;
constexpr int32_t kFontGlyphCount = 224;
// Bytes of one glyph record and of a complete description without the atlas name.
constexpr int32_t kFontGlyphRecordSize = 24;
constexpr int32_t kFontFileFixedSize = 5388;

// Style flags of a system font.
constexpr int32_t kFontStyleBold = 1;
constexpr int32_t kFontStyleItalic = 2;
constexpr int32_t kFontStyleUnderline = 4;

// Text alignment values.
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignCenter = 1;
constexpr int32_t kAlignRight = 2;
constexpr int32_t kAlignTop = 0;
constexpr int32_t kAlignMiddle = 1;
constexpr int32_t kAlignBottom = 2;

struct FontGlyph {
    explicit FontGlyph(int32_t glyphCode) : code(glyphCode), character(static_cast<uint8_t>(glyphCode)) {}

    int32_t code = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    // B, plus A and C where positive, at least the advance.
    int32_t boxWidth = 0;
    int32_t advance = 0;
    int32_t atlasX = 0;
    int32_t atlasY = 0;
    int32_t spaceBefore = 0;
    int32_t spaceAfter = 0;
    // The character the rasteriser draws: the code, or a space for the codes that have no
    // printable shape.
    uint8_t character = 0;

    void ComputeBoxWidth();
};

// How a glyph reaches the screen.
enum class GlyphRoute {
    Queue,            // Application::QueueGlyph (2D batch)
    Immediate,        // Application::DrawGlyph
    QueueScaled,      // Application::QueueGlyphScaled (turned about the box centre)
    ImmediateScaled,  // Application::DrawGlyphScaled
};

// One glyph quad of a laid-out text: destination box in screen pixels and source rectangle in
// atlas pixels; `angle` is what the turned routes receive.
struct GlyphQuad {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    gfx::Rect source;
    float angle = 0.0f;
};

// Start-position rule of the straight drawing operations.
enum class TextStart {
    Snapped,     // rounded to whole pixels, then -0.5
    Unchanged,
    HalfPixel,   // +0.5
};

class Font {
public:
    // A file font from a ".dat" description (null: "font01.dat").
    Font(const char* name, const char* descriptionFile);
    // A system font: face name (also the font's name), style flags, point size, border.
    static std::unique_ptr<Font> FontFromGdi(const char* faceName, int32_t styleFlags, int32_t pointSize,
                                             int32_t border);
    virtual ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // ---- Measuring ----------------------------------------------------------------------
    int32_t GetTextWidth(const char* text) const;
    int32_t GetTextHeight(const char* text) const;
    int32_t GetMaxGlyphWidth() const { return widestAdvance; }
    bool HasGlyph(int32_t character) const { return (character & 0xFF) >= kFontFirstCode; }

    // ---- Atlas --------------------------------------------------------------------------
    bool IsAtlasLoaded() const;
    int32_t LoadAtlas();
    int32_t ReleaseAtlas();
    int32_t ReloadAtlas();
    int32_t RefreshColorKey();

    // ---- Drawing (colour 0x00BBGGRR, alpha 0..1) ----------------------------------------
    int32_t DrawText(int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha,
                     int32_t hAlign, int32_t vAlign, float scale);
    int32_t DrawTextImmediate(int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha,
                              int32_t hAlign, int32_t vAlign, float scale);
    int32_t DrawTextSmooth(int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha,
                           int32_t hAlign, int32_t vAlign, float scale);
    int32_t DrawTextSmoothImmediate(int32_t blend, float x, float y, const char* text, uint32_t colour,
                                    float alpha, int32_t hAlign, int32_t vAlign, float scale);
    int32_t DrawTextRotated(int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha,
                            int32_t hAlign, int32_t vAlign, float scale, float angle);
    int32_t DrawTextRotatedImmediate(int32_t blend, float x, float y, const char* text, uint32_t colour,
                                     float alpha, int32_t hAlign, int32_t vAlign, float scale, float angle);
    int32_t DrawTextGlyphsRotated(int32_t blend, float x, float y, const char* text, uint32_t colour,
                                  float alpha, int32_t hAlign, int32_t vAlign, float scale, float angle);
    int32_t DrawTextGlyphsRotatedImmediate(int32_t blend, float x, float y, const char* text, uint32_t colour,
                                           float alpha, int32_t hAlign, int32_t vAlign, float scale,
                                           float angle);

    // The glyph quads of a straight line (start rule, alignment and scale applied; the angle
    // is copied into each quad). Empty for a text without drawable bytes.
    std::vector<GlyphQuad> LayoutText(TextStart start, float x, float y, const char* text, int32_t hAlign,
                                      int32_t vAlign, float scale, float angle = 0.0f) const;
    // The glyph quads of a line turned by `angle` (radians); each quad carries 2*pi - angle.
    std::vector<GlyphQuad> LayoutRotated(float x, float y, const char* text, int32_t hAlign, int32_t vAlign,
                                         float scale, float angle) const;

    // ---- Writing -----------------------------------------------------------------------
    // Saves the atlas image, the description and the "_shift" file; always 0.
    int32_t WriteFontFiles(const char* descriptionFile, const char* atlasImageFile);
    int32_t WriteShiftFile(const char* fileName);

    // ---- Fields -----------------------------------------------------------------------
    const std::string& GetName() const { return name; }
    // Null for a system font.
    const char* GetDescriptionFile() const { return hasDescriptionFile ? descriptionFile.c_str() : nullptr; }
    Texture* GetAtlas() const { return atlas.get(); }
    bool HasSystemFont() const { return systemFont != nullptr; }
    platform::SystemFont* GetSystemFont() const { return systemFont.get(); }
    const FontGlyph* GetGlyph(int32_t code) const;
    FontGlyph* GetGlyph(int32_t code);
    int32_t GetBorder() const { return border; }
    int32_t GetLineHeight() const { return lineHeight; }
    int32_t GetAtlasWidth() const { return atlasWidth; }
    int32_t GetAtlasHeight() const { return atlasHeight; }
    int32_t GetStyleFlags() const { return styleFlags; }
    int32_t GetPointSize() const { return pointSize; }
    // The atlas name read from the description (upper-cased, ".BMP" turned into ".png").
    const std::string& GetAtlasImageName() const { return atlasImageName; }

    // Atlas side for a total cell width and a cell height: the root of the area, made even,
    // raised to a power of two.
    static int32_t AtlasSide(int32_t totalWidth, int32_t cellHeight);

    // The "UnknownFont%03i" counter (tests reset it).
    static void ResetUnnamedCounter(int32_t value = 0);

private:
    Font();
    void CreateGlyphs();
    void SetNameOrGenerate(const char* newName);
    void ReadDescription();
    void ReadShiftFile();
    bool HasSource() const { return hasDescriptionFile || systemFont != nullptr; }
    int32_t RenderSystemAtlas();
    // Step 1 of every drawing operation: the atlas with its device texture, or kStatusFail.
    int32_t PrepareAtlas();
    int32_t DrawStraight(GlyphRoute route, TextStart start, int32_t blend, float x, float y, const char* text,
                         uint32_t colour, float alpha, int32_t hAlign, int32_t vAlign, float scale, float angle);
    int32_t DrawTurned(GlyphRoute route, int32_t blend, float x, float y, const char* text, uint32_t colour,
                       float alpha, int32_t hAlign, int32_t vAlign, float scale, float angle);

    std::vector<std::unique_ptr<FontGlyph>> glyphs;
    std::unique_ptr<Texture> atlas;
    std::unique_ptr<platform::SystemFont> systemFont;
    int32_t border = 0;
    std::string descriptionFile;
    bool hasDescriptionFile = false;
    int32_t atlasWidth = 0;
    int32_t atlasHeight = 0;
    int32_t styleFlags = 0;
    int32_t pointSize = 0;
    std::string name;
    int32_t lineHeight = 0;
    int32_t widestAdvance = 0;
    std::string atlasImageName;
};

// Hands one glyph quad to the application's glyph drawing on the given route; returns its status.
int32_t EmitGlyph(GlyphRoute route, int32_t blend, const GlyphQuad& quad, Texture* atlas, uint32_t colour,
                  float alpha);
