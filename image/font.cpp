/*
 * Builds bitmap fonts of 224 glyphs in one of two ways: from a binary description file (plus an
 * optional "_shift" file of per-glyph spacing), or by measuring an installed system face and
 * packing its cells into an atlas. Text is drawn by laying out one quad per glyph over that shared
 * atlas. Construction fills the glyph table first, then the name, then the metrics. Every draw
 * call runs PrepareAtlas, which creates the device texture on first use, then LayoutText or
 * LayoutRotated, then hands each quad to EmitGlyph. The writers store the same 32-bit fields, in
 * the same order, that the readers take.
 */
#include "image/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/application.h"
#include "core/colour.h"
#include "core/file_reader.h"
#include "core/status.h"
#include "core/vector3.h"
#include "image/texel.h"
#include "image/texture.h"
#include "platform/fonts.h"
#include "platform/little_endian.h"

namespace {

// The running number of fonts made without a name, shared by both kinds of font.
int32_t g_unnamedFontCount = 0;

// Codes whose shape the rasteriser draws as a space.
constexpr int32_t kSpaceSubstitutes[] = {127, 128, 129, 141, 142, 143, 144, 157, 158};

// Longest atlas image name a description may hold: the file layer refuses longer names.
constexpr int32_t kMaxAtlasNameLength = 259;

// Longest face name a system font request takes.
constexpr size_t kMaxFaceNameLength = 31;

// Sums of file values, kept in range.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The glyph's cell in the atlas: box width (or line height) plus the border on both sides.
gfx::Rect CellRect(const FontGlyph& g, int32_t lineHeight, int32_t border) {
    // The third and fourth values are the right and bottom edges, not sizes: atlasX 10, boxWidth 8
    // and border 1 give a right edge of 20. The sums are widened to 64 bits so that huge file
    // values clamp instead of wrapping.
    return gfx::Rect{g.atlasX, g.atlasY, Clamp32(int64_t{g.atlasX} + g.boxWidth + 2 * int64_t{border}),
                     Clamp32(int64_t{g.atlasY} + lineHeight + 2 * int64_t{border})};
}

// A value the reader cannot supply, such as one past the end of a short file, reads as 0. A
// truncated description therefore leaves its remaining fields at zero instead of failing.
int32_t ReadOr0(FileReader& reader) {
    int32_t v = 0;
    if (!reader.ReadI32(v)) v = 0;
    return v;
}

// A file of the file layer, closed on scope exit.
class GameFile {
public:
    // With no application the stream stays null; every caller checks Get before reading or
    // writing.
    GameFile(const std::string& name, const char* mode) {
        if (g_Application != nullptr) stream = g_Application->OpenFile(name.c_str(), mode, 0);
    }
    ~GameFile() {
        if (stream != nullptr && g_Application != nullptr) g_Application->CloseFile(stream);
    }
    GameFile(const GameFile&) = delete;
    GameFile& operator=(const GameFile&) = delete;
    FILE* Get() const { return stream; }
    // Bytes are stored in little-endian order whatever the host order is; the result is false on a
    // short write.
    bool WriteI32(int32_t v) {
        uint8_t bytes[4];
        StoreU32Le(bytes, static_cast<uint32_t>(v));
        return std::fwrite(bytes, 1, 4, stream) == 4;
    }

private:
    FILE* stream = nullptr;
};

}  // namespace

// Only positive A and C overhangs widen the box. Example: a=-2, b=7, c=1 and advance 6 give
// 7+0+1=8, which beats 6, so boxWidth is 8; with advance 10 it would be 10.
void FontGlyph::ComputeBoxWidth() {
    int64_t box = static_cast<int64_t>(b) + (a > 0 ? a : 0) + (c > 0 ? c : 0);
    if (box < advance) box = advance;
    boxWidth = static_cast<int32_t>(std::clamp<int64_t>(box, INT32_MIN, INT32_MAX));
}

// The counter is global, so the value set here numbers every unnamed font made afterwards.
void Font::ResetUnnamedCounter(int32_t value) { g_unnamedFontCount = value; }

Font::Font() = default;

Font::~Font() = default;

