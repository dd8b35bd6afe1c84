// The PNG, JPEG and TIFF adapters.

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/logger.h"
#include "fixtures/image_fixtures.h"
#include "fixtures/image_magick.h"
#include "fixtures/temp_dir.h"
#include "image/codec_jpeg.h"
#include "image/codec_tiff.h"
#include "image/image.h"
#include "image/image_stream.h"
#include "image_test_support.h"

namespace {

// ---- PNG ------------------------------------------------------------------------------------

// A palette PNG of 4 x 1 pixels with the given transparency entries.
std::string PalettePng(const std::vector<uint8_t>& trans, int bitDepth = 8) {
    // Builds the file in memory. libpng calls the write callback for each piece of output, and the
    // callback appends it to out through the io pointer, so no temporary file is needed.
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The lambda captures nothing, so it converts to the plain function pointer libpng expects.
    // The string is reached through png_get_io_ptr instead of a capture, and the flush callback is
    // left null.
    png_set_write_fn(png, &out, [](png_structp s, png_bytep d, size_t n) {
        static_cast<std::string*>(png_get_io_ptr(s))->append(reinterpret_cast<char*>(d), n);
    }, nullptr);
    png_set_IHDR(png, info, 4, 1, bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    png_set_PLTE(png, info, palette, 4);
    // An empty list writes no tRNS chunk, which gives a palette image without transparency. One
    // entry marks index 0 alone, and more entries give per-entry alpha.
    if (!trans.empty()) png_set_tRNS(png, info, trans.data(), static_cast<int>(trans.size()), nullptr);
    png_write_info(png, info);
    // At 8 bits each byte is one pixel, so the row holds indexes 0 to 3. At 2 bits four pixels
    // share one byte: 0x1B packs 00 01 10 11, so the first byte alone holds indexes 0, 1, 2 and 3,
    // and the other bytes of the array are not part of the row.
    uint8_t row[4] = {0, 1, 2, 3};
    if (bitDepth == 2) row[0] = 0x1B;
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(PngAdapter, PaletteTransparency) {
    Decoded d;
    // A tRNS chunk with exactly one entry of alpha 0 is reported as a single transparent index
    // rather than as palette alpha.
    DecodeBytes(d, PalettePng({0}), kImageFormatPng);
    ASSERT_TRUE(d.ok) << d.image.GetLastError();
    EXPECT_EQ(d.image.GetTransparentIndex(), 0);
    EXPECT_FALSE(d.image.GetInfo().paletteAlphaEnabled);
    // png_color lists red first while RgbQuad lists blue first, so the stored red 10 shows up as
    // the third field and reserved stays 0.
    EXPECT_EQ(d.image.GetPaletteColor(0), (RgbQuad{30, 20, 10, 0}));  // colours as stored

    // With two entries the adapter switches to per-entry alpha and drops the transparent index.
    // Entries past the tRNS list read back fully opaque at 255, and so does index 255, which lies
    // beyond the four-colour palette.
    DecodeBytes(d, PalettePng({0, 128}), kImageFormatPng);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetTransparentIndex(), -1);
    EXPECT_TRUE(d.image.GetInfo().paletteAlphaEnabled);
    EXPECT_EQ(d.image.GetPaletteColor(1).reserved, 128);
    EXPECT_EQ(d.image.GetPaletteColor(2).reserved, 255);
    EXPECT_EQ(d.image.GetPaletteColor(255).reserved, 255);
    EXPECT_TRUE(d.image.HasPaletteAlpha());

    // A 2-bit palette comes back at 4 bits per pixel with each index value kept, as the packed row
    // 0 1 2 3 shows.
    DecodeBytes(d, PalettePng({}, 2), kImageFormatPng);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetBpp(), 4);
    EXPECT_EQ(d.image.GetPixelIndex(1, 0), 1);
    EXPECT_EQ(d.image.GetPixelIndex(3, 0), 3);
}

TEST(PngAdapter, GreyTwoBitsWidensToFourBits) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, [](png_structp s, png_bytep d, size_t n) {
        static_cast<std::string*>(png_get_io_ptr(s))->append(reinterpret_cast<char*>(d), n);
    }, nullptr);
    // Five pixels at 2 bits need 10 bits, so the row is two bytes, and the last six bits of the
    // second byte are padding.
    png_set_IHDR(png, info, 5, 1, 2, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    uint8_t row[2] = {0x1B, 0xC0};  // 0 1 2 3 3
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    Decoded d;
    DecodeBytes(d, out, kImageFormatPng);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetBpp(), 4);
    const int expected[5] = {0, 1, 2, 3, 3};
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(d.image.GetPixelIndex(x, 0), expected[x]);
    // Grey level 2 of the four 2-bit levels scales to 2 * 255 / 3 = 170 on every channel. Entry 4
    // lies past the four grey levels and is expected to be all zero, even though the image now has
    // 4 bits per pixel.
    EXPECT_EQ(d.image.GetPaletteColor(2), (RgbQuad{170, 170, 170, 0}));
    EXPECT_EQ(d.image.GetPaletteColor(4), RgbQuad{});
}

