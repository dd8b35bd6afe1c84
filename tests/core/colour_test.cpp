/*
 * Table-driven checks of the colour helpers: power-of-two rounding, bits per pixel for each
 * surface format, packing and unpacking of 32-bit and 16-bit colour words, and bilinear blending
 * of four byte colours. The 16-bit cases are checked in both directions so that packing and
 * unpacking stay consistent. The expected values come from integer scaling that truncates instead
 * of rounding, as the worked rows show.
 */
#include "core/colour.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// One row of the rounding table: the input, then the results expected from NextPowerOfTwo and
// NearestPowerOfTwo.
struct PowerCase {
    int32_t n;
    int32_t next;
    int32_t nearest;
};

TEST(PowerOfTwo, Table) {
    // Zero and negative inputs give 0 from both functions, and every input above 1 << 18 gives
    // 524288 from both. Ties for the nearest value go down, so 3 gives 2, 6 gives 4 and 96 gives
    // 64, while 7 and 100 round up to 8 and 128.
    const PowerCase cases[] = {
        {INT_MIN, 0, 0},
        {-5, 0, 0},
        {0, 0, 0},
        {1, 2, 1},
        {2, 2, 2},
        {3, 4, 2},
        {4, 4, 4},
        {5, 8, 4},
        {6, 8, 4},
        {7, 8, 8},
        {100, 128, 128},
        {96, 128, 64},
        {1 << 17, 1 << 17, 1 << 17},
        {(1 << 18) - 1, 1 << 18, 1 << 18},
        {1 << 18, 1 << 18, 1 << 18},
        {(1 << 18) + 1, 524288, 524288},
        {10000000, 524288, 524288},
        {INT_MAX, 524288, 524288},
    };
    for (const PowerCase& c : cases) {
        EXPECT_EQ(NextPowerOfTwo(c.n), c.next) << c.n;
        EXPECT_EQ(NearestPowerOfTwo(c.n), c.nearest) << c.n;
    }
}

// Only the listed 32-, 24-, 16- and 8-bit formats have a size. The other known formats, zero and
// an arbitrary four-character value all give 0.
TEST(FormatBitsPerPixel, Table) {
    const struct {
        uint32_t format;
        int32_t bits;
    } cases[] = {
        {kFormatA8R8G8B8, 32},
        {kFormatX8R8G8B8, 32},
        {kFormatD24S8, 32},
        {kFormatIndex32, 32},
        {kFormatR8G8B8, 24},
        {kFormatR5G6B5, 16},
        {kFormatA1R5G5B5, 16},
        {kFormatA8R3G3B2, 16},
        {kFormatD16, 16},
        {kFormatIndex16, 16},
        {kFormatA8, 8},
        {kFormatP8, 8},
        {kFormatA4L4, 8},
        {kFormatA2B10G10R10, 0},
        {kFormatG16R16, 0},
        {kFormatVertexData, 0},
        {0, 0},
        {0x31545844u, 0},  // a four-character code
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFormatBitsPerPixel(c.format), c.bits) << c.format;
    }
}