// Glyph i holds code kFontFirstCode+i, so a glyph's table index is always its code minus
// kFontFirstCode. GetGlyph and the record order of the files rely on this. Clearing first keeps
// the count at 224 if this runs again.
void Font::CreateGlyphs() {
    glyphs.clear();
    glyphs.reserve(kFontGlyphCount);
    for (int32_t code = kFontFirstCode; code < kFontFirstCode + kFontGlyphCount; ++code) {
        glyphs.push_back(std::make_unique<FontGlyph>(code));
    }
    // Only the drawn character changes for these codes; their code, file record and table position
    // stay as they are.
    for (int32_t code : kSpaceSubstitutes) glyphs[static_cast<size_t>(code - kFontFirstCode)]->character = ' ';
}

void Font::SetNameOrGenerate(const char* newName) {
    if (newName != nullptr) {
        name = newName;
        return;
    }
    char generated[32];
    // The counter advances only when a name is generated: the first unnamed font is
    // UnknownFont000, the next UnknownFont001, and past 999 the number just gets wider.
    std::snprintf(generated, sizeof generated, "UnknownFont%03i", static_cast<int>(g_unnamedFontCount++));
    name = generated;
}

const FontGlyph* Font::GetGlyph(int32_t code) const {
    // Only the low byte counts, so 0x141 finds the same glyph as 0x41. Bytes below kFontFirstCode
    // give a negative index and return null.
    const int32_t index = (code & 0xFF) - kFontFirstCode;
    if (index < 0 || index >= static_cast<int32_t>(glyphs.size())) return nullptr;
    return glyphs[static_cast<size_t>(index)].get();
}

FontGlyph* Font::GetGlyph(int32_t code) {
    // The mutable overload shares the const lookup, so both apply the same masking and range
    // check.
    return const_cast<FontGlyph*>(static_cast<const Font*>(this)->GetGlyph(code));
}

// ---- File fonts ---------------------------------------------------------------------------------

Font::Font(const char* newName, const char* description) {
    // The glyph table must exist before ReadDescription, which fills records into it in table
    // order.
    CreateGlyphs();
    SetNameOrGenerate(newName);
    descriptionFile = description != nullptr ? description : "font01.dat";
    // This flag marks a file font even when the description cannot be opened. LoadAtlas, HasSource
    // and GetDescriptionFile all branch on it.
    hasDescriptionFile = true;
    ReadDescription();
}

void Font::ReadDescription() {
    GameFile file(descriptionFile, "rb");
    // A missing description leaves every metric at zero and also skips the shift file, because
    // this return bypasses ReadShiftFile.
    if (file.Get() == nullptr) return;
    FileReader reader(file.Get());
    int32_t length = ReadOr0(reader);
    // A length below 1, including the 0 of an unreadable field, skips the atlas name, line height,
    // border and all glyph records. The shift file is still read.
    if (length >= 1) {
        // A length past the end reads what is there; a name the file layer cannot take is
        // skipped and the font gets no atlas.
        length = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(length), reader.Remaining()));
        // Example: a stored length of 300 with 400 bytes left stays 300, exceeds 259 and is
        // skipped, so the reader stays aligned for the line height that follows.
        if (length > kMaxAtlasNameLength) {
            reader.Skip(static_cast<uint64_t>(length));
        } else {
            std::string atlasName(static_cast<size_t>(length), '\0');
            reader.ReadBytes(atlasName.data(), atlasName.size());
            // Upper-casing comes before the search, so ".bmp" in any case is found; only its first
            // occurrence becomes ".png".
            atlasName = UpperCaseName(atlasName.c_str());
            const size_t bmp = atlasName.find(".BMP");
            if (bmp != std::string::npos) atlasName.replace(bmp, 4, ".png");
            atlasImageName = atlasName;
            // Only the texture object is made here; LoadAtlas later creates its device texture.
            atlas = std::make_unique<AlphaTexture>(atlasName.c_str(), 1, 1, -1, nullptr, 0, 0, nullptr, 0);
        }
        lineHeight = ReadOr0(reader);
        border = ReadOr0(reader);
        // Six values (24 bytes) per glyph, in table order, so record i belongs to code 32+i.
        for (auto& glyph : glyphs) {
            glyph->a = ReadOr0(reader);
            glyph->b = ReadOr0(reader);
            glyph->c = ReadOr0(reader);
            glyph->advance = ReadOr0(reader);
            glyph->atlasX = ReadOr0(reader);
            glyph->atlasY = ReadOr0(reader);
            glyph->ComputeBoxWidth();
            // widestAdvance starts at zero and only grows, so a font whose advances are all
            // negative reports 0.
            widestAdvance = std::max(widestAdvance, glyph->advance);
        }
    }
    ReadShiftFile();
}