TEST(PngAdapter, ErrorTexts) {
    Decoded d;
    const std::string good = PalettePng({});
    // Half of a valid file cuts off the image data, and the decoder is expected to give the same
    // generic text as for input that is not PNG at all.
    DecodeBytes(d, good.substr(0, good.size() / 2), kImageFormatPng);
    EXPECT_FALSE(d.ok);
    EXPECT_STREQ(d.image.GetLastError(), "Error reading PNG file");
    DecodeBytes(d, "not a png at all", kImageFormatPng);
    EXPECT_STREQ(d.image.GetLastError(), "Error reading PNG file");
    Image image(4, 4, 24, kImageFormatBmp);
    const char buffer[8] = {};
    // The stream is built over a const 8-byte buffer, and encoding into it is expected to fail
    // with the save text rather than the read text.
    ImageStream readOnly(buffer, sizeof(buffer));
    EXPECT_FALSE(image.Encode(&readOnly, kImageFormatPng));
    EXPECT_STREQ(image.GetLastError(), "Error saving PNG file");
}

TEST(PngAdapter, SavingMovesTheTransparentColourToEntryZero) {
    Image image(3, 1, 8, kImageFormatBmp);
    image.SetPaletteColor(0, 1, 1, 1);
    image.SetPaletteColor(5, 5, 5, 5);
    image.SetPixelIndex(0, 0, 5);
    // Pixel (0,0) uses the transparent entry 5, while pixel (1,0) is left untouched.
    image.SetTransparentIndex(5);
    bool ok = false;
    const std::string bytes = EncodeBytes(image, kImageFormatPng, &ok);
    ASSERT_TRUE(ok) << image.GetLastError();
    // Encoding changes the caller's image. Palette entries 0 and 5 swap places and so do the pixel
    // indexes: (0,0) goes from 5 to 0 and the untouched (1,0) becomes 5. The picture looks the
    // same, but the transparent colour now sits at entry 0.
    EXPECT_EQ(image.GetTransparentIndex(), 0);
    EXPECT_EQ(image.GetPaletteColor(0).red, 5);
    EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 5);
    Decoded d;
    DecodeBytes(d, bytes, kImageFormatPng);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetTransparentIndex(), 0);
    // Red 5 at (0,0) after reading back shows that the transparent entry kept its colour across
    // the swap.
    EXPECT_EQ(d.image.GetPixelColor(0, 0).red, 5);
}

