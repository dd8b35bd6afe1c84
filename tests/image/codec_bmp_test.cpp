/*
 * Tests for the BMP, ICO and PCX codecs. Test inputs are built byte by byte, either with `Bmp` and
 * `PcxHeader` or with shared fixtures, and are then run through `DecodeBytes` or `EncodeBytes`.
 * Each test checks the decoded pixels, the palette or the exact error text. Some tests write files
 * to a temporary directory and compare them against ImageMagick's reading; those parts are skipped
 * when ImageMagick is absent. Image rows are numbered from the bottom, so row 0 is the last row on
 * screen, and comparisons with ImageMagick's top-first rows flip y.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/image_fixtures.h"
#include "fixtures/image_magick.h"
#include "fixtures/temp_dir.h"
#include "image/codec_bmp.h"
#include "image/image.h"
#include "image/image_stream.h"
#include "image_test_support.h"

namespace {

// The defaults describe a 2x2, 8-bit, uncompressed bitmap with a file header, so each test only
// sets the fields it varies.
struct BmpSpec {
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bits = 8;
    uint32_t compression = 0;
    // Leaving sizeImage and colorsUsed at 0 makes the decoder derive them: the image size from the
    // row stride, and the colour count as 2^bits (256 for 8 bits).
    uint32_t sizeImage = 0;
    uint32_t colorsUsed = 0;
    bool fileHeader = true;
    uint32_t dataOffset = 0;  // 0: right behind the palette
};

// A bitmap with a 40-byte info header, `paletteEntries` palette entries and `pixels`.
std::string Bmp(const BmpSpec& s, uint32_t paletteEntries, const std::string& pixels) {
    // The fields follow the 40-byte info header layout: header size, width, height, one plane, bit
    // count, compression, image size, two resolutions, colours used and colours important. A
    // negative height is stored as its two's-complement bit pattern.
    ByteWriter info;
    info.U32(40).U32(static_cast<uint32_t>(s.width)).U32(static_cast<uint32_t>(s.height)).U16(1).U16(s.bits);
    // 3780 pixels per metre times 0.0254 metres per inch is about 96.01, which the decoder reports
    // as 96 dpi.
    info.U32(s.compression).U32(s.sizeImage).U32(3780).U32(3780).U32(s.colorsUsed).U32(0);
    // Palette entry i is written in file order as blue i, green 2i, red 3i and a zero byte, each
    // reduced mod 256. For example, entry 251 holds 251, 246 and 241.
    for (uint32_t i = 0; i < paletteEntries; ++i) info.U8(i).U8(i * 2).U8(i * 3).U8(0);
    ByteWriter w;
    if (s.fileHeader) {
        // The default offset, 14 plus the info header plus the palette, puts the pixels directly
        // after the palette. For 256 entries that is 14 + 40 + 1024 = 1078.
        const uint32_t offset = s.dataOffset ? s.dataOffset : static_cast<uint32_t>(14 + info.Size());
        w.U8('B').U8('M').U32(static_cast<uint32_t>(14 + info.Size() + pixels.size())).U32(0).U32(offset);
    }
    // Without the file header the result is a bare DIB that begins with the 40-byte size field.
    w.Bytes(info.Str()).Bytes(pixels);
    return w.Str();
}

// Each case must fail and leave exactly the given text from GetLastError, including the
// differences in capital letters between texts.
TEST(BmpCodec, ErrorTexts) {
    BmpSpec rle5;
    rle5.compression = 5;
    BmpSpec rle24;
    rle24.bits = 24;
    rle24.compression = 1;
    BmpSpec plain32;
    plain32.bits = 32;
    BmpSpec huge;
    // 40000 x 40000 pixels at 3 bytes each is 4.8 billion bytes, so the allocation fails before
    // any pixel data is read.
    huge.width = 40000;
    huge.height = 40000;
    huge.bits = 24;
    BmpSpec wide32;
    // With 32 bits a row is 16384 x 4 = 65536 bytes. 16385 rows then total 1073807360 bytes, one
    // row past 1 GiB (1073741824).
    wide32.width = 16384;
    wide32.height = 16385;
    wide32.bits = 32;
    wide32.compression = 3;
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // The three cases whose bytes start with a header size rather than "BM" are read as bare DIBs.
    // They fail because that size is not an acceptable info header size.
    for (const Case& c : {Case{"short", "BM12", "Not a BMP"},
                          Case{"no info header", Bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}), "Error reading BMP info"},
                          Case{"odd header size", Bytes({20, 0, 0, 0}) + std::string(40, '\0'), "Error reading BMP info"},
                          Case{"header size 13", Bytes({13, 0, 0, 0}) + std::string(40, '\0'), "Error reading BMP info"},
                          Case{"header size 39", Bytes({39, 0, 0, 0}) + std::string(40, '\0'), "Error reading BMP info"},
                          Case{"huge", Bmp(huge, 0, ""), "Can't allocate memory"},
                          Case{"8-bit compression 5", Bmp(rle5, 256, std::string(8, '\0')), "compression type not supported"},
                          Case{"24-bit run-length", Bmp(rle24, 0, std::string(16, '\0')), "unknown compression"},
                          Case{"32-bit plain", Bmp(plain32, 0, std::string(16, '\0')), "unknown compression"},
                          Case{"32-bit buffer past 1 GiB", Bmp(wide32, 0, std::string(12, '\xFF')), "can't allocate memory"}}) {
        Decoded d;
        DecodeBytes(d, c.bytes, kImageFormatBmp);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_STREQ(d.image.GetLastError(), c.error) << c.name;
    }
}

// Three 8-bit pixels pad each row to 4 bytes. The first row in the file becomes image row 0, so
// (2,0) is 3 and (0,1) is 250.
TEST(BmpCodec, CountsOfZeroAreComputed) {
    BmpSpec s;
    s.width = 3;
    s.height = 2;
    Decoded d;
    DecodeBytes(d, Bmp(s, 256, Bytes({1, 2, 3, 0, 250, 251, 252, 0})), kImageFormatBmp);
    ASSERT_TRUE(d.ok) << d.image.GetLastError();
    EXPECT_EQ(d.image.GetPixelIndex(2, 0), 3);
    EXPECT_EQ(d.image.GetPixelIndex(0, 1), 250);
    // The expected colour repeats the byte wrap that `Bmp` applies when it writes entry 251.
    EXPECT_EQ(d.image.GetPaletteColor(251), (RgbQuad{251, static_cast<uint8_t>(251 * 2), static_cast<uint8_t>(251 * 3), 0}));
    EXPECT_EQ(d.image.GetXDpi(), 96);
}

// The loop runs two extreme horizontal resolutions through the same pixels-per-metre to dpi
// conversion that yields 96 for 3780.
TEST(BmpCodec, ExtremeResolutionsStayInRange) {
    for (const uint32_t pels : {0x7FFFFFFFu, 0x80000000u}) {
        BmpSpec s;
        std::string bytes = Bmp(s, 256, std::string(8, '\0'));
        // Byte 14 + 24 is the horizontal resolution field: 24 bytes into the info header, after
        // size, width, height, planes, bits, compression and image size.
        for (int i = 0; i < 4; ++i) bytes[14 + 24 + i] = static_cast<char>(pels >> (8 * i));
        Decoded d;
        DecodeBytes(d, bytes, kImageFormatBmp);
        EXPECT_TRUE(d.ok);
        // Read as signed, 2147483647 x 0.0254 = 54546084.6, which rounds to 54546085. 0x80000000
        // is -2147483648, giving -54546085. The result stays within a 32-bit value in both cases.
        EXPECT_EQ(d.image.GetXDpi(), static_cast<int32_t>(pels) > 0 ? 54546085 : -54546085);
    }
}

TEST(BmpCodec, BareDibStartsWithTheInfoHeader) {
    BmpSpec s;
    s.fileHeader = false;
    s.bits = 4;
    s.colorsUsed = 16;
    Decoded d;
    // Two 4-bit pixels take one byte and are padded to 4. The high nibble is pixel 0, so 0x12
    // gives pixel 1 the value 2, and 0x34 gives pixel 0 of row 1 the value 3.
    DecodeBytes(d, Bmp(s, 16, Bytes({0x12, 0, 0, 0, 0x34, 0, 0, 0})), kImageFormatBmp);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetPixelIndex(1, 0), 2);
    EXPECT_EQ(d.image.GetPixelIndex(0, 1), 3);
}

// The data offset counts from where the stream stood, for file and memory streams alike.
TEST(BmpCodec, OffsetsCountFromTheStreamPosition) {
    BmpSpec s;
    // The offset skips the 14-byte file header, the 40-byte info header, 256 four-byte palette
    // entries and the 6 filler bytes of 0x55.
    s.dataOffset = 14 + 40 + 256 * 4 + 6;
    // The five bytes of "junk!" in front mean the offset only lands on the pixels when it is
    // counted from byte 5 rather than from the start of the stream.
    const std::string bytes = "junk!" + Bmp(s, 256, std::string(6, '\x55') + Bytes({1, 2, 0, 0, 3, 4, 0, 0}));
    auto check = [](ImageStream& stream, const char* kind) {
        // Seeking to byte 5 places the stream at the "BM" signature, where decoding must begin.
        ASSERT_EQ(stream.Seek(5, 0), 0) << kind;
        ImageBmp bmp;
        ASSERT_TRUE(bmp.Decode(&stream)) << kind;
        EXPECT_EQ(bmp.GetPixelIndex(1, 0), 2) << kind;
        EXPECT_EQ(bmp.GetPixelIndex(0, 1), 3) << kind;
        EXPECT_EQ(bmp.GetPaletteColor(4), (RgbQuad{4, 8, 12, 0})) << kind;
    };
    ImageStream memory(bytes.data(), bytes.size());
    check(memory, "memory");
    // The file stream is left at its end after fwrite; the seek in `check` moves it back to byte
    // 5.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    ImageStream onDisk(file);
    check(onDisk, "file");
    std::fclose(file);
}

// More colours in the file than the bit count allows: the rest are skipped, not read as pixels.
TEST(BmpCodec, PaletteEntriesBeyondTheBitCountAreSkipped) {
    BmpSpec s;
    s.fileHeader = false;
    s.bits = 1;
    s.colorsUsed = 5;
    Decoded d;
    // Only 2 of the 5 entries fit a 1-bit image. The other three (12 bytes) must be skipped,
    // otherwise the first row would be read from the bytes of entry 2. With 0x80 and 0x40, pixel
    // (0,0) and pixel (1,1) are set.
    DecodeBytes(d, Bmp(s, 5, Bytes({0x80, 0, 0, 0, 0x40, 0, 0, 0})), kImageFormatBmp);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(d.image.GetPixelIndex(1, 1), 1);
    EXPECT_EQ(d.image.GetPaletteColor(1), (RgbQuad{1, 2, 3, 0}));
}

// A stated image size past the block reads no more than the block holds.
TEST(BmpCodec, PixelDataIsReadUpToTheBlock) {
    BmpSpec s;
    s.width = 4;
    s.height = 1;
    s.sizeImage = 1000000;
    Decoded d;
    // The header claims 1000000 bytes of image data, but one 8-bit row of 4 pixels holds only 4.
    // Decoding still succeeds, and the row gets 9, 8, 7, 6 while the trailing 5s are left unread.
    DecodeBytes(d, Bmp(s, 256, Bytes({9, 8, 7, 6, 5, 5, 5, 5, 5, 5})), kImageFormatBmp);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetPixelIndex(3, 0), 6);
}

TEST(BmpCodec, SixteenBitWithoutBitFieldsIs555) {
    BmpSpec s;
    s.width = 1;
    s.height = 1;
    s.bits = 16;
    Decoded d;
    // 0x7FFF read little-endian sets all three 5-bit fields to 31, and the padding bytes bring the
    // row to 4 bytes.
    DecodeBytes(d, Bmp(s, 0, Bytes({0xFF, 0x7F, 0, 0})), kImageFormatBmp);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetBpp(), 24);
    // The decoder widens 5 bits to 8 by shifting: 31 << 3 = 248 in each channel, stored in a
    // 24-bit image.
    EXPECT_EQ(d.image.GetPixelColor(0, 0), (RgbQuad{248, 248, 248, 0}));
}

TEST(BmpCodec, Rle8Bytes) {
    BmpSpec s;
    s.width = 4;
    s.height = 2;
    s.compression = 1;
    Decoded d;
    // 03 41 writes three pixels of 0x41, 00 00 ends the line, 02 42 writes two pixels of 0x42 on
    // row 1, and 00 01 ends the bitmap. Pixels that were never written stay 0.
    DecodeBytes(d, Bmp(s, 256, Bytes({0x03, 0x41, 0x00, 0x00, 0x02, 0x42, 0x00, 0x01})), kImageFormatBmp);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetPixelIndex(0, 0), 0x41);
    EXPECT_EQ(d.image.GetPixelIndex(2, 0), 0x41);
    EXPECT_EQ(d.image.GetPixelIndex(3, 0), 0);
    EXPECT_EQ(d.image.GetPixelIndex(1, 1), 0x42);
    EXPECT_EQ(d.image.GetPixelIndex(2, 1), 0);
    // Deltas, absolute runs with their pad byte, and writes outside the picture.
    DecodeBytes(d, Bmp(s, 256, Bytes({0x00, 0x02, 0x01, 0x01, 0x00, 0x03, 7, 8, 9, 0, 0x09, 0x55, 0x00, 0x01})), kImageFormatBmp);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetPixelIndex(1, 1), 7);
    EXPECT_EQ(d.image.GetPixelIndex(3, 1), 9);
    EXPECT_EQ(d.image.GetPixelIndex(0, 0), 0);
}

TEST(BmpCodec, Rle4AbsoluteRunsAndTheirPadding) {
    BmpSpec s;
    s.width = 8;
    s.height = 1;
    s.bits = 4;
    s.compression = 2;
    Decoded d;
    // 3 pixels: 2 bytes, no pad; then 5 pixels: 3 bytes and a pad byte.
    DecodeBytes(d, Bmp(s, 16, Bytes({0x00, 0x03, 0x12, 0x30, 0x00, 0x05, 0x45, 0x67, 0x80, 0x00, 0x00, 0x01})), kImageFormatBmp);
    ASSERT_TRUE(d.ok);
    const int expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(d.image.GetPixelIndex(x, 0), expected[x]) << x;
    // An encoded run of 5 with byte 0xAB alternates its two nibbles: A, B, A, B, A. Pixel 5 is
    // never written and stays 0.
    DecodeBytes(d, Bmp(s, 16, Bytes({0x05, 0xAB, 0x00, 0x01})), kImageFormatBmp);
    EXPECT_EQ(d.image.GetPixelIndex(0, 0), 0xA);
    EXPECT_EQ(d.image.GetPixelIndex(1, 0), 0xB);
    EXPECT_EQ(d.image.GetPixelIndex(4, 0), 0xA);
    EXPECT_EQ(d.image.GetPixelIndex(5, 0), 0);
}

TEST(BmpCodec, NegativeHeightIsTopDown) {
    BmpSpec s;
    s.width = 1;
    s.height = -3;
    Decoded d;
    // Each one-pixel 8-bit row is padded to 4 bytes. With height -3 the rows in the file run top
    // first, so the decoder stores them in reverse into the bottom-up image.
    DecodeBytes(d, Bmp(s, 256, Bytes({10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0})), kImageFormatBmp);
    ASSERT_TRUE(d.ok) << d.image.GetLastError();
    EXPECT_EQ(d.image.GetHeight(), 3);
    EXPECT_EQ(d.image.GetPixelIndex(0, 2), 10);  // file row 0 is the top row
    EXPECT_EQ(d.image.GetPixelIndex(0, 0), 30);
    // Compressed pictures have no top-down form.
    s.compression = 1;
    // A compressed stream with a negative height must be rejected, even though the data here (00
    // 01) only ends the bitmap.
    DecodeBytes(d, Bmp(s, 256, Bytes({0, 1})), kImageFormatBmp);
    EXPECT_FALSE(d.ok);
}

TEST(BmpCodec, EncoderWritesTheBlockAsHeld) {
    Image image(3, 2, 24, kImageFormatBmp);
    FillPattern(image);
    const std::string bytes = EncodeBytes(image, kImageFormatBmp);
    // Three 24-bit pixels are 9 bytes, padded to 12 per row, so the file is 14 + 40 + 2 x 12 = 78
    // bytes with no palette.
    ASSERT_EQ(bytes.size(), 14u + 40 + 12 * 2);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Byte 10 holds the low byte of the pixel data offset, which is 54 when there is no palette.
    EXPECT_EQ(static_cast<uint8_t>(bytes[10]), 54);
    Decoded d;
    DecodeBytes(d, bytes, kImageFormatBmp);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetPixelColor(2, 1), image.GetPixelColor(2, 1));
}

TEST(BmpCodec, WrittenFilesReadBackInImageMagick) {
    if (!MagickAvailable()) GTEST_SKIP();
    TempDir dir;
    // Each bit depth is written, read back by ImageMagick and compared pixel by pixel through the
    // palette colours.
    for (int32_t bits : {1, 4, 8, 24}) {
        Image image(13, 5, bits, kImageFormatBmp);
        for (uint32_t i = 0; i < image.GetColorsUsed(); ++i) {
            image.SetPaletteColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 5), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 9));
        }
        FillPattern(image);
        const auto path = dir.Path() / ("w" + std::to_string(bits) + ".bmp");
        WriteFileBytes(path, EncodeBytes(image, kImageFormatBmp));
        const auto ref = MagickDecode(path.string());
        ASSERT_TRUE(ref.has_value());
        int32_t wrong = 0;
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 13; ++x) {
                // ImageMagick returns rows top first while this image numbers them from the
                // bottom, so row y is compared with image row 4 - y.
                const RgbQuad c = image.GetPixelColor(x, 4 - y);
                const uint16_t* r = ref->At(x, y);
                // ImageMagick's 16-bit channels are shifted down to 8 bits. `wrong` counts pixels
                // whose red, green or blue differ.
                wrong += c.red != r[0] >> 8 || c.green != r[1] >> 8 || c.blue != r[2] >> 8;
            }
        }
        EXPECT_EQ(wrong, 0) << bits;
    }
}

// ---- ICO ------------------------------------------------------------------------------------

TEST(IcoCodec, DirectoryAndMask) {
    IndexedPicture picture = MakeIndexedPicture(5, 3, 1, 200);
    Decoded d;
    // An empty mask vector is passed for the first decode; the comment below notes that an
    // all-zero mask leaves no alpha.
    DecodeBytes(d, WriteIco(picture, 8, {}), kImageFormatIco);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetFrameCount(), 1);
    EXPECT_EQ(d.image.GetBpp(), 8);
    EXPECT_FALSE(d.image.HasAlpha());  // an all-zero mask leaves no alpha map
    // The mask has one entry per pixel, 5 x 3 = 15. Setting entry 0 makes the top-left pixel (0,2)
    // transparent, while its neighbour (1,2) stays opaque at 255.
    std::vector<bool> mask(15, false);
    mask[0] = true;
    DecodeBytes(d, WriteIco(picture, 8, mask), kImageFormatIco);
    ASSERT_TRUE(d.image.HasAlpha());
    EXPECT_EQ(d.image.GetAlpha(0, 2), 0);
    EXPECT_EQ(d.image.GetAlpha(1, 2), 255);
    // The file holds one image, so asking for frame 1 fails.
    DecodeBytes(d, WriteIco(picture, 8, {}), kImageFormatIco, 1);
    EXPECT_FALSE(d.ok);
    // A six-byte header with type 2, a count of 1 and no directory entry fails without setting any
    // error text.
    DecodeBytes(d, Bytes({0, 0, 2, 0, 1, 0}), kImageFormatIco);
    EXPECT_FALSE(d.ok);
    EXPECT_STREQ(d.image.GetLastError(), "");
}

TEST(IcoCodec, Encoding) {
    // A 256 x 256 image and a 24-bit image both fail with the same text.
    Image big(256, 256, 8, kImageFormatBmp);
    bool ok = true;
    EncodeBytes(big, kImageFormatIco, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(big.GetLastError(), "Can't save this image as icon");
    Image rgb(4, 4, 24, kImageFormatBmp);
    EncodeBytes(rgb, kImageFormatIco, &ok);
    EXPECT_STREQ(rgb.GetLastError(), "Can't save this image as icon");
    Image image(9, 4, 4, kImageFormatBmp);
    for (uint8_t i = 0; i < 16; ++i) image.SetPaletteColor(i, static_cast<uint8_t>(i * 16), 0, 0);
    FillPattern(image);
    // Index 3 is marked transparent; the icon's mask must then give alpha 0 to exactly the pixels
    // with index 3.
    image.SetTransparentIndex(3);
    const std::string bytes = EncodeBytes(image, kImageFormatIco, &ok);
    ASSERT_TRUE(ok);
    // Byte 6 is the width in the first directory entry, after the six-byte icon header.
    EXPECT_EQ(static_cast<uint8_t>(bytes[6]), 9);
    // Byte 8 of the directory entry is the colour count: 16 for this 4-bit image.
    EXPECT_EQ(static_cast<uint8_t>(bytes[8]), 16);
    Decoded d;
    DecodeBytes(d, bytes, kImageFormatIco);
    ASSERT_TRUE(d.ok);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 9; ++x) {
            EXPECT_EQ(d.image.GetPixelIndex(x, y), image.GetPixelIndex(x, y));
            EXPECT_EQ(d.image.GetAlpha(x, y), image.GetPixelIndex(x, y) == 3 ? 0 : 255);
        }
    }
    if (!MagickAvailable()) return;
    TempDir dir;
    WriteFileBytes(dir.Path() / "a.ico", bytes);
    const auto ref = MagickDecode((dir.Path() / "a.ico").string());
    ASSERT_TRUE(ref.has_value());
    // ImageMagick's top-first row 3 is image row 0 in this 4-row picture.
    EXPECT_EQ(ref->At(1, 3)[0] >> 8, image.GetPixelColor(1, 0).red);
}

// ---- PCX ------------------------------------------------------------------------------------

std::string PcxHeader(int bits, int planes, int width, int height, int bytesPerLine, int manufacturer = 10, int encoding = 1) {
    // The header writes manufacturer, version 5, encoding and bit count, followed by the window as
    // 0, 0, width - 1, height - 1 and a resolution of 72.
    ByteWriter w;
    w.U8(static_cast<uint32_t>(manufacturer)).U8(5).U8(static_cast<uint32_t>(encoding)).U8(static_cast<uint32_t>(bits));
    w.U16(0).U16(0).U16(static_cast<uint32_t>(width - 1)).U16(static_cast<uint32_t>(height - 1)).U16(72).U16(72);
    // The 16-entry header palette stores entry i as red 16i, green i and blue 255 - i.
    for (int i = 0; i < 16; ++i) w.U8(static_cast<uint32_t>(i * 16)).U8(static_cast<uint32_t>(i)).U8(static_cast<uint32_t>(255 - i));
    // After a reserved zero come the plane count, bytes per line and palette type. Zeros then pad
    // the header to its fixed 128 bytes.
    w.U8(0).U8(static_cast<uint32_t>(planes)).U16(static_cast<uint32_t>(bytesPerLine)).U16(1);
    w.Fill(128 - w.Size(), 0);
    return w.Str();
}

TEST(PcxCodec, ErrorTexts) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // Notes on the less obvious cases. Byte 4 set to 5 makes the left edge 5 against a right edge
    // of 1, a negative width. Three data bytes are too few for a 2 x 2 picture, and a run of 5
    // overruns its 4 bytes. Byte 11 stands where a 12 must precede the 768-byte palette. Two bits
    // with three planes passes the header checks but fails later.
    for (const Case& c : {Case{"short", std::string(100, '\0'), "Can't read PCX image"},
                          Case{"manufacturer", PcxHeader(8, 1, 2, 2, 2, 9), "Error: Not a PCX file"},
                          Case{"encoding", PcxHeader(8, 1, 2, 2, 2, 10, 0), "PCX file has unknown encoding scheme"},
                          Case{"5 planes", PcxHeader(1, 5, 8, 1, 2), "Can't handle image with more than 4 planes"},
                          Case{"8 bits 2 planes", PcxHeader(8, 2, 2, 2, 2), "Can't handle bits per pixel image with planes."},
                          Case{"3 bits", PcxHeader(3, 1, 2, 2, 2), "Can't handle bits per pixel image with planes."},
                          Case{"negative width", PcxHeader(8, 1, 2, 2, 2).replace(4, 1, "\x05"), "Can't allocate memory"},
                          Case{"data ends", PcxHeader(8, 1, 2, 2, 2) + Bytes({1, 2, 3}), "corrupted PCX"},
                          Case{"run spans the end", PcxHeader(8, 1, 2, 2, 2) + Bytes({0xC5, 7}), "repeat count spans end of image"},
                          Case{"colour map signature", PcxHeader(8, 1, 2, 1, 2) + Bytes({1, 2, 11}) + std::string(768, '\0'), "bad color map signature"},
                          Case{"2 bits 3 planes", PcxHeader(2, 3, 4, 1, 1) + Bytes({1, 2, 3}), "Can't handle more than 1 bit per pixel"}}) {
        Decoded d;
        DecodeBytes(d, c.bytes, kImageFormatPcx);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_STREQ(d.image.GetLastError(), c.error) << c.name;
    }
    ImagePcx pcx;
    uint8_t out[64] = {};
    const uint8_t data[8] = {};
    // The plane conversion helpers are called directly and set their own error texts, which are
    // separate from the texts used for the header checks.
    EXPECT_FALSE(pcx.LayersToPixels(out, data, 1, 5, 1));
    EXPECT_STREQ(pcx.GetLastError(), "Can't handle more than 4 planes");
    EXPECT_FALSE(pcx.PackedToPixels(out, data, 1, 2, 1));
    EXPECT_STREQ(pcx.GetLastError(), "Can't handle packed pixels with more than 1 plane.");
    // PCX has no encoder, both through `EncodeBytes` and through `ImagePcx::Encode`.
    Image image(2, 2, 8, kImageFormatBmp);
    bool ok = true;
    EncodeBytes(image, kImageFormatPcx, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(image.GetLastError(), "Unsupported operation for this format");
    EXPECT_FALSE(pcx.Encode(nullptr));
    EXPECT_STREQ(pcx.GetLastError(), "Save PCX unsupported");
}

TEST(PcxCodec, FourPlanesOfOneBitBuildTheIndexFromBitIOfPlaneI) {
    // One line of 8 pixels; plane i has bit pattern p_i.
    Decoded d;
    // C1 F0 and C1 CC store the bytes 0xF0 and 0xCC as runs of 1, because bytes of 0xC0 and above
    // would otherwise be read as counts. 0xAA and 0x81 are literals, so planes 0 to 3 are F0, CC,
    // AA and 81.
    DecodeBytes(d, PcxHeader(1, 4, 8, 1, 1) + Bytes({0xC1, 0xF0, 0xC1, 0xCC, 0xAA, 0x81}), kImageFormatPcx);
    ASSERT_TRUE(d.ok) << d.image.GetLastError();
    EXPECT_EQ(d.image.GetBpp(), 4);
    // Pixel x takes bit 7 - x of plane i as bit i of its index. For x = 1 that is 1, 1, 0, 0,
    // giving 3. For x = 7 only plane 3 has the bit set, giving 8.
    const int expected[8] = {0xF, 0x3, 0x5, 0x1, 0x6, 0x2, 0x4, 0x8};
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(d.image.GetPixelIndex(x, 0), expected[x]) << x;
    // Entry 15 of the header palette has red 240, green 15 and blue 240. RgbQuad lists blue first.
    EXPECT_EQ(d.image.GetPaletteColor(15), (RgbQuad{240, 15, 240, 0}));
    // After decoding, the image reports the BMP format type, not PCX.
    EXPECT_EQ(d.image.GetFormatType(), kImageFormatBmp);
}

// Three planes of 1 bit make a 4-bit image from the header's palette.
TEST(PcxCodec, ThreePlanesOfOneBitAreEightColours) {
    Decoded d;
    DecodeBytes(d, PcxHeader(1, 3, 8, 1, 1) + Bytes({0xC1, 0xF0, 0xC1, 0xCC, 0xAA}), kImageFormatPcx);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetBpp(), 4);
    // These are the same first three planes as the four-plane test, so pixel 0 has index 7 and
    // pixel 7 has index 0.
    const int expected[8] = {7, 3, 5, 1, 6, 2, 4, 0};
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(d.image.GetPixelIndex(x, 0), expected[x]) << x;
    // Index 7 takes header entry 7: red 112, green 7 and blue 7 x 16 + ... that is, blue 248.
    EXPECT_EQ(d.image.GetPixelColor(0, 0), (RgbQuad{248, 7, 112, 0}));
}

TEST(PcxCodec, RunsAndTheirEdgeCases) {
    Decoded d;
    // 0xC0 repeats nothing; 0xC3 repeats across the two scan lines; a literal 0xC1 needs a run.
    DecodeBytes(d, PcxHeader(8, 1, 2, 2, 2) + Bytes({0xC0, 9, 0xC3, 5, 0xC1, 0xC1}) + Bytes({12}) + std::string(768, '\x11'),
                kImageFormatPcx);
    ASSERT_TRUE(d.ok) << d.image.GetLastError();
    // The first scan line is the top row, image row 1, and gets 5 and 5. The run's third 5 starts
    // row 0, and the run of one 0xC1 completes it.
    EXPECT_EQ(d.image.GetPixelIndex(0, 1), 5);
    EXPECT_EQ(d.image.GetPixelIndex(0, 0), 5);
    EXPECT_EQ(d.image.GetPixelIndex(1, 0), 0xC1);
    // The 12 after the pixels marks the 256-entry palette that follows, so index 0xC1 reads its
    // colour from those 768 bytes of 0x11.
    EXPECT_EQ(d.image.GetPaletteColor(0xC1), (RgbQuad{0x11, 0x11, 0x11, 0}));
    // One plane of 1 bit: black and white whatever the header says.
    DecodeBytes(d, PcxHeader(1, 1, 8, 1, 1) + Bytes({0x0F}), kImageFormatPcx);
    ASSERT_TRUE(d.ok);
    // 0x0F sets pixels 4 to 7. They come out white and pixels 0 to 3 black, even though the header
    // palette holds other colours.
    EXPECT_EQ(d.image.GetPixelColor(0, 0), (RgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(d.image.GetPixelColor(7, 0), (RgbQuad{255, 255, 255, 0}));
}

}  // namespace