void Font::ReadShiftFile() {
    // The name is the description name with "_shift" appended, for example font01.dat_shift. It
    // holds two values per glyph in table order; missing values read as 0.
    GameFile shift(descriptionFile + "_shift", "rb");
    if (shift.Get() == nullptr) return;
    FileReader reader(shift.Get());
    for (auto& glyph : glyphs) {
        glyph->spaceBefore = ReadOr0(reader);
        glyph->spaceAfter = ReadOr0(reader);
    }
}

// ---- Measuring ----------------------------------------------------------------------------------

int32_t Font::GetTextWidth(const char* text) const {
    if (text == nullptr) return 0;
    int64_t width = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const FontGlyph* glyph = GetGlyph(static_cast<uint8_t>(*p));
        // Each counted byte adds its advance plus both spacings. Example: two glyphs of advance 6
        // with spaceAfter 1 and spaceBefore 0 give 14.
        if (static_cast<uint8_t>(*p) < kFontFirstCode || glyph == nullptr) continue;
        width += static_cast<int64_t>(glyph->advance) + glyph->spaceBefore + glyph->spaceAfter;
    }
    // The 64-bit sum clamps instead of wrapping on extreme file values.
    return static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

int32_t Font::GetTextHeight(const char* text) const {
    // Text is one line, so any non-empty text measures the single line height whatever its length.
    if (text == nullptr || text[0] == '\0') return 0;
    return lineHeight;
}

// ---- Atlas --------------------------------------------------------------------------------------

bool Font::IsAtlasLoaded() const { return HasSource() && atlas && atlas->IsLoaded(); }

// A file font recreates its device texture, a system font renders its cells afresh, and a font
// with neither source fails.
int32_t Font::LoadAtlas() {
    if (hasDescriptionFile) {
        if (!atlas) return kStatusFail;
        // Releasing a loaded texture first lets LoadAtlas serve as a reload.
        if (atlas->IsLoaded()) atlas->Release();
        return atlas->CreateDeviceTexture();
    }
    if (systemFont) return RenderSystemAtlas();
    return kStatusFail;
}

// Having no atlas means nothing to release, which counts as success.
int32_t Font::ReleaseAtlas() { return atlas ? atlas->Release() : kStatusOk; }

int32_t Font::ReloadAtlas() {
    // The release status is dropped; the result is LoadAtlas's.
    ReleaseAtlas();
    return LoadAtlas();
}

int32_t Font::RefreshColorKey() {
    if (!atlas) return kStatusOk;
    // The key is updated before the reload so that the recreated texture uses it.
    atlas->UpdateColorKey();
    return ReloadAtlas();
}

// ---- System fonts -------------------------------------------------------------------------------

int32_t Font::AtlasSide(int32_t totalWidth, int32_t cellHeight) {
    // Example: total 1000 by cell height 20 is an area of 20000. Its root truncates to 141, is
    // made even as 142, and is then raised by NextPowerOfTwo. A zero or negative area starts from
    // side 0.
    const int64_t area = static_cast<int64_t>(totalWidth) * cellHeight;
    int32_t side = area > 0 ? static_cast<int32_t>(std::sqrt(static_cast<double>(area))) : 0;
    if (side % 2 != 0) ++side;
    return NextPowerOfTwo(side);
}