TEST(PngAdapter, TransparentColourOfA24BitImageBecomesAlpha) {
    Image image(2, 1, 24, kImageFormatBmp);
    image.SetPixelColor(0, 0, RgbQuad{9, 8, 7, 0});
    image.SetPixelColor(1, 0, RgbQuad{1, 2, 3, 0});
    // For a 24-bit image the transparent colour is the background colour set here. It matches
    // pixel (0,0) but not pixel (1,0).
    image.SetBackgroundColor(RgbQuad{9, 8, 7, 0});
    image.SetTransparentIndex(0);
    bool ok = false;
    const std::string bytes = EncodeBytes(image, kImageFormatPng, &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(image.HasAlpha());
    // Byte 25 is the colour type in IHDR, after 8 signature bytes, 4 length, 4 type, 4 width, 4
    // height and 1 bit depth. The file is RGBA even though the source image still has no alpha
    // channel.
    EXPECT_EQ(static_cast<uint8_t>(bytes[25]), PNG_COLOR_TYPE_RGB_ALPHA);
    Decoded d;
    DecodeBytes(d, bytes, kImageFormatPng);
    ASSERT_TRUE(d.ok);
    // Only the pixel that matches the background becomes fully transparent. The other pixel stays
    // opaque with its colour unchanged.
    EXPECT_EQ(d.image.GetAlpha(0, 0), 0);
    EXPECT_EQ(d.image.GetAlpha(1, 0), 255);
    EXPECT_EQ(d.image.GetPixelColor(1, 0), (RgbQuad{1, 2, 3, 0}));
}

TEST(PngAdapter, WrittenFilesReadBackInImageMagick) {
    if (!MagickAvailable()) GTEST_SKIP();
    TempDir dir;
    struct Case {
        int32_t bits;
        bool alpha;
        bool grey;
    };
    // Covers 1, 4 and 8-bit palette images, an 8-bit grey ramp, and 24-bit images with and without
    // an alpha channel.
    for (const Case& c : {Case{1, false, false}, Case{4, false, false}, Case{8, false, true}, Case{8, false, false},
                          Case{24, false, false}, Case{24, true, false}}) {
        Image image(11, 6, c.bits, kImageFormatBmp);
        if (c.grey) {
            image.SetGrayPalette();
        } else {
            for (uint32_t i = 0; i < image.GetColorsUsed(); ++i) {
                // The casts wrap at 256, so with 256 entries the red and blue values repeat. For i
                // = 100 the entry is red 300 - 256 = 44, green 100 and blue 100.
                image.SetPaletteColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i), static_cast<uint8_t>(200 - i));
            }
        }
        FillPattern(image);
        if (c.alpha) {
            image.AlphaCreate();
            // Only row 2 gets varied alpha, from 0 at x = 0 up to 200 at x = 10. The other rows
            // keep what AlphaCreate set.
            for (int32_t x = 0; x < 11; ++x) image.SetAlpha(x, 2, static_cast<uint8_t>(x * 20));
        }
        const auto path = dir.Path() / "w.png";
        WriteFileBytes(path, EncodeBytes(image, kImageFormatPng));
        const auto ref = MagickDecode(path.string());
        ASSERT_TRUE(ref.has_value());
        int32_t wrong = 0;
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 11; ++x) {
                // Image row 0 is the bottom of the picture, so ImageMagick row y is image row 5 -
                // y. ImageMagick samples are 16-bit, and shifting right by 8 brings them to the
                // 8-bit range.
                const RgbQuad color = image.GetPixelColor(x, 5 - y);
                const uint16_t* r = ref->At(x, y);
                const int32_t alpha = c.alpha ? image.GetAlpha(x, 5 - y) : 255;
                // Each pixel adds at most 1, so wrong counts mismatching pixels, not channels.
                // Without alpha, the reference must be fully opaque.
                wrong += color.red != r[0] >> 8 || color.green != r[1] >> 8 || color.blue != r[2] >> 8 || alpha != r[3] >> 8;
            }
        }
        EXPECT_EQ(wrong, 0) << c.bits;
    }
}

// ---- JPEG -----------------------------------------------------------------------------------

TEST(JpegAdapter, ErrorTexts) {
    Decoded d;
    // Empty input and input whose first two bytes are not a JPEG start marker give distinct texts,
    // and the second text quotes those two bytes in hex.
    DecodeBytes(d, "", kImageFormatJpg);
    EXPECT_FALSE(d.ok);
    EXPECT_STREQ(d.image.GetLastError(), "Empty input file");
    DecodeBytes(d, "GIF89a........", kImageFormatJpg);
    EXPECT_STREQ(d.image.GetLastError(), "Not a JPEG file: starts with 0x47 0x49");
    // A 4-bit palette image is neither RGB nor grey, so the encoder refuses it.
    Image sixteen(4, 4, 4, kImageFormatBmp);
    bool ok = true;
    EncodeBytes(sixteen, kImageFormatJpg, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(sixteen.GetLastError(), "JPEG can save only RGB or GreyScale images");
    Image rgb(64, 64, 24, kImageFormatBmp);
    FillPattern(rgb);
    // A 64 x 64 pattern encodes to far more than 16 bytes, so writing into this buffer is expected
    // to fail with the out-of-space text.
    const char buffer[16] = {};
    ImageStream readOnly(buffer, sizeof(buffer));
    EXPECT_FALSE(rgb.Encode(&readOnly, kImageFormatJpg));
    EXPECT_STREQ(rgb.GetLastError(), "Output file write error --- out of disk space?");
}

TEST(JpegAdapter, GreyImagesAreWrittenWithOneComponent) {
    Image grey(16, 8, 8, kImageFormatBmp);
    grey.SetGrayPalette();
    FillPattern(grey);
    bool ok = false;
    const std::string bytes = EncodeBytes(grey, kImageFormatJpg, &ok);
    ASSERT_TRUE(ok);
    // Finds the baseline start-of-frame marker. After its 2 marker bytes, 2 length bytes, 1
    // precision byte and 2 bytes each for height and width, the component count sits at offset 9.
    const size_t sof = bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(bytes[sof + 9]), 1);  // component count
    Decoded d;
    DecodeBytes(d, bytes, kImageFormatJpg);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetBpp(), 8);
    EXPECT_TRUE(d.image.IsGrayScale());
    // Lossy compression may move grey indexes by up to 4.
    EXPECT_NEAR(d.image.GetPixelIndex(5, 3), grey.GetPixelIndex(5, 3), 4);
    // A one-bit identity ramp (entries 0 and 1) goes out one sample per pixel.
    Image mono(19, 3, 1, kImageFormatBmp);
    mono.SetPaletteColor(1, 1, 1, 1);
    // Only success is checked here; the pixels are not compared.
    EncodeBytes(mono, kImageFormatJpg, &ok);
    EXPECT_TRUE(ok);
}

