// Bitmap fonts from description files, the font manager and text layout, on the recording
// device.

#include <cmath>

#include "fixtures/glyph_font.h"
#include "platform/cp1251.h"
#include "tests/image/font_env.h"

namespace {

// ---- Description files --------------------------------------------------------------------------

TEST_F(FontTest, DescriptionGivesMetricsBoxWidthsAndWidths) {
    WriteTestFont();
    Font& f = AddFont();
    EXPECT_EQ(f.GetName(), "olietta_01");
    EXPECT_STREQ(f.GetDescriptionFile(), "olietta_01.dat");
    EXPECT_EQ(f.GetLineHeight(), kLineHeight);
    EXPECT_EQ(f.GetBorder(), kBorder);
    // 12 is the advance of 0xC0, the widest glyph in the test font.
    EXPECT_EQ(f.GetMaxGlyphWidth(), 12);
    // In numbers, 'B' has B + C = 11, above its advance of 9, while 'C' has B + C = 5, below its
    // advance of 9.
    EXPECT_EQ(f.GetGlyph('B')->boxWidth, 11);  // A = -2, B = 10, C = 1, advance 9
    EXPECT_EQ(f.GetGlyph('C')->boxWidth, 9);   // A = 1, B = 6, C = -1: the advance wins
    EXPECT_EQ(f.GetGlyph('A')->boxWidth, 10);
    // Both spaces come from the shift file that WriteTestFont writes, {1, 2} for 'A'.
    EXPECT_EQ(f.GetGlyph('A')->spaceBefore, 1);
    EXPECT_EQ(f.GetGlyph('A')->spaceAfter, 2);
    EXPECT_EQ(f.GetGlyph(0xC0)->atlasY, 20);
    // 'A' takes 1 + 10 + 2 = 13 (space before, advance, space after), and 'B' takes its advance of
    // 9.
    EXPECT_EQ(f.GetTextWidth("AB"), 13 + 9);
    EXPECT_EQ(f.GetTextWidth("A\nB"), 13 + 9);  // bytes below 32 take no room
    EXPECT_EQ(f.GetTextWidth(""), 0);
    EXPECT_EQ(f.GetTextWidth(nullptr), 0);
    EXPECT_EQ(f.GetTextHeight("A\nB"), kLineHeight);  // always one line
    EXPECT_EQ(f.GetTextHeight(""), 0);
    // Bytes above 127 index the glyph table directly: 0xC0 advances 12 and 0xFF advances 7.
    EXPECT_EQ(f.GetTextWidth("\xC0\xFF"), 12 + 7);
}

TEST_F(FontTest, SubstituteCharactersKeepTheirOwnMetrics) {
    WriteTestFont();
    Font& f = AddFont();
    // These codes resolve to the space glyph. 0x98 lies in the same upper range, but the test font
    // describes it, so it keeps its character and its advance of 3.
    for (int code : {127, 128, 129, 141, 142, 143, 144, 157, 158}) EXPECT_EQ(f.GetGlyph(code)->character, ' ') << code;
    EXPECT_EQ(f.GetGlyph(0x98)->character, 0x98);
    EXPECT_EQ(f.GetGlyph(0x98)->advance, 3);
    EXPECT_EQ(f.GetGlyph('A')->character, 'A');
}

TEST_F(FontTest, AtlasNameIsUpperCasedAndBmpBecomesPng) {
    WriteTestFont();
    Font& f = AddFont();
    // Upper-casing gives OLIETTA_01, while the ".bmp" ending becomes a lower-case ".png". The
    // texture itself is registered as OLIETTA_01.PNG.
    EXPECT_EQ(f.GetAtlasImageName(), "OLIETTA_01.png");
    ASSERT_NE(f.GetAtlas(), nullptr);
    EXPECT_EQ(f.GetAtlas()->GetKind(), kTextureKindAlpha);
    EXPECT_EQ(f.GetAtlas()->GetName(), "OLIETTA_01.PNG");
    // Adding the font only registers the atlas texture. LoadAtlas reads it, here from the 128-wide
    // OLIETTA_01_mm00.PNG that WriteTestFont writes.
    EXPECT_FALSE(f.IsAtlasLoaded());
    EXPECT_EQ(f.LoadAtlas(), kStatusOk);
    EXPECT_TRUE(f.IsAtlasLoaded());
    EXPECT_EQ(f.GetAtlas()->GetWidth(), 128);
    // Other names are only upper-cased.
    FontFileBuilder other = TestFontFile();
    other.atlasName = "fonts\\arial.tga";
    WriteData("arial.dat", other.Build());
    // A null font name is accepted by AddFontFile as well.
    EXPECT_EQ(Fonts().GetFont(Fonts().AddFontFile(nullptr, "arial.dat"))->GetAtlasImageName(), "FONTS\\ARIAL.TGA");
}

TEST_F(FontTest, MissingDescriptionGivesAnEmptyFont) {
    WriteData("gone.dat_shift", TestShift().Build());
    // Only the shift file exists, and the zero spaceBefore below shows it is skipped along with
    // the missing description.
    Font& f = AddFont("gone.dat");
    EXPECT_EQ(f.GetAtlas(), nullptr);
    EXPECT_EQ(f.GetMaxGlyphWidth(), 0);
    EXPECT_EQ(f.GetTextWidth("AB"), 0);
    EXPECT_EQ(f.GetGlyph('A')->spaceBefore, 0);  // the shift file is not read either
    EXPECT_EQ(f.LoadAtlas(), kStatusFail);
    // Without an atlas, both loading and drawing report kStatusFail.
    EXPECT_EQ(f.DrawText(0, 0, 0, "AB", 0xFFFFFF, 1.0f, 0, 0, 1.0f), kStatusFail);
}

TEST_F(FontTest, EmptyAtlasNameStillReadsTheShiftFile) {
    FontFileBuilder b = TestFontFile();
    b.atlasName.clear();
    WriteData("empty.dat", b.Build());
    // An empty name leaves only the 4-byte length, so the line height and glyph records are absent
    // and read as 0.
    ASSERT_EQ(b.Build().size(), 4u);
    WriteData("empty.dat_shift", TestShift().Build());
    Font& f = AddFont("empty.dat");
    EXPECT_EQ(f.GetAtlas(), nullptr);
    EXPECT_EQ(f.GetLineHeight(), 0);
    EXPECT_EQ(f.GetGlyph('A')->spaceAfter, 2);
    // The advance of 0 plus the shift spaces 1 and 2 gives 3.
    EXPECT_EQ(f.GetTextWidth("A"), 3);
}

TEST_F(FontTest, NullNamesAreGeneratedAndTheDefaultFileIsFont01) {
    // Generated names count up in the order the fonts are built, and a null file falls back to
    // font01.dat.
    Font a(nullptr, nullptr);
    Font b(nullptr, "x.dat");
    EXPECT_EQ(a.GetName(), "UnknownFont000");
    EXPECT_EQ(b.GetName(), "UnknownFont001");
    EXPECT_STREQ(a.GetDescriptionFile(), "font01.dat");
}

struct DamagedFont {
    const char* what;
    FontFileBuilder file;
    // Whether an atlas texture is expected to exist after reading.
    bool atlas;
    // Expected line height and advance of 'B', whatever was read before the file ended.
    int32_t lineHeight;
    int32_t advanceOfB;
};

class DamagedFontTest : public FontTest, public ::testing::WithParamInterface<DamagedFont> {};

TEST_P(DamagedFontTest, ReadsWhatTheFileHolds) {
    const DamagedFont& c = GetParam();
    WriteData("bad.dat", c.file.Build());
    Font& f = AddFont("bad.dat");
    EXPECT_EQ(f.GetAtlas() != nullptr, c.atlas) << c.what;
    EXPECT_EQ(f.GetLineHeight(), c.lineHeight) << c.what;
    EXPECT_EQ(f.GetGlyph('B')->advance, c.advanceOfB) << c.what;
}

// Cut keeps only the first bytes. 854 is 842 + 12, the offset of B's advance after its A, B and C,
// and 858 keeps those four bytes. Cut(10) ends inside the 14-character name after the 4-byte
// length; an atlas is still made while the line height stays 0.
FontFileBuilder Cut(size_t bytes) {
    FontFileBuilder b = TestFontFile();
    b.truncateTo = bytes;
    return b;
}
// Writes nameLength apart from the real name. A length past the end or a negative length gives no
// atlas and nothing more read. A 300 refused by the file layer gives no atlas, yet the metrics
// after the name are still read (16 and 9).
FontFileBuilder Length(int32_t length, std::string name) {
    FontFileBuilder b = TestFontFile();
    b.nameLength = length;
    b.atlasName = std::move(name);
    return b;
}

// The record of 'B' (code 66) starts at 4 + 14 + 8 + 34 * 24 = 842; its advance at 854.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFontTest,
    ::testing::Values(DamagedFont{"complete", Cut(100000), true, 16, 9},
                      DamagedFont{"cut before the advance of B", Cut(854), true, 16, 0},
                      DamagedFont{"cut after the advance of B", Cut(858), true, 16, 9},
                      DamagedFont{"cut inside the name", Cut(10), true, 0, 0},
                      DamagedFont{"length past the end", Length(100000, "short.png"), false, 0, 0},
                      DamagedFont{"length the file layer refuses", Length(300, std::string(300, 'x')), false, 16, 9},
                      DamagedFont{"negative length", Length(-5, "ignored"), false, 0, 0}),
    [](const ::testing::TestParamInfo<DamagedFont>& info) { return "Case" + std::to_string(info.index); });