std::unique_ptr<Font> Font::FontFromGdi(const char* faceName, int32_t flags, int32_t points, int32_t cellBorder) {
    std::unique_ptr<Font> font(new Font());
    font->CreateGlyphs();
    font->border = cellBorder;
    font->styleFlags = flags;
    font->pointSize = points;
    font->SetNameOrGenerate(faceName);
    // Without a face name the font has neither source, so LoadAtlas and every draw call fail.
    if (faceName == nullptr) return font;

    platform::FontRequest request;
    request.face = std::string(faceName).substr(0, kMaxFaceNameLength);
    // Points become pixels at kScreenDpi. For instance, at 96 dpi, 12 points give -(12*96)/72 =
    // -16; the value is passed on negative, as computed.
    request.height = -(points * platform::kScreenDpi) / 72;
    request.weight = (flags & kFontStyleBold) != 0 ? 700 : 400;
    request.italic = (flags & kFontStyleItalic) != 0;
    request.underline = (flags & kFontStyleUnderline) != 0;
    font->systemFont = platform::SystemFont::Create(request);
    // If the face cannot be created, the font is returned without a system font or an atlas, and
    // its metrics stay zero.
    if (!font->systemFont) return font;

    int64_t total = 0;
    for (auto& glyph : font->glyphs) {
        platform::CharWidths widths;
        const bool haveAbc = font->systemFont->GetCharWidths(glyph->character, &widths);
        int32_t cx = 0;
        int32_t cy = 0;
        font->systemFont->GetTextExtent(glyph->character, &cx, &cy);
        // Without A/B/C widths, the whole text extent counts as B with no overhangs.
        if (haveAbc) {
            glyph->a = widths.a;
            glyph->b = widths.b;
            glyph->c = widths.c;
        } else {
            glyph->a = 0;
            glyph->b = cx;
            glyph->c = 0;
        }
        // The advance is always the text extent, even when A/B/C widths exist.
        glyph->advance = cx;
        font->widestAdvance = std::max(font->widestAdvance, cx);
        glyph->ComputeBoxWidth();
        // Every cell shares one height, the tallest extent of any glyph, so the row height is only
        // known after this loop.
        font->lineHeight = std::max(font->lineHeight, cy);
        total += static_cast<int64_t>(glyph->boxWidth) + 2 * static_cast<int64_t>(cellBorder);
    }
    const int32_t cellHeight = font->lineHeight + 2 * cellBorder;
    // The total is capped at INT32_MAX because AtlasSide takes an int32.
    const int32_t side = AtlasSide(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)), cellHeight);
    int32_t x = 0;
    int32_t y = 0;
    for (auto& glyph : font->glyphs) {
        const int32_t w = glyph->boxWidth + 2 * cellBorder;
        // Cells fill a row left to right and wrap when the next one would pass the side. Example:
        // with side 64 and cells 10 wide, six fit (x 0 to 50); the seventh would end at 70, so it
        // moves to x 0, one cell height lower.
        if (x + w > side) {
            x = 0;
            y += cellHeight;
        }
        glyph->atlasX = x;
        glyph->atlasY = y;
        x += w;
    }
    font->atlasWidth = side;
    // The height covers only the rows used, last row top plus one cell, so it can be smaller than
    // the side.
    font->atlasHeight = y + cellHeight;
    // RenderSystemAtlas later requires the device texture to have exactly this planned size.
    font->atlas = std::make_unique<Texture>("FontTexture", 1, -1, nullptr, 0, font->atlasWidth, font->atlasHeight,
                                            nullptr, 0, 0, 0, 0);
    return font;
}

