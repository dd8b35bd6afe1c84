// The row conversions of texel::FromImage and the unscaled 32-bit fill, checked pixel by pixel
// against the image's own accessors.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/image_fixtures.h"
#include "image/codec_tga.h"
#include "image/image.h"
#include "image/texel.h"

namespace {

// Describes one image for MakeImage; a `bits` of 8 or less makes a paletted image, anything above
// makes a true-colour one.
struct Layout {
    std::string name;
    int32_t bits = 24;
    uint32_t paletteSize = 0;  // entries with a colour; the rest of the table stays unused
    // Gives the used palette entries a nonzero fourth byte; unused entries keep zero either way.
    bool paletteAlpha = false;
    // Adds a separate alpha channel through AlphaCreate, whatever the bit depth.
    bool alphaMap = false;
};

// An odd width so rows carry padding and packed indexes end mid-byte.
constexpr int32_t kWidth = 13;
constexpr int32_t kHeight = 5;

// A paletted image gets all `1 << bits` entries, so 4 bits means 16. Entry 3 holds (112, 35, 252)
// and, with palette alpha, 18. Pixel indexes follow `(x*3 + y*7) % entries`, so in Palette4 (2,1)
// gets 13. True-colour pixels take their channels from x and y with a zero fourth byte.
std::unique_ptr<Image> MakeImage(const Layout& layout) {
    auto made = std::make_unique<Image>(kWidth, kHeight, layout.bits, kImageFormatBmp);
    Image& image = *made;
    const uint32_t entries = layout.bits <= 8 ? (1u << layout.bits) : 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const bool used = i < layout.paletteSize;
        image.SetPaletteColor(static_cast<uint8_t>(i), used ? static_cast<uint8_t>(i * 37 + 1) : 0,
                              used ? static_cast<uint8_t>(i * 11 + 2) : 0, used ? static_cast<uint8_t>(255 - i) : 0,
                              layout.paletteAlpha && used ? static_cast<uint8_t>(i * 5 + 3) : 0);
    }
    if (layout.alphaMap) image.AlphaCreate();
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if (entries != 0) {
                // Indexes past the used entries as well: they read as black.
                image.SetPixelIndex(x, y, static_cast<uint8_t>((x * 3 + y * 7) % entries));
            } else {
                image.SetPixelColor(x, y, RgbQuad{static_cast<uint8_t>(x * 19), static_cast<uint8_t>(y * 41),
                                                  static_cast<uint8_t>(x * y + 9), 0});
            }
            // The uint8_t cast wraps, so (12,4) gets 208 and alpha values vary across the whole
            // range.
            if (layout.alphaMap) image.SetAlpha(x, y, static_cast<uint8_t>(x * 17 + y));
        }
    }
    return made;
}

class FromImageTest : public ::testing::TestWithParam<Layout> {};