// ---- Manager ------------------------------------------------------------------------------------

TEST_F(FontTest, ManagerListAndMeasuring) {
    WriteTestFont();
    FontManager& m = Fonts();
    const int32_t first = m.AddFontFile("olietta_01", "olietta_01.dat");
    const int32_t second = m.AddFontFile("again", "olietta_01.dat");
    // The same description file may be added twice; each add gets the next index.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(m.FindByFile("olietta_01.dat"), 0);
    // FindByFile compares case-sensitively and returns the first match.
    EXPECT_EQ(m.FindByFile("OLIETTA_01.dat"), -1);
    EXPECT_EQ(m.FindByFile(nullptr), -1);
    EXPECT_EQ(m.FindFontByFile("olietta_01.dat"), m.GetFont(0));
    // Indices outside 0 to count - 1 give nullptr, and the measuring calls give 0 for them.
    EXPECT_EQ(m.GetFont(-1), nullptr);
    EXPECT_EQ(m.GetFont(2), nullptr);
    // 22 = 13 + 9, the same width Font::GetTextWidth gives.
    EXPECT_EQ(m.GetTextWidth(0, "AB"), 22);
    EXPECT_EQ(m.GetTextWidth(5, "AB"), 0);
    EXPECT_EQ(m.GetTextHeight(0, "A"), kLineHeight);
    EXPECT_EQ(m.GetTextHeight(-1, "A"), 0);
    // Font 1 reads the same file, so its widest glyph is also 12.
    EXPECT_EQ(m.GetMaxGlyphWidth(1), 12);
    EXPECT_EQ(m.GetMaxGlyphWidth(9), 0);
    EXPECT_TRUE(m.HasGlyph(77, 0x141));
    EXPECT_FALSE(m.HasGlyph(0, 0x11F));
}

