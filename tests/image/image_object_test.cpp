/*
 * Exercises the Image object's basics: creation and its size arithmetic, pixel and palette access,
 * the alpha and selection maps, moving, sharing and copying image data, bit-field conversion,
 * capture from a raw bitmap, and the last-error text. Most cases build an image with the (width,
 * height, bits, format) constructor or Create and read it back through getters. Each expectation
 * pins one rule of the in-memory block: a 40-byte header, then four bytes per palette entry, then
 * rows padded to four bytes and stored bottom row first. Colours are compared as RgbQuad values
 * whose fields run blue, green, red, reserved.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "image/image.h"

namespace {

// A fresh image holds no pixels but keeps its defaults. 72 dpi is stored as 2835 pixels per metre
// (72 / 0.0254 = 2834.6, rounded), and setting 96 dpi recomputes the header to 3780 (96 / 0.0254 =
// 3779.5).
TEST(ImageObject, NewImageHasTheDefaults) {
    Image image(kImageFormatPng);
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetFormatType(), kImageFormatPng);
    EXPECT_EQ(image.GetJpegQuality(), 75);
    EXPECT_EQ(image.GetAlphaMax(), 255);
    EXPECT_EQ(image.GetTransparentIndex(), -1);
    EXPECT_EQ(image.GetXDpi(), 72);
    EXPECT_EQ(image.GetYDpi(), 72);
    EXPECT_EQ(image.GetHeader().xPelsPerMeter, 2835);
    EXPECT_EQ(image.GetHeader().yPelsPerMeter, 2835);
    EXPECT_TRUE(image.GetInfo().drawingEnabled);
    image.SetXDpi(96);
    EXPECT_EQ(image.GetHeader().xPelsPerMeter, 3780);
}

// Create rounds a requested depth up to 1, 4, 8 or 24 bits (0 gives 1, 2 gives 4, 5 gives 8, 16
// and 32 give 24) and pads rows to four bytes. For width 10 that turns 10 bits into 4 bytes, 40
// bits into 8, 10 bytes into 12 and 30 bytes into 32. Width 33 at 1 bit needs 5 bytes, padded to
// 8.
TEST(ImageObject, CreateRoundsTheBitCountAndSizesRowsAndPalette) {
    struct Case {
        int32_t width;
        int32_t requested;
        uint16_t bits;
        uint32_t colors;
        uint32_t rowBytes;
    };
    for (const Case& c : {Case{10, 0, 1, 2, 4}, Case{10, 1, 1, 2, 4}, Case{10, 2, 4, 16, 8},
                          Case{10, 4, 4, 16, 8}, Case{10, 5, 8, 256, 12}, Case{10, 8, 8, 256, 12},
                          Case{10, 16, 24, 0, 32}, Case{10, 24, 24, 0, 32}, Case{10, 32, 24, 0, 32},
                          Case{33, 1, 1, 2, 8}}) {
        Image image;
        ASSERT_NE(image.Create(c.width, 3, c.requested, kImageFormatTga), nullptr) << c.requested;
        EXPECT_EQ(image.GetBpp(), c.bits) << c.requested;
        EXPECT_EQ(image.GetColorsUsed(), c.colors) << c.requested;
        EXPECT_EQ(image.GetRowBytes(), c.rowBytes) << c.requested;
        EXPECT_EQ(image.GetHeader().sizeImage, c.rowBytes * 3);
        // The block is the 40-byte header, four bytes per palette entry, then the padded rows: for
        // the 4-bit case 40 + 16 * 4 + 8 * 3 = 128.
        EXPECT_EQ(image.GetSize(), 40 + c.colors * 4 + c.rowBytes * 3);
        EXPECT_EQ(image.GetColorType(), c.bits <= 8 ? kImageColorPalette : kImageColorRgb);
        EXPECT_EQ(image.GetFormatType(), kImageFormatTga);
        // Pixel data starts right after the palette, so a 24-bit image with no palette has its
        // bits at offset 40.
        EXPECT_EQ(image.GetBits(), image.GetDib() + 40 + c.colors * 4);
        // The header copy leads the block.
        BitmapInfoHeader stored;
        std::memcpy(&stored, image.GetDib(), sizeof(stored));
        EXPECT_EQ(stored.width, c.width);
        EXPECT_EQ(stored.bitCount, c.bits);
    }
}

// Everything after the 40-byte header, palette and pixels alike, starts as zero.
TEST(ImageObject, CreateZeroFillsPaletteAndPixels) {
    Image image(16, 16, 4, kImageFormatBmp);
    ASSERT_TRUE(image.IsValid());
    const uint8_t* block = image.GetDib();
    for (uint32_t i = 40; i < image.GetSize(); ++i) ASSERT_EQ(block[i], 0) << i;
}

// Negative sizes and blocks past 1 GiB give no image instead of a wild allocation.
TEST(ImageObject, CreateRefusesNegativeAndOversizedPictures) {
    struct Case {
        int32_t width;
        int32_t height;
        int32_t bits;
    };
    // 40000 x 40000 at 24 bits needs 120000 bytes per row, about 4.8 GB in all, and the int32_t
    // maximum cases go far past 1 GiB or past any 32-bit size.
    for (const Case& c : {Case{-1, 10, 24}, Case{10, -1, 8}, Case{40000, 40000, 24},
                          Case{std::numeric_limits<int32_t>::max(), 2, 24},
                          Case{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 1}}) {
        // Each case starts from a valid image with an alpha map, so a refused Create must also
        // leave the old picture and its alpha map gone rather than untouched.
        Image image(4, 4, 24, kImageFormatBmp);
        image.AlphaCreate();
        EXPECT_EQ(image.Create(c.width, c.height, c.bits, kImageFormatBmp), nullptr) << c.width << "x" << c.height;
        EXPECT_FALSE(image.IsValid());
        EXPECT_FALSE(image.HasAlpha());
        EXPECT_EQ(image.GetBits(), nullptr);
    }
    // A tiny picture is still accepted.
    Image justBelow;
    EXPECT_NE(justBelow.Create(1, 1, 24, kImageFormatBmp), nullptr);
}

// Re-creating discards the alpha and selection maps and resets the colour type. Afterwards the
// selection box's left and bottom equal the new width 5 and height 2.
TEST(ImageObject, CreateDropsAlphaAndSelectionMaps) {
    Image image(4, 3, 24, kImageFormatBmp);
    image.AlphaCreate();
    image.SelectionCreate();
    EXPECT_EQ(image.GetColorType(), kImageColorRgbAlpha);
    image.Create(5, 2, 24, kImageFormatBmp);
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_EQ(image.GetSelection(), nullptr);
    EXPECT_EQ(image.GetColorType(), kImageColorRgb);
    EXPECT_EQ(image.GetInfo().selectionBox.left, 5);
    EXPECT_EQ(image.GetInfo().selectionBox.bottom, 2);
}

// In a 4-bit row the first pixel takes the high nibble. At 1 bit, pixel 0 is the top bit of byte 0
// and pixel 8 the top bit of byte 1, and a stored 3 reads back as 1.
TEST(ImageObject, FourBitPixelsShareBytesHighNibbleFirst) {
    Image image(4, 1, 4, kImageFormatBmp);
    image.SetPixelIndex(0, 0, 0x0A);
    image.SetPixelIndex(1, 0, 0x15);  // only the low nibble is kept
    EXPECT_EQ(image.GetBits()[0], 0xA5);
    EXPECT_EQ(image.GetPixelIndex(0, 0), 0x0A);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 0x05);
    Image mono(9, 1, 1, kImageFormatBmp);
    mono.SetPixelIndex(0, 0, 1);
    mono.SetPixelIndex(8, 0, 3);
    EXPECT_EQ(mono.GetBits()[0], 0x80);
    EXPECT_EQ(mono.GetBits()[1], 0x80);
    EXPECT_EQ(mono.GetPixelIndex(8, 0), 1);
}

// For 24-bit images GetPixelColor fills the reserved byte from the background colour (77 here) and
// returns the background for coordinates outside the image.
TEST(ImageObject, PixelReadsOutsideGiveTheDocumentedDefaults) {
    Image rgb(2, 2, 24, kImageFormatBmp);
    rgb.SetBackgroundColor(RgbQuad{1, 2, 3, 77});
    rgb.SetPixelColor(0, 0, RgbQuad{10, 20, 30, 0});
    EXPECT_EQ(rgb.GetPixelColor(0, 0), (RgbQuad{10, 20, 30, 77}));
    EXPECT_EQ(rgb.GetPixelColor(5, 0), (RgbQuad{1, 2, 3, 77}));

    // Outside a palette image, GetPixelIndex gives 0 and GetPixelColor gives the background until
    // a transparent index is set. After that both give entry 7, which SetPaletteColor stored from
    // red 9, green 8, blue 7, alpha 6.
    Image palette(2, 2, 8, kImageFormatBmp);
    palette.SetPaletteColor(7, 9, 8, 7, 6);
    palette.SetBackgroundColor(RgbQuad{1, 2, 3, 4});
    EXPECT_EQ(palette.GetPixelIndex(-1, 0), 0);
    EXPECT_EQ(palette.GetPixelColor(-1, 0), (RgbQuad{1, 2, 3, 4}));
    palette.SetTransparentIndex(7);
    EXPECT_EQ(palette.GetPixelIndex(-1, 0), 7);
    EXPECT_EQ(palette.GetPixelColor(2, 2), (RgbQuad{7, 8, 9, 6}));
    EXPECT_EQ(palette.GetTransparentColor(), (RgbQuad{7, 8, 9, 6}));
    // With no alpha map, GetAlpha returns 0 here.
    EXPECT_EQ(palette.GetAlpha(0, 0), 0);
}

// {blue 5, red 5} is 5 * 5 + 5 * 5 = 50 from entry 3 (red 10) and also from entry 5 (blue 10), and
// the tie goes to 3. The grey-200 filler entries are far from both.
TEST(ImageObject, NearestIndexPrefersTheLowerOfEquallyNearEntries) {
    Image image(1, 1, 4, kImageFormatBmp);
    for (uint8_t i = 0; i < 16; ++i) image.SetPaletteColor(i, 200, 200, 200);
    image.SetPaletteColor(3, 10, 0, 0);
    image.SetPaletteColor(5, 0, 0, 10);
    EXPECT_EQ(image.GetNearestIndex(RgbQuad{5, 0, 5, 0}), 3);  // blue 5, red 5: both at 50
    EXPECT_EQ(image.GetNearestIndex(RgbQuad{10, 0, 0, 0}), 5);  // exact match
    // SetPixelColor on a palette image stores the nearest index. Blue 9, red 1 is 1 + 1 = 2 from
    // entry 5 but 81 + 81 from entry 3, so index 5 is stored.
    image.SetPixelColor(0, 0, RgbQuad{9, 0, 1, 0});
    EXPECT_EQ(image.GetPixelIndex(0, 0), 5);
}

// SetGrayPalette spreads the ramp over the palette size: steps of 17 for 16 entries (15 * 17 =
// 255), and just 0 and 255 for two. Here only the 256-entry grey palette passes IsGrayScale, and
// changing entry 9 to blue 8 makes it fail.
TEST(ImageObject, GreyPalettesAndTheIdentityRamp) {
    Image sixteen(1, 1, 4, kImageFormatBmp);
    sixteen.SetGrayPalette();
    EXPECT_EQ(sixteen.GetPaletteColor(1).red, 17);
    EXPECT_EQ(sixteen.GetPaletteColor(15).blue, 255);
    EXPECT_FALSE(sixteen.IsGrayScale());
    Image two(1, 1, 1, kImageFormatBmp);
    two.SetGrayPalette();
    EXPECT_EQ(two.GetPaletteColor(1).green, 255);
    Image full(1, 1, 8, kImageFormatBmp);
    full.SetGrayPalette();
    EXPECT_TRUE(full.IsGrayScale());
    full.SetPaletteColor(9, 9, 9, 8);
    EXPECT_FALSE(full.IsGrayScale());
    Image rgb(1, 1, 24, kImageFormatBmp);
    EXPECT_FALSE(rgb.IsGrayScale());
}

// The red array stands in for missing green and blue arrays, so entry 2 becomes 3, 3, 3.
TEST(ImageObject, PaletteSetters) {
    Image image(1, 1, 4, kImageFormatBmp);
    const uint8_t red[3] = {1, 2, 3};
    image.SetPaletteChannels(3, red, nullptr, nullptr);
    EXPECT_EQ(image.GetPaletteColor(2), (RgbQuad{3, 3, 3, 0}));
    // Triplets are read as red, green, blue per entry. The second call rewrites only entries 0 and
    // 1, giving entry 1 red 41, green 50, blue 60.
    uint8_t triplets[16 * 3] = {10, 20, 30, 40, 50, 60};
    image.SetPaletteTriplets(triplets, 16);
    triplets[3] = 41;
    image.SetPaletteTriplets(triplets, 2);
    EXPECT_EQ(image.GetPaletteColor(1), (RgbQuad{60, 50, 41, 0}));
    // MakeColorRef takes red, green, blue, so (1, 2, 3) lands as blue 3, green 2, red 1.
    image.SetPaletteColorRef(4, MakeColorRef(1, 2, 3));
    EXPECT_EQ(image.GetPaletteColor(4), (RgbQuad{3, 2, 1, 0}));
    // Index 16 is past a 16-entry palette, so the getter returns a default quad and GetPaletteRgb
    // returns false.
    EXPECT_EQ(image.GetPaletteColor(16), RgbQuad{});
    uint8_t r = 0, g = 0, b = 0;
    EXPECT_TRUE(image.GetPaletteRgb(1, &r, &g, &b));
    EXPECT_EQ(r, 41);
    EXPECT_FALSE(image.GetPaletteRgb(16, &r, &g, &b));
    EXPECT_FALSE(image.HasPaletteAlpha());
    // A nonzero reserved byte in any entry counts as palette alpha, and ClearPaletteAlpha removes
    // it again.
    image.SetPaletteColor(7, 0, 0, 0, 1);
    EXPECT_TRUE(image.HasPaletteAlpha());
    image.ClearPaletteAlpha();
    EXPECT_FALSE(image.HasPaletteAlpha());
}

// SwapIndex exchanges entries 0 and 5 and rewrites the pixels holding either index, so these
// pixels keep their colours. Pixel 0 now holds index 5, which carries the old entry 0 with red 1,
// and index 2 is untouched.
TEST(ImageObject, SwapIndexExchangesEntriesAndPixels) {
    Image image(3, 1, 8, kImageFormatBmp);
    image.SetPaletteColor(0, 1, 1, 1);
    image.SetPaletteColor(5, 5, 5, 5);
    image.SetPixelIndex(0, 0, 0);
    image.SetPixelIndex(1, 0, 5);
    image.SetPixelIndex(2, 0, 2);
    image.SwapIndex(0, 5);
    EXPECT_EQ(image.GetPaletteColor(0).red, 5);
    EXPECT_EQ(image.GetPixelIndex(0, 0), 5);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 0);
    EXPECT_EQ(image.GetPixelIndex(2, 0), 2);
    EXPECT_EQ(image.GetPixelColor(0, 0).red, 1);
}

// Transfer moves the block, alpha map and format into the target and leaves the source empty, so
// destroying the source afterwards does not touch the target.
TEST(ImageObject, TransferAndShareFrom) {
    auto source = std::make_unique<Image>(4, 2, 24, kImageFormatGif);
    source->AlphaCreate();
    source->SetPixelColor(1, 1, RgbQuad{1, 2, 3, 0});
    Image target(kImageFormatBmp);
    target.Transfer(*source);
    EXPECT_FALSE(source->IsValid());
    EXPECT_FALSE(source->HasAlpha());
    source.reset();  // harmless
    EXPECT_TRUE(target.IsValid());
    EXPECT_TRUE(target.HasAlpha());
    EXPECT_EQ(target.GetFormatType(), kImageFormatGif);
    EXPECT_EQ(target.GetPixelColor(1, 1).green, 2);
    {
        // ShareFrom points the view at the target's block and records the target as lender. Writes
        // through the view land in the target, and destroying the view leaves the target's block
        // valid.
        Image view(kImageFormatBmp);
        view.ShareFrom(target);
        EXPECT_EQ(view.GetDib(), target.GetDib());
        EXPECT_EQ(view.GetInfo().borrowedFrom, &target);
        view.SetPixelColor(0, 0, RgbQuad{9, 9, 9, 0});
    }
    EXPECT_TRUE(target.IsValid());
    EXPECT_EQ(target.GetPixelColor(0, 0).blue, 9);
    EXPECT_EQ(target.GetPixelColor(1, 1).green, 2);
}

// With all three flags set, the copy gets its own block holding the pixels, alpha map and JPEG
// quality. With none set it still has the palette, but its pixels are zero and it has no alpha
// map.
TEST(ImageObject, CopyTakesPixelsPaletteAndMapsByFlag) {
    Image source(3, 2, 8, kImageFormatTga);
    source.SetPaletteColor(4, 40, 41, 42);
    source.SetPixelIndex(2, 1, 4);
    source.AlphaCreate();
    source.SetAlpha(2, 1, 200);
    source.SetJpegQuality(33);
    Image full(source, true, true, true);
    EXPECT_EQ(full.GetPixelIndex(2, 1), 4);
    EXPECT_EQ(full.GetAlpha(2, 1), 200);
    EXPECT_EQ(full.GetJpegQuality(), 33);
    EXPECT_NE(full.GetDib(), source.GetDib());
    Image paletteOnly(source, false, false, false);
    EXPECT_EQ(paletteOnly.GetPixelIndex(2, 1), 0);
    EXPECT_EQ(paletteOnly.GetPaletteColor(4).blue, 42);
    EXPECT_FALSE(paletteOnly.HasAlpha());
}

// Each channel is widened to a byte from its own mask: a 5-bit field of 31 becomes 248, a 6-bit
// field of 63 becomes 252, and a 4-bit field of 15 becomes 240.
TEST(ImageObject, ConvertBitFieldsTakesEachChannelFromItsOwnMask) {
    struct Case {
        uint16_t word;
        uint32_t red, green, blue;
        RgbQuad expected;
    };
    for (const Case& c : {Case{0xFFFF, 0xF800, 0x07E0, 0x001F, RgbQuad{248, 252, 248, 0}},
                          Case{0x7FFF, 0x7C00, 0x03E0, 0x001F, RgbQuad{248, 248, 248, 0}},
                          Case{0x001F, 0x7C00, 0x03E0, 0x001F, RgbQuad{248, 0, 0, 0}},
                          Case{0x07E0, 0xF800, 0x07E0, 0x001F, RgbQuad{0, 252, 0, 0}},
                          // 4-4-4: a blue mask narrower than the red one
                          Case{0x0F00, 0x0F00, 0x00F0, 0x000F, RgbQuad{0, 0, 240, 0}},
                          Case{0x000F, 0x0F00, 0x00F0, 0x000F, RgbQuad{240, 0, 0, 0}}}) {
        Image image(3, 2, 24, kImageFormatBmp);
        // A 16-bit source row of width 3 is 6 bytes padded to 8, and pixel 2 of row 0 starts at
        // byte 4, low byte first.
        std::vector<uint8_t> source(8 * 2);  // rows of ((3 + 1) / 2) * 4 bytes
        source[2 * 2] = static_cast<uint8_t>(c.word);
        source[2 * 2 + 1] = static_cast<uint8_t>(c.word >> 8);
        image.ConvertBitFields(source.data(), c.red, c.green, c.blue, 16);
        EXPECT_EQ(image.GetPixelColor(2, 0), c.expected) << std::hex << c.word;
        // Row 1 of the zeroed source converts to black.
        EXPECT_EQ(image.GetPixelColor(0, 1), RgbQuad{});
    }
}

// The source can be the image's own pixel buffer: 16-bit rows of 12 bytes are written into the
// 24-bit image's bits and converted in place.
TEST(ImageObject, ConvertBitFieldsInPlaceAndFrom32Bits) {
    Image image(5, 3, 24, kImageFormatBmp);
    uint8_t* bits = image.GetBits();
    const size_t sourceRow = 12;
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            // In 5-5-5 form, red holds x + y, green y and blue x. After conversion each comes back
            // multiplied by 8.
            const uint16_t word = static_cast<uint16_t>((x << 10) | (y << 5) | (x + y));
            bits[y * sourceRow + 2 * x] = static_cast<uint8_t>(word);
            bits[y * sourceRow + 2 * x + 1] = static_cast<uint8_t>(word >> 8);
        }
    }
    image.ConvertBitFields(bits, 0x7C00, 0x03E0, 0x001F, 16);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(image.GetPixelColor(x, y),
                      (RgbQuad{static_cast<uint8_t>((x + y) * 8), static_cast<uint8_t>(y * 8),
                               static_cast<uint8_t>(x * 8), 0}));
        }
    }
    // With 32 bits and zero masks, each 4-byte source pixel gives blue, green, red from its first
    // three bytes. Rows are 20 bytes, so pixel (1, 2) starts at 2 * 20 + 4 = 44.
    std::vector<uint8_t> wide(5 * 4 * 3);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint8_t>(i);
    image.ConvertBitFields(wide.data(), 0, 0, 0, 32);
    EXPECT_EQ(image.GetPixelColor(1, 2), (RgbQuad{44, 45, 46, 0}));
}

// A new alpha map starts at 0 and is stored row by row, so (1, 1) at width 3 is entry 4. Writes
// outside the image are ignored, and AlphaInvert turns 10 into 245.
TEST(ImageObject, AlphaMapOperations) {
    Image image(3, 2, 24, kImageFormatBmp);
    ASSERT_NE(image.AlphaCreate(), nullptr);
    EXPECT_EQ(image.GetAlpha(1, 1), 0);
    image.AlphaFill(10);
    image.SetAlpha(1, 1, 99);
    image.SetAlpha(7, 7, 1);
    EXPECT_EQ(image.GetAlpha(1, 1), 99);
    EXPECT_EQ(image.GetAlphaMap()[1 * 3 + 1], 99);
    image.AlphaInvert();
    EXPECT_EQ(image.GetAlpha(0, 0), 245);
    // AlphaCopy needs equal sizes, so the 2 x 2 source is refused. A matching source gives its
    // values (255 - 99 = 156 after the inversion) and its alpha maximum.
    Image other(3, 2, 24, kImageFormatBmp);
    other.SetAlphaMax(7);
    EXPECT_FALSE(other.AlphaCopy(Image(2, 2, 24, kImageFormatBmp)));
    image.SetAlphaMax(50);
    EXPECT_TRUE(other.AlphaCopy(image));
    EXPECT_EQ(other.GetAlpha(1, 1), 156);
    EXPECT_EQ(other.GetAlphaMax(), 50);
    // Deleting the alpha map returns the colour type to plain RGB.
    image.AlphaDelete();
    EXPECT_EQ(image.GetColorType(), kImageColorRgb);
}

// With no mask, every pixel inside the image counts as selected. The rectangle covers x 2 to 5 and
// y 1 to 3, and the box keeps right 6 and top 4 as exclusive limits.
TEST(ImageObject, SelectionMask) {
    Image image(8, 6, 8, kImageFormatBmp);
    EXPECT_TRUE(image.SelectionContains(3, 3));
    EXPECT_FALSE(image.SelectionContains(8, 0));
    image.SelectionAddRect(6, 1, 2, 4);
    EXPECT_TRUE(image.SelectionContains(2, 1));
    EXPECT_TRUE(image.SelectionContains(5, 3));
    EXPECT_FALSE(image.SelectionContains(6, 3));
    EXPECT_FALSE(image.SelectionContains(3, 4));
    const SelectionBox& box = image.GetInfo().selectionBox;
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.bottom, 1);
    EXPECT_EQ(box.top, 4);
    image.SelectionInvert();
    EXPECT_FALSE(image.SelectionContains(2, 1));
    // After SelectionClear a mask exists but is empty, so unlike having no mask, nothing counts as
    // selected.
    image.SelectionClear();
    EXPECT_FALSE(image.SelectionContains(0, 0));
    // The ellipse fills the 8 x 6 bounds: the centre is inside and the corner outside.
    image.SelectionAddEllipse(0, 0, 8, 6);
    EXPECT_TRUE(image.SelectionContains(4, 3));
    EXPECT_FALSE(image.SelectionContains(0, 0));
    // Copying from a mask of fewer rows copies only the rows it has.
    Image shorter(8, 2, 8, kImageFormatBmp);
    shorter.SelectionAddRect(0, 0, 8, 2);
    EXPECT_TRUE(image.SelectionCopy(shorter));
    EXPECT_TRUE(image.SelectionContains(7, 1));
    Image narrower(4, 6, 8, kImageFormatBmp);
    narrower.SelectionCreate();
    // A mask of a different width is refused.
    EXPECT_FALSE(image.SelectionCopy(narrower));
}

TEST(ImageObject, CreateFromBitmapConvertsASurfaceCopy) {
    // 256 x 128 X8R8G8B8 rows, top row first, with a pitch wider than the row.
    const int32_t width = 256;
    const int32_t height = 128;
    // The pitch runs 16 bytes past the 1024-byte row, so source rows must be stepped by pitch, not
    // by width.
    const int32_t pitch = width * 4 + 16;
    std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Each surface pixel is blue, green, red, then a filler byte of 0x55.
            uint8_t* p = &pixels[static_cast<size_t>(y) * pitch + 4 * x];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = 0x55;
        }
    }
    BitmapPixels bitmap{width, height, pitch, pixels.data()};
    Image image(kImageFormatJpg);
    image.CreateFromBitmap(&bitmap);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetBpp(), 24);
    // The result is a 24-bit BMP even though the image was constructed as JPG.
    EXPECT_EQ(image.GetFormatType(), kImageFormatBmp);
    EXPECT_EQ(image.GetWidth(), width);
    EXPECT_EQ(image.GetHeight(), height);
    // Bottom row first: image row 0 is the surface's last row.
    EXPECT_EQ(image.GetPixelColor(7, 0), (RgbQuad{7, 127, 7 ^ 127, 0}));
    // Image row height - 1 is surface row 0, so red is 200 ^ 0 = 200.
    EXPECT_EQ(image.GetPixelColor(200, height - 1), (RgbQuad{200, 0, 200, 0}));
    // The filler byte does not become an alpha map.
    EXPECT_FALSE(image.HasAlpha());

    // A null bitmap leaves no image.
    image.CreateFromBitmap(nullptr);
    EXPECT_FALSE(image.IsValid());

    // A pitch of width * 2 is shorter than a 4-byte-per-pixel row, so the capture fails with this
    // message. A 100000 x 100000 surface fails the same way and leaves the image invalid.
    BitmapPixels narrow{width, height, width * 2, pixels.data()};
    Image bad(kImageFormatBmp);
    bad.CreateFromBitmap(&narrow);
    EXPECT_STREQ(bad.GetLastError(), "GetDIBits failed");
    BitmapPixels huge{100000, 100000, 400000, pixels.data()};
    bad.CreateFromBitmap(&huge);
    EXPECT_FALSE(bad.IsValid());
    EXPECT_STREQ(bad.GetLastError(), "GetDIBits failed");
}

// SetLastError keeps at most 255 characters of a longer text.
TEST(ImageObject, LastErrorKeeps255Characters) {
    Image image;
    const std::string longText(400, 'x');
    image.SetLastError(longText.c_str());
    EXPECT_EQ(std::strlen(image.GetLastError()), 255u);
}

}  // namespace
