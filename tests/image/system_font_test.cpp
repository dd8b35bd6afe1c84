// Fonts rasterised from installed faces (DejaVu, from fonts-dejavu-core), and the font writer
// with its round trip through the description reader.

#include <cmath>
#include <cstring>

#include "fixtures/game_folders.h"
#include "image/image.h"
#include "platform/cp1251.h"
#include "platform/fonts.h"
#include "tests/image/tex_env.h"

namespace {

constexpr const char* kFace = "DejaVu Sans";

using SystemFontTest = TexTest;

TEST(SystemFontPlatform, FindsDejaVuAndMeasuresCharacters) {
    platform::FontRequest request;
    request.face = kFace;
    request.height = -16;
    std::unique_ptr<platform::SystemFont> font = platform::SystemFont::Create(request);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Family(), kFace);
    int32_t cxI = 0, cxW = 0, cy = 0;
    ASSERT_TRUE(font->GetTextExtent('i', &cxI, &cy));
    ASSERT_TRUE(font->GetTextExtent('W', &cxW, &cy));
    EXPECT_LT(cxI, cxW);
    EXPECT_GE(cy, 16);
    EXPECT_LE(cy, 22);
    platform::CharWidths w;
    ASSERT_TRUE(font->GetCharWidths('W', &w));
    // The a, b and c widths of a character sum to its measured extent, with b above zero.
    EXPECT_EQ(w.a + w.b + w.c, cxW);
    EXPECT_GT(w.b, 0);
    // Cyrillic letters come through Windows-1251.
    int32_t cxZhe = 0;
    // The "_cp1251" literal yields the Windows-1251 byte of the letter, and GetTextExtent takes
    // that byte as the character code.
    ASSERT_TRUE(font->GetTextExtent(static_cast<uint8_t>("Ж"_cp1251[0]), &cxZhe, &cy));
    EXPECT_GT(cxZhe, cxI);
}

// Weight 700 makes "Hello World" wider when summed character by character; a face that is not
// installed still yields a font rather than null.
TEST(SystemFontPlatform, BoldIsWiderAndUnknownFacesFallBack) {
    platform::FontRequest regular;
    regular.face = kFace;
    regular.height = -20;
    platform::FontRequest bold = regular;
    bold.weight = 700;
    auto r = platform::SystemFont::Create(regular);
    auto b = platform::SystemFont::Create(bold);
    ASSERT_TRUE(r && b);
    int32_t widthR = 0, widthB = 0;
    for (char c : std::string("Hello World")) {
        int32_t cx = 0, cy = 0;
        r->GetTextExtent(static_cast<uint8_t>(c), &cx, &cy);
        widthR += cx;
        b->GetTextExtent(static_cast<uint8_t>(c), &cx, &cy);
        widthB += cx;
    }
    EXPECT_GT(widthB, widthR);
    platform::FontRequest unknown;
    unknown.face = "No Such Face Anywhere";
    EXPECT_NE(platform::SystemFont::Create(unknown), nullptr);
}