TEST(JpegAdapter, DecodingTakesOverTheCallersStream) {
    Image rgb(8, 8, 24, kImageFormatBmp);
    const std::string bytes = EncodeBytes(rgb, kImageFormatJpg);
    ImageStream stream(bytes.data(), bytes.size());
    ImageJpg jpg;
    // The stream is expected to report no handle once Decode returns.
    EXPECT_TRUE(jpg.Decode(&stream));
    EXPECT_FALSE(stream.HasHandle());
    EXPECT_EQ(jpg.GetBpp(), 24);
}

TEST(JpegAdapter, QualityAndRoundTrip) {
    Image image(32, 16, 24, kImageFormatBmp);
    for (int32_t y = 0; y < 16; ++y) {
        // RgbQuad is blue, green, red, so blue runs from 0 to 248 across x, green from 0 to 240
        // down y, and red stays at 90.
        for (int32_t x = 0; x < 32; ++x) image.SetPixelColor(x, y, RgbQuad{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 16), 90, 0});
    }
    image.SetJpegQuality(20);
    const std::string low = EncodeBytes(image, kImageFormatJpg);
    image.SetJpegQuality(98);
    const std::string high = EncodeBytes(image, kImageFormatJpg);
    // For the same picture, the lower quality setting must give the smaller file.
    EXPECT_LT(low.size(), high.size());
    Decoded d;
    DecodeBytes(d, high, kImageFormatJpg);
    ASSERT_TRUE(d.ok);
    // Samples every fifth row and every seventh column. Blue may drift by 16 and the flat red
    // channel by 8.
    for (int32_t y = 0; y < 16; y += 5) {
        for (int32_t x = 0; x < 32; x += 7) {
            EXPECT_NEAR(d.image.GetPixelColor(x, y).blue, image.GetPixelColor(x, y).blue, 16);
            EXPECT_NEAR(d.image.GetPixelColor(x, y).red, 90, 8);
        }
    }
    if (!MagickAvailable()) return;
    TempDir dir;
    WriteFileBytes(dir.Path() / "a.jpg", high);
    const auto ref = MagickDecode((dir.Path() / "a.jpg").string());
    ASSERT_TRUE(ref.has_value());
    // ImageMagick row 3 is image row 15 - 3 = 12, because the image stores rows bottom up. Channel
    // 2 is blue, so the expected value is near 20 * 8 = 160.
    EXPECT_NEAR(ref->At(20, 3)[2] >> 8, image.GetPixelColor(20, 12).blue, 8);
}

// ---- TIFF -----------------------------------------------------------------------------------

std::string TiffBytes(const std::function<void(TIFF*)>& write, const char* mode = "w") {
    // Opens a libtiff handle on the stream, lets the callback set tags and write rows, then closes
    // the handle so the pending directory is written. A null handle makes the writer report
    // failure.
    return WrittenBytes([&](ImageStream* stream) {
        TIFF* tif = TiffOpenStream(stream, mode);
        if (tif == nullptr) return false;
        write(tif);
        TIFFClose(tif);
        return true;
    });
}

// Sets only the tags a one-sample page needs and writes every row. It writes no directory, so a
// caller writing several pages must call TIFFWriteDirectory after each one.
void GreyPage(TIFF* tif, uint32_t width, uint32_t height, uint16_t photometric, uint16_t bits, uint16_t orientation = 1) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    // Two rows per strip makes taller pages span several strips.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2u);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    std::vector<uint8_t> row(static_cast<size_t>(scanline));
    for (uint32_t r = 0; r < height; ++r) {
        // Byte i of row r is r * 16 + i, so row 1 of an 8-bit page reads 16, 17 and so on. At 16
        // bits each pair of bytes forms one sample, and values wrap past 255 for wide or tall
        // pages.
        for (tmsize_t i = 0; i < scanline; ++i) row[static_cast<size_t>(i)] = static_cast<uint8_t>(r * 16 + i);
        TIFFWriteScanline(tif, row.data(), r, 0);
    }
}

