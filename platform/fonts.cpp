/*
 * Finds an installed face with fontconfig, opens it with FreeType and serves the SystemFont calls
 * for Windows-1251 bytes. SystemFont::Create runs FindFace and then Open; every other member
 * relies on the face that Open loaded, so a font is handed out only after Open succeeded.
 * Measuring and drawing both go through LoadGlyph, which overwrites the face's single glyph slot
 * on each call. Bold and italic are synthesized when the matched face lacks them, and that choice
 * is fixed once in Open.
 */
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>

#include "platform/cp1251.h"

namespace platform {

namespace {

// 26.6 fixed point to whole pixels.
int32_t Ceil26(FT_Pos v) { return static_cast<int32_t>(std::ceil(static_cast<double>(v) / 64.0)); }
// Rounds to the nearest pixel, while Ceil26 rounds up: 600 gives 9 here (9.375), and 577 gives 10
// from Ceil26.
int32_t Round26(FT_Pos v) { return static_cast<int32_t>(std::lround(static_cast<double>(v) / 64.0)); }

// fontconfig's configuration, loaded once for the process and freed at its end.
FcConfig* FontConfig() {
    // A function-local static, so the configuration is loaded on first use, once even with several
    // threads, and destroyed at process exit.
    struct Holder {
        FcConfig* config = FcInitLoadConfigAndFonts();
        ~Holder() {
            if (config != nullptr) FcConfigDestroy(config);
        }
    };
    static Holder holder;
    return holder.config;
}

// The weight and slant are those of the face found; Open compares them with the request to decide
// what to synthesize.
struct Match {
    std::string file;
    std::string family;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

bool FindFace(const FontRequest& request, Match* match) {
    FcConfig* config = FontConfig();
    if (config == nullptr) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    if (!request.face.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.face.c_str()));
    }
    // Only two weights are asked for: 600 and above is bold, so 500 asks for regular.
    FcPatternAddInteger(pattern, FC_WEIGHT, request.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch; with no family given, the configuration's
    // default family is matched.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (found == nullptr) return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    // These strings point into `found`, so they are copied into the std::strings before
    // FcPatternDestroy(found) below.
    bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
    if (ok) {
        match->file = reinterpret_cast<const char*>(file);
        if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr) {
            match->family = reinterpret_cast<const char*>(family);
        }
        FcPatternGetInteger(found, FC_INDEX, 0, &match->index);
        FcPatternGetInteger(found, FC_WEIGHT, 0, &match->weight);
        FcPatternGetInteger(found, FC_SLANT, 0, &match->slant);
    }
    FcPatternDestroy(found);
    return ok;
}

// Each font owns its own FT_Library; the destructor frees the face before the library it belongs
// to.
class FreeTypeFont final : public SystemFont {
public:
    FreeTypeFont() = default;
    ~FreeTypeFont() override {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    bool Open(const FontRequest& request, const Match& match) {
        path = match.file;
        family = match.family;
        // On a failure part-way, whatever was created is freed by the destructor when Create drops
        // the object.
        if (FT_Init_FreeType(&library) != 0) return false;
        if (FT_New_Face(library, path.c_str(), match.index, &face) != 0) return false;
        // The Unicode charmap lets LoadGlyph look up code points converted from Windows-1251; a
        // face without one keeps its default map.
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        if (request.height < 0) {
            if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(-request.height)) != 0) return false;
        } else {
            // A cell height: scale the em so that ascent + descent fill it.
            const double cell = request.height > 0 ? request.height : 16.0;
            // Example: cell 20, ascender 1900, descender -500, 2048 units per em gives em 20 *
            // 2048 / 2400 = 17.07, set as 17 pixels (never below 1).
            double em = cell;
            if (FT_IS_SCALABLE(face) && face->ascender - face->descender > 0) {
                em = cell * face->units_per_EM / static_cast<double>(face->ascender - face->descender);
            }
            if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1.0, std::floor(em)))) != 0) return false;
        }
        // Both are rounded up so the cell holds the whole ascent and descent; the descender is
        // negative, hence the negation.
        ascent = Ceil26(face->size->metrics.ascender);
        descent = Ceil26(-face->size->metrics.descender);
        // A matched oblique face counts as slanted, so only a roman face gets the shear.
        emboldened = request.weight >= 600 && match.weight < FC_WEIGHT_DEMIBOLD;
        slanted = request.italic && match.slant == FC_SLANT_ROMAN;
        underline = request.underline;
        // FreeType's underline position is in font units with y up, negative below the baseline;
        // negating it gives pixels down from the baseline. Bitmap faces keep position 0 and
        // thickness 1.
        if (underline && FT_IS_SCALABLE(face)) {
            const FT_Fixed scale = face->size->metrics.y_scale;
            underlinePosition = -Round26(FT_MulFix(face->underline_position, scale));
            underlineThickness = std::max(1, Round26(FT_MulFix(face->underline_thickness, scale)));
        }
        return true;
    }

    const std::string& FilePath() const override { return path; }
    const std::string& Family() const override { return family; }
    int32_t Ascent() const override { return ascent; }

    // Needs the rendered bitmap: A is its left bearing, B its width, C the rest of the advance,
    // e.g. advance 9, left 1, width 6 gives C 2.
    bool GetCharWidths(uint8_t character, CharWidths* widths) override {
        if (widths == nullptr || !LoadGlyph(character, true)) return false;
        const FT_GlyphSlot slot = face->glyph;
        const int32_t advance = Round26(slot->advance.x);
        if (slot->bitmap.width == 0) {
            // No ink (a space): the whole advance is the box.
            widths->a = 0;
            widths->b = advance;
            widths->c = 0;
            return true;
        }
        widths->a = slot->bitmap_left;
        widths->b = static_cast<int32_t>(slot->bitmap.width);
        widths->c = advance - widths->a - widths->b;
        return true;
    }

    // The height is reported even when the glyph is missing, with the width left at 0; no
    // rendering is needed for the advance.
    bool GetTextExtent(uint8_t character, int32_t* cx, int32_t* cy) override {
        if (cy != nullptr) *cy = ascent + descent;
        if (cx != nullptr) *cx = 0;
        if (!LoadGlyph(character, false)) return false;
        if (cx != nullptr) *cx = Round26(face->glyph->advance.x);
        return true;
    }

    void DrawChar(uint8_t character, int32_t x, int32_t y, uint32_t colour, uint32_t* pixels, int32_t width,
                  int32_t height, int32_t pitch) override {
        if (pixels == nullptr || !LoadGlyph(character, true)) return;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int32_t left = x + face->glyph->bitmap_left;
        // bitmap_top is the height of the top row above the baseline, which lies `ascent` below y.
        const int32_t top = y + ascent - face->glyph->bitmap_top;
        for (uint32_t row = 0; row < bitmap.rows; ++row) {
            for (uint32_t col = 0; col < bitmap.width; ++col) {
                uint8_t coverage = 0;
                const uint8_t* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
                // Mono bitmaps pack eight pixels per byte, high bit first, and give full or no
                // coverage; gray bitmaps hold one coverage byte per pixel.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                    coverage = (line[col / 8] & (0x80 >> (col % 8))) != 0 ? 255 : 0;
                } else {
                    coverage = line[col];
                }
                Blend(pixels, width, height, pitch, left + static_cast<int32_t>(col), top + static_cast<int32_t>(row),
                      colour, coverage);
            }
        }
        // The underline covers the advance from x, not only the ink, so consecutive characters
        // join into one line.
        if (underline) {
            const int32_t advance = Round26(face->glyph->advance.x);
            const int32_t lineTop = y + ascent + underlinePosition;
            for (int32_t t = 0; t < underlineThickness; ++t) {
                for (int32_t col = 0; col < advance; ++col) Blend(pixels, width, height, pitch, x + col, lineTop + t, colour, 255);
            }
        }
    }