int32_t Font::RenderSystemAtlas() {
    if (!atlas) return kStatusFail;
    if (atlas->IsLoaded()) atlas->Release();
    const int32_t created = atlas->CreateDeviceTexture();
    if (created < 0) return created;
    // Cell positions were laid out for the planned size, so any other texture size fails.
    if (atlas->GetWidth() != atlasWidth || atlas->GetHeight() != atlasHeight) return kStatusFail;

    // Draw the cells into a 32-bit picture of the surface size: black, each cell framed red,
    // the glyph in white.
    const int32_t width = atlas->GetSurfaceWidth();
    const int32_t height = atlas->GetSurfaceHeight();
    if (width <= 0 || height <= 0) return kStatusFail;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    // Pixels outside the picture are dropped, so cells or strokes running past the surface are
    // clipped.
    const auto put = [&](int32_t px, int32_t py, uint32_t colour) {
        if (px >= 0 && py >= 0 && px < width && py < height) {
            pixels[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)] = colour;
        }
    };
    constexpr uint32_t kRed = 0xFF0000u;
    for (const auto& glyph : glyphs) {
        // A negative A overhang would draw left of the cell, so the glyph is shifted right by that
        // amount. LayoutText moves its quad left by the same amount to compensate.
        const int32_t pad = glyph->a < 0 ? -glyph->a : 0;
        const int32_t left = glyph->atlasX;
        const int32_t top = glyph->atlasY;
        const int32_t right = left + glyph->boxWidth + 2 * border;
        const int32_t bottom = top + lineHeight + 2 * border;
        for (int32_t py = top; py < bottom; ++py) {
            for (int32_t px = left; px < right; ++px) {
                // Every cell pixel is overwritten: the one-pixel outline red, the inside black.
                const bool edge = px == left || px == right - 1 || py == top || py == bottom - 1;
                put(px, py, edge ? kRed : 0u);
            }
        }
        // The pitch is width*4 because the picture holds 32 bits per pixel.
        systemFont->DrawChar(glyph->character, left + border + pad, top + border, 0xFFFFFFu, pixels.data(), width, height,
                             width * 4);
    }

    gfx::LockedRect locked;
    if (atlas->LockLevel0(&locked) < 0) return kStatusFail;
    const int32_t bits = atlas->GetBitsPerPixel();
    const gfx::Format format = atlas->GetFormat();
    const uint32_t key = atlas->GetColorKeyPixel();
    for (int32_t py = 0; py < height; ++py) {
        uint8_t* row = static_cast<uint8_t*>(locked.bits) + static_cast<ptrdiff_t>(py) * locked.pitch;
        for (int32_t px = 0; px < width; ++px) {
            const uint32_t colour = pixels[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)];
            const uint8_t r = static_cast<uint8_t>(colour >> 16);
            const uint8_t g = static_cast<uint8_t>(colour >> 8);
            const uint8_t b = static_cast<uint8_t>(colour);
            uint32_t value = 0;
            // At 24 bits there is no alpha, so each pixel is packed as it is.
            if (bits == 24) {
                value = texel::Pack(0, r, g, b, 24, format);
            } else {
                // At other depths a pixel is first packed with alpha 0. If that matches the
                // colour-key pixel it stays transparent; otherwise it is repacked opaque with
                // alpha 255.
                value = texel::Pack(0, r, g, b, bits, format);
                if (value != key) value = texel::Pack(255, r, g, b, bits, format);
            }
            texel::WriteRaw(row, px, bits, value);
        }
    }
    // The level is unlocked only on this path; the earlier failure returns happen before the lock.
    atlas->UnlockLevel0();
    return kStatusOk;
}

// ---- Writing ------------------------------------------------------------------------------------

int32_t Font::WriteFontFiles(const char* description, const char* atlasImageFile) {
    // The atlas image is saved even when nothing else is written. A null description or atlas name
    // stops here, before the shift file as well.
    if (atlas) atlas->SaveToFile(atlasImageFile);
    if (description == nullptr || atlasImageFile == nullptr) return kStatusOk;
    {
        // The inner block closes the description before the shift file is opened.
        GameFile file(description, "wb");
        if (file.Get() != nullptr) {
            const int32_t length = static_cast<int32_t>(std::strlen(atlasImageFile));
            file.WriteI32(length);
            // A zero-length name writes only the length. This matches ReadDescription, which skips
            // everything after a length below 1.
            if (length > 0) {
                std::fwrite(atlasImageFile, 1, static_cast<size_t>(length), file.Get());
                file.WriteI32(lineHeight);
                file.WriteI32(border);
                for (const auto& glyph : glyphs) {
                    file.WriteI32(glyph->a);
                    file.WriteI32(glyph->b);
                    file.WriteI32(glyph->c);
                    file.WriteI32(glyph->advance);
                    file.WriteI32(glyph->atlasX);
                    file.WriteI32(glyph->atlasY);
                }
            }
        }
    }
    // The shift file takes its name from the description argument, not from the font's own
    // description file.
    WriteShiftFile(description);
    return kStatusOk;
}