TEST(TiffAdapter, PagesAndThePageText) {
    const std::string three = TiffBytes([](TIFF* tif) {
        for (uint32_t page = 0; page < 3; ++page) {
            // Widths 2, 3 and 4 tell the pages apart, so decoding page 1 must give width 3.
            GreyPage(tif, 2 + page, 2, PHOTOMETRIC_MINISBLACK, 8);
            TIFFWriteDirectory(tif);
        }
    });
    Decoded d;
    // The last argument picks the page, counted from 0.
    DecodeBytes(d, three, kImageFormatTif, 1);
    ASSERT_TRUE(d.ok) << d.image.GetLastError();
    EXPECT_EQ(d.image.GetWidth(), 3);
    EXPECT_EQ(d.image.GetFrameCount(), 3);
    EXPECT_EQ(d.image.GetXDpi(), 72);  // no resolution tags
    // Pages run from 0 to 2, so page 3 is out of range.
    DecodeBytes(d, three, kImageFormatTif, 3);
    EXPECT_FALSE(d.ok);
    EXPECT_STREQ(d.image.GetLastError(), "Error: page not present in TIFF file");
    EXPECT_EQ(d.image.GetWidth(), 3);  // the previous picture stays
    // Input that is not a readable TIFF fails when the file is opened, with its own text.
    DecodeBytes(d, "II*\0garbage", kImageFormatTif);
    EXPECT_STREQ(d.image.GetLastError(), "Error encountered while opening TIFF file");
}

TEST(TiffAdapter, GreyAndPaletteRows) {
    Decoded d;
    // Min-is-white 1 bit: entry 0 white.
    DecodeBytes(d, TiffBytes([](TIFF* tif) { GreyPage(tif, 8, 2, PHOTOMETRIC_MINISWHITE, 1); }), kImageFormatTif);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetBpp(), 1);
    EXPECT_EQ(d.image.GetPaletteColor(0), (RgbQuad{255, 255, 255, 0}));
    EXPECT_EQ(d.image.GetPaletteColor(1), (RgbQuad{0, 0, 0, 0}));
    // 16-bit grey keeps the high byte of each sample.
    DecodeBytes(d, TiffBytes([](TIFF* tif) { GreyPage(tif, 3, 1, PHOTOMETRIC_MINISBLACK, 16); }), kImageFormatTif);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetPixelIndex(1, 0), 3);  // bytes 2, 3 -> 0x0302
    // Palette maps of 16 bits are scaled; maps that stay below 256 are taken as 8-bit.
    for (const bool wide : {true, false}) {
        DecodeBytes(d, TiffBytes([wide](TIFF* tif) {
            GreyPage(tif, 4, 1, PHOTOMETRIC_PALETTE, 2);
            std::vector<uint16_t> map(3 * 4);
            for (int i = 0; i < 4; ++i) {
                // Red rises by 20000 (wide) or 50 (narrow) per entry, green is 7 throughout, and
                // blue sits at the top of its range.
                map[i] = static_cast<uint16_t>(wide ? i * 20000 : i * 50);
                map[4 + i] = 7;
                map[8 + i] = static_cast<uint16_t>(wide ? 65535 : 255);
            }
            // The colour map is set after the rows are written; it only has to be in place before
            // the directory is written at close.
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 4, map.data() + 8);
        }), kImageFormatTif);
        ASSERT_TRUE(d.ok) << d.image.GetLastError();
        // A 2-bit palette page is expected to come back at 8 bits per pixel.
        EXPECT_EQ(d.image.GetBpp(), 8);
        // Wide maps scale by 255 / 65535, so red 60000 becomes 233 and green 7 becomes 0. When
        // every entry stays below 256 the values are taken as 8-bit and kept unchanged: red 3 * 50
        // = 150 and green 7.
        EXPECT_EQ(d.image.GetPaletteColor(3).red, wide ? 60000 * 255 / 65535 : 150);
        EXPECT_EQ(d.image.GetPaletteColor(3).blue, 255);
        EXPECT_EQ(d.image.GetPaletteColor(3).green, wide ? 0 : 7);
    }
}

TEST(TiffAdapter, TwoBitPaletteRowsExpandToIndexes) {
    Decoded d;
    DecodeBytes(d, TiffBytes([](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 5u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 2);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        // An all-zero colour map is enough, since only the indexes are checked.
        std::vector<uint16_t> map(12, 0);
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 4, map.data() + 8);
        uint8_t row[2] = {0x1B, 0x80};  // 0 1 2 3 2
        TIFFWriteScanline(tif, row, 0, 0);
    }), kImageFormatTif);
    ASSERT_TRUE(d.ok);
    const int expected[5] = {0, 1, 2, 3, 2};
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(d.image.GetPixelIndex(x, 0), expected[x]);
}

TEST(TiffAdapter, OrientationThreeTurnsByHalf) {
    Decoded d;
    DecodeBytes(d, TiffBytes([](TIFF* tif) { GreyPage(tif, 2, 2, PHOTOMETRIC_MINISBLACK, 8, ORIENTATION_BOTRIGHT); }), kImageFormatTif);
    ASSERT_TRUE(d.ok);
    // File rows (0 1) (16 17): turned, the picture's top row is 17 16.
    EXPECT_EQ(d.image.GetPixelIndex(0, 1), 17);
    EXPECT_EQ(d.image.GetPixelIndex(1, 0), 0);
}