// Picture row y is compared with image row `kHeight - 1 - y`, so picture row 0 is image row 4.
// With palette alpha or an alpha map, a paletted image's alpha comes from the pixel's reserved
// byte and a true-colour image's from its alpha map; otherwise alpha is 255. In
// Palette8WithAlphaMapOnly that expects the reserved byte MakeImage left at zero, not the map.
TEST_P(FromImageTest, RowsMatchTheImageTopRowFirstWithTheTextureAlphaRule) {
    const Layout& layout = GetParam();
    const std::unique_ptr<Image> made = MakeImage(layout);
    const Image& image = *made;
    ASSERT_TRUE(image.IsValid());
    const texel::ArgbPicture picture = texel::FromImage(image);
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    const bool alphaSource = image.HasPaletteAlpha() || image.HasAlpha();
    for (int32_t y = 0; y < kHeight; ++y) {
        const int32_t row = kHeight - 1 - y;
        for (int32_t x = 0; x < kWidth; ++x) {
            const RgbQuad c = image.GetPixelColor(x, row);
            uint32_t a = 255;
            if (alphaSource) a = image.HasPalette() ? c.reserved : image.GetAlpha(x, row);
            // Packs the expectation as 0xAARRGGBB, the layout picture.At returns.
            const uint32_t expected = (a << 24) | (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
            ASSERT_EQ(picture.At(x, y), expected) << "x " << x << " y " << y;
        }
    }
}

// Covers 1-, 4- and 8-bit palettes, a table of 20 used entries out of 256, and true colour with
// and without a map. Each case's test name is its Layout name.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FromImageTest,
    ::testing::Values(Layout{"Palette8", 8, 256, false, false}, Layout{"Palette8ShortTable", 8, 20, false, false},
                      Layout{"Palette8WithPaletteAlpha", 8, 200, true, false},
                      Layout{"Palette8WithAlphaMapOnly", 8, 256, false, true},
                      Layout{"Palette4", 4, 16, false, false}, Layout{"Palette4WithPaletteAlpha", 4, 9, true, false},
                      Layout{"Palette1", 1, 2, false, false}, Layout{"Rgb24", 24, 0, false, false},
                      Layout{"Rgb24WithAlphaMap", 24, 0, false, true}),
    [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

// The alpha of the two-image textures: the red of the alpha image where it has pixels, the red
// of its background colour beyond them, and 255 with no alpha image or one without pixels.
TEST(ColourAndAlphaTest, AlphaIsTheRedOfTheAlphaImageInsideAndBeyondIt) {
    Image colour(4, 2, 24, kImageFormatBmp);
    Image small(2, 2, 24, kImageFormatBmp);
    for (int32_t y = 0; y < 2; ++y) {
        // The third RgbQuad field is the one read back as red. Bottom-up rows make the top picture
        // row image row 1, giving 0x10*(0+2+1)=0x30 and 0x40. The background red 0x33 fills
        // columns 2 and 3.
        for (int32_t x = 0; x < 2; ++x) small.SetPixelColor(x, y, RgbQuad{0, 0, static_cast<uint8_t>(0x10 * (x + 2 * y + 1)), 0});
    }
    small.SetBackgroundColor(RgbQuad{0x11, 0x22, 0x33, 0x44});
    // A default-constructed image has no pixels, so it must behave like no alpha image at all.
    const Image empty;
    const struct {
        const char* what;
        const Image* alpha;
        std::vector<uint32_t> alphas;  // top row first
    } cases[] = {
        {"no alpha image", nullptr, {255, 255, 255, 255, 255, 255, 255, 255}},
        {"an alpha image without pixels", &empty, {255, 255, 255, 255, 255, 255, 255, 255}},
        {"a narrower alpha image", &small, {0x30, 0x40, 0x33, 0x33, 0x10, 0x20, 0x33, 0x33}},
    };
    for (const auto& c : cases) {
        const texel::ArgbPicture picture = texel::FromColourAndAlpha(colour, c.alpha);
        ASSERT_EQ(picture.width, 4) << c.what;
        ASSERT_EQ(picture.height, 2) << c.what;
        std::vector<uint32_t> alphas;
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 4; ++x) alphas.push_back(picture.At(x, y) >> 24);
        }
        EXPECT_EQ(alphas, c.alphas) << c.what;
    }
}

// One target size for the unscaled fill, with the key test on or off.
struct FillCase {
    std::string name;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    bool keyTest = false;
};

class UnscaledFillTest : public ::testing::TestWithParam<FillCase> {};