int32_t Font::WriteShiftFile(const char* fileName) {
    // A null name falls back to the font's own description file. A system font has none, so
    // nothing is written; open failures also return success.
    const char* base = fileName != nullptr ? fileName : GetDescriptionFile();
    if (base == nullptr) return kStatusOk;
    GameFile file(std::string(base) + "_shift", "wb");
    if (file.Get() == nullptr) return kStatusOk;
    for (const auto& glyph : glyphs) {
        file.WriteI32(glyph->spaceBefore);
        file.WriteI32(glyph->spaceAfter);
    }
    return kStatusOk;
}

// ---- Layout -------------------------------------------------------------------------------------

std::vector<GlyphQuad> Font::LayoutText(TextStart start, float x, float y, const char* text, int32_t hAlign,
                                        int32_t vAlign, float scale, float angle) const {
    std::vector<GlyphQuad> quads;
    const int32_t width = GetTextWidth(text);
    // A null text stops here too, since GetTextWidth returns 0 for it, before the loop reads it.
    // Text whose spacing sums to zero or less also yields no quads.
    if (width <= 0) return quads;
    const float w = static_cast<float>(width);
    const float lh = static_cast<float>(lineHeight);
    // Alignment uses the scaled width: centring a 100-pixel text at scale 2 moves x left by 100.
    if (hAlign == kAlignCenter) x -= w * scale / 2.0f;
    if (hAlign == kAlignRight) x -= w * scale;
    if (vAlign == kAlignMiddle) y -= lh * scale / 2.0f;
    if (vAlign == kAlignBottom) y -= lh * scale;
    if (start == TextStart::Snapped) {
        // Example: a start of 10.3 becomes 10 - 0.5 = 9.5.
        x = RoundToNearest(x) - 0.5f;
        y = RoundToNearest(y) - 0.5f;
    } else if (start == TextStart::HalfPixel) {
        x += 0.5f;
        y += 0.5f;
    }
    const float b = static_cast<float>(border);
    for (const char* p = text; *p != '\0'; ++p) {
        const uint8_t code = static_cast<uint8_t>(*p);
        if (code < kFontFirstCode) continue;
        const FontGlyph& g = *GetGlyph(code);
        x += static_cast<float>(g.spaceBefore) * scale;
        GlyphQuad quad;
        quad.source = CellRect(g, lineHeight, border);
        // The quad covers the whole atlas cell including its border, so its origin moves left and
        // up by the scaled border. A negative A moves it further left, to where RenderSystemAtlas
        // drew the glyph.
        quad.x = x + (g.a < 0 ? static_cast<float>(g.a) * scale : 0.0f) - b * scale;
        quad.y = y - b * scale;
        quad.width = (static_cast<float>(g.boxWidth) + 2.0f * b) * scale;
        quad.height = (lh + 2.0f * b) * scale;
        quad.angle = angle;
        quads.push_back(quad);
        // The pen advances by advance plus spaceAfter, not by the box width, so overhanging boxes
        // can overlap.
        x += (static_cast<float>(g.advance) + static_cast<float>(g.spaceAfter)) * scale;
    }
    return quads;
}

