#pragma once
// The application's list of fonts and the one entry point for measuring and drawing text.
// A font is addressed by its index in the list; the game's fonts are added at start-up in a
// fixed order, so game code uses fixed indexes.

#include <cstdint>
#include <memory>
#include <vector>

#include "image/font.h"

class FontManager {
public:
    FontManager();
    virtual ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    void DeleteAll();

    int32_t AddFontFile(const char* name, const char* descriptionFile);
    int32_t AddGdiFont(const char* faceName, int32_t styleFlags, int32_t pointSize, int32_t border);
    // The first font whose description file name equals the argument (case-sensitive), or -1.
    int32_t FindByFile(const char* descriptionFile) const;
    Font* FindFontByFile(const char* descriptionFile) const { return GetFont(FindByFile(descriptionFile)); }
    Font* GetFont(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(fonts.size()); }

    int32_t LoadAllAtlases();
    int32_t ReleaseAllAtlases();
    int32_t ReloadAllAtlases();
    int32_t RefreshColorKeys();
    int32_t WriteFontFiles(int32_t index, const char* descriptionFile, const char* atlasImageFile);

    // Measuring: 0 for a bad index.
    int32_t GetTextWidth(int32_t index, const char* text) const;
    int32_t GetTextHeight(int32_t index, const char* text) const;
    int32_t GetMaxGlyphWidth(int32_t index) const;
    bool HasGlyph(int32_t index, int32_t character) const;

    // Drawing: kStatusFail for an index outside the list. With index 4, colour 0xFEFEFE draws
    // font 4 white with blend mode 3 and returns 0, and 0xFDFDFD draws font 0 in white.
    int32_t DrawText(int32_t index, int32_t blend, float x, float y, const char* text, uint32_t colour,
                     float alpha, int32_t hAlign, int32_t vAlign, float scale);
    int32_t DrawTextImmediate(int32_t index, int32_t blend, float x, float y, const char* text, uint32_t colour,
                              float alpha, int32_t hAlign, int32_t vAlign, float scale);
    int32_t DrawTextSmooth(int32_t index, int32_t blend, float x, float y, const char* text, uint32_t colour,
                           float alpha, int32_t hAlign, int32_t vAlign, float scale);
    int32_t DrawTextSmoothImmediate(int32_t index, int32_t blend, float x, float y, const char* text,
                                    uint32_t colour, float alpha, int32_t hAlign, int32_t vAlign, float scale);
    int32_t DrawTextRotated(int32_t index, int32_t blend, float x, float y, const char* text, uint32_t colour,
                            float alpha, int32_t hAlign, int32_t vAlign, float scale, float angle);
    int32_t DrawTextRotatedImmediate(int32_t index, int32_t blend, float x, float y, const char* text,
                                     uint32_t colour, float alpha, int32_t hAlign, int32_t vAlign, float scale,
                                     float angle);
    int32_t DrawTextGlyphsRotated(int32_t index, int32_t blend, float x, float y, const char* text,
                                  uint32_t colour, float alpha, int32_t hAlign, int32_t vAlign, float scale,
                                  float angle);
    int32_t DrawTextGlyphsRotatedImmediate(int32_t index, int32_t blend, float x, float y, const char* text,
                                           uint32_t colour, float alpha, int32_t hAlign, int32_t vAlign,
                                           float scale, float angle);

private:
    // The font index, blend mode and colour after the colour rules of font 4.
    struct Choice {
        int32_t index = 0;
        int32_t blend = 0;
        uint32_t colour = 0;
    };
    Choice ApplyColorRules(int32_t index, int32_t blend, uint32_t colour) const;
    // Applies the colour rules and calls draw(font, choice) with the chosen font.
    template <typename Draw>
    int32_t Dispatch(int32_t index, int32_t blend, uint32_t colour, Draw&& draw);

    std::vector<std::unique_ptr<Font>> fonts;
};