TEST(TiffAdapter, DamagedFiles) {
    const std::string good = TiffBytes([](TIFF* tif) {
        // Only checked to be non-empty; in this file the compression is set after the rows.
        GreyPage(tif, 64, 64, PHOTOMETRIC_MINISBLACK, 8);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    });
    ASSERT_FALSE(good.empty());
    // Strips past the end of the data fail to decode.
    Decoded d;
    std::string cut = TiffBytes([](TIFF* tif) {
        // Here compression is set before any row is written, so the strips are LZW-coded.
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        GreyPage(tif, 64, 64, PHOTOMETRIC_MINISBLACK, 8);
    });
    // Damage the strip data but keep the directory.
    for (size_t i = 8; i < 200 && i < cut.size(); ++i) cut[i] = static_cast<char>(0xFF);
    // Bytes 8 to 199, or up to the end if the file is shorter, become 0xFF just past the 8-byte
    // header. The damage is expected to show up as the corrupt-file text.
    DecodeBytes(d, cut, kImageFormatTif);
    EXPECT_FALSE(d.ok);
    EXPECT_STREQ(d.image.GetLastError(), "Corrupted TIFF file!");
    // A full-colour page whose raster would pass 1 GiB (a directory alone, by hand).
    ByteWriter w;
    // A little-endian classic TIFF header built by hand: byte order, the number 42, the first
    // directory at offset 8, then a count of 8 entries.
    w.Bytes({'I', 'I', 42, 0}).U32(8).U16(8);
    // Each 12-byte entry holds the tag, the type, a count of 1 and the value. A SHORT (type 3)
    // fills the low two bytes of the value field and zeros the other two, while a LONG (type 4)
    // fills all four.
    auto entry = [&](uint32_t tag, uint32_t type, uint32_t value) {
        w.U16(tag).U16(type).U32(1);
        if (type == 3) {
            w.U16(value).U16(0);
        } else {
            w.U32(value);
        }
    };
    entry(256, 4, 16384);     // width
    entry(257, 4, 17000);     // length
    entry(258, 3, 8);         // bits per sample
    entry(262, 3, 2);         // RGB
    entry(273, 4, 200);       // strip offset
    entry(277, 3, 3);         // samples per pixel
    entry(278, 4, 17000);     // rows per strip
    // 16384 * 17000 * 3 = 835,584,000 bytes still fits in 32 bits. At 4 bytes per pixel the raster
    // would need 1,114,112,000 bytes, more than 1 GiB (1,073,741,824). No strip data follows the
    // directory.
    entry(279, 4, 16384u * 17000u * 3u);
    // A zero next-directory offset ends the chain.
    w.U32(0);
    const std::string huge = w.Str();
    DecodeBytes(d, huge, kImageFormatTif);
    EXPECT_FALSE(d.ok);
    // The expected text shows the size limit is hit before the missing strip data matters.
    EXPECT_STREQ(d.image.GetLastError(), "No space for raster buffer");
}

TEST(TiffAdapter, LibraryErrorsGoToTheLog) {
    TempDir dir;
    Logger logger;
    const std::string path = (dir.Path() / "log.txt").string();
    ASSERT_EQ(logger.Open(path.c_str()), 1);
    // The global logger is swapped for one that writes to the temporary file. It is restored right
    // after the decode, before any assertion can return early and leave it pointing at a local.
    Logger* saved = g_Logger;
    g_Logger = &logger;
    Decoded d;
    // The header points the first directory at offset 16, which is exactly the end of the 16-byte
    // input, so no directory can be read and libtiff reports an error.
    DecodeBytes(d, std::string("II*\0\x10\0\0\0", 8) + std::string(8, '\xEE'), kImageFormatTif);
    g_Logger = saved;
    logger.Close();
    EXPECT_FALSE(d.ok);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text(4096, '\0');
    // Reads at most 4096 bytes and trims the string to what was actually read.
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    EXPECT_NE(text.find(" Error: "), std::string::npos) << text;
}

