/*
 * Keeps an indexed list of owned fonts and forwards measuring and drawing calls to the font at a
 * given index. AddFontFile and AddGdiFont append a font and return its position, and later calls
 * use that position as the index; no member removes a single entry, only DeleteAll empties the
 * whole list. Every draw entry goes through Dispatch, which first runs ApplyColorRules so that two
 * reserved colours on font 4 can change the blend mode, the colour or the target font before the
 * call is forwarded.
 */
#include "image/font_manager.h"

#include <cstring>
#include <new>

#include "core/status.h"

namespace {

// Initial capacity of the list, so the first 1000 appends do not reallocate the vector.
constexpr size_t kReserved = 1000;

// The font whose colours 0xFEFEFE and 0xFDFDFD are drawing instructions.
constexpr int32_t kSpecialColourFont = 4;
constexpr uint32_t kColourAdditiveWhite = 0xFEFEFE;
constexpr uint32_t kColourFirstFontWhite = 0xFDFDFD;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kAdditiveBlend = 3;

}  // namespace

FontManager::FontManager() { fonts.reserve(kReserved); }

FontManager::~FontManager() { DeleteAll(); }

// Atlases are released while the fonts still exist, then each font is destroyed before the list is
// emptied; afterwards GetCount is 0 and every earlier index is out of range.
void FontManager::DeleteAll() {
    ReleaseAllAtlases();
    for (auto& font : fonts) font.reset();
    fonts.clear();
}

int32_t FontManager::AddFontFile(const char* name, const char* descriptionFile) {
    // With std::nothrow a failed allocation stores a null pointer; the index is still handed out,
    // and lookups through it then behave like a missing font.
    fonts.push_back(std::unique_ptr<Font>(new (std::nothrow) Font(name, descriptionFile)));
    // The new entry is last, so its index is size minus one; the third font added returns 2.
    return static_cast<int32_t>(fonts.size()) - 1;
}

int32_t FontManager::AddGdiFont(const char* faceName, int32_t styleFlags, int32_t pointSize, int32_t border) {
    fonts.push_back(Font::FontFromGdi(faceName, styleFlags, pointSize, border));
    return static_cast<int32_t>(fonts.size()) - 1;
}