TEST_F(FontTest, ManagerAtlasBroadcasts) {
    WriteTestFont();
    FontManager& m = Fonts();
    m.AddFontFile("a", "olietta_01.dat");
    m.AddFontFile("missing", "missing.dat");
    // The second font has no description and cannot load an atlas, yet the broadcast still returns
    // kStatusOk.
    EXPECT_EQ(m.LoadAllAtlases(), kStatusOk);
    EXPECT_TRUE(m.GetFont(0)->IsAtlasLoaded());
    EXPECT_EQ(m.ReleaseAllAtlases(), kStatusOk);
    EXPECT_FALSE(m.GetFont(0)->IsAtlasLoaded());
    EXPECT_EQ(m.ReloadAllAtlases(), kStatusOk);
    EXPECT_TRUE(m.GetFont(0)->IsAtlasLoaded());
    // Refreshing the colour keys leaves the atlas loaded.
    EXPECT_EQ(m.RefreshColorKeys(), kStatusOk);
    EXPECT_TRUE(m.GetFont(0)->IsAtlasLoaded());
    m.DeleteAll();
    EXPECT_EQ(m.GetCount(), 0);
}

// ---- Layout ---------------------------------------------------------------------------------------

TEST_F(FontTest, StartRulesOfTheStraightOperations) {
    WriteTestFont();
    Font& f = AddFont();
    // 'D' has A = 0, so quad x + border is the start itself. The table fits two rules. Snapped
    // rounds to the nearest pixel and then subtracts 0.5: 10.5 goes to 11 and then 10.5, and 20.4
    // goes to 20 and then 19.5. HalfPixel adds 0.5 to each coordinate.
    const struct {
        TextStart start;
        float x, y;
    } cases[] = {{TextStart::Snapped, 10.5f, 19.5f}, {TextStart::Unchanged, 10.5f, 20.4f}, {TextStart::HalfPixel, 11.0f, 20.9f}};
    for (const auto& c : cases) {
        const std::vector<GlyphQuad> quads = f.LayoutText(c.start, 10.5f, 20.4f, "D", 0, 0, 1.0f);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_FLOAT_EQ(quads[0].x + kBorder, c.x);
        EXPECT_FLOAT_EQ(quads[0].y + kBorder, c.y);
    }
}