TEST(TiffAdapter, EncoderTagsAndTexts) {
    Image image(6, 3, 24, kImageFormatBmp);
    bool ok = true;
    ImageTif tif;
    tif.ShareFrom(image);
    // A null stream gives the same text for both entry points.
    EXPECT_FALSE(tif.Encode(nullptr));
    EXPECT_STREQ(tif.GetLastError(), "invalid file pointer");
    EXPECT_FALSE(tif.EncodeMultipage(nullptr, nullptr, 1));
    EXPECT_STREQ(tif.GetLastError(), "invalid file pointer");
    ImageStream out(ImageStream::kModeMemory);
    out.Open(nullptr, nullptr);
    // A count of 0 is reported as no images, even though the array is null.
    EXPECT_FALSE(tif.EncodeMultipage(&out, nullptr, 0));
    EXPECT_STREQ(tif.GetLastError(), "multipage TIFF, no images!");
    Image* pages[2] = {&image, nullptr};
    EXPECT_FALSE(tif.EncodeMultipage(&out, pages, 2));
    EXPECT_STREQ(tif.GetLastError(), "Bad image pointer");
    const char buffer[4] = {};
    ImageStream readOnly(buffer, sizeof(buffer));
    EXPECT_FALSE(image.Encode(&readOnly, kImageFormatTif));
    // A 4-byte buffer cannot take a TIFF, and the failure shows up as the initialization text.
    EXPECT_STREQ(image.GetLastError(), "initialization fail");

    // A file that fills up: writing a page or its directory fails.
    bool pageFailed = false;
    bool directoryFailed = false;
    Image grey(40, 30, 8, kImageFormatBmp);
    grey.SetGrayPalette();
    FillPattern(grey);
    Image* both[2] = {&grey, &grey};
    // Capacity grows by 8 bytes until both texts have been seen or 4096 is reached. The two pages
    // make failures possible both while pixel data is written and while a directory is written.
    for (size_t capacity = 8; capacity < 4096 && !(pageFailed && directoryFailed); capacity += 8) {
        std::vector<char> memory(capacity);
        FILE* file = fmemopen(memory.data(), capacity, "w+b");
        ASSERT_NE(file, nullptr);
        // Unbuffered, so each write past the end of the memory buffer fails at once and reaches
        // the encoder, rather than surfacing only at fclose.
        std::setvbuf(file, nullptr, _IONBF, 0);
        ImageStream stream(file);
        ImageTif writer;
        writer.ShareFrom(grey);
        if (!writer.EncodeMultipage(&stream, both, 2)) {
            // Other failure texts count towards neither flag.
            pageFailed = pageFailed || std::string(writer.GetLastError()) == "Error saving TIFF file";
            directoryFailed = directoryFailed || std::string(writer.GetLastError()) == "Error saving TIFF directory";
        }
        std::fclose(file);
    }
    EXPECT_TRUE(pageFailed);
    EXPECT_TRUE(directoryFailed);

    // Tags by bit count.
    struct Case {
        int32_t bits;
        bool identityGrey;
        uint16_t photometric;
        uint16_t compression;
    };
    // Each case gives the photometric and compression the encoder is expected to choose for that
    // bit count and palette.
    for (const Case& c : {Case{8, true, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS},
                          Case{4, false, PHOTOMETRIC_PALETTE, COMPRESSION_NONE},
                          Case{1, false, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3},
                          Case{24, false, PHOTOMETRIC_RGB, COMPRESSION_JPEG}}) {
        Image page(16, 16, c.bits, kImageFormatBmp);
        // An identity grey palette makes the 8-bit page grey rather than palette, hence
        // min-is-black.
        if (c.identityGrey) page.SetGrayPalette();
        // With entry 0 white, the 1-bit page is expected as min-is-white.
        if (c.bits == 1) page.SetPaletteColor(0, 255, 255, 255);
        if (c.bits == 4) page.SetPaletteColor(1, 200, 100, 50);
        FillPattern(page);
        // Quality 60 only matters for the 24-bit case, which is JPEG-compressed.
        page.SetJpegQuality(60);
        const std::string bytes = EncodeBytes(page, kImageFormatTif, &ok);
        ASSERT_TRUE(ok) << c.bits << " " << page.GetLastError();
        ImageStream in(bytes.data(), bytes.size());
        TIFF* reader = TiffOpenStream(&in, "r");
        ASSERT_NE(reader, nullptr);
        uint16_t photometric = 0;
        uint16_t compression = 0;
        TIFFGetField(reader, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(reader, TIFFTAG_COMPRESSION, &compression);
        EXPECT_EQ(photometric, c.photometric) << c.bits;
        EXPECT_EQ(compression, c.compression) << c.bits;
        uint16_t* red = nullptr;
        uint16_t* green = nullptr;
        uint16_t* blue = nullptr;
        if (c.bits == 4) {
            ASSERT_TRUE(TIFFGetField(reader, TIFFTAG_COLORMAP, &red, &green, &blue));
            // TIFF colour maps are 16-bit, and the 8-bit value is scaled by 257, so 200 becomes
            // 51400.
            EXPECT_EQ(red[1], 200 * 257);
        }
        TIFFClose(reader);
        Decoded d;
        DecodeBytes(d, bytes, kImageFormatTif);
        ASSERT_TRUE(d.ok) << c.bits;
        // The 24-bit page is lossy, so only the other cases must read back pixel for pixel.
        if (c.bits != 24) {
            for (int32_t y = 0; y < 16; ++y) {
                for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(d.image.GetPixelColor(x, y), page.GetPixelColor(x, y)) << c.bits;
            }
        }
    }
}

TEST(TiffAdapter, MultipageNamesAndNumbers) {
    Image a(4, 4, 8, kImageFormatBmp);
    Image b(5, 2, 24, kImageFormatBmp);
    Image c(3, 3, 1, kImageFormatBmp);
    Image* pages[3] = {&a, &b, &c};
    bool ok = false;
    // Writes three pages with depths 8, 24 and 1 into one file.
    const std::string bytes = WrittenBytes([&](ImageStream* out) { return a.EncodeMultipage(out, pages, 3, kImageFormatTif); }, &ok);
    ASSERT_TRUE(ok) << a.GetLastError();
    ImageStream in(bytes.data(), bytes.size());
    TIFF* tif = TiffOpenStream(&in, "r");
    ASSERT_NE(tif, nullptr);
    // Page numbers are expected from 1, the count is 3 on every page, and each directory is marked
    // as a page.
    for (int page = 1; page <= 3; ++page) {
        char* name = nullptr;
        uint16_t number = 0;
        uint16_t count = 0;
        uint32_t subfile = 0;
        ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_PAGENAME, &name));
        EXPECT_EQ(std::string(name), "Page " + std::to_string(page));
        ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_PAGENUMBER, &number, &count));
        EXPECT_EQ(number, page);
        EXPECT_EQ(count, 3);
        TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfile);
        EXPECT_EQ(subfile, static_cast<uint32_t>(FILETYPE_PAGE));
        if (page < 3) {
            // Moves to the next directory, except after the last page.
            ASSERT_TRUE(TIFFReadDirectory(tif));
        }
    }
    TIFFClose(tif);
    ImageStream out(ImageStream::kModeMemory);
    out.Open(nullptr, nullptr);
    // Multipage output is only supported for TIFF, so a PNG request fails with the generic
    // unsupported text.
    EXPECT_FALSE(a.EncodeMultipage(&out, pages, 3, kImageFormatPng));
    EXPECT_STREQ(a.GetLastError(), "Unsupported operation for this format");
}