std::vector<GlyphQuad> Font::LayoutRotated(float x, float y, const char* text, int32_t hAlign, int32_t vAlign,
                                           float scale, float angle) const {
    std::vector<GlyphQuad> quads;
    const int32_t width = GetTextWidth(text);
    if (width <= 0) return quads;
    // d is the text direction and n the line-down direction, with y growing downwards. Angle 0
    // gives d=(1,0) and n=(0,1); a positive angle turns d upward.
    const Vector3 d(std::cos(angle), -std::sin(angle), 0.0f);
    const Vector3 n(std::sin(angle), std::cos(angle), 0.0f);
    const float w = static_cast<float>(width);
    const float lh = static_cast<float>(lineHeight);
    Vector3 p(x, y, 0.0f);
    if (hAlign == kAlignCenter) p.SubtractInPlace(d.MultiplyByScalar(w * scale / 2.0f));
    if (hAlign == kAlignRight) p.SubtractInPlace(d.MultiplyByScalar(w * scale));
    if (vAlign == kAlignMiddle) p.SubtractInPlace(n.MultiplyByScalar(lh * scale / 2.0f));
    if (vAlign == kAlignBottom) p.SubtractInPlace(n.MultiplyByScalar(lh * scale));
    const float b = static_cast<float>(border);
    const float turned = 6.2831855f - angle;
    for (const char* c = text; *c != '\0'; ++c) {
        const uint8_t code = static_cast<uint8_t>(*c);
        if (code < kFontFirstCode) continue;
        const FontGlyph& g = *GetGlyph(code);
        const float gw = static_cast<float>(g.boxWidth) + 2.0f * b;
        const float gh = lh + 2.0f * b;
        p.AddInPlace(d.MultiplyByScalar(static_cast<float>(g.spaceBefore) * scale));
        // o runs from the pen to the centre of the cell box: first the same overhang and border
        // offsets as LayoutText, then half the box along d and along n.
        Vector3 o = g.a < 0 ? d.MultiplyByScalar(static_cast<float>(g.a) * scale) : Vector3();
        o.SubtractInPlace(d.MultiplyByScalar(b * scale));
        o.SubtractInPlace(n.MultiplyByScalar(b * scale));
        o.AddInPlace(d.MultiplyByScalar(gw * scale / 2.0f));
        o.AddInPlace(n.MultiplyByScalar(gh * scale / 2.0f));
        GlyphQuad quad;
        quad.source = CellRect(g, lineHeight, border);
        // The quad is the unturned box centred on that point, so the turned routes rotate each
        // glyph about its own centre.
        quad.x = p.x + o.x - gw * scale / 2.0f;
        quad.y = p.y + o.y - gh * scale / 2.0f;
        quad.width = gw * scale;
        quad.height = gh * scale;
        quad.angle = turned;
        quads.push_back(quad);
        p.AddInPlace(d.MultiplyByScalar((static_cast<float>(g.advance) + static_cast<float>(g.spaceAfter)) * scale));
    }
    return quads;
}

// ---- Drawing ------------------------------------------------------------------------------------

int32_t Font::PrepareAtlas() {
    if (!HasSource() || !atlas) return kStatusFail;
    // A load failure is not returned directly; the result depends only on whether the texture is
    // loaded afterwards.
    if (!atlas->IsLoaded()) LoadAtlas();
    return atlas->IsLoaded() ? kStatusOk : kStatusFail;
}

int32_t Font::DrawStraight(GlyphRoute route, TextStart start, int32_t blend, float x, float y, const char* text,
                           uint32_t colour, float alpha, int32_t hAlign, int32_t vAlign, float scale, float angle) {
    if (PrepareAtlas() < 0) return kStatusFail;
    const std::vector<GlyphQuad> quads = LayoutText(start, x, y, text, hAlign, vAlign, scale, angle);
    // Text with nothing to draw counts as failure. Per-glyph statuses from EmitGlyph are not
    // collected, so the call succeeds once layout produced quads.
    if (quads.empty()) return kStatusFail;
    for (const GlyphQuad& quad : quads) EmitGlyph(route, blend, quad, atlas.get(), colour, alpha);
    return kStatusOk;
}

int32_t Font::DrawTurned(GlyphRoute route, int32_t blend, float x, float y, const char* text, uint32_t colour,
                         float alpha, int32_t hAlign, int32_t vAlign, float scale, float angle) {
    if (PrepareAtlas() < 0) return kStatusFail;
    const std::vector<GlyphQuad> quads = LayoutRotated(x, y, text, hAlign, vAlign, scale, angle);
    if (quads.empty()) return kStatusFail;
    for (const GlyphQuad& quad : quads) EmitGlyph(route, blend, quad, atlas.get(), colour, alpha);
    return kStatusOk;
}

