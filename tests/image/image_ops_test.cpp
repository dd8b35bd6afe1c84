/*
 * Exercises Image's whole-picture operations: flip, mirror, quarter-turn and angle rotation, depth
 * reduction and dithering, grey scale and negative, palette presets, resampling and alpha
 * flattening. Two local helpers drive most cases. Numbered fills a palette image so each moved
 * pixel can be traced, and Indexes reads the indices back as rows, bottom stored row first, so
 * expected grids can be written out literally.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "image/image.h"
#include "image_test_support.h"

namespace {

// Index grid of an 8-bit image, rows bottom-up as stored.
std::vector<std::vector<int>> Indexes(const Image& image) {
    std::vector<std::vector<int>> rows;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        std::vector<int> row;
        for (int32_t x = 0; x < image.GetWidth(); ++x) row.push_back(image.GetPixelIndex(x, y));
        rows.push_back(row);
    }
    return rows;
}

// Returns an owned image whose index at (x, y) is 10 y + x, wrapped at 16 for 4-bit images and at
// 256 otherwise.
std::unique_ptr<Image> Numbered(int32_t width, int32_t height, int32_t bits) {
    auto owned = std::make_unique<Image>(width, height, bits, kImageFormatBmp);
    Image& image = *owned;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            image.SetPixelIndex(x, y, static_cast<uint8_t>((10 * y + x) % (bits == 4 ? 16 : 256)));
        }
    }
    return owned;
}

// Flip reverses the row order and carries the alpha value at (1, 0) to (1, 2). It also discards
// the selection mask and leaves the palette alone.
TEST(ImageTransforms, FlipReversesRowsAndTheAlphaMapAndDropsTheSelection) {
    // The release-and-rewrap keeps a plain reference while the unique_ptr still frees the image.
    Image& image = *Numbered(2, 3, 8).release();
    std::unique_ptr<Image> owner(&image);
    image.AlphaCreate();
    image.SetAlpha(1, 0, 200);
    image.SelectionCreate();
    image.SetPaletteColor(11, 1, 2, 3);
    ASSERT_TRUE(image.Flip());
    EXPECT_EQ(Indexes(image), (std::vector<std::vector<int>>{{20, 21}, {10, 11}, {0, 1}}));
    EXPECT_EQ(image.GetAlpha(1, 2), 200);
    EXPECT_EQ(image.GetAlpha(1, 0), 0);
    EXPECT_EQ(image.GetSelection(), nullptr);
    EXPECT_EQ(image.GetPaletteColor(11).red, 1);
}

// Mirror reverses each row at 4, 8 and 1 bits. At 24 bits it moves the alpha map along with the
// colours.
TEST(ImageTransforms, MirrorTable) {
    struct Case {
        int32_t bits;
        std::vector<int> row;
        std::vector<int> mirrored;
    };
    for (const Case& c : {Case{4, {1, 2, 3}, {3, 2, 1}}, Case{8, {7, 0, 9, 4}, {4, 9, 0, 7}},
                          Case{1, {1, 0, 0, 1, 1}, {1, 1, 0, 0, 1}}}) {
        Image image(static_cast<int32_t>(c.row.size()), 1, c.bits, kImageFormatBmp);
        for (size_t x = 0; x < c.row.size(); ++x) image.SetPixelIndex(static_cast<int32_t>(x), 0, static_cast<uint8_t>(c.row[x]));
        ASSERT_TRUE(image.Mirror());
        EXPECT_EQ(Indexes(image)[0], c.mirrored) << c.bits;
    }
    Image rgb(3, 1, 24, kImageFormatBmp);
    rgb.SetPixelColor(0, 0, RgbQuad{1, 2, 3, 0});
    rgb.AlphaCreate();
    rgb.SetAlpha(0, 0, 9);
    rgb.Mirror();
    EXPECT_EQ(rgb.GetPixelColor(2, 0), (RgbQuad{1, 2, 3, 0}));
    EXPECT_EQ(rgb.GetAlpha(2, 0), 9);
}

TEST(ImageTransforms, QuarterTurnsTable) {
    // 3 x 2 image, pixel (x, y) = 10 y + x.
    auto leftOwner = Numbered(3, 2, 8);
    Image& left = *leftOwner;
    // RotateLeft swaps the sizes and puts old (y, H - 1 - x) at new (x, y). With H = 2, new row 0
    // is {10, 0}.
    ASSERT_TRUE(left.RotateLeft());
    EXPECT_EQ(left.GetWidth(), 2);
    EXPECT_EQ(left.GetHeight(), 3);
    EXPECT_EQ(Indexes(left), (std::vector<std::vector<int>>{{10, 0}, {11, 1}, {12, 2}}));
    auto rightOwner = Numbered(3, 2, 8);
    Image& right = *rightOwner;
    // RotateRight puts old (W - 1 - y, x) at new (x, y), so new row 0 is the old right column {2,
    // 12}.
    ASSERT_TRUE(right.RotateRight());
    EXPECT_EQ(Indexes(right), (std::vector<std::vector<int>>{{2, 12}, {1, 11}, {0, 10}}));
    // Left then right restores, with the alpha map and 24-bit colours.
    Image both(5, 3, 24, kImageFormatBmp);
    FillPattern(both);
    both.AlphaCreate();
    both.SetAlpha(4, 2, 77);
    Image copy(both, true, true, true);
    ASSERT_TRUE(both.RotateLeft());
    // Turning left moves the alpha value at (4, 2) of the 5 x 3 image to (0, 4).
    EXPECT_EQ(both.GetAlpha(0, 4), 77);
    ASSERT_TRUE(both.RotateRight());
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(both.GetPixelColor(x, y), copy.GetPixelColor(x, y));
    }
    EXPECT_EQ(both.GetAlpha(4, 2), 77);
    // Into a destination image, leaving this one as it was.
    Image target;
    auto fourOwner = Numbered(3, 2, 4);
    Image& four = *fourOwner;
    // Given a destination, RotateRight writes the result there and leaves the 4-bit source at
    // width 3.
    ASSERT_TRUE(four.RotateRight(&target));
    EXPECT_EQ(four.GetWidth(), 3);
    EXPECT_EQ(Indexes(target), (std::vector<std::vector<int>>{{2, 12}, {1, 11}, {0, 10}}));
}

// Each of these operations reports false on an image with no pixels.
TEST(ImageTransforms, EmptyImagesAreRefused) {
    Image empty;
    EXPECT_FALSE(empty.Flip());
    EXPECT_FALSE(empty.Mirror());
    EXPECT_FALSE(empty.RotateLeft());
    EXPECT_FALSE(empty.RotateRight());
    EXPECT_FALSE(empty.AlphaFlip());
    EXPECT_FALSE(empty.Negative());
    EXPECT_FALSE(empty.GrayScale());
    EXPECT_FALSE(empty.Resample(2, 2));
    EXPECT_FALSE(empty.Dither(1));
}

// Asking for the current depth succeeds, a higher depth is refused, and a 4-bit image cannot go to
// 8. From 24 bits to 1, white maps to index 1 and black to 0.
TEST(ImageTransforms, DecreaseBppResults) {
    Image eight(4, 4, 8, kImageFormatBmp);
    EXPECT_TRUE(eight.DecreaseBpp(8, false));
    EXPECT_FALSE(eight.DecreaseBpp(24, false));
    EXPECT_FALSE(Image(4, 4, 4, kImageFormatBmp).DecreaseBpp(8, false));
    Image rgb(4, 2, 24, kImageFormatBmp);
    rgb.SetPixelColor(1, 1, RgbQuad{255, 255, 255, 0});
    ASSERT_TRUE(rgb.DecreaseBpp(1, false));
    EXPECT_EQ(rgb.GetBpp(), 1);
    EXPECT_EQ(rgb.GetPixelIndex(1, 1), 1);
    EXPECT_EQ(rgb.GetPixelIndex(0, 0), 0);
    Image dithered(8, 8, 24, kImageFormatBmp);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) dithered.SetPixelColor(x, y, RgbQuad{200, 60, 128, 0});
    }
    // After dithering down to 4 bits, palette entry 9 is pure red.
    ASSERT_TRUE(dithered.DecreaseBpp(4, true));
    EXPECT_EQ(dithered.GetBpp(), 4);
    EXPECT_EQ(dithered.GetPaletteColor(9), (RgbQuad{0, 0, 255, 0}));
}

// Each pixel is compared with a 4 x 4 threshold matrix indexed by x & 3, then y & 3. Grey 128
// turns white where the threshold is below 8, which holds for 8 of the 16 cells, so 32 of 64
// pixels are set.
TEST(ImageTransforms, OrderedDitherOfGrey128SetsHalfOfEachBlock) {
    Image image(8, 8, 24, kImageFormatBmp);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) image.SetPixelColor(x, y, RgbQuad{128, 128, 128, 0});
    }
    ASSERT_TRUE(image.Dither(1));
    EXPECT_EQ(image.GetBpp(), 1);
    static const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    int white = 0;
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const int expected = kMatrix[x & 3][y & 3] < 8 ? 1 : 0;
            EXPECT_EQ(image.GetPixelIndex(x, y), expected) << x << "," << y;
            white += image.GetPixelIndex(x, y);
        }
    }
    EXPECT_EQ(white, 32);
    // Mode 0 leaves an all-black image black.
    Image diffused(6, 6, 24, kImageFormatBmp);
    ASSERT_TRUE(diffused.Dither(0));
    EXPECT_EQ(diffused.GetPixelIndex(3, 3), 0);
}

// GrayScale makes an 8-bit image and keeps the PNG format. Negative then gives 255 - 76 = 179.
TEST(ImageTransforms, GreyScaleNegativeAndPalettes) {
    Image rgb(2, 1, 24, kImageFormatPng);
    rgb.SetPixelColor(0, 0, RgbQuad{0, 0, 255, 0});  // red: grey 76
    ASSERT_TRUE(rgb.GrayScale());
    EXPECT_EQ(rgb.GetBpp(), 8);
    EXPECT_EQ(rgb.GetFormatType(), kImageFormatPng);
    EXPECT_EQ(rgb.GetPixelIndex(0, 0), 76);
    EXPECT_TRUE(rgb.IsGrayScale());
    ASSERT_TRUE(rgb.Negative());
    EXPECT_EQ(rgb.GetPixelIndex(0, 0), 179);

    // A 4-bit image is widened to 8 bits, and its white pixel becomes index 255.
    Image four(2, 1, 4, kImageFormatBmp);
    four.SetPaletteColor(3, 255, 255, 255);
    four.SetPixelIndex(1, 0, 3);
    ASSERT_TRUE(four.GrayScale());
    EXPECT_EQ(four.GetBpp(), 8);
    EXPECT_EQ(four.GetPixelIndex(1, 0), 255);

    // Negative on a palette image inverts the entries: red 10, green 20, blue 30 becomes 245, 235,
    // 225.
    Image colours(1, 1, 4, kImageFormatBmp);
    colours.SetPaletteColor(0, 10, 20, 30);
    ASSERT_TRUE(colours.Negative());
    EXPECT_EQ(colours.GetPaletteColor(0), (RgbQuad{225, 235, 245, 0}));
    colours.BlendPalette(MakeColorRef(255, 255, 255), 150);  // capped at 100 %
    EXPECT_EQ(colours.GetPaletteColor(0), (RgbQuad{255, 255, 255, 0}));
    // SetStandardPalette fills fixed colours sized to the palette, which the test pins at a few
    // entries for 16 and 256 entries.
    colours.SetStandardPalette();
    EXPECT_EQ(colours.GetPaletteColor(7), (RgbQuad{192, 192, 192, 0}));
    Image table(1, 1, 8, kImageFormatBmp);
    table.SetStandardPalette();
    EXPECT_EQ(table.GetPaletteColor(9), (RgbQuad{0xF0, 0xCA, 0xA6, 0}));
    EXPECT_EQ(table.GetPaletteColor(10), (RgbQuad{0xD4, 0xF0, 0xFF, 0}));
    EXPECT_EQ(table.GetPaletteColor(226), (RgbQuad{242, 242, 242, 0}));
    EXPECT_EQ(table.GetPaletteColor(245), (RgbQuad{14, 14, 14, 0}));
    EXPECT_EQ(table.GetPaletteColor(255), (RgbQuad{255, 255, 255, 0}));
}

// A zero width is refused, and resampling to the same size succeeds.
TEST(ImageTransforms, ResampleAndFlatten) {
    Image image(4, 4, 24, kImageFormatBmp);
    for (int32_t y = 0; y < 4; ++y) {
        // The first RgbQuad field is blue, so the left two columns are black and the right two are
        // blue 200.
        for (int32_t x = 0; x < 4; ++x) image.SetPixelColor(x, y, RgbQuad{static_cast<uint8_t>(x < 2 ? 0 : 200), 0, 0, 0});
    }
    EXPECT_FALSE(image.Resample(0, 4));
    EXPECT_TRUE(image.Resample(4, 4));
    Image nearest(image, true, true, true);
    // In mode 1, doubling the width takes output columns 0 to 3 from source columns 0 and 1, and 4
    // to 7 from 2 and 3. Mode 0 halves the image so each output pixel averages one uniform 2 x 2
    // block.
    ASSERT_TRUE(nearest.Resample(8, 2, 1));
    EXPECT_EQ(nearest.GetWidth(), 8);
    EXPECT_EQ(nearest.GetPixelColor(3, 0).blue, 0);
    EXPECT_EQ(nearest.GetPixelColor(4, 0).blue, 200);
    ASSERT_TRUE(image.Resample(2, 2, 0));  // area average
    EXPECT_EQ(image.GetPixelColor(0, 0).blue, 0);
    EXPECT_EQ(image.GetPixelColor(1, 1).blue, 200);

    // FlattenAlpha blends with the background and drops the alpha map: white at alpha 51 over
    // black gives 255 * 51 / 255 = 51.
    Image flat(1, 1, 24, kImageFormatBmp);
    flat.SetPixelColor(0, 0, RgbQuad{255, 255, 255, 0});
    flat.AlphaCreate();
    flat.SetAlpha(0, 0, 51);
    flat.SetBackgroundColor(RgbQuad{0, 0, 0, 0});
    flat.FlattenAlpha();
    EXPECT_FALSE(flat.HasAlpha());
    EXPECT_EQ(flat.GetPixelColor(0, 0).blue, 51);
}

// A 90-degree Rotate swaps the 4 x 2 image's sizes.
TEST(ImageTransforms, RotateByAnAngle) {
    auto image = Numbered(4, 2, 8);
    ASSERT_TRUE(image->Rotate(90.0f));
    EXPECT_EQ(image->GetWidth(), 2);
    EXPECT_EQ(image->GetHeight(), 4);
}

}  // namespace