TEST(SystemFontPlatform, DrawsWhiteInkInsideTheCell) {
    platform::FontRequest request;
    request.face = kFace;
    request.height = -16;
    auto font = platform::SystemFont::Create(request);
    ASSERT_NE(font, nullptr);
    std::vector<uint32_t> pixels(40 * 30, 0u);
    // 'H' is drawn at (5, 3) into a 40 x 30 buffer with a row stride of 40 * 4 bytes; ink is any
    // pixel whose low byte exceeds 128.
    font->DrawChar('H', 5, 3, 0xFFFFFF, pixels.data(), 40, 30, 40 * 4);
    int32_t ink = 0, minX = 40, maxX = -1, minY = 30, maxY = -1;
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            if ((pixels[static_cast<size_t>(y * 40 + x)] & 0xFF) > 128) {
                ++ink;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    EXPECT_GT(ink, 20);
    platform::CharWidths w;
    ASSERT_TRUE(font->GetCharWidths('H', &w));
    // Ink may start one pixel left of 5 + a and must end by 5 + a + b; vertically it lies between
    // row 3 and row 3 plus the ascent.
    EXPECT_GE(minX, 5 + w.a - 1);
    EXPECT_LE(maxX, 5 + w.a + w.b);
    EXPECT_GE(minY, 3);
    EXPECT_LE(maxY, 3 + font->Ascent());  // 'H' has no descender
}

TEST_F(SystemFontTest, AtlasSideRule) {
    EXPECT_EQ(Font::AtlasSide(2000, 18), 256);  // area 36000, root 189, even 190
    EXPECT_EQ(Font::AtlasSide(64, 16), 32);     // root 32 stays
    EXPECT_EQ(Font::AtlasSide(0, 16), 0);
}

// Glyphs 32 to 255 are packed in code order, left to right, in rows one cell high, each cell
// boxWidth + 2 wide. A new row begins only when the next cell would overrun the side.
TEST_F(SystemFontTest, BuildsMetricsAndPacksTheCells) {
    std::unique_ptr<Font> font = Font::FontFromGdi(kFace, 0, 12, 1);
    ASSERT_TRUE(font->HasSystemFont());
    EXPECT_EQ(font->GetName(), kFace);
    EXPECT_EQ(font->GetDescriptionFile(), nullptr);
    EXPECT_GE(font->GetLineHeight(), 16);
    const int32_t side = font->GetAtlasWidth();
    const int32_t cell = font->GetLineHeight() + 2;
    int64_t total = 0;
    for (int code = 32; code < 256; ++code) {
        const FontGlyph* g = font->GetGlyph(code);
        EXPECT_GE(g->boxWidth, g->advance);
        // The box is wide enough for the inked part plus any positive a and c, and never narrower
        // than the advance.
        EXPECT_EQ(g->boxWidth, std::max(g->b + std::max(g->a, 0) + std::max(g->c, 0), g->advance));
        total += g->boxWidth + 2;
        EXPECT_LE(g->atlasX + g->boxWidth + 2, side) << code;
        EXPECT_EQ(g->atlasY % cell, 0);
        if (code > 32) {
            const FontGlyph* prev = font->GetGlyph(code - 1);
            if (g->atlasY == prev->atlasY) {
                EXPECT_EQ(g->atlasX, prev->atlasX + prev->boxWidth + 2) << code;
            } else {
                // A new row starts only when the cell did not fit.
                EXPECT_EQ(g->atlasX, 0);
                EXPECT_GT(prev->atlasX + prev->boxWidth + 2 + g->boxWidth + 2, side) << code;
            }
        }
    }
    // The side follows from the summed cell widths and the cell height, and the atlas height ends
    // with the row of glyph 255.
    EXPECT_EQ(side, Font::AtlasSide(static_cast<int32_t>(total), cell));
    EXPECT_EQ(font->GetAtlasHeight(), font->GetGlyph(255)->atlasY + cell);
    EXPECT_GT(font->GetGlyph('W')->advance, font->GetGlyph('i')->advance);
    EXPECT_EQ(font->GetGlyph(' ')->advance, font->GetGlyph(127)->advance);  // drawn as a space
    ASSERT_NE(font->GetAtlas(), nullptr);
    EXPECT_EQ(font->GetAtlas()->GetName(), "FONTTEXTURE");
}

TEST_F(SystemFontTest, StyleFlagsChooseTheFace) {
    std::unique_ptr<Font> regular = Font::FontFromGdi(kFace, 0, 14, 0);
    // The bold and italic flags together give style 3 and pick a different font file, one that
    // sets "Hello" wider.
    std::unique_ptr<Font> boldItalic = Font::FontFromGdi(kFace, kFontStyleBold | kFontStyleItalic, 14, 0);
    ASSERT_TRUE(regular->HasSystemFont() && boldItalic->HasSystemFont());
    EXPECT_NE(boldItalic->GetSystemFont()->FilePath(), regular->GetSystemFont()->FilePath());
    EXPECT_GT(boldItalic->GetTextWidth("Hello"), regular->GetTextWidth("Hello"));
    EXPECT_EQ(boldItalic->GetStyleFlags(), 3);
}

TEST_F(SystemFontTest, NullFaceGivesANamedEmptyFont) {
    // Without a face, the font gets the name "UnknownFont000" and no system font, so there is no
    // atlas to load.
    std::unique_ptr<Font> font = Font::FontFromGdi(nullptr, 0, 12, 1);
    EXPECT_EQ(font->GetName(), "UnknownFont000");
    EXPECT_FALSE(font->HasSystemFont());
    EXPECT_EQ(font->GetAtlas(), nullptr);
    EXPECT_EQ(font->LoadAtlas(), kStatusFail);
}

// Each cell is framed in opaque red, checked on its left column, right column and bottom row, and
// its inside is opaque, with white ink on black.
TEST_F(SystemFontTest, RendersWhiteGlyphsOnBlackCellsFramedRed) {
    std::unique_ptr<Font> font = Font::FontFromGdi(kFace, 0, 12, 1);
    ASSERT_EQ(font->LoadAtlas(), kStatusOk);
    Texture* atlas = font->GetAtlas();
    ASSERT_TRUE(font->IsAtlasLoaded());
    // Loading the atlas makes a texture exactly as wide as the packed atlas.
    EXPECT_EQ(atlas->GetWidth(), font->GetAtlasWidth());
    const FontGlyph* h = font->GetGlyph('H');
    const int32_t right = h->atlasX + h->boxWidth + 2 - 1;
    const int32_t bottom = h->atlasY + font->GetLineHeight() + 2 - 1;
    EXPECT_EQ(Texel(*atlas, h->atlasX, h->atlasY + 5), 0xFFFF0000u);
    EXPECT_EQ(Texel(*atlas, right, h->atlasY + 5), 0xFFFF0000u);
    EXPECT_EQ(Texel(*atlas, h->atlasX + 3, bottom), 0xFFFF0000u);
    int32_t white = 0;
    for (int32_t y = h->atlasY + 1; y < bottom; ++y) {
        for (int32_t x = h->atlasX + 1; x < right; ++x) {
            const uint32_t t = Texel(*atlas, x, y);
            EXPECT_EQ(t >> 24, 0xFFu);
            if ((t & 0xFF) > 200) ++white;
        }
    }
    EXPECT_GT(white, 10);
    // The cells of a space hold no ink.
    const FontGlyph* space = font->GetGlyph(' ');
    EXPECT_EQ(Texel(*atlas, space->atlasX + 2, space->atlasY + 8), 0xFF000000u);
    // Only the colour key is transparent: reloading keeps the picture.
    EXPECT_EQ(font->ReloadAtlas(), kStatusOk);
    EXPECT_EQ(Texel(*atlas, h->atlasX, h->atlasY + 5), 0xFFFF0000u);
}

// In A1R5G5B5, opaque red is the alpha bit 0x8000 plus the red bits 0x7C00, which gives 0xFC00.
TEST_F(SystemFontTest, SixteenBitAtlasKeepsTheRules) {
    OnlyFormats({gfx::Format::A1R5G5B5});
    std::unique_ptr<Font> font = Font::FontFromGdi(kFace, 0, 10, 1);
    ASSERT_EQ(font->LoadAtlas(), kStatusOk);
    const FontGlyph* h = font->GetGlyph('H');
    EXPECT_EQ(Texel(*font->GetAtlas(), h->atlasX, h->atlasY + 3), 0xFC00u);  // opaque red
}

// The border of 2 passed on creation comes back from the description file, and glyph edits made
// before writing, such as spaceBefore and spaceAfter, survive the round trip.
TEST_F(SystemFontTest, WriterAndReaderRoundTrip) {
    std::unique_ptr<Font> font = Font::FontFromGdi(kFace, 0, 12, 2);
    ASSERT_EQ(font->LoadAtlas(), kStatusOk);
    font->GetGlyph('A')->spaceBefore = 3;
    font->GetGlyph(0xE0)->spaceAfter = -1;
    EXPECT_EQ(font->WriteFontFiles("dejavu12.dat", "dejavu12.bmp"), kStatusOk);
    // The description, and a file named after it with "_shift" appended, are written to the user
    // data folder.
    EXPECT_TRUE(std::filesystem::exists(folders->UserDataFolder() / "dejavu12.dat"));
    EXPECT_TRUE(std::filesystem::exists(folders->UserDataFolder() / "dejavu12.dat_shift"));
    EXPECT_TRUE(std::filesystem::exists(folders->UserDataFolder() / "DEJAVU12.BMP"));  // saved upper-cased
    EXPECT_EQ(std::filesystem::file_size(folders->UserDataFolder() / "dejavu12.dat"), 5388u + 12u);

    Font back("back", "dejavu12.dat");
    EXPECT_EQ(back.GetLineHeight(), font->GetLineHeight());
    EXPECT_EQ(back.GetBorder(), 2);
    EXPECT_EQ(back.GetMaxGlyphWidth(), font->GetMaxGlyphWidth());
    // The reader reports the atlas image under the upper-cased stem with a ".png" extension,
    // though it was written as ".bmp".
    EXPECT_EQ(back.GetAtlasImageName(), "DEJAVU12.png");
    for (int code = 32; code < 256; ++code) {
        const FontGlyph* a = font->GetGlyph(code);
        const FontGlyph* b = back.GetGlyph(code);
        EXPECT_EQ(b->a, a->a) << code;
        EXPECT_EQ(b->b, a->b) << code;
        EXPECT_EQ(b->c, a->c) << code;
        EXPECT_EQ(b->advance, a->advance) << code;
        EXPECT_EQ(b->boxWidth, a->boxWidth) << code;
        EXPECT_EQ(b->atlasX, a->atlasX) << code;
        EXPECT_EQ(b->atlasY, a->atlasY) << code;
        EXPECT_EQ(b->spaceBefore, a->spaceBefore) << code;
        EXPECT_EQ(b->spaceAfter, a->spaceAfter) << code;
    }
    // The text width read back from the files matches, so the advances and spacing agree.
    EXPECT_EQ(back.GetTextWidth("Hello"), font->GetTextWidth("Hello"));

    // The saved atlas image shows the surface's colours.
    std::unique_ptr<Image> saved = g_Application->LoadImageFile("dejavu12.bmp");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetWidth(), font->GetAtlas()->GetSurfaceWidth());
    const FontGlyph* h = font->GetGlyph('H');
    // The rows of the loaded bitmap run bottom to top against the atlas, so atlas row y is image
    // row height - 1 - y, and the frame there reads red.
    const RgbQuad frame = saved->GetPixelColor(h->atlasX, saved->GetHeight() - 1 - (h->atlasY + 5));
    EXPECT_EQ(frame.red, 255);
    EXPECT_EQ(frame.green, 0);
}