TEST_F(FontTest, GlyphBoxesFollowTheMetrics) {
    WriteTestFont();
    Font& f = AddFont();
    // Scale 2 multiplies the metrics, the border and the shift spaces.
    const std::vector<GlyphQuad> quads = f.LayoutText(TextStart::Unchanged, 100.0f, 50.0f, "AE B", 0, 0, 2.0f);
    ASSERT_EQ(quads.size(), 4u);
    // 'A': space before 1, cell 10 + 2 border wide, 16 + 2 high, at atlas (0, 0).
    EXPECT_FLOAT_EQ(quads[0].x, 100.0f + 2.0f - 2.0f);
    // 50 minus border 1 times scale 2 gives 48.
    EXPECT_FLOAT_EQ(quads[0].y, 48.0f);
    // The quad is (10 + 2 * border) * 2 = 24 wide and (16 + 2) * 2 = 36 high. The source rectangle
    // stays in unscaled atlas pixels.
    EXPECT_FLOAT_EQ(quads[0].width, 24.0f);
    EXPECT_FLOAT_EQ(quads[0].height, 36.0f);
    EXPECT_EQ(quads[0].source.left, 0);
    EXPECT_EQ(quads[0].source.right, 12);
    EXPECT_EQ(quads[0].source.bottom, 18);
    // 'E' (A = -3) is placed 3 x scale left of the pen: pen = 100 + 2 * (1 + 10 + 2) = 126.
    EXPECT_FLOAT_EQ(quads[1].x, 126.0f - 6.0f - 2.0f);
    EXPECT_EQ(quads[1].source.top, 20);
    // ' ' after 'E' (advance 4): pen 134; 'B' after ' ' (advance 4): pen 142, A = -2.
    EXPECT_FLOAT_EQ(quads[2].x, 134.0f - 2.0f);
    EXPECT_FLOAT_EQ(quads[3].x, 142.0f - 4.0f - 2.0f);
    // Bytes below 32 give no quads at all.
    EXPECT_TRUE(f.LayoutText(TextStart::Unchanged, 0, 0, "\n\t", 0, 0, 1.0f).empty());
}

TEST_F(FontTest, AlignmentMovesTheStart) {
    WriteTestFont();
    Font& f = AddFont();
    const int32_t width = f.GetTextWidth("DD");  // 10
    // In the cases below, h 2 moves x left by the width 10 and h 1 by half of it, 5. v 1 moves y
    // up by half the line height (8) and v 2 by the full 16. Out-of-range values, such as 7 and 9,
    // act like 0.
    const struct {
        int32_t h, v;
        float x, y;
    } cases[] = {{2, 0, 500.0f - 10.0f, 40.0f}, {1, 1, 495.0f, 32.0f}, {0, 2, 500.0f, 24.0f}, {7, 9, 500.0f, 40.0f}};
    for (const auto& c : cases) {
        const std::vector<GlyphQuad> quads = f.LayoutText(TextStart::Unchanged, 500.0f, 40.0f, "DD", c.h, c.v, 1.0f);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_FLOAT_EQ(quads[0].x + kBorder, c.x);
        EXPECT_FLOAT_EQ(quads[0].y + kBorder, c.y);
    }
    // Right alignment leaves the pen exactly at x after the last glyph.
    const std::vector<GlyphQuad> right = f.LayoutText(TextStart::Unchanged, 500.0f, 40.0f, "DD", 2, 0, 1.0f);
    // The second 'D' starts at 495, and its advance of 5 brings the pen back to 500.
    EXPECT_FLOAT_EQ(right[1].x + kBorder + 5.0f, 500.0f);
    EXPECT_EQ(width, 10);
}