int32_t FontManager::FindByFile(const char* descriptionFile) const {
    if (descriptionFile == nullptr) return -1;
    for (size_t i = 0; i < fonts.size(); ++i) {
        // Null slots and fonts without a description file are skipped; the first match in list
        // order wins, so a later duplicate file name is never returned.
        const char* file = fonts[i] ? fonts[i]->GetDescriptionFile() : nullptr;
        if (file != nullptr && std::strcmp(file, descriptionFile) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

Font* FontManager::GetFont(int32_t index) const {
    // Rejects the -1 from FindByFile as well as any index at or past the end, so the two can be
    // chained.
    if (index < 0 || index >= static_cast<int32_t>(fonts.size())) return nullptr;
    return fonts[static_cast<size_t>(index)].get();
}

// Calls each non-null font and returns kStatusOk whatever the fonts do; the three methods below
// follow the same pattern.
int32_t FontManager::LoadAllAtlases() {
    for (auto& font : fonts) {
        if (font) font->LoadAtlas();
    }
    return kStatusOk;
}

int32_t FontManager::ReleaseAllAtlases() {
    for (auto& font : fonts) {
        if (font) font->ReleaseAtlas();
    }
    return kStatusOk;
}

int32_t FontManager::ReloadAllAtlases() {
    for (auto& font : fonts) {
        if (font) font->ReloadAtlas();
    }
    return kStatusOk;
}

int32_t FontManager::RefreshColorKeys() {
    for (auto& font : fonts) {
        if (font) font->RefreshColorKey();
    }
    return kStatusOk;
}

int32_t FontManager::WriteFontFiles(int32_t index, const char* descriptionFile, const char* atlasImageFile) {
    Font* font = GetFont(index);
    // A bad index gives kStatusFail without touching any file; otherwise the font's own result is
    // returned.
    return font != nullptr ? font->WriteFontFiles(descriptionFile, atlasImageFile) : kStatusFail;
}

int32_t FontManager::GetTextWidth(int32_t index, const char* text) const {
    const Font* font = GetFont(index);
    return font != nullptr ? font->GetTextWidth(text) : 0;
}

int32_t FontManager::GetTextHeight(int32_t index, const char* text) const {
    const Font* font = GetFont(index);
    return font != nullptr ? font->GetTextHeight(text) : 0;
}

int32_t FontManager::GetMaxGlyphWidth(int32_t index) const {
    const Font* font = GetFont(index);
    return font != nullptr ? font->GetMaxGlyphWidth() : 0;
}

// Only the low byte of the character is tested and the index is ignored, so every font gives the
// same answer; 0x141 is tested as 0x41 against kFontFirstCode.
bool FontManager::HasGlyph(int32_t /*index*/, int32_t character) const { return (character & 0xFF) >= kFontFirstCode; }

// Starts from the caller's values and changes them only for font 4, comparing just the low 24 bits
// of the colour. Index 4 with 0x80FEFEFE keeps index 4 but becomes blend 3 and colour 0xFFFFFF;
// index 4 with 0xFDFDFD becomes index 0 in white with the blend unchanged; index 2 with 0xFEFEFE
// is left alone.
FontManager::Choice FontManager::ApplyColorRules(int32_t index, int32_t blend, uint32_t colour) const {
    Choice choice{index, blend, colour};
    if (index != kSpecialColourFont) return choice;
    if ((colour & 0xFFFFFF) == kColourAdditiveWhite) {
        choice.blend = kAdditiveBlend;
        choice.colour = kWhite;
    } else if ((colour & 0xFFFFFF) == kColourFirstFontWhite) {
        choice.index = 0;
        choice.colour = kWhite;
    }
    return choice;
}

template <typename Draw>
int32_t FontManager::Dispatch(int32_t index, int32_t blend, uint32_t colour, Draw&& draw) {
    // The rules run before the lookup, so in the 0xFDFDFD case it is font 0 that must exist.
    const Choice choice = ApplyColorRules(index, blend, colour);
    Font* font = GetFont(choice.index);
    // Tested on the caller's original index and colour rather than on the choice; in this branch
    // the callback's return value is discarded.
    if (index == kSpecialColourFont && (colour & 0xFFFFFF) == kColourAdditiveWhite) {
        // Drawn additively in white; the entry succeeds even without the font.
        if (font != nullptr) draw(*font, choice);
        return kStatusOk;
    }
    // Every other case reports kStatusFail for a missing font and otherwise passes on the font's
    // own status.
    if (font == nullptr) return kStatusFail;
    return draw(*font, choice);
}

// Each draw entry below differs only in the Font method its lambda calls; the lambda captures
// position and text by reference and takes blend and colour from the choice, never directly from
// the caller.
int32_t FontManager::DrawText(int32_t index, int32_t blend, float x, float y, const char* text, uint32_t colour,
                              float alpha, int32_t hAlign, int32_t vAlign, float scale) {
    return Dispatch(index, blend, colour, [&](Font& font, const Choice& choice) {
        return font.DrawText(choice.blend, x, y, text, choice.colour, alpha, hAlign, vAlign, scale);
    });
}

int32_t FontManager::DrawTextImmediate(int32_t index, int32_t blend, float x, float y, const char* text,
                                       uint32_t colour, float alpha, int32_t hAlign, int32_t vAlign, float scale) {
    return Dispatch(index, blend, colour, [&](Font& font, const Choice& choice) {
        return font.DrawTextImmediate(choice.blend, x, y, text, choice.colour, alpha, hAlign, vAlign, scale);
    });
}

int32_t FontManager::DrawTextSmooth(int32_t index, int32_t blend, float x, float y, const char* text, uint32_t colour,
                                    float alpha, int32_t hAlign, int32_t vAlign, float scale) {
    return Dispatch(index, blend, colour, [&](Font& font, const Choice& choice) {
        return font.DrawTextSmooth(choice.blend, x, y, text, choice.colour, alpha, hAlign, vAlign, scale);
    });
}

int32_t FontManager::DrawTextSmoothImmediate(int32_t index, int32_t blend, float x, float y, const char* text,
                                             uint32_t colour, float alpha, int32_t hAlign, int32_t vAlign,
                                             float scale) {
    return Dispatch(index, blend, colour, [&](Font& font, const Choice& choice) {
        return font.DrawTextSmoothImmediate(choice.blend, x, y, text, choice.colour, alpha, hAlign, vAlign, scale);
    });
}

int32_t FontManager::DrawTextRotated(int32_t index, int32_t blend, float x, float y, const char* text, uint32_t colour,
                                     float alpha, int32_t hAlign, int32_t vAlign, float scale, float angle) {
    return Dispatch(index, blend, colour, [&](Font& font, const Choice& choice) {
        return font.DrawTextRotated(choice.blend, x, y, text, choice.colour, alpha, hAlign, vAlign, scale, angle);
    });
}

int32_t FontManager::DrawTextRotatedImmediate(int32_t index, int32_t blend, float x, float y, const char* text,
                                              uint32_t colour, float alpha, int32_t hAlign, int32_t vAlign,
                                              float scale, float angle) {
    return Dispatch(index, blend, colour, [&](Font& font, const Choice& choice) {
        return font.DrawTextRotatedImmediate(choice.blend, x, y, text, choice.colour, alpha, hAlign, vAlign, scale, angle);
    });
}

int32_t FontManager::DrawTextGlyphsRotated(int32_t index, int32_t blend, float x, float y, const char* text,
                                           uint32_t colour, float alpha, int32_t hAlign, int32_t vAlign, float scale,
                                           float angle) {
    return Dispatch(index, blend, colour, [&](Font& font, const Choice& choice) {
        return font.DrawTextGlyphsRotated(choice.blend, x, y, text, choice.colour, alpha, hAlign, vAlign, scale, angle);
    });
}

int32_t FontManager::DrawTextGlyphsRotatedImmediate(int32_t index, int32_t blend, float x, float y, const char* text,
                                                    uint32_t colour, float alpha, int32_t hAlign, int32_t vAlign,
                                                    float scale, float angle) {
    return Dispatch(index, blend, colour, [&](Font& font, const Choice& choice) {
        return font.DrawTextGlyphsRotatedImmediate(choice.blend, x, y, text, choice.colour, alpha, hAlign, vAlign, scale, angle);
    });
}