TEST(TiffAdapter, WrittenFilesReadBackInImageMagick) {
    if (!MagickAvailable()) GTEST_SKIP();
    TempDir dir;
    for (int32_t bits : {1, 4, 8}) {
        Image image(17, 9, bits, kImageFormatBmp);
        for (uint32_t i = 0; i < image.GetColorsUsed(); ++i) {
            // Red i * 7 and green i ^ 0x55, both wrapping at 256, make the entries differ on each
            // channel.
            image.SetPaletteColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i ^ 0x55), static_cast<uint8_t>(i));
        }
        if (bits == 1) {
            // A 1-bit TIFF is black and white.
            image.SetPaletteColor(0, 0, 0, 0);
            image.SetPaletteColor(1, 255, 255, 255);
        }
        FillPattern(image);
        const auto path = dir.Path() / "w.tif";
        WriteFileBytes(path, EncodeBytes(image, kImageFormatTif));
        const auto ref = MagickDecode(path.string());
        ASSERT_TRUE(ref.has_value()) << bits;
        int32_t wrong = 0;
        for (int32_t y = 0; y < 9; ++y) {
            for (int32_t x = 0; x < 17; ++x) {
                // ImageMagick row y is image row 8 - y, since the image stores rows bottom up.
                // Alpha is not compared here.
                const RgbQuad color = image.GetPixelColor(x, 8 - y);
                const uint16_t* r = ref->At(x, y);
                wrong += color.red != r[0] >> 8 || color.green != r[1] >> 8 || color.blue != r[2] >> 8;
            }
        }
        EXPECT_EQ(wrong, 0) << bits;
    }
    // The RGB page is JPEG-compressed inside the TIFF, so it is checked at a single pixel with a
    // tolerance of 10.
    Image rgb(16, 8, 24, kImageFormatBmp);
    FillPattern(rgb);
    rgb.SetJpegQuality(95);
    const auto path = dir.Path() / "rgb.tif";
    WriteFileBytes(path, EncodeBytes(rgb, kImageFormatTif));
    const auto ref = MagickDecode(path.string());
    ASSERT_TRUE(ref.has_value());
    // Reference row 2 is image row 7 - 2 = 5, and channel 0 is red.
    EXPECT_NEAR(ref->At(3, 2)[0] >> 8, rgb.GetPixelColor(3, 5).red, 10);
}

}  // namespace