TEST_F(FontTest, RotatedLineAtAngleZeroMatchesTheSmoothLayout) {
    WriteTestFont();
    Font& f = AddFont();
    // Both layouts take the same start, alignment and scale; only the rotated one takes an angle.
    const std::vector<GlyphQuad> straight = f.LayoutText(TextStart::Unchanged, 30.25f, 40.5f, "AEB", 1, 2, 1.5f);
    const std::vector<GlyphQuad> turned = f.LayoutRotated(30.25f, 40.5f, "AEB", 1, 2, 1.5f, 0.0f);
    ASSERT_EQ(straight.size(), turned.size());
    for (size_t i = 0; i < straight.size(); ++i) {
        EXPECT_NEAR(turned[i].x, straight[i].x, 1e-4f);
        EXPECT_NEAR(turned[i].y, straight[i].y, 1e-4f);
        EXPECT_FLOAT_EQ(turned[i].width, straight[i].width);
        // The quad angle is 2π minus the line angle, so angle 0 gives 6.2831855 rather than 0.
        EXPECT_FLOAT_EQ(turned[i].angle, 6.2831855f);
        EXPECT_EQ(turned[i].source.left, straight[i].source.left);
    }
}

TEST_F(FontTest, RotatedLineRunsAlongItsBaseline) {
    WriteTestFont();
    Font& f = AddFont();
    const float a = 1.5707964f;  // a quarter turn: the line runs up the screen
    const std::vector<GlyphQuad> quads = f.LayoutRotated(200.0f, 200.0f, "DD", 0, 0, 1.0f, a);
    ASSERT_EQ(quads.size(), 2u);
    const auto centreX = [](const GlyphQuad& q) { return q.x + q.width / 2.0f; };
    const auto centreY = [](const GlyphQuad& q) { return q.y + q.height / 2.0f; };
    // d = (0, -1), n = (1, 0): the second glyph sits one advance (5) above the first.
    EXPECT_NEAR(centreX(quads[1]), centreX(quads[0]), 1e-3f);
    EXPECT_NEAR(centreY(quads[0]) - centreY(quads[1]), 5.0f, 1e-3f);
    // The first centre: p + d * (w/2 - border) + n * (h/2 - border) = (200 + 8, 200 - 2.5).
    EXPECT_NEAR(centreX(quads[0]), 208.0f, 1e-3f);
    EXPECT_NEAR(centreY(quads[0]), 197.5f, 1e-3f);
    EXPECT_FLOAT_EQ(quads[0].angle, 6.2831855f - a);
}

TEST_F(FontTest, CyrillicTextUsesTheWindows1251Glyphs) {
    WriteTestFont();
    Font& f = AddFont();
    const char* text = "\xC0\xFF";
    // The _cp1251 literal turns the source text into the Windows-1251 bytes 0xC0 and 0xFF.
    EXPECT_EQ(std::string(text), std::string("Ая"_cp1251));
    const std::vector<GlyphQuad> quads = f.LayoutText(TextStart::Unchanged, 0, 0, "Ая"_cp1251, 0, 0, 1.0f);
    ASSERT_EQ(quads.size(), 2u);
    // The record of 0xC0 places its cell at atlas (20, 20).
    EXPECT_EQ(quads[0].source.left, 20);
    EXPECT_EQ(quads[0].source.top, 20);
    // The pen moves by the advance 12 of 0xC0, and 0xFF has A = 0, so its quad starts one border
    // left of 12.
    EXPECT_FLOAT_EQ(quads[1].x, 12.0f - kBorder);
}