// texel::Fill is checked against a per-texel reference: Store inside the picture and a raw
// outsideFill beyond it. Both buffers start at 0xAB with 8 spare bytes per row and 4 after the
// last row. A write past the target's width or height therefore shows up as a difference, since
// the reference never touches those bytes.
TEST_P(UnscaledFillTest, CopiesKeysAndFillsOutsideLikeThePerTexelStore) {
    const FillCase& c = GetParam();
    texel::ArgbPicture picture;
    picture.width = 5;
    picture.height = 3;
    constexpr uint32_t kKey = 0x00FF00FF;
    for (int32_t i = 0; i < picture.width * picture.height; ++i) {
        // Every third texel has the key colour under a nonzero alpha.
        picture.pixels.push_back(i % 3 == 0 ? 0x80000000u | kKey : 0x01020304u * static_cast<uint32_t>(i + 1));
    }
    const int32_t pitch = c.targetWidth * 4 + 8;
    std::vector<uint8_t> fast(static_cast<size_t>(pitch) * c.targetHeight + 4, 0xAB);
    std::vector<uint8_t> slow = fast;
    texel::Target target;
    target.pitch = pitch;
    target.width = c.targetWidth;
    target.height = c.targetHeight;
    texel::FillRules rules;
    rules.keyTest = c.keyTest;
    rules.colorKeyPixel = kKey;
    rules.outsideFill = 0x11223344;
    target.bits = fast.data();
    texel::Fill(target, picture, rules);
    for (int32_t y = 0; y < c.targetHeight; ++y) {
        uint8_t* row = slow.data() + static_cast<size_t>(y) * pitch;
        for (int32_t x = 0; x < c.targetWidth; ++x) {
            // Columns from 5 and rows from 3 lie outside the 5x3 picture. SmallerTargetKeyed at
            // 3x2 never reaches this branch and covers only the picture's top-left corner.
            if (x >= picture.width || y >= picture.height) {
                texel::WriteRaw(row, x, 32, rules.outsideFill);
                continue;
            }
            const uint32_t v = picture.At(x, y);
            // The ARGB value is split into alpha, red, green and blue bytes, with the same key
            // test and key Fill received.
            texel::Store(target, row, x, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                         static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), c.keyTest, kKey);
        }
    }
    EXPECT_EQ(fast, slow);
}

