/*
 * Tests the TGA decoder and encoder on byte strings built in memory. TgaHeader builds the fixed
 * 18-byte header, and each test appends pixels, run-length packets or colour-map entries. The
 * bytes go through DecodeBytes, and the test checks the ok flag, the error text, pixel colours,
 * alpha or palette entries of the decoded image. The encoder tests run EncodeBytes and check bytes
 * at fixed header offsets, or decode the result again. Image rows count from the bottom, so a
 * top-first file's row 0 is checked at the image's last row.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/image_fixtures.h"
#include "image/image.h"
#include "image_test_support.h"

namespace {

// An 18-byte header: image type, width, height, pixel depth, descriptor; optional colour map.
std::string TgaHeader(int type, int width, int height, int depth, int descriptor = 0,
                      int mapType = 0, int mapFirst = 0, int mapLength = 0, int mapEntry = 0) {
    // The fields go out in header order: id length, map type, image type, map first index, map
    // length, entry size, two origins, width, height, depth, descriptor. That is
    // 1+1+1+2+2+1+2+2+2+2+1+1 = 18 bytes. The id length is 0, so whatever a test appends starts
    // right at byte 18.
    ByteWriter w;
    w.U8(0).U8(static_cast<uint32_t>(mapType)).U8(static_cast<uint32_t>(type));
    w.U16(static_cast<uint32_t>(mapFirst)).U16(static_cast<uint32_t>(mapLength)).U8(static_cast<uint32_t>(mapEntry));
    w.U16(0).U16(0).U16(static_cast<uint32_t>(width)).U16(static_cast<uint32_t>(height));
    w.U8(static_cast<uint32_t>(depth)).U8(static_cast<uint32_t>(descriptor));
    return w.Str();
}

TEST(TgaCodec, ErrorTexts) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // Each case fails at a different stage. Ten bytes are shorter than the header. A 65535 x 65535
    // picture at 24 bits cannot be created. Type 4 is not a handled type. The header alone has no
    // pixels or packets. A 2 x 2 picture at 24 bits needs 6 bytes per row but gets only 4.
    for (const Case& c : {Case{"short header", std::string(10, '\0'), "Not a TGA"},
                          Case{"huge picture", TgaHeader(2, 65535, 65535, 24), "TGA Create failed"},
                          Case{"type 4", TgaHeader(4, 2, 2, 24) + std::string(12, '\0'), "Unknown TGA image type"},
                          Case{"no pixel data", TgaHeader(2, 2, 2, 24), "corrupted TGA"},
                          Case{"no run-length data", TgaHeader(10, 2, 2, 24), "corrupted TGA"},
                          // The data ends inside row 0: row 1 finds none left.
                          Case{"ends in a row", TgaHeader(2, 2, 2, 24) + std::string(4, '\0'), "corrupted TGA"}}) {
        // A new Decoded for each case, so no earlier result or error text carries over.
        Decoded d;
        DecodeBytes(d, c.bytes, kImageFormatTga);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_STREQ(d.image.GetLastError(), c.error) << c.name;
    }
}

// Raw 32-bit rows of several widths (whole blocks of four pixels and odd tails, rows that end
// the data), bottom-up and top-down, and the data ending inside the last row: every pixel's
// colour and alpha land where the file puts them.
TEST(TgaCodec, ThirtyTwoBitRawRowsSplitIntoColourAndAlpha) {
    for (const int width : {1, 7, 8, 13, 37}) {
        for (const bool topFirst : {false, true}) {
            for (const bool cut : {false, true}) {
                constexpr int kHeight = 3;
                std::string pixels;
                for (int i = 0; i < width * kHeight; ++i) {
                    // Every byte is built from the pixel index and the channel, and the char cast
                    // wraps it mod 256. Pixel 0 gives 7, 68, 129, 190, so a swapped channel or a
                    // misplaced pixel changes the value.
                    for (int k = 0; k < 4; ++k) pixels += static_cast<char>(i * 4 + k * 61 + 7);
                }
                // Cut: the last row (in file order) keeps only its first pixel and two bytes.
                if (cut && width < 2) continue;
                // Example: width 7 gives 7*3*4 = 84 bytes, and kept = 84 - 28 + 6 = 62. That is
                // two whole rows (56 bytes), one pixel (4 bytes) and two stray bytes.
                const size_t kept = cut ? pixels.size() - static_cast<size_t>(width) * 4 + 6 : pixels.size();
                Decoded d;
                DecodeBytes(d, TgaHeader(2, width, kHeight, 32, topFirst ? 0x20 : 0) + pixels.substr(0, kept),
                            kImageFormatTga);
                ASSERT_TRUE(d.ok) << d.image.GetLastError();
                // Only pixels whose four bytes are all within the kept data are checked, so the
                // two stray bytes and the missing rest of the row are not checked.
                for (int i = 0; i * 4 + 4 <= static_cast<int>(kept); ++i) {
                    const int x = i % width;
                    const int fileRow = i / width;
                    // Descriptor bit 0x20 marks top-first files. Their file row 0 is the image's
                    // top row, which is index kHeight - 1 here.
                    const int row = topFirst ? kHeight - 1 - fileRow : fileRow;
                    const auto* p = reinterpret_cast<const uint8_t*>(pixels.data()) + i * 4;
                    // The first three file bytes must appear in RgbQuad's first three fields in
                    // the same order, with the reserved field 0. The fourth byte must come back
                    // only through GetAlpha.
                    ASSERT_EQ(d.image.GetPixelColor(x, row), (RgbQuad{p[0], p[1], p[2], 0}))
                        << width << " " << topFirst << " " << cut << " pixel " << i;
                    ASSERT_EQ(d.image.GetAlpha(x, row), p[3]) << width << " " << topFirst << " " << cut << " pixel " << i;
                }
            }
        }
    }
}

TEST(TgaCodec, SixteenBitPixelsAndTheirAlphaBit) {
    Decoded d;
    // Read low byte first, the two pixels are 0x801F and 0x7C00. The first has its low five bits
    // all set (31 << 3 = 248 in the first field) and bit 15 set (alpha 128). The second has bits
    // 10 to 14 set (248 in the third field) and bit 15 clear (alpha 0). The decoded image is
    // stored at 24 bits.
    DecodeBytes(d, TgaHeader(2, 2, 1, 16) + Bytes({0x1F, 0x80, 0x00, 0x7C}), kImageFormatTga);
    ASSERT_TRUE(d.ok) << d.image.GetLastError();
    EXPECT_EQ(d.image.GetBpp(), 24);
    EXPECT_EQ(d.image.GetPixelColor(0, 0), (RgbQuad{248, 0, 0, 0}));
    EXPECT_EQ(d.image.GetAlpha(0, 0), 128);
    EXPECT_EQ(d.image.GetPixelColor(1, 0), (RgbQuad{0, 0, 248, 0}));
    EXPECT_EQ(d.image.GetAlpha(1, 0), 0);
}

TEST(TgaCodec, RunPacket0x83GivesFourEqualPixels) {
    Decoded d;
    // Packet byte 0x83 has its high bit set, so it is a run. Its low seven bits plus one give 3 +
    // 1 = 4 copies of the one 3-byte pixel that follows.
    DecodeBytes(d, TgaHeader(10, 4, 1, 24) + Bytes({0x83, 1, 2, 3}), kImageFormatTga);
    ASSERT_TRUE(d.ok) << d.image.GetLastError();
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(d.image.GetPixelColor(x, 0), (RgbQuad{1, 2, 3, 0}));
}

TEST(TgaCodec, RawPacketPixelsCarryTheirAlphaToTheirColumns) {
    Decoded d;
    // 0x81 is a run of 2 copies of (0,0,0) with alpha 10. 0x01 is a raw packet of 2 pixels, each
    // with its own four bytes. So columns 0 and 1 get alpha 10, column 2 gets alpha 20 and column
    // 3 gets alpha 30.
    DecodeBytes(d, TgaHeader(10, 4, 1, 32) + Bytes({0x81, 0, 0, 0, 10, 0x01, 1, 1, 1, 20, 2, 2, 2, 30}),
                kImageFormatTga);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetAlpha(1, 0), 10);
    EXPECT_EQ(d.image.GetAlpha(2, 0), 20);
    EXPECT_EQ(d.image.GetAlpha(3, 0), 30);
    EXPECT_EQ(d.image.GetPixelColor(3, 0), (RgbQuad{2, 2, 2, 0}));
}

// A packet's unused pixels continue on the next row; the data may end with the last packet.
TEST(TgaCodec, RunPacketsContinueOnTheNextRow) {
    Decoded d;
    // 3 x 2, bottom-left origin: one run of 4 and one raw packet of 2.
    DecodeBytes(d, TgaHeader(10, 3, 2, 24) + Bytes({0x83, 9, 9, 9, 0x01, 1, 1, 1, 2, 2, 2}), kImageFormatTga);
    ASSERT_TRUE(d.ok) << d.image.GetLastError();
    EXPECT_EQ(d.image.GetPixelColor(2, 0), (RgbQuad{9, 9, 9, 0}));
    EXPECT_EQ(d.image.GetPixelColor(0, 1), (RgbQuad{9, 9, 9, 0}));
    EXPECT_EQ(d.image.GetPixelColor(1, 1), (RgbQuad{1, 1, 1, 0}));
    EXPECT_EQ(d.image.GetPixelColor(2, 1), (RgbQuad{2, 2, 2, 0}));
    // The same with a top-left origin: file row 1 is image row 0.
    DecodeBytes(d, TgaHeader(10, 3, 2, 24, 0x20) + Bytes({0x83, 9, 9, 9, 0x01, 1, 1, 1, 2, 2, 2}), kImageFormatTga);
    ASSERT_TRUE(d.ok);
    // With the top-left origin, file row 0 becomes image row 1. So the run's fourth pixel lands at
    // (0, 0) and the raw pixels at (1, 0) and (2, 0).
    EXPECT_EQ(d.image.GetPixelColor(0, 0), (RgbQuad{9, 9, 9, 0}));
    EXPECT_EQ(d.image.GetPixelColor(2, 0), (RgbQuad{2, 2, 2, 0}));
    EXPECT_EQ(d.image.GetPixelColor(2, 1), (RgbQuad{9, 9, 9, 0}));
}

// Entry k of the map goes to index first + k, in the map's own entry size.
TEST(TgaCodec, ColourMapEntriesLandAtFirstPlusK) {
    struct Case {
        int entrySize;
        std::string entries;  // two entries
        RgbQuad second;
    };
    for (const Case& c : {Case{24, Bytes({1, 2, 3, 4, 5, 6}), RgbQuad{4, 5, 6, 0}},
                          Case{32, Bytes({1, 2, 3, 99, 4, 5, 6, 99}), RgbQuad{4, 5, 6, 0}},
                          Case{16, Bytes({0x00, 0x00, 0x1F, 0x7C}), RgbQuad{248, 0, 248, 0}},
                          Case{15, Bytes({0x00, 0x00, 0xE0, 0x03}), RgbQuad{0, 248, 0, 0}}}) {
        Decoded d;
        // The header gives type 1, a 2 x 1 picture, 8-bit indexes, and a map of two entries
        // starting at index 200 in the case's entry size. Pixel bytes 200 and 201 point at those
        // entries.
        DecodeBytes(d, TgaHeader(1, 2, 1, 8, 0, 1, 200, 2, c.entrySize) + c.entries + Bytes({200, 201}), kImageFormatTga);
        ASSERT_TRUE(d.ok) << c.entrySize;
        // For 16 bits, the entry 0x7C1F has its low five bits and bits 10 to 14 set, giving 248 in
        // the first and third fields. For 15 bits, 0x03E0 sets bits 5 to 9, giving 248 in the
        // second field. For 32 bits, the fourth byte (99) does not reach the colour.
        EXPECT_EQ(d.image.GetPaletteColor(201), c.second) << c.entrySize;
        // Index 0 lies outside the map, so it must stay all zero.
        EXPECT_EQ(d.image.GetPaletteColor(0), RgbQuad{}) << c.entrySize;
        EXPECT_EQ(d.image.GetPixelColor(1, 0), c.second) << c.entrySize;
    }
    // Entries of other sizes are stepped over whole, however wide (here 255 bits: 32 bytes).
    Decoded wide;
    // A 255-bit entry takes (255 + 7) / 8 = 32 bytes, so two entries use 64 bytes. The pixel index
    // 1 is the 65th byte after the header. Nothing is stored, so palette entry 1 stays zero.
    DecodeBytes(wide, TgaHeader(1, 1, 1, 8, 0, 1, 0, 2, 255) + std::string(64, '\x7F') + Bytes({1}), kImageFormatTga);
    ASSERT_TRUE(wide.ok);
    EXPECT_EQ(wide.image.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(wide.image.GetPaletteColor(1), RgbQuad{});
    // Entries past index 255 are read and dropped; the pixels follow the whole map.
    Decoded d;
    // The map starts at 255 with three 24-bit entries. Only the first fits at index 255. The other
    // two still use up their six bytes, so the pixel byte read after them is 255.
    DecodeBytes(d, TgaHeader(1, 1, 1, 8, 0, 1, 255, 3, 24) + Bytes({7, 7, 7, 8, 8, 8, 9, 9, 9, 255}), kImageFormatTga);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetPaletteColor(255), (RgbQuad{7, 7, 7, 0}));
    EXPECT_EQ(d.image.GetPixelIndex(0, 0), 255);
}

TEST(TgaCodec, RightToLeftFilesAreMirrored) {
    Decoded d;
    // Descriptor bit 0x10 marks right-to-left rows. The second pixel in the file, with alpha 22,
    // must land in column 0.
    DecodeBytes(d, TgaHeader(2, 2, 1, 32, 0x10) + Bytes({1, 1, 1, 11, 2, 2, 2, 22}), kImageFormatTga);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetPixelColor(0, 0), (RgbQuad{2, 2, 2, 0}));
    EXPECT_EQ(d.image.GetAlpha(0, 0), 22);
}

TEST(TgaCodec, EncodingEightBitsWritesTheWholePaletteAndDecodesBack) {
    Image image(5, 3, 8, kImageFormatBmp);
    // Entry i is set from the arguments (i, 0, 255 - i), so each of the 256 entries differs. Entry
    // 77 is compared after the round trip.
    for (uint32_t i = 0; i < 256; ++i) image.SetPaletteColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i));
    FillPattern(image);
    bool ok = false;
    const std::string bytes = EncodeBytes(image, kImageFormatTga, &ok);
    ASSERT_TRUE(ok);
    // The size is 18 header bytes, plus 256 entries of 3 bytes, plus one byte for each of the 5 *
    // 3 pixels. So the whole palette is written, with no row padding and no compression. Byte 2
    // (image type) must be 1.
    EXPECT_EQ(bytes.size(), 18u + 768 + 5 * 3);
    EXPECT_EQ(static_cast<uint8_t>(bytes[2]), 1);
    Decoded d;
    DecodeBytes(d, bytes, kImageFormatTga);
    ASSERT_TRUE(d.ok);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(d.image.GetPixelIndex(x, y), image.GetPixelIndex(x, y));
    }
    EXPECT_EQ(d.image.GetPaletteColor(77), image.GetPaletteColor(77));
}

TEST(TgaCodec, EncodedAlphaIsScaledByAlphaMax) {
    Image image(2, 1, 24, kImageFormatBmp);
    image.AlphaCreate();
    image.SetAlpha(0, 0, 255);
    image.SetAlpha(1, 0, 128);
    // With alpha max 128, stored alpha a is written as a * 128 / 255. So 255 becomes 128 and 128
    // becomes 64 (from 64.25).
    image.SetAlphaMax(128);
    const std::string bytes = EncodeBytes(image, kImageFormatTga);
    ASSERT_EQ(bytes.size(), 18u + 8);
    // Byte 16 is the pixel depth: alpha makes the 24-bit image write 32-bit pixels, 4 bytes each.
    // Each pixel's alpha is its fourth byte, at offsets 18+3 and 18+7.
    EXPECT_EQ(static_cast<uint8_t>(bytes[16]), 32);
    EXPECT_EQ(static_cast<uint8_t>(bytes[18 + 3]), 128);
    EXPECT_EQ(static_cast<uint8_t>(bytes[18 + 7]), 64);
}

TEST(TgaCodec, FourBitImagesAreRefused) {
    Image image(2, 2, 4, kImageFormatBmp);
    // ok starts true, so the false result shows the encoder itself reported the failure.
    bool ok = true;
    EncodeBytes(image, kImageFormatTga, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(image.GetLastError(), "Bit depth must be 8 or 24");
}

}  // namespace