// A font rendered from an installed face (the generated book's fonts): every glyph's ink lies in
// the cell the reader cuts for it, letters with a hole show it, and the reader measures the
// face's own advances, Cyrillic included.
TEST_F(FontTest, RenderedFaceInkLiesInTheCellsTheReaderCuts) {
    const std::optional<glyphfix::RenderedFont> rendered =
        glyphfix::RenderFont({"DejaVu Serif", 24, false, false}, "olietta_01.png", 1);
    // RenderFont gives nothing when the face is missing, and the test is then skipped rather than
    // failed.
    if (!rendered) GTEST_SKIP() << "no DejaVu face installed";
    WriteData("olietta_01.dat", rendered->description.Build());
    Font& f = AddFont();
    const texfix::Picture& atlas = rendered->atlas;
    // owner records, for each atlas pixel, the last code whose source rectangle covers it. -1
    // marks pixels that no cell covers.
    std::vector<int> owner(atlas.argb.size(), -1);
    for (int code = 32; code < 256; ++code) {
        const FontGlyph* g = f.GetGlyph(code);
        ASSERT_NE(g, nullptr);
        // at(0) throws if a code yields no quad, which fails the test.
        const GlyphQuad quad = f.LayoutText(TextStart::Unchanged, 0, 0, std::string(1, static_cast<char>(code)).c_str(),
                                            0, 0, 1.0f).at(0);
        // The rectangles are clamped to the atlas size before marking.
        for (int32_t y = quad.source.top; y < std::min(quad.source.bottom, atlas.height); ++y) {
            for (int32_t x = quad.source.left; x < std::min(quad.source.right, atlas.width); ++x)
                owner[static_cast<size_t>(y) * atlas.width + x] = code;
        }
    }
    for (int32_t y = 0; y < atlas.height; ++y) {
        for (int32_t x = 0; x < atlas.width; ++x) {
            // Texels with alpha up to 0x40 are ignored; only stronger ink must lie inside some
            // cell.
            if ((atlas.At(x, y) >> 24) > 0x40) {
                ASSERT_GE(owner[static_cast<size_t>(y) * atlas.width + x], 0) << "ink outside every cell at " << x << "," << y;
            }
        }
    }
    // "O" and the Cyrillic "Ф": a clear pixel with ink above, below, left and right in the cell.
    for (const int code : {int{'O'}, 0xD4}) {
        const GlyphQuad quad =
            f.LayoutText(TextStart::Unchanged, 0, 0, std::string(1, static_cast<char>(code)).c_str(), 0, 0, 1.0f).at(0);
        const int32_t cx = (quad.source.left + quad.source.right) / 2;
        // The probe starts at the cell's horizontal centre, two fifths of the line height below
        // the top border.
        const int32_t cy = quad.source.top + kBorder + f.GetLineHeight() * 2 / 5;
        const auto ink = [&](int32_t x, int32_t y) { return (atlas.At(x, y) >> 24) > 0x80; };
        bool found = false;
        // Within a 5 by 9 window around the probe, look for a texel with alpha at most 0x80 that
        // has ink within 11 pixels above, below, left and right.
        for (int32_t y = cy - 4; y <= cy + 4 && !found; ++y) {
            for (int32_t x = cx - 2; x <= cx + 2 && !found; ++x) {
                if (ink(x, y)) continue;
                bool up = false, down = false, left = false, right = false;
                for (int32_t d = 1; d < 12; ++d) {
                    up = up || ink(x, y - d);
                    down = down || ink(x, y + d);
                    left = left || ink(x - d, y);
                    right = right || ink(x + d, y);
                }
                found = up && down && left && right;
            }
        }
        EXPECT_TRUE(found) << "the hole of " << code;
    }
    // The reader's widths are the face's advances.
    const std::unique_ptr<glyphfix::TextPainter> painter = glyphfix::TextPainter::Create({"DejaVu Serif", 24, false, false});
    ASSERT_NE(painter, nullptr);
    static constexpr const auto& kNemo = "Немо. Рубка"_cp1251;
    for (const std::string& text : {std::string("Otto"), std::string(kNemo.c_str())})
        EXPECT_EQ(f.GetTextWidth(text.c_str()), painter->Width(text)) << text;
    // The line height read from the description must match the painter's too.
    EXPECT_EQ(f.GetLineHeight(), painter->LineHeight());
}

}  // namespace
