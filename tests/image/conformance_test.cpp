// Decodes files written by ImageMagick (or by hand / libpng where a variant needs it) and
// compares every pixel with ImageMagick's own decode of the same file, after the documented
// conversions of our decoders.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/image_fixtures.h"
#include "fixtures/image_magick.h"
#include "fixtures/temp_dir.h"
#include "image/image.h"

namespace fs = std::filesystem;

namespace {

// The file is read in 64 KiB chunks until fread returns 0. A file that cannot be opened gives an
// empty string, which ExpectByte's size assertion then reports.
std::string ReadAll(const fs::path& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    std::string bytes;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT here leaves only this helper. The test body notices it through HasFailure()
    // after the case's maker returns.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A source picture as a PAM file for ImageMagick to convert.
fs::path WritePam(const fs::path& dir, const std::string& name, const Picture& p) {
    // The PAM header gives 4 channels of 8 bits (RGB_ALPHA). It is followed by the picture's rgba
    // bytes, four per pixel, in the picture's own order.
    std::string bytes = "P7\nWIDTH " + std::to_string(p.width) + "\nHEIGHT " +
                        std::to_string(p.height) + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    bytes.append(reinterpret_cast<const char*>(p.rgba.data()), p.rgba.size());
    const fs::path path = dir / (name + ".pam");
    WriteAll(path, bytes);
    return path;
}

// The source picture with alpha 0 or 255 only (for formats with a transparency mask).
Picture BinaryAlpha(Picture p) {
    // Alpha is thresholded at 96: 95 becomes 0 and 96 becomes 255.
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = p.rgba[i] < 96 ? 0 : 255;
    return p;
}

uint16_t Le16(const std::string& s, size_t at) {
    // Reads two bytes as a little-endian value, for example 0x36, 0x00 gives 54.
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

// ---- Expected pixels ------------------------------------------------------------------------

struct Expectation {
    // Expected red, green, blue, alpha of our decode from ImageMagick's 16-bit pixel.
    std::function<void(const uint16_t* reference, int32_t expected[4])> convert;
    // Largest difference allowed per channel, and whether alpha is compared.
    int32_t tolerance = 0;
    bool compareAlpha = true;
};

// Keeps the high byte of each 16-bit reference sample, for example 0xABCD gives 0xAB. All four
// channels are converted, and compareAlpha decides whether alpha counts.
void Plain8(const uint16_t* r, int32_t e[4]) {
    for (int k = 0; k < 4; ++k) e[k] = r[k] >> 8;
}

// Exact compares alpha too, ExactRgb ignores it, and Near also ignores it while allowing the given
// difference in each colour channel.
Expectation Exact() { return {Plain8, 0, true}; }
Expectation ExactRgb() { return {Plain8, 0, false}; }
Expectation Near(int32_t tolerance) { return {Plain8, tolerance, false}; }

// 5-bit channels stored times 8 (16-bit TGA and BMP pixels); 6-bit green for 5-6-5.
Expectation FiveBit(bool green6, bool alphaBit) {
    // Each 16-bit sample is rounded to 5 bits (6 for green when green6 is set) and shifted back
    // up. For example, 32768 * 31 / 65535 = 15.5 rounds to 16, and 16 << 3 = 128. 65535 gives 248,
    // or 252 for 6-bit green.
    return {[green6, alphaBit](const uint16_t* r, int32_t e[4]) {
                for (int k = 0; k < 3; ++k) {
                    const int bits = (k == 1 && green6) ? 6 : 5;
                    const int max = (1 << bits) - 1;
                    const auto v = static_cast<int32_t>(std::lround(r[k] * static_cast<double>(max) / 65535.0));
                    e[k] = v << (8 - bits);
                }
                // Alpha is always compared. With alphaBit it must be 128 when the reference
                // alpha's top bit is set and 0 otherwise. Without it, it must be opaque 255.
                e[3] = alphaBit ? (r[3] >= 32768 ? 128 : 0) : 255;
            },
            0, true};
}

// Colour composited over a background (libpng's rounding) in the file's sample size (the
// background in that size too), then the high byte.
Expectation Composite(int32_t bits, int32_t bgRed, int32_t bgGreen, int32_t bgBlue) {
    // The 16-bit branch blends the 16-bit samples with a 16-bit background and keeps the high
    // byte. The 8-bit branch blends the high bytes with an 8-bit background. Example: colour 200,
    // alpha 128, background 192 gives (25600 + 24384 + 127) / 255 = 196. The result must be
    // opaque.
    return {[=](const uint16_t* r, int32_t e[4]) {
                const int32_t bg[3] = {bgRed, bgGreen, bgBlue};
                if (bits == 16) {
                    const uint64_t a = r[3];
                    for (int k = 0; k < 3; ++k) {
                        const auto b = static_cast<uint64_t>(bg[k]);
                        const uint64_t v = (r[k] * a + b * (65535 - a) + 32767) / 65535;
                        e[k] = static_cast<int32_t>(v >> 8);
                    }
                } else {
                    const int32_t a = r[3] >> 8;
                    for (int k = 0; k < 3; ++k) e[k] = ((r[k] >> 8) * a + bg[k] * (255 - a) + 127) / 255;
                }
                e[3] = 255;
            },
            0, true};
}

// ---- Cases ----------------------------------------------------------------------------------

struct Case {
    std::string name;
    int32_t format = 0;
    // Writes the file below the folder and returns its path.
    std::function<fs::path(const fs::path& dir)> make;
    Expectation expect;
    // When frame is -1, SetFrameToRead is not called and -1 is passed to ImageMagick.
    int32_t frame = -1;                      // our frameToRead and ImageMagick's frame
    std::vector<std::string> magickOptions;  // applied by ImageMagick before its output
    // Checks on our decode beyond the pixels (bit count, palette alpha, ...).
    std::function<void(const Image& image, const MagickPixels& reference)> check;
    // Pixel comparison replaced (palette transparency, GIF transparent index).
    std::function<void(const Image& image, const MagickPixels& reference)> compare;
};

// Moves every argument into a new Case. The defaults mean no frame choice, no ImageMagick options,
// no extra check and the usual pixel comparison.
void Add(std::vector<Case>& cases, std::string name, int32_t format,
         std::function<fs::path(const fs::path&)> make, Expectation expect, int32_t frame = -1,
         std::vector<std::string> options = {},
         std::function<void(const Image&, const MagickPixels&)> check = nullptr,
         std::function<void(const Image&, const MagickPixels&)> compare = nullptr) {
    Case c;
    c.name = std::move(name);
    c.format = format;
    c.make = std::move(make);
    c.expect = std::move(expect);
    c.frame = frame;
    c.magickOptions = std::move(options);
    c.check = std::move(check);
    c.compare = std::move(compare);
    cases.push_back(std::move(c));
}

// A width of 37 makes 24-bit BMP rows 111 bytes of pixels padded to 112, so row padding is
// exercised.
constexpr int32_t kW = 37;
constexpr int32_t kH = 23;

// A file made by ImageMagick from a source picture.
std::function<fs::path(const fs::path&)> ByMagick(Picture source, std::vector<std::string> options,
                                                 std::string target) {
    // The maker writes the source as PAM and turns off alpha when every alpha byte is 255. It then
    // adds the case's options and writes the target. A prefix such as "bmp3:" stays on
    // ImageMagick's output argument but not on the returned path: "bmp3:a.bmp" is written as
    // bmp3:<dir>/a.bmp and dir/a.bmp is returned.
    return [=](const fs::path& dir) {
        const fs::path pam = WritePam(dir, "source", source);
        std::vector<std::string> words{pam.string()};
        bool opaque = true;
        for (size_t i = 3; i < source.rgba.size(); i += 4) opaque = opaque && source.rgba[i] == 255;
        if (opaque) words.insert(words.end(), {"-alpha", "off"});
        words.insert(words.end(), options.begin(), options.end());
        const size_t colon = target.find(':');
        const std::string prefix = colon == std::string::npos ? "" : target.substr(0, colon + 1);
        const std::string file = colon == std::string::npos ? target : target.substr(colon + 1);
        words.push_back(prefix + (dir / file).string());
        EXPECT_TRUE(MagickConvert(words)) << "convert failed for " << target;
        return dir / file;
    };
}

// The byte generator runs only when the case is made in its test folder, not when the table is
// built.
std::function<fs::path(const fs::path&)> ByBytes(std::string name, std::function<std::string()> bytes) {
    return [=](const fs::path& dir) {
        const fs::path path = dir / name;
        WriteAll(path, bytes());
        return path;
    };
}

// Byte checks on a generated file, so each case tests the variant it names.
void ExpectByte(const fs::path& path, size_t at, uint32_t value, int width = 1) {
    // Reads width bytes at offset at as a little-endian value. For example, {28, 24, 2} requires
    // bytes 28 and 29 to hold 24. The size assertion stops the check when the file is too short.
    const std::string s = ReadAll(path);
    ASSERT_GT(s.size(), at + width - 1) << path;
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    EXPECT_EQ(v, value) << path << " byte " << at;
}

// Each tuple is (offset, value, width), checked on the made file before it is decoded. An empty
// list checks nothing.
std::function<fs::path(const fs::path&)> Checked(std::function<fs::path(const fs::path&)> make,
                                                std::vector<std::tuple<size_t, uint32_t, int>> bytes) {
    return [=](const fs::path& dir) {
        const fs::path path = make(dir);
        for (const auto& [at, value, width] : bytes) ExpectByte(path, at, value, width);
        return path;
    };
}

// Palette alpha: colour always, alpha from the palette entry or the transparent index.
void ComparePaletteAlpha(const Image& image, const MagickPixels& ref) {
    // Reference rows run top-down and ours bottom-up, so y maps to height - 1 - y. Our alpha comes
    // from the palette entry's reserved byte when palette alpha is on. Otherwise it is 0 for the
    // transparent index and 255 for other pixels. Colour is ignored where the reference alpha is
    // 0, because the colour there is not fixed.
    int32_t bad = 0;
    for (int32_t y = 0; y < ref.height; ++y) {
        for (int32_t x = 0; x < ref.width; ++x) {
            const int32_t row = image.GetHeight() - 1 - y;
            const RgbQuad c = image.GetPixelColor(x, row);
            const uint16_t* r = ref.At(x, y);
            int32_t a = 255;
            if (image.GetInfo().paletteAlphaEnabled) {
                a = c.reserved;
            } else if (image.GetTransparentIndex() >= 0 &&
                       image.GetPixelIndex(x, row) == image.GetTransparentIndex()) {
                a = 0;
            }
            const bool transparent = (r[3] >> 8) == 0;
            const bool colorOk = transparent || (c.red == r[0] >> 8 && c.green == r[1] >> 8 && c.blue == r[2] >> 8);
            if (!colorOk || a != r[3] >> 8) ++bad;
        }
    }
    EXPECT_EQ(bad, 0);
}

// GIF: transparent pixels carry the transparent index, the others their colour.
void CompareGif(const Image& image, const MagickPixels& ref) {
    // Pixels the reference shows as transparent only need the transparent index. All other pixels
    // must match the high bytes of the reference colour. Alpha is not compared.
    int32_t bad = 0;
    for (int32_t y = 0; y < ref.height; ++y) {
        for (int32_t x = 0; x < ref.width; ++x) {
            const int32_t row = image.GetHeight() - 1 - y;
            const uint16_t* r = ref.At(x, y);
            if ((r[3] >> 8) == 0) {
                if (image.GetPixelIndex(x, row) != image.GetTransparentIndex()) ++bad;
                continue;
            }
            const RgbQuad c = image.GetPixelColor(x, row);
            if (c.red != r[0] >> 8 || c.green != r[1] >> 8 || c.blue != r[2] >> 8) ++bad;
        }
    }
    EXPECT_EQ(bad, 0);
}

// Returns a check that only compares our image's bit count.
std::function<void(const Image&, const MagickPixels&)> Bpp(int32_t bits) {
    return [bits](const Image& image, const MagickPixels&) { EXPECT_EQ(image.GetBpp(), bits); };
}

// ---- libpng-written files (variants ImageMagick does not write as needed) ---------------------

std::string PngBytes(const Picture& p, int colorType, int bitDepth, bool background,
                     png_color_16 bkgd) {
    // libpng reports errors by longjmp to this point. The structs are then freed and an empty
    // string returned, which the decoder should then refuse.
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // Output is appended to out through the io pointer. No flush function is given, since a string
    // needs none.
    png_set_write_fn(png, &out, [](png_structp s, png_bytep d, size_t n) {
        static_cast<std::string*>(png_get_io_ptr(s))->append(reinterpret_cast<char*>(d), n);
    }, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), bitDepth,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (background) png_set_bKGD(png, info, &bkgd);
    png_write_info(png, info);
    // Only grey with alpha (2 channels) and RGBA (4 channels) are written. For grey with alpha,
    // the first channel is the source's first byte and the second is its alpha.
    const int channels = colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 4;
    const int bytes = bitDepth / 8;
    std::vector<uint8_t> row(static_cast<size_t>(p.width) * channels * bytes);
    for (int32_t y = 0; y < p.height; ++y) {
        size_t at = 0;
        for (int32_t x = 0; x < p.width; ++x) {
            const uint8_t* s = p.At(x, y);
            // 16-bit samples get a low byte that differs from the high one.
            const uint8_t values[4] = {s[0], s[1], s[2], s[3]};
            const int order[4] = {0, 1, 2, 3};
            const int count = channels == 2 ? 2 : 4;
            for (int k = 0; k < count; ++k) {
                const uint8_t v = channels == 2 && k == 1 ? values[3] : values[order[k]];
                row[at++] = v;
                // The low byte is the high byte XOR 0x5A, for example 0x80 becomes 0x80DA. A
                // decoder that keeps the high byte gives 0x80, while any use of the low byte
                // changes the result.
                if (bytes == 2) row[at++] = static_cast<uint8_t>(v ^ 0x5A);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- The table --------------------------------------------------------------------------------

std::vector<Case> BuildCases() {
    // Each source picture is made once here. The makers capture it by copy, so each case writes
    // its file from its own copy when it runs.
    std::vector<Case> cases;
    const Picture photo = MakePicture(kW, kH, 1);
    const Picture alphaPhoto = MakePicture(kW, kH, 2, 0, true);
    const Picture two = MakePicture(kW, kH, 3, 2);
    const Picture sixteen = MakePicture(kW, kH, 4, 16);
    const Picture many = MakePicture(kW, kH, 5, 200);
    const Picture manyAlpha = BinaryAlpha(MakePicture(kW, kH, 6, 60, true));
    const IndexedPicture idx256 = MakeIndexedPicture(kW, kH, 7, 256);
    const IndexedPicture idx200 = MakeIndexedPicture(kW, kH, 8, 200);
    const IndexedPicture idx16 = MakeIndexedPicture(kW, kH, 9, 16);
    const IndexedPicture idx8 = MakeIndexedPicture(kW, kH, 10, 8);
    const IndexedPicture idx4 = MakeIndexedPicture(kW, kH, 11, 4);
    const IndexedPicture idx2 = MakeIndexedPicture(kW, kH, 12, 2);

    // BMP
    Add(cases, "bmp_1bit", kImageFormatBmp, Checked(ByMagick(two, {"-type", "Palette"}, "bmp3:a.bmp"), {{28, 1, 2}}), ExactRgb(), -1, {}, Bpp(1));
    Add(cases, "bmp_4bit", kImageFormatBmp, Checked(ByMagick(sixteen, {"-type", "Palette"}, "bmp3:a.bmp"), {{28, 4, 2}}), ExactRgb(), -1, {}, Bpp(4));
    Add(cases, "bmp_8bit", kImageFormatBmp, Checked(ByMagick(many, {"-type", "Palette"}, "bmp3:a.bmp"), {{28, 8, 2}}), ExactRgb(), -1, {}, Bpp(8));
    Add(cases, "bmp_24bit", kImageFormatBmp, Checked(ByMagick(photo, {"-type", "TrueColor"}, "bmp3:a.bmp"), {{28, 24, 2}}), ExactRgb(), -1, {}, Bpp(24));
    // A 124-byte info header: the palette follows the whole header.
    Add(cases, "bmp_8bit_v5_header", kImageFormatBmp, Checked(ByMagick(many, {"-type", "Palette"}, "bmp:a.bmp"), {{14, 124, 4}, {28, 8, 2}}), ExactRgb(), -1, {}, Bpp(8));
    Add(cases, "bmp_32bit_bitfields", kImageFormatBmp, Checked(ByMagick(alphaPhoto, {"-type", "TrueColorAlpha"}, "bmp:a.bmp"), {{28, 32, 2}, {30, 3, 4}}), ExactRgb());
    Add(cases, "bmp_16bit_555", kImageFormatBmp, Checked(ByMagick(photo, {"-type", "TrueColor", "-define", "bmp:subtype=RGB555"}, "bmp:a.bmp"), {{28, 16, 2}, {30, 3, 4}}), FiveBit(false, false));
    Add(cases, "bmp_16bit_565_bitfields", kImageFormatBmp, Checked(ByMagick(photo, {"-type", "TrueColor", "-define", "bmp:subtype=RGB565"}, "bmp:a.bmp"), {{28, 16, 2}, {30, 3, 4}}), FiveBit(true, false));
    Add(cases, "bmp_rle8_magick", kImageFormatBmp, Checked(ByMagick(many, {"-type", "Palette", "-compress", "RLE"}, "bmp3:a.bmp"), {{28, 8, 2}, {30, 1, 4}}), ExactRgb());
    Add(cases, "bmp_rle8", kImageFormatBmp, ByBytes("a.bmp", [=] { return WriteBmpRle(idx200, 8); }), ExactRgb());
    Add(cases, "bmp_rle4", kImageFormatBmp, ByBytes("a.bmp", [=] { return WriteBmpRle(idx16, 4); }), ExactRgb());
    Add(cases, "bmp_core_header_4bit", kImageFormatBmp, Checked(ByMagick(sixteen, {"-type", "Palette"}, "bmp2:a.bmp"), {{14, 12, 4}, {24, 4, 2}}), ExactRgb());
    Add(cases, "bmp_core_header_8bit", kImageFormatBmp, Checked(ByMagick(many, {"-type", "Palette"}, "bmp2:a.bmp"), {{14, 12, 4}, {24, 8, 2}}), ExactRgb());
    // The bottom-up file is turned into a top-down one. Its rows of 112 bytes ((37 * 24 + 31) / 32
    // * 4) are copied from last to first after the header and palette up to the data offset. Then
    // -23 is written into the 32-bit height at byte 22, low byte first.
    Add(cases, "bmp_top_down_24bit", kImageFormatBmp, [=](const fs::path& dir) {
        const fs::path bottomUp = ByMagick(photo, {"-type", "TrueColor"}, "bmp3:b.bmp")(dir);
        std::string s = ReadAll(bottomUp);
        const size_t offset = Le16(s, 10);
        const size_t rowBytes = ((kW * 24 + 31) / 32) * 4;
        std::string flipped = s.substr(0, offset);
        for (int32_t r = kH - 1; r >= 0; --r) flipped += s.substr(offset + r * rowBytes, rowBytes);
        const uint32_t negative = static_cast<uint32_t>(-kH);
        for (int i = 0; i < 4; ++i) flipped[22 + i] = static_cast<char>(negative >> (8 * i));
        WriteAll(dir / "a.bmp", flipped);
        return dir / "a.bmp"; }, ExactRgb());

    // ICO
    {
        std::vector<bool> mask(static_cast<size_t>(kW) * kH);
        // Since 7919 is not a multiple of 5, this marks every pixel whose index is a multiple of
        // 5.
        for (size_t i = 0; i < mask.size(); ++i) mask[i] = (i * 7919) % 5 == 0;
        for (int32_t bits : {1, 4, 8}) {
            // The source's colour count fits the bit depth: 2 colours for 1 bit, 16 for 4 bits,
            // 200 for 8 bits.
            const IndexedPicture& source = bits == 1 ? idx2 : bits == 4 ? idx16 : idx200;
            Add(cases, "ico_" + std::to_string(bits) + "bit_mask", kImageFormatIco,
                ByBytes("a.ico", [=] { return WriteIco(source, bits, mask); }), Exact(), -1, {}, Bpp(bits));
        }
        // Without a mask the decode must have no alpha channel, while Exact() still expects alpha
        // 255 everywhere.
        Add(cases, "ico_8bit_no_mask", kImageFormatIco, ByBytes("a.ico", [=] { return WriteIco(idx200, 8, {}); }), Exact(), -1, {},
            [](const Image& image, const MagickPixels&) { EXPECT_FALSE(image.HasAlpha()); });
    }

    // PCX
    Add(cases, "pcx_8bit_magick", kImageFormatPcx, Checked(ByMagick(many, {"-type", "Palette"}, "a.pcx"), {{3, 8, 1}, {65, 1, 1}}), ExactRgb());
    Add(cases, "pcx_24bit_magick", kImageFormatPcx, Checked(ByMagick(photo, {"-type", "TrueColor"}, "a.pcx"), {{3, 8, 1}, {65, 3, 1}}), ExactRgb());
    Add(cases, "pcx_8bit", kImageFormatPcx, ByBytes("a.pcx", [=] { return WritePcx(8, 1, photo, idx200); }), ExactRgb(), -1, {}, Bpp(8));
    Add(cases, "pcx_24bit_planes", kImageFormatPcx, ByBytes("a.pcx", [=] { return WritePcx(8, 3, photo, idx200); }), ExactRgb(), -1, {}, Bpp(24));
    Add(cases, "pcx_4bit", kImageFormatPcx, ByBytes("a.pcx", [=] { return WritePcx(4, 1, photo, idx16); }), ExactRgb(), -1, {}, Bpp(4));
    // Two-bit single-plane files and three 1-bit planes are decoded at 4 bits per pixel, as the
    // Bpp checks say.
    Add(cases, "pcx_2bit", kImageFormatPcx, ByBytes("a.pcx", [=] { return WritePcx(2, 1, photo, idx4); }), ExactRgb(), -1, {}, Bpp(4));
    // One plane of 1 bit: entry 0 black, entry 1 white whatever the header holds. ImageMagick
    // reads a clear bit as white there, so its colours are inverted.
    Add(cases, "pcx_1bit", kImageFormatPcx, ByBytes("a.pcx", [=] { return WritePcx(1, 1, photo, idx2); }),
        Expectation{[](const uint16_t* r, int32_t e[4]) { for (int k = 0; k < 4; ++k) e[k] = 255 - (r[k] >> 8); }, 0, false},
        -1, {}, Bpp(1));
    Add(cases, "pcx_1bit_2planes", kImageFormatPcx, ByBytes("a.pcx", [=] { return WritePcx(1, 2, photo, idx2); }), ExactRgb(), -1, {}, Bpp(1));
    Add(cases, "pcx_1bit_3planes", kImageFormatPcx, ByBytes("a.pcx", [=] { return WritePcx(1, 3, photo, idx8); }), ExactRgb(), -1, {}, Bpp(4));
    Add(cases, "pcx_1bit_4planes", kImageFormatPcx, ByBytes("a.pcx", [=] { return WritePcx(1, 4, photo, idx16); }), ExactRgb(), -1, {}, Bpp(4));

    // TGA: every type at its depths, both origins.
    struct TgaVariant {
        const char* name;
        TgaSpec spec;
        Expectation expect;
    };
    // Each variant is written by WriteTga with the listed spec. The reference is decoded with
    // -auto-orient, so files of either origin or direction are compared in display order.
    const std::vector<TgaVariant> tgaVariants = {
        {"tga_type1_8bit", {1, 8}, ExactRgb()},
        {"tga_type1_8bit_top", {1, 8, true}, ExactRgb()},
        {"tga_type9_8bit", {9, 8}, ExactRgb()},
        {"tga_type9_8bit_top_cross_rows", {9, 8, true, false, true}, ExactRgb()},
        {"tga_type1_map16", {1, 8, false, false, false, 0, 0, 16}, FiveBit(false, false)},
        {"tga_type1_map32_first_entry_5", {1, 8, false, false, false, 3, 5, 32}, ExactRgb()},
        {"tga_type2_16bit", {2, 16}, FiveBit(false, true)},
        {"tga_type2_16bit_top", {2, 16, true}, FiveBit(false, true)},
        {"tga_type2_24bit", {2, 24}, ExactRgb()},
        {"tga_type2_24bit_top_with_id", {2, 24, true, false, false, 7}, ExactRgb()},
        {"tga_type2_24bit_right_to_left", {2, 24, false, true}, ExactRgb()},
        {"tga_type2_32bit", {2, 32}, Exact()},
        {"tga_type2_32bit_top", {2, 32, true}, Exact()},
        {"tga_type10_16bit", {10, 16}, FiveBit(false, true)},
        {"tga_type10_24bit", {10, 24}, ExactRgb()},
        {"tga_type10_24bit_top_cross_rows", {10, 24, true, false, true}, ExactRgb()},
        {"tga_type10_32bit", {10, 32}, Exact()},
        {"tga_type10_32bit_top_cross_rows", {10, 32, true, false, true}, Exact()},
        {"tga_type3_8bit", {3, 8}, ExactRgb()},
        {"tga_type3_8bit_top", {3, 8, true}, ExactRgb()},
        {"tga_type11_8bit", {11, 8}, ExactRgb()},
        {"tga_type11_8bit_top_cross_rows", {11, 8, true, false, true}, ExactRgb()},
    };
    for (const TgaVariant& v : tgaVariants) {
        // 32-bit files get the alpha picture. 16-bit files get the same picture with alpha cut to
        // 0 or 255, since only one alpha bit is kept. Other depths get the opaque photo.
        const Picture source = v.spec.depth == 32 ? alphaPhoto : v.spec.depth == 16 ? BinaryAlpha(alphaPhoto) : photo;
        // Maps that start above index 0 use the 200-colour picture, so first index plus entry
        // count stays within 256.
        const IndexedPicture indexed = v.spec.mapFirst > 0 ? idx200 : idx256;
        Add(cases, v.name, kImageFormatTga, ByBytes("a.tga", [=] { return WriteTga(v.spec, source, &indexed); }),
            v.expect, -1, {"-auto-orient"});
    }
    Add(cases, "tga_magick_24bit", kImageFormatTga, ByMagick(photo, {"-type", "TrueColor"}, "a.tga"), ExactRgb(), -1, {"-auto-orient"});
    Add(cases, "tga_magick_32bit_rle", kImageFormatTga, ByMagick(alphaPhoto, {"-compress", "RLE"}, "a.tga"), Exact(), -1, {"-auto-orient"});
    Add(cases, "tga_magick_palette", kImageFormatTga, ByMagick(many, {"-type", "Palette"}, "a.tga"), ExactRgb(), -1, {"-auto-orient"});

    // GIF
    Add(cases, "gif_palette", kImageFormatGif, ByMagick(many, {}, "a.gif"), ExactRgb(), -1, {}, Bpp(8));
    Add(cases, "gif_16_colors", kImageFormatGif, ByMagick(sixteen, {}, "a.gif"), ExactRgb(), -1, {}, Bpp(4));
    Add(cases, "gif_2_colors", kImageFormatGif, ByMagick(two, {}, "a.gif"), ExactRgb(), -1, {}, Bpp(1));
    // The empty byte list makes Checked only pass the file through.
    Add(cases, "gif_interlaced", kImageFormatGif, Checked(ByMagick(many, {"-interlace", "GIF"}, "a.gif"), {}), ExactRgb());
    Add(cases, "gif_transparent", kImageFormatGif, ByMagick(manyAlpha, {}, "a.gif"), ExactRgb(), -1, {}, nullptr, CompareGif);
    Add(cases, "gif_transparent_interlaced", kImageFormatGif, ByMagick(manyAlpha, {"-interlace", "GIF"}, "a.gif"), ExactRgb(), -1, {}, nullptr, CompareGif);
    {
        // Three frames on the global colour table (ImageMagick would give later frames local
        // tables); later frames are smaller, offset and partly transparent, each drawn over the
        // picture so far.
        const IndexedPicture f0 = MakeIndexedPicture(kW, kH, 20, 30);
        const IndexedPicture f1 = MakeIndexedPicture(20, 11, 21, 31);
        const IndexedPicture f2 = MakeIndexedPicture(15, 17, 22, 31);
        auto make = [=](const fs::path& dir) {
            std::vector<GifFrameSpec> frames(3);
            frames[0] = {0, 0, kW, kH, false, f0.indexes, {}, -1, 1};
            frames[1] = {5, 3, 20, 11, false, f1.indexes, {}, 30, 1};
            frames[2] = {20, 4, 15, 17, false, f2.indexes, {}, 30, 1};
            // The global table is padded with zero entries to 31 colours (93 bytes), so every
            // frame's indexes fall inside it.
            std::vector<uint8_t> table = f0.palette;
            table.resize(31 * 3, 0);
            WriteAll(dir / "a.gif", WriteGif(kW, kH, table, frames));
            return dir / "a.gif";
        };
        // ImageMagick coalesces all frames, then deletes those before the wanted frame ("0-N") and
        // those after it ("1--1" removes index 1 through the last). For frame 1 that is "-delete
        // 0-0" followed by "-delete 1--1".
        for (int32_t frame = 0; frame < 3; ++frame) {
            std::vector<std::string> options{"-coalesce"};
            if (frame > 0) options.insert(options.end(), {"-delete", "0-" + std::to_string(frame - 1)});
            if (frame < 2) options.insert(options.end(), {"-delete", "1--1"});
            Add(cases, "gif_frames_drawn_over_" + std::to_string(frame), kImageFormatGif, make,
                ExactRgb(), frame, options,
                [](const Image& image, const MagickPixels&) { EXPECT_EQ(image.GetFrameCount(), 3); },
                CompareGif);
        }
        // A frame drawn over the picture without a transparent index: every pixel of it lands
        // at its offset, index 255 included, and nothing left of or below it changes.
        const IndexedPicture g0 = MakeIndexedPicture(kW, kH, 24, 256);
        IndexedPicture g1 = MakeIndexedPicture(13, 9, 25, 256);
        // Every third index of the second frame, its first pixel included, is set to 255. So (11,
        // 6) in reference order, row kH - 1 - 6 in ours, must hold 255.
        for (size_t i = 0; i < g1.indexes.size(); i += 3) g1.indexes[i] = 255;
        auto opaque = [=](const fs::path& dir) {
            std::vector<GifFrameSpec> frames(2);
            frames[0] = {0, 0, kW, kH, false, g0.indexes, {}, -1, 1};
            frames[1] = {11, 6, 13, 9, false, g1.indexes, {}, -1, 1};
            WriteAll(dir / "c.gif", WriteGif(kW, kH, g0.palette, frames));
            return dir / "c.gif";
        };
        Add(cases, "gif_opaque_frame_drawn_over", kImageFormatGif, opaque, ExactRgb(), 1, {"-coalesce", "-delete", "0"},
            [](const Image& image, const MagickPixels&) {
                EXPECT_EQ(image.GetTransparentIndex(), -1);
                EXPECT_EQ(image.GetPixelIndex(11, kH - 1 - 6), 255);
            });
        // Frames that replace each other (no disposal): each decodes to its own picture.
        auto replace = [=](const fs::path& dir) {
            const fs::path a = WritePam(dir, "f0", MakePicture(kW, kH, 20, 30));
            const fs::path b = WritePam(dir, "f1", MakePicture(20, 11, 23, 30));
            EXPECT_TRUE(MagickConvert({a.string(), "-page", "+5+3", b.string(), (dir / "b.gif").string()}));
            return dir / "b.gif";
        };
        Add(cases, "gif_second_frame_alone", kImageFormatGif, replace, ExactRgb(), 1, {"+repage"});
    }

    // PNG
    const std::vector<std::string> noExtras{"-define", "png:exclude-chunks=bKGD,cHRM,gAMA,iCCP,sRGB,tEXt,zTXt,tIME,pHYs,date,vpAg,oFFs"};
    auto png = [&](const Picture& p, std::vector<std::string> options, const std::string& target) {
        options.insert(options.end(), noExtras.begin(), noExtras.end());
        return ByMagick(p, options, target);
    };
    // Each grey depth is checked at bytes 24 (bit depth) and 25 (colour type 0) of the PNG header.
    // The expected bit count is 8 for 16-bit, 4 for 2-bit, and otherwise the file's depth.
    for (int bits : {1, 2, 4, 8, 16}) {
        const Picture grey = MakePicture(kW, kH, 30 + bits, bits == 16 ? 0 : 1 << bits);
        Add(cases, "png_grey_" + std::to_string(bits), kImageFormatPng,
                         Checked(png(grey, {"-colorspace", "Gray", "-depth", std::to_string(bits), "-define", "png:color-type=0", "-define", "png:bit-depth=" + std::to_string(bits)}, "a.png"), {{24, static_cast<uint32_t>(bits), 1}, {25, 0, 1}}),
                         ExactRgb(), -1, {}, Bpp(bits == 16 ? 8 : bits == 2 ? 4 : bits));
    }
    // Colour type 3 with a transparency chunk: alpha is checked through the palette or the
    // transparent index by ComparePaletteAlpha.
    Add(cases, "png_palette_trns", kImageFormatPng, Checked(png(manyAlpha, {}, "png8:a.png"), {{25, 3, 1}}), ExactRgb(), -1, {}, nullptr, ComparePaletteAlpha);
    // Byte 28 of the PNG header is the interlace method, and 1 means Adam7.
    Add(cases, "png_palette_trns_interlaced", kImageFormatPng, Checked(png(manyAlpha, {"-interlace", "PNG"}, "png8:a.png"), {{25, 3, 1}, {28, 1, 1}}), ExactRgb(), -1, {}, nullptr, ComparePaletteAlpha);
    Add(cases, "png_palette_4bit", kImageFormatPng, Checked(png(sixteen, {"-define", "png:bit-depth=4"}, "png8:a.png"), {{24, 4, 1}, {25, 3, 1}}), ExactRgb(), -1, {}, Bpp(4));
    Add(cases, "png_rgb8", kImageFormatPng, Checked(png(photo, {}, "png24:a.png"), {{24, 8, 1}, {25, 2, 1}}), ExactRgb(), -1, {}, Bpp(24));
    Add(cases, "png_rgb16", kImageFormatPng, Checked(png(photo, {"-depth", "16"}, "png48:a.png"), {{24, 16, 1}, {25, 2, 1}}), ExactRgb());
    Add(cases, "png_rgb8_interlaced", kImageFormatPng, Checked(png(photo, {"-interlace", "PNG"}, "png24:a.png"), {{25, 2, 1}, {28, 1, 1}}), ExactRgb());
    Add(cases, "png_rgba8", kImageFormatPng, Checked(png(alphaPhoto, {}, "png32:a.png"), {{24, 8, 1}, {25, 6, 1}}), Exact(), -1, {},
                     [](const Image& image, const MagickPixels&) { EXPECT_EQ(image.GetColorType(), kImageColorRgbAlpha); });
    Add(cases, "png_rgba8_interlaced", kImageFormatPng, Checked(png(alphaPhoto, {"-interlace", "PNG"}, "png32:a.png"), {{25, 6, 1}, {28, 1, 1}}), Exact());
    // 192 * 257 = 49344 is grey 192 in 16 bits. The alpha is composited into the colour, so the
    // decode must have no alpha channel.
    Add(cases, "png_rgba16_over_grey_192", kImageFormatPng, Checked(png(alphaPhoto, {"-depth", "16"}, "png64:a.png"), {{24, 16, 1}, {25, 6, 1}}), Composite(16, 192 * 257, 192 * 257, 192 * 257), -1, {},
                     [](const Image& image, const MagickPixels&) { EXPECT_FALSE(image.HasAlpha()); });
    // Eight-bit grey with alpha is composited over grey 192 at 8 bits and stored as an 8-bit
    // image.
    Add(cases, "png_grey_alpha8_over_grey_192", kImageFormatPng, Checked(png(alphaPhoto, {"-colorspace", "Gray", "-define", "png:color-type=4", "-define", "png:bit-depth=8"}, "a.png"), {{24, 8, 1}, {25, 4, 1}}), Composite(8, 192, 192, 192), -1, {}, Bpp(8));
    // Sixteen-bit grey with alpha keeps its alpha: every channel is the high byte, and the image
    // is 24 bits.
    Add(cases, "png_grey_alpha16", kImageFormatPng, Checked(png(alphaPhoto, {"-colorspace", "Gray", "-depth", "16", "-define", "png:color-type=4", "-define", "png:bit-depth=16"}, "a.png"), {{24, 16, 1}, {25, 4, 1}}), Exact(), -1, {}, Bpp(24));
    {
        // The bKGD colour is given in 16-bit samples and passed unchanged to the 16-bit composite
        // expectation.
        png_color_16 bkgd{};
        bkgd.red = 0x1000;
        bkgd.green = 0x8000;
        bkgd.blue = 0xF000;
        Add(cases, "png_rgba16_over_bkgd", kImageFormatPng,
                         ByBytes("a.png", [=] { return PngBytes(alphaPhoto, PNG_COLOR_TYPE_RGB_ALPHA, 16, true, bkgd); }),
                         Composite(16, 0x1000, 0x8000, 0xF000));
        // Only the grey field matters for a grey-alpha file, so the 8-bit expectation uses 40 for
        // all three channels.
        png_color_16 greyBkgd{};
        greyBkgd.gray = 40;
        Add(cases, "png_grey_alpha8_over_bkgd", kImageFormatPng,
                         ByBytes("a.png", [=] { return PngBytes(alphaPhoto, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true, greyBkgd); }),
                         Composite(8, 40, 40, 40));
    }

    // JPEG
    Add(cases, "jpeg_rgb", kImageFormatJpg, ByMagick(photo, {"-quality", "92"}, "a.jpg"), Near(2), -1, {}, Bpp(24));
    Add(cases, "jpeg_grey", kImageFormatJpg, ByMagick(photo, {"-colorspace", "Gray", "-type", "Grayscale"}, "a.jpg"), Near(2), -1, {},
                     [](const Image& image, const MagickPixels&) { EXPECT_EQ(image.GetBpp(), 8); EXPECT_TRUE(image.IsGrayScale()); });
    Add(cases, "jpeg_progressive", kImageFormatJpg, ByMagick(photo, {"-interlace", "JPEG"}, "a.jpg"), Near(2));
    Add(cases, "jpeg_cmyk", kImageFormatJpg, ByMagick(photo, {"-colorspace", "CMYK"}, "a.jpg"), Near(3), -1, {"-colorspace", "sRGB"}, Bpp(24));
    // Each file is cut to three fifths of its bytes. Both decoders must still agree on every pixel
    // of the 64 x 48 picture within the tolerance.
    for (const char* kind : {"baseline", "progressive"}) {
        const bool progressive = std::string(kind) == "progressive";
        Add(cases, std::string("jpeg_truncated_") + kind, kImageFormatJpg, [=](const fs::path& dir) {
            std::vector<std::string> options{"-quality", "90"};
            if (progressive) options.insert(options.end(), {"-interlace", "JPEG"});
            const fs::path whole = ByMagick(MakePicture(64, 48, 40), options, "whole.jpg")(dir);
            const std::string bytes = ReadAll(whole);
            WriteAll(dir / "a.jpg", bytes.substr(0, bytes.size() * 3 / 5));
            return dir / "a.jpg"; }, Near(2));
    }

    // TIFF
    Add(cases, "tiff_rgb", kImageFormatTif, ByMagick(photo, {"-type", "TrueColor", "-compress", "None"}, "a.tif"), ExactRgb(), -1, {}, Bpp(24));
    Add(cases, "tiff_rgb_lzw", kImageFormatTif, ByMagick(photo, {"-type", "TrueColor", "-compress", "LZW"}, "a.tif"), ExactRgb());
    Add(cases, "tiff_palette", kImageFormatTif, ByMagick(many, {"-type", "Palette"}, "a.tif"), ExactRgb(), -1, {}, Bpp(8));
    Add(cases, "tiff_palette_4bit", kImageFormatTif, ByMagick(sixteen, {"-type", "Palette", "-depth", "4"}, "a.tif"), ExactRgb());
    Add(cases, "tiff_grey", kImageFormatTif, ByMagick(photo, {"-type", "Grayscale"}, "a.tif"), ExactRgb(), -1, {}, Bpp(8));
    Add(cases, "tiff_grey16_high_byte", kImageFormatTif, ByMagick(photo, {"-type", "Grayscale", "-depth", "16"}, "a.tif"), ExactRgb());
    Add(cases, "tiff_bilevel", kImageFormatTif, ByMagick(two, {"-type", "Bilevel", "-depth", "1"}, "a.tif"), ExactRgb(), -1, {}, Bpp(1));
    Add(cases, "tiff_bilevel_min_is_white", kImageFormatTif, ByMagick(two, {"-type", "Bilevel", "-depth", "1", "-define", "tiff:photometric=min-is-white"}, "a.tif"), ExactRgb());
    // ImageMagick writes an orientation tag and the reference is auto-oriented, so our decoder
    // must apply the orientation too.
    Add(cases, "tiff_orientation_bottom_right_palette", kImageFormatTif, ByMagick(many, {"-type", "Palette", "-orient", "BottomRight"}, "a.tif"), ExactRgb(), -1, {"-auto-orient"});
    Add(cases, "tiff_orientation_bottom_left_rgb", kImageFormatTif, ByMagick(photo, {"-type", "TrueColor", "-orient", "BottomLeft"}, "a.tif"), ExactRgb(), -1, {"-auto-orient"});
    {
        const Picture p0 = MakePicture(kW, kH, 50);
        const Picture p1 = MakePicture(19, 29, 51, 100);
        const Picture p2 = MakePicture(kW, kH, 52);
        auto make = [=](const fs::path& dir) {
            const fs::path a = WritePam(dir, "p0", p0);
            const fs::path b = WritePam(dir, "p1", p1);
            const fs::path c = WritePam(dir, "p2", p2);
            // The parentheses limit "-type Palette" to the middle page, so the file holds three
            // pages of mixed kinds and sizes.
            EXPECT_TRUE(MagickConvert({a.string(), "(", b.string(), "-type", "Palette", ")", c.string(), "-type", "TrueColor", (dir / "a.tif").string()}));
            return dir / "a.tif";
        };
        for (int32_t page = 0; page < 3; ++page) {
            // The same maker serves all three pages. Each case reads one page and requires the
            // frame count to be 3.
            Add(cases, "tiff_multipage_" + std::to_string(page), kImageFormatTif, make, ExactRgb(), page, {},
                             [](const Image& image, const MagickPixels&) { EXPECT_EQ(image.GetFrameCount(), 3); });
        }
    }
    return cases;
}

// Parameters print as their name alone, leaving the function members out of test output.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Conformance : public ::testing::TestWithParam<Case> {};

// Cases that need ImageMagick are skipped when it is missing. Any failure while making the file
// ends the case before decoding.
TEST_P(Conformance, EveryPixelMatchesTheReferenceDecoder) {
    if (!MagickAvailable()) GTEST_SKIP() << "/usr/bin/convert is not installed";
    const Case& c = GetParam();
    TempDir dir;
    const fs::path file = c.make(dir.Path());
    ASSERT_FALSE(HasFailure());
    // Coalesced animations are decoded whole and the frame picked by the options.
    const bool coalesce = std::find(c.magickOptions.begin(), c.magickOptions.end(), "-coalesce") != c.magickOptions.end();
    const auto reference = MagickDecode(file.string(), coalesce ? -1 : c.frame, c.magickOptions);
    ASSERT_TRUE(reference.has_value()) << "reference decode failed";

    const std::string bytes = ReadAll(file);
    // The image is constructed with a BMP format, but DecodeMemory is given the case's format.
    Image image(kImageFormatBmp);
    if (c.frame >= 0) image.SetFrameToRead(c.frame);
    ASSERT_TRUE(image.DecodeMemory(bytes.data(), bytes.size(), c.format)) << image.GetLastError();
    // The sizes must match before the pixel loop, because it reads our picture at every reference
    // coordinate.
    ASSERT_EQ(image.GetWidth(), reference->width);
    ASSERT_EQ(image.GetHeight(), reference->height);
    if (c.check) c.check(image, *reference);
    // A compare function replaces the pixel loop completely, so the loop's tolerance and alpha
    // setting do not apply.
    if (c.compare) {
        c.compare(image, *reference);
        return;
    }
    const Picture ours = ImagePicture(image);
    int32_t worst = 0;
    int32_t wrong = 0;
    std::string first;
    for (int32_t y = 0; y < reference->height; ++y) {
        for (int32_t x = 0; x < reference->width; ++x) {
            int32_t expected[4];
            c.expect.convert(reference->At(x, y), expected);
            const uint8_t* got = ours.At(x, y);
            // Without alpha comparison only the first three channels count, though convert still
            // fills all four.
            const int channels = c.expect.compareAlpha ? 4 : 3;
            for (int k = 0; k < channels; ++k) {
                const int32_t diff = std::abs(got[k] - expected[k]);
                worst = std::max(worst, diff);
                if (diff > c.expect.tolerance) {
                    // Every channel over the tolerance is counted. Only the first is described,
                    // and worst reports the largest difference even when it is within the
                    // tolerance.
                    if (wrong++ == 0) {
                        first = "(" + std::to_string(x) + "," + std::to_string(y) + ") channel " +
                                std::to_string(k) + ": got " + std::to_string(got[k]) +
                                ", expected " + std::to_string(expected[k]);
                    }
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "worst difference " << worst << "; first " << first;
}

// Each test is named after its case, so case names must be valid test names: letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Image, Conformance, ::testing::ValuesIn(BuildCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