INSTANTIATE_TEST_SUITE_P(Sizes, UnscaledFillTest,
                         ::testing::Values(FillCase{"SameSizeKeyed", 5, 3, true}, FillCase{"SameSizeCopied", 5, 3, false},
                                           FillCase{"LargerTargetKeyed", 8, 4, true},
                                           FillCase{"LargerTargetCopied", 8, 4, false},
                                           FillCase{"SmallerTargetKeyed", 3, 2, true}),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

// The texture load's fill straight from the image gives the texels of the fill through the
// picture, for every kind of image, target size, scaling and key test.
class FillFromImageTest : public ::testing::TestWithParam<Layout> {};

// FillFromImage must produce byte for byte what FromImage followed by Fill does. Sizes cover the
// same 13x5, a larger and a smaller unscaled target, and 16x8 with size.scaled passed as both
// first arguments of ScaledRules. The key is the colour of picture pixel (4,2) with its alpha
// masked off, so at least that texel is keyed.
TEST_P(FillFromImageTest, GivesTheTexelsOfTheFillThroughThePicture) {
    const std::unique_ptr<Image> made = MakeImage(GetParam());
    const Image& image = *made;
    ASSERT_TRUE(image.IsValid());
    const texel::ArgbPicture picture = texel::FromImage(image);
    struct Size {
        int32_t width;
        int32_t height;
        bool scaled;
    };
    // Each size is run with the key test on and off.
    for (const Size size : {Size{kWidth, kHeight, false}, Size{16, 8, false}, Size{7, 3, false}, Size{16, 8, true}}) {
        for (const bool keyTest : {true, false}) {
            const int32_t pitch = size.width * 4 + 12;
            std::vector<uint8_t> direct(static_cast<size_t>(pitch) * size.height, 0xAB);
            std::vector<uint8_t> throughPicture = direct;
            texel::Target target;
            target.pitch = pitch;
            target.width = size.width;
            target.height = size.height;
            texel::FillRules rules = texel::ScaledRules(size.scaled, size.scaled, kWidth, kHeight, target);
            rules.keyTest = keyTest;
            // The colour of one pixel is the key.
            rules.colorKeyPixel = picture.At(4, 2) & 0x00FFFFFFu;
            rules.outsideFill = 0x11223344;
            target.bits = direct.data();
            texel::FillFromImage(target, image, rules);
            target.bits = throughPicture.data();
            texel::Fill(target, picture, rules);
            EXPECT_EQ(direct, throughPicture) << size.width << "x" << size.height << (size.scaled ? " scaled" : "")
                                              << (keyTest ? " keyed" : "");
        }
    }
}

// Unlike the FromImage cases, these also include 32-bit true-colour images.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FillFromImageTest,
    ::testing::Values(Layout{"Palette8", 8, 256, false, false}, Layout{"Palette8WithPaletteAlpha", 8, 200, true, false},
                      Layout{"Palette4", 4, 16, false, false}, Layout{"Rgb24", 24, 0, false, false},
                      Layout{"Rgb24WithAlphaMap", 24, 0, false, true}, Layout{"Rgb32", 32, 0, false, false},
                      Layout{"Rgb32WithAlphaMap", 32, 0, false, true}),
    [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

// A raw 32-bit TGA filled straight from its bytes gives the texels of its decoded image's fill,
// in both row orders, with an id field, at widths around the four-texel step, for targets of
// other sizes and with the key test on and off.
struct TgaFillCase {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    bool topOrigin = false;
    uint8_t idLength = 0;
};

class TgaRaw32FillTest : public ::testing::TestWithParam<TgaFillCase> {};

// The file must be accepted by FindTgaRaw32, and the same bytes are decoded into an Image as the
// reference. FillFromTgaRaw32 must then write exactly what FillFromImage writes for each size and
// key setting.
TEST_P(TgaRaw32FillTest, GivesTheTexelsOfTheDecodedImage) {
    const TgaFillCase& c = GetParam();
    const Picture picture = MakePicture(c.width, c.height, 7, 6, true);
    TgaSpec spec;
    spec.depth = 32;
    spec.topOrigin = c.topOrigin;
    spec.idLength = c.idLength;
    const std::string file = WriteTga(spec, picture, nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    TgaRaw32 tga;
    ASSERT_TRUE(FindTgaRaw32(bytes, file.size(), &tga));
    const Image image(bytes, file.size(), kImageFormatTga);
    ASSERT_TRUE(image.IsValid());
    // Colour (6 colours, so many pixels share it) of the pixel at (0, 0) as the key.
    const uint8_t* keyed = picture.At(0, 0);
    // Packs the pixel's first byte into bits 16 to 23, the second into 8 to 15 and the third into
    // 0 to 7, giving a 24-bit key.
    const uint32_t key = (uint32_t{keyed[0]} << 16) | (uint32_t{keyed[1]} << 8) | keyed[2];
    struct Size {
        int32_t width;
        int32_t height;
    };
    // Exact size, 5 columns and 2 rows larger, and half the width rounded up on one row. For 13x5
    // the last is 7x1; for 1x4 it is 1x1.
    for (const Size size : {Size{c.width, c.height}, Size{c.width + 5, c.height + 2}, Size{(c.width + 1) / 2, 1}}) {
        for (const bool keyTest : {true, false}) {
            const int32_t pitch = size.width * 4 + 8;
            std::vector<uint8_t> direct(static_cast<size_t>(pitch) * size.height, 0xAB);
            std::vector<uint8_t> decoded = direct;
            texel::Target target;
            target.pitch = pitch;
            target.width = size.width;
            target.height = size.height;
            texel::FillRules rules = texel::ScaledRules(false, false, c.width, c.height, target);
            rules.keyTest = keyTest;
            rules.colorKeyPixel = key;
            rules.outsideFill = 0x11223344;
            target.bits = direct.data();
            // With unscaled rules the raw fill must accept every one of these sizes, including
            // ones smaller or larger than the file.
            ASSERT_TRUE(texel::FillFromTgaRaw32(target, tga, rules));
            target.bits = decoded.data();
            texel::FillFromImage(target, image, rules);
            EXPECT_EQ(direct, decoded) << size.width << "x" << size.height << (keyTest ? " keyed" : "");
        }
    }
}

// An id length of 9 puts 9 id bytes between the 18-byte header and the pixels, so the pixel offset
// must be read from the header.
INSTANTIATE_TEST_SUITE_P(Files, TgaRaw32FillTest,
                         ::testing::Values(TgaFillCase{"BottomUp13x5", 13, 5, false, 0},
                                           TgaFillCase{"TopDown13x5", 13, 5, true, 0},
                                           TgaFillCase{"OnePixelWide", 1, 4, false, 0},
                                           TgaFillCase{"Width7WithId", 7, 3, true, 9},
                                           TgaFillCase{"Width16", 16, 2, false, 0}),
                         [](const ::testing::TestParamInfo<TgaFillCase>& info) { return info.param.name; });

// Files the bytes cannot be filled from are left to the decoder; a level the fill cannot take
// as it is (scaled, 16-bit) is left untouched.
TEST(TgaRaw32Test, OnlyCompleteRawLeftToRightTrueColourFilesAndPlain32BitLevelsAreFilledFromTheBytes) {
    // Each refused file differs from the accepted one in one way. Type 10 is TGA's run-length true
    // colour. Setting byte 1 announces a colour map. One byte is cut from the end. Only the
    // 18-byte header is kept. One picture has no pixels.
    const Picture picture = MakePicture(6, 4, 3, 0, true);
    TgaSpec raw32;
    raw32.depth = 32;
    const std::string good = WriteTga(raw32, picture, nullptr);
    TgaRaw32 tga;
    ASSERT_TRUE(FindTgaRaw32(reinterpret_cast<const uint8_t*>(good.data()), good.size(), &tga));
    EXPECT_EQ(tga.width, 6);
    EXPECT_EQ(tga.height, 4);

    TgaSpec rle = raw32;
    rle.type = 10;
    TgaSpec mirrored = raw32;
    mirrored.rightToLeft = true;
    TgaSpec rgb = raw32;
    rgb.depth = 24;
    std::string withMap = good;
    withMap[1] = 1;
    const Picture empty = MakePicture(0, 0, 1);
    struct Refused {
        const char* name;
        std::string file;
    };
    const Refused refused[] = {
        {"run-length", WriteTga(rle, picture, nullptr)},
        {"right to left", WriteTga(mirrored, picture, nullptr)},
        {"24-bit", WriteTga(rgb, picture, nullptr)},
        {"colour map", withMap},
        {"last pixel cut", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 18)},
        {"no pixels", WriteTga(raw32, empty, nullptr)},
    };
    for (const Refused& r : refused) {
        TgaRaw32 found;
        EXPECT_FALSE(FindTgaRaw32(reinterpret_cast<const uint8_t*>(r.file.data()), r.file.size(), &found)) << r.name;
    }

    // A 6x4 level at four bytes per texel with no row padding, prefilled so any write is visible.
    std::vector<uint8_t> level(6 * 4 * 4, 0xAB);
    const std::vector<uint8_t> untouched = level;
    texel::Target target;
    target.bits = level.data();
    target.pitch = 6 * 4;
    target.width = 6;
    target.height = 4;
    // Scaling from a 12-wide source is refused even though the level itself is 32-bit.
    texel::FillRules scaled = texel::ScaledRules(true, false, 12, 4, target);
    EXPECT_FALSE(texel::FillFromTgaRaw32(target, tga, scaled));
    // Copies `target`, so it points at the same bytes; the final comparison covers both refusals.
    texel::Target sixteen = target;
    sixteen.bitsPerPixel = 16;
    sixteen.pitch = 6 * 2;
    EXPECT_FALSE(texel::FillFromTgaRaw32(sixteen, tga, texel::ScaledRules(false, false, 6, 4, sixteen)));
    EXPECT_EQ(level, untouched);
}

}  // namespace