TEST(ColourWords, PackAndUnpack) {
    EXPECT_EQ(PackColorArgb(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    // PackColorRgb drops the alpha argument and leaves the top byte zero. UnpackColorRgb, below,
    // reports alpha as 255 whatever the word's top byte holds.
    EXPECT_EQ(PackColorRgb(0x12, 0x34, 0x56, 0x78), 0x00345678u);

    uint8_t a = 0, r = 0, g = 0, b = 0;
    UnpackColorArgb(0x12345678u, &a, &r, &g, &b);
    EXPECT_EQ(a, 0x12);
    EXPECT_EQ(r, 0x34);
    EXPECT_EQ(g, 0x56);
    EXPECT_EQ(b, 0x78);

    UnpackColorRgb(0x12345678u, &a, &r, &g, &b);
    EXPECT_EQ(a, 255);
    EXPECT_EQ(r, 0x34);
    EXPECT_EQ(g, 0x56);
    EXPECT_EQ(b, 0x78);
}

struct Pack16Case {
    uint8_t a, r, g, b;
    uint32_t format;
    uint16_t word;
};

TEST(Colour16, PackTable) {
    // Channels keep only their top bits: in R5G6B5, 0x10, 0x20 and 0x30 become 2, 8 and 6, so (2
    // << 11) | (8 << 5) | 6 = 0x1106. The single alpha bit is set from 0x80 up. In A8R3G3B2, 0xFF,
    // 0x80 and 0x40 become 7, 4 and 1, giving a low byte of 0xF1. Formats without a 16-bit layout
    // give 0.
    const Pack16Case cases[] = {
        {255, 255, 255, 255, kFormatR5G6B5, 0xFFFF},
        {255, 255, 255, 255, kFormatA8, 0},
        {255, 255, 255, 255, kFormatA8R8G8B8, 0},
        {0, 0x10, 0x20, 0x30, kFormatR5G6B5, 0x1106},
        {0x80, 0x10, 0x20, 0x30, kFormatA1R5G5B5, 0x8886},
        {0x80, 0x10, 0x20, 0x30, kFormatX1R5G5B5, 0x8886},  // the alpha bit is written here too
        {0x7F, 0x10, 0x20, 0x30, kFormatA1R5G5B5, 0x0886},
        {0x12, 0x34, 0x56, 0x78, kFormatA4R4G4B4, 0x1357},
        {0x12, 0x34, 0x56, 0x78, kFormatX4R4G4B4, 0x1357},
        {0xAB, 0xFF, 0x80, 0x40, kFormatA8R3G3B2, 0xABF1},
    };
    for (const Pack16Case& c : cases) {
        EXPECT_EQ(PackColor16(c.a, c.r, c.g, c.b, c.format), c.word)
            << "format " << c.format << " word " << std::hex << c.word;
    }
}

TEST(Colour16, UnpackTable) {
    // Channels widen by scaling to 255 and truncating. A 4-bit n becomes n * 17, so 0x1357 gives
    // 17, 51, 85 and 119, and the 3-bit green 4 gives 4 * 255 / 7 = 145. A format without an alpha
    // field reports 255, while the X formats still read their alpha bits.
    const Pack16Case cases[] = {
        // Channels expected from the word.
        {255, 0, 0, 0, kFormatA1R5G5B5, 0x8000},       {255, 0, 0, 0, kFormatX1R5G5B5, 0x8000},
        {0, 255, 255, 255, kFormatA1R5G5B5, 0x7FFF},   {255, 255, 255, 255, kFormatR5G6B5, 0xFFFF},
        {255, 123, 0, 0, kFormatR5G6B5, 15 << 11},  // 15/31 truncates to 123
        {255, 0, 125, 0, kFormatR5G6B5, 31 << 5},   // 31/63 of 255 is 125.47
        {17, 51, 85, 119, kFormatA4R4G4B4, 0x1357},    {17, 51, 85, 119, kFormatX4R4G4B4, 0x1357},
        {0xAB, 255, 145, 85, kFormatA8R3G3B2, 0xABF1},
    };
    for (const Pack16Case& c : cases) {
        // None of the rows expects these starting values, so a channel left unwritten would show.
        uint8_t a = 1, r = 2, g = 3, b = 4;
        UnpackColor16(c.word, &a, &r, &g, &b, c.format);
        EXPECT_EQ(a, c.a) << "format " << c.format << " word " << std::hex << c.word;
        EXPECT_EQ(r, c.r) << "format " << c.format << " word " << std::hex << c.word;
        EXPECT_EQ(g, c.g) << "format " << c.format << " word " << std::hex << c.word;
        EXPECT_EQ(b, c.b) << "format " << c.format << " word " << std::hex << c.word;
    }
}

TEST(Colour16, UnpackOfOtherFormatLeavesOutputsUnchanged) {
    // R3G3B2 is an 8-bit format, so like the 32-bit and unknown ones it has no 16-bit layout.
    for (uint32_t format : {kFormatA8R8G8B8, kFormatA8, kFormatUnknown, kFormatR3G3B2}) {
        uint8_t a = 1, r = 2, g = 3, b = 4;
        UnpackColor16(0xFFFF, &a, &r, &g, &b, format);
        EXPECT_EQ(a, 1);
        EXPECT_EQ(r, 2);
        EXPECT_EQ(g, 3);
        EXPECT_EQ(b, 4);
    }
}

TEST(Colour16, FullAndEmptyChannelsSurviveRoundTrip) {
    const uint32_t formats[] = {kFormatA1R5G5B5, kFormatA4R4G4B4, kFormatA8R3G3B2};
    for (uint32_t format : formats) {
        // Only 0 and 255 come back exactly in every layout, because middle values lose their low
        // bits when packed.
        for (uint8_t value : {uint8_t{0}, uint8_t{255}}) {
            uint8_t a = 1, r = 1, g = 1, b = 1;
            UnpackColor16(PackColor16(value, value, value, value, format), &a, &r, &g, &b, format);
            EXPECT_EQ(a, value) << format;
            EXPECT_EQ(r, value) << format;
            EXPECT_EQ(g, value) << format;
            EXPECT_EQ(b, value) << format;
        }
    }
}

TEST(Bilinear, CornersCentreAndEdges) {
    const uint8_t c0[4] = {0, 10, 20, 255};
    const uint8_t c1[4] = {100, 110, 120, 255};
    const uint8_t c2[4] = {200, 210, 220, 255};
    const uint8_t c3[4] = {40, 50, 60, 255};
    // The corners c0 to c3 sit at (u, v) = (0, 0), (1, 0), (0, 1) and (1, 1). The centre averages
    // all four, so the first byte is (0 + 100 + 200 + 40) / 4 = 85.
    const struct {
        float u, v;
        uint8_t expected[4];
    } cases[] = {
        {0, 0, {0, 10, 20, 255}},         {1, 0, {100, 110, 120, 255}}, {0, 1, {200, 210, 220, 255}},
        {1, 1, {40, 50, 60, 255}},        {0.5f, 0, {50, 60, 70, 255}}, {0, 0.5f, {100, 110, 120, 255}},
        {0.5f, 0.5f, {85, 95, 105, 255}},
    };
    for (const auto& c : cases) {
        uint8_t out[4] = {};
        BilinearColor(c.u, c.v, c0, c1, c2, c3, out);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(out[k], c.expected[k]) << "u " << c.u << " v " << c.v << " byte " << k;
        }
    }
}

TEST(Bilinear, WeightsOutsideTheSquareAreClampedToTheByteRange) {
    const uint8_t black[4] = {0, 0, 0, 0};
    const uint8_t white[4] = {255, 255, 255, 255};
    // With u = 2 the first byte weighs out to -1 * 0 + 2 * 255 = 510, which is clamped to 255.
    // With u = -1 it comes to -255, which is clamped to 0.
    uint8_t out[4] = {7, 7, 7, 7};
    BilinearColor(2.0f, 0.0f, black, white, black, white, out);
    EXPECT_EQ(out[0], 255);
    BilinearColor(-1.0f, 0.0f, black, white, black, white, out);
    EXPECT_EQ(out[0], 0);
}

}  // namespace