TEST_F(SystemFontTest, WritingWithAnEmptyAtlasNameWritesOnlyTheLength) {
    std::unique_ptr<Font> font = Font::FontFromGdi(kFace, 0, 12, 1);
    EXPECT_EQ(font->WriteFontFiles("empty.dat", ""), kStatusOk);
    // With an empty atlas name, the description file holds only four zero bytes. The shift file
    // still holds 8 bytes for each of the 224 codes from 32 to 255.
    EXPECT_EQ(ReadFileBytes(folders->UserDataFolder() / "empty.dat"), std::string(4, '\0'));
    EXPECT_EQ(std::filesystem::file_size(folders->UserDataFolder() / "empty.dat_shift"), 224u * 8u);
    EXPECT_EQ(font->WriteFontFiles(nullptr, "x.bmp"), kStatusOk);
    EXPECT_EQ(font->WriteShiftFile(nullptr), kStatusOk);  // a system font has no file of its own
}

TEST_F(SystemFontTest, ManagerAddsSystemFonts) {
    const int32_t index = Fonts().AddGdiFont(kFace, 0, 12, 1);
    ASSERT_NE(Fonts().GetFont(index), nullptr);
    // The face name is not a file, so FindByFile does not find the font; index + 1, where no font
    // was added, makes WriteFontFiles fail.
    EXPECT_EQ(Fonts().FindByFile(kFace), -1);
    EXPECT_GT(Fonts().GetTextWidth(index, "Hello"), 0);
    EXPECT_EQ(Fonts().WriteFontFiles(index, "m.dat", "m.bmp"), kStatusOk);
    EXPECT_EQ(Fonts().WriteFontFiles(index + 1, "m.dat", "m.bmp"), kStatusFail);
}

}  // namespace