int32_t Font::DrawText(int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha, int32_t hAlign,
                       int32_t vAlign, float scale) {
    // Queued and snapped to whole pixels.
    return DrawStraight(GlyphRoute::Queue, TextStart::Snapped, blend, x, y, text, colour, alpha, hAlign, vAlign, scale,
                        0.0f);
}

int32_t Font::DrawTextImmediate(int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha,
                                int32_t hAlign, int32_t vAlign, float scale) {
    return DrawStraight(GlyphRoute::Immediate, TextStart::Snapped, blend, x, y, text, colour, alpha, hAlign, vAlign,
                        scale, 0.0f);
}

int32_t Font::DrawTextSmooth(int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha,
                             int32_t hAlign, int32_t vAlign, float scale) {
    // Queued at the exact start position.
    return DrawStraight(GlyphRoute::Queue, TextStart::Unchanged, blend, x, y, text, colour, alpha, hAlign, vAlign,
                        scale, 0.0f);
}

int32_t Font::DrawTextSmoothImmediate(int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha,
                                      int32_t hAlign, int32_t vAlign, float scale) {
    // The immediate smooth variant uses the half-pixel start, while the queued one keeps the start
    // unchanged.
    return DrawStraight(GlyphRoute::Immediate, TextStart::HalfPixel, blend, x, y, text, colour, alpha, hAlign, vAlign,
                        scale, 0.0f);
}

int32_t Font::DrawTextRotated(int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha,
                              int32_t hAlign, int32_t vAlign, float scale, float angle) {
    // The whole line is turned about the aligned start; each quad carries the reversed angle.
    return DrawTurned(GlyphRoute::QueueScaled, blend, x, y, text, colour, alpha, hAlign, vAlign, scale, angle);
}

int32_t Font::DrawTextRotatedImmediate(int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha,
                                       int32_t hAlign, int32_t vAlign, float scale, float angle) {
    return DrawTurned(GlyphRoute::ImmediateScaled, blend, x, y, text, colour, alpha, hAlign, vAlign, scale, angle);
}

int32_t Font::DrawTextGlyphsRotated(int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha,
                                    int32_t hAlign, int32_t vAlign, float scale, float angle) {
    // Each glyph is turned about its own centre at its straight-line position; the line itself
    // stays horizontal.
    return DrawStraight(GlyphRoute::QueueScaled, TextStart::Unchanged, blend, x, y, text, colour, alpha, hAlign, vAlign,
                        scale, angle);
}

int32_t Font::DrawTextGlyphsRotatedImmediate(int32_t blend, float x, float y, const char* text, uint32_t colour,
                                             float alpha, int32_t hAlign, int32_t vAlign, float scale, float angle) {
    return DrawStraight(GlyphRoute::ImmediateScaled, TextStart::Unchanged, blend, x, y, text, colour, alpha, hAlign,
                        vAlign, scale, angle);
}

int32_t EmitGlyph(GlyphRoute route, int32_t blend, const GlyphQuad& quad, Texture* atlasTexture, uint32_t colour,
                  float alpha) {
    // With no application nothing is drawn and the glyph reports failure.
    if (g_Application == nullptr) return kStatusFail;
    switch (route) {
        case GlyphRoute::Queue:
            return g_Application->QueueGlyph(blend, quad.x, quad.y, quad.width, quad.height, atlasTexture, &quad.source,
                                             colour, alpha);
        case GlyphRoute::Immediate:
            return g_Application->DrawGlyph(blend, quad.x, quad.y, quad.width, quad.height, atlasTexture, &quad.source,
                                            colour, alpha);
        case GlyphRoute::QueueScaled:
            return g_Application->QueueGlyphScaled(blend, quad.x, quad.y, quad.width, quad.height, atlasTexture,
                                                   &quad.source, colour, alpha, quad.angle);
        case GlyphRoute::ImmediateScaled:
            return g_Application->DrawGlyphScaled(blend, quad.x, quad.y, quad.width, quad.height, atlasTexture,
                                                  &quad.source, colour, alpha, quad.angle);
    }
    // Reached only for a route value outside the four named ones.
    return kStatusFail;
}