private:
    static void Blend(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t px, int32_t py,
                      uint32_t colour, uint8_t coverage) {
        // Each pixel is clipped on its own, which lets glyphs and underlines run partly off the
        // target.
        if (coverage == 0 || px < 0 || py < 0 || px >= width || py >= height) return;
        // The pitch is in bytes, so the row is found on a byte pointer before stepping px words.
        uint32_t* p = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(py) * pitch) + px;
        // The destination's alpha byte is kept, and blue, green and red are mixed: source 255 over
        // 0 at coverage 128 gives 128.
        uint32_t out = *p & 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t dst = (*p >> shift) & 0xFF;
            const uint32_t src = (colour >> shift) & 0xFF;
            out |= ((src * coverage + dst * (255u - coverage)) / 255u) << shift;
        }
        *p = out;
    }

    // Loads (and renders) the glyph of a Windows-1251 byte; false when the face has none.
    bool LoadGlyph(uint8_t character, bool render) {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(cp1251::ToUnicode(character)));
        if (index == 0) return false;
        // The transform stays on the face for later loads, so it is set before every load of a
        // slanted font.
        if (slanted) {
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
            FT_Set_Transform(face, &shear, nullptr);
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
        // Only outlines can be thickened; it happens before rendering so the bitmap shows the
        // bolder shape.
        if (emboldened && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(face->glyph);
        if (render && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
        return true;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string path;
    std::string family;
    int32_t ascent = 0;
    int32_t descent = 0;
    bool emboldened = false;
    bool slanted = false;
    bool underline = false;
    int32_t underlinePosition = 0;
    int32_t underlineThickness = 1;
};

}  // namespace

// Null when no face matches or it fails to open; a half-opened font is destroyed with its
// unique_ptr.
std::unique_ptr<SystemFont> SystemFont::Create(const FontRequest& request) {
    Match match;
    if (!FindFace(request, &match)) return nullptr;
    auto font = std::make_unique<FreeTypeFont>();
    if (!font->Open(request, match)) return nullptr;
    return font;
}

}  // namespace platform
