/*
 * Turns decoded images into top-row-first ARGB pictures and writes texture levels from them.
 * FromImage and FromColourAndAlpha flip the bottom-up image rows into an ArgbPicture. Fill then
 * writes a Target: it copies rows directly when the level is 32-bit, unscaled and 4-byte aligned,
 * and otherwise samples each texel with a nearest or bilinear lookup and packs it to 32, 24 or 16
 * bits. FillFromImage and FillFromTgaRaw32 skip the picture for unscaled 32-bit levels, reading
 * image or TGA rows straight into the level, with SSE loops on x86-64. ScaledRules supplies the
 * steps that decide which path runs.
 */
#include "image/texel.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/colour.h"
#include "image/codec_tga.h"
#include "image/image.h"

namespace texel {

namespace {

// Packs alpha, red, green and blue into one word with alpha in the top byte, so Argb(255, 0x12,
// 0x34, 0x56) is 0xFF123456.
uint32_t Argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// Colour of image pixel (x, row) where row counts from the bottom; fast for 24- and 32-bit
// pixel rows, through the palette otherwise.
RgbQuad PixelColour(const Image& image, int32_t x, int32_t row) {
    const uint16_t bpp = image.GetBpp();
    // The direct read takes the bytes in the order blue, green, red, plus a fourth byte into
    // reserved for 32 bits. Other depths, or an image without bits, go through GetPixelColor.
    if ((bpp == 24 || bpp == 32) && image.GetBits() != nullptr) {
        const uint8_t* p = image.GetBits() + static_cast<size_t>(row) * image.GetRowBytes() +
                           static_cast<size_t>(x) * (bpp / 8);
        RgbQuad q;
        q.blue = p[0];
        q.green = p[1];
        q.red = p[2];
        q.reserved = bpp == 32 ? p[3] : 0;
        return q;
    }
    return image.GetPixelColor(x, row);
}

// Rows of 8-, 4- or 1-bit palette indexes through a table of ready ARGB words.
void PalettedRows(const Image& image, bool alphaSource, ArgbPicture& picture) {
    // All 256 entries are built so that any index byte is in range. Indexes at or past the used
    // count, or every index when there is no palette, get a default RgbQuad.
    uint32_t table[256];
    const RgbQuad* palette = image.GetPalette();
    const uint32_t used = palette != nullptr ? std::min<uint32_t>(image.GetColorsUsed(), 256) : 0;
    for (uint32_t i = 0; i < 256; ++i) {
        const RgbQuad c = i < used ? palette[i] : RgbQuad{};
        // Without an alpha source each entry is opaque; with one, the palette entry's reserved
        // byte becomes its alpha.
        table[i] = Argb(alphaSource ? c.reserved : 255, c.red, c.green, c.blue);
    }
    const uint16_t bpp = image.GetBpp();
    const size_t width = static_cast<size_t>(picture.width);
    for (int32_t y = 0; y < picture.height; ++y) {
        // Image rows are stored bottom first, so picture row 0 reads image row height-1.
        const uint8_t* in = image.GetBits() + static_cast<size_t>(picture.height - 1 - y) * image.GetRowBytes();
        uint32_t* out = picture.pixels.data() + static_cast<size_t>(y) * width;
        if (bpp == 8) {
            for (size_t x = 0; x < width; ++x) out[x] = table[in[x]];
        } else if (bpp == 4) {
            // Two pixels share each byte, with the even x in the high nibble: byte 0xA3 gives
            // index 0xA at x=0 and index 3 at x=1.
            for (size_t x = 0; x < width; ++x) out[x] = table[(x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4)];
        } else {
            // Eight pixels share each byte, most significant bit first: x=0 is bit 7 of the first
            // byte, and x=9 is bit 6 of the second.
            for (size_t x = 0; x < width; ++x) out[x] = table[(in[x >> 3] >> (7 - (x & 7))) & 1];
        }
    }
}

// Blue, green, red at `in` as 0x00RRGGBB, through one 4-byte load (the fourth byte must exist).
inline uint32_t LoadBgr(const uint8_t* in) {
    // The mask drops the fourth loaded byte, which belongs to the next pixel or, in a 32-bit row,
    // is the pixel's own extra byte.
    uint32_t v;
    std::memcpy(&v, in, 4);
    return v & 0x00FFFFFFu;
}

// Rows of 24- or 32-bit blue-green-red pixels, alpha from the alpha map when there is one.
template <size_t kBytes>
void DirectRows(const Image& image, const uint8_t* alphaMap, ArgbPicture& picture) {
    // A 24-bit row of width 5 loads pixels 0 to 3 as words and builds pixel 4 from its three
    // bytes.
    const size_t width = static_cast<size_t>(picture.width);
    // The last pixel of a 24-bit row may end the block: it is read byte by byte.
    const size_t loaded = kBytes == 4 ? width : width - 1;
    for (int32_t y = 0; y < picture.height; ++y) {
        const auto row = static_cast<size_t>(picture.height - 1 - y);
        const uint8_t* in = image.GetBits() + row * image.GetRowBytes();
        uint32_t* out = picture.pixels.data() + static_cast<size_t>(y) * width;
        if (alphaMap != nullptr) {
            // The alpha map holds one byte per pixel and width bytes per row, in the same
            // bottom-first row order as the bits.
            const uint8_t* a = alphaMap + row * width;
            for (size_t x = 0; x < loaded; ++x) out[x] = (uint32_t{a[x]} << 24) | LoadBgr(in + x * kBytes);
            for (size_t x = loaded; x < width; ++x) out[x] = Argb(a[x], in[x * kBytes + 2], in[x * kBytes + 1], in[x * kBytes]);
        } else {
            for (size_t x = 0; x < loaded; ++x) out[x] = 0xFF000000u | LoadBgr(in + x * kBytes);
            for (size_t x = loaded; x < width; ++x) out[x] = Argb(255, in[x * kBytes + 2], in[x * kBytes + 1], in[x * kBytes]);
        }
    }
}

}  // namespace

ArgbPicture FromImage(const Image& image) {
    ArgbPicture picture;
    // An invalid or empty image gives the default ArgbPicture, which has no pixels.
    if (!image.IsValid() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    // Alpha comes from the palette's reserved bytes or from the image's alpha; without either,
    // every texel is opaque.
    const bool alphaSource = image.HasPaletteAlpha() || image.HasAlpha();
    const bool paletted = image.HasPalette();
    const uint16_t bpp = image.GetBpp();
    if (image.GetBits() != nullptr) {
        // Paletted 8-, 4- and 1-bit images with bits use the lookup table, and unpaletted 24- and
        // 32-bit images use the direct row copy. Anything else falls through to the per-pixel loop
        // below.
        if (paletted && (bpp == 8 || bpp == 4 || bpp == 1)) {
            PalettedRows(image, alphaSource, picture);
            return picture;
        }
        if (!paletted && (bpp == 24 || bpp == 32)) {
            const uint8_t* alphaMap = alphaSource ? image.GetAlphaMap() : nullptr;
            if (bpp == 24) {
                DirectRows<3>(image, alphaMap, picture);
            } else {
                DirectRows<4>(image, alphaMap, picture);
            }
            return picture;
        }
    }
    // In the per-pixel fallback, a paletted image's alpha is the colour's reserved byte, and any
    // other image's alpha is GetAlpha at the same bottom-counted row.
    for (int32_t y = 0; y < picture.height; ++y) {
        const int32_t row = picture.height - 1 - y;
        uint32_t* out = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        for (int32_t x = 0; x < picture.width; ++x) {
            const RgbQuad c = PixelColour(image, x, row);
            uint8_t a = 255;
            if (alphaSource) a = paletted ? c.reserved : image.GetAlpha(x, row);
            out[x] = Argb(a, c.red, c.green, c.blue);
        }
    }
    return picture;
}

// Uses the same flip as FromImage, but alpha comes from the red channel of a second image; without
// a valid alpha image every texel is opaque.
ArgbPicture FromColourAndAlpha(const Image& colour, const Image* alpha) {
    ArgbPicture picture;
    if (!colour.IsValid() || colour.GetWidth() <= 0 || colour.GetHeight() <= 0) return picture;
    picture.width = colour.GetWidth();
    picture.height = colour.GetHeight();
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    const bool haveAlpha = alpha != nullptr && alpha->IsValid();
    for (int32_t y = 0; y < picture.height; ++y) {
        const int32_t row = picture.height - 1 - y;
        uint32_t* out = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        for (int32_t x = 0; x < picture.width; ++x) {
            const RgbQuad c = PixelColour(colour, x, row);
            uint8_t a = 255;
            if (haveAlpha) {
                // Inside the alpha image's bounds the direct PixelColour read is used. Outside
                // them the lookup goes to GetPixelColor instead of reading rows directly.
                a = alpha->IsInside(x, row) ? PixelColour(*alpha, x, row).red : alpha->GetPixelColor(x, row).red;
            }
            out[x] = Argb(a, c.red, c.green, c.blue);
        }
    }
    return picture;
}

// Reads texel x of a packed row in native byte order: 4 bytes for 32 bits, 2 for 16, and for 24
// the bytes p0, p1, p2 as the low, middle and high bytes. Other depths read 0.
uint32_t ReadRaw(const uint8_t* row, int32_t x, int32_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 32: {
            uint32_t v;
            std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
            return v;
        }
        case 24: {
            const uint8_t* p = row + static_cast<size_t>(x) * 3;
            return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
        }
        case 16: {
            uint16_t v;
            std::memcpy(&v, row + static_cast<size_t>(x) * 2, 2);
            return v;
        }
        default:
            return 0;
    }
}

// Works as the inverse of ReadRaw: 24 bits keep the low three bytes of value and 16 bits the low
// two, while other depths write nothing.
void WriteRaw(uint8_t* row, int32_t x, int32_t bitsPerPixel, uint32_t value) {
    switch (bitsPerPixel) {
        case 32:
            std::memcpy(row + static_cast<size_t>(x) * 4, &value, 4);
            break;
        case 24: {
            uint8_t* p = row + static_cast<size_t>(x) * 3;
            p[0] = static_cast<uint8_t>(value);
            p[1] = static_cast<uint8_t>(value >> 8);
            p[2] = static_cast<uint8_t>(value >> 16);
            break;
        }
        case 16: {
            const uint16_t v = static_cast<uint16_t>(value);
            std::memcpy(row + static_cast<size_t>(x) * 2, &v, 2);
            break;
        }
        default:
            break;
    }
}

void Unpack(uint32_t raw, int32_t bitsPerPixel, gfx::Format format, uint8_t* a, uint8_t* r, uint8_t* g,
            uint8_t* b) {
    // For 16-bit depths all four outputs are zeroed before unpacking, so any channel UnpackColor16
    // does not set reads 0.
    if (bitsPerPixel == 32) {
        UnpackColorArgb(raw, a, r, g, b);
    } else if (bitsPerPixel == 24) {
        UnpackColorRgb(raw, a, r, g, b);
    } else {
        *a = *r = *g = *b = 0;
        UnpackColor16(static_cast<uint16_t>(raw), a, r, g, b, static_cast<uint32_t>(format));
    }
}

uint32_t Pack(uint8_t a, uint8_t r, uint8_t g, uint8_t b, int32_t bitsPerPixel, gfx::Format format) {
    // Any depth other than 32 or 24 is packed as 16 bits in the given format.
    if (bitsPerPixel == 32) return PackColorArgb(a, r, g, b);
    if (bitsPerPixel == 24) return PackColorRgb(a, r, g, b);
    return PackColor16(a, r, g, b, static_cast<uint32_t>(format));
}

void Store(const Target& target, uint8_t* row, int32_t x, uint8_t a, uint8_t r, uint8_t g, uint8_t b, bool keyTest,
           uint32_t colorKeyPixel) {
    // When keyTest is on, a 32- or 16-bit texel whose colour, packed with alpha 0, equals the key
    // is stored with alpha 0. A 24-bit texel stores its blue, green and red bytes with no alpha
    // and no key check.
    switch (target.bitsPerPixel) {
        case 32: {
            const uint32_t keyed = PackColorArgb(0, r, g, b);
            WriteRaw(row, x, 32, keyTest && keyed == colorKeyPixel ? keyed : PackColorArgb(a, r, g, b));
            break;
        }
        case 24: {
            uint8_t* p = row + static_cast<size_t>(x) * 3;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            break;
        }
        case 16: {
            const uint32_t format = static_cast<uint32_t>(target.format);
            const uint16_t keyed = PackColor16(0, r, g, b, format);
            const uint16_t value =
                keyTest && keyed == static_cast<uint16_t>(colorKeyPixel) ? keyed : PackColor16(a, r, g, b, format);
            WriteRaw(row, x, 16, value);
            break;
        }
        default:
            break;
    }
}

FillRules ScaledRules(bool scaledX, bool scaledY, int32_t sourceWidth, int32_t sourceHeight,
                      const Target& target) {
    // Each step is the number of source pixels per target texel along one axis: 512 source columns
    // into a 256-wide level give stepX 2.0, and 64 into 128 give 0.5. An unscaled axis steps by
    // 1.0.
    FillRules rules;
    rules.scaledX = scaledX;
    rules.scaledY = scaledY;
    rules.stepX = scaledX ? static_cast<float>(sourceWidth) / static_cast<float>(target.width) : 1.0f;
    rules.stepY = scaledY ? static_cast<float>(sourceHeight) / static_cast<float>(target.height) : 1.0f;
    return rules;
}

namespace {

// The unscaled fill of a 32-bit level, a row at a time.
void FillUnscaled32(const Target& target, const ArgbPicture& picture, const FillRules& rules) {
    // Copies min(level width, picture width) texels per row, and the texels to the right and the
    // rows below the picture get outsideFill. A level 128 wide over a 100-wide picture copies 100
    // texels and fills 28.
    const int32_t inside = std::min(target.width, picture.width);
    for (int32_t y = 0; y < target.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(target.bits + static_cast<ptrdiff_t>(y) * target.pitch);
        int32_t x = 0;
        if (y < picture.height) {
            const uint32_t* in = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
            if (!rules.keyTest) {
                std::memcpy(row, in, static_cast<size_t>(inside) * 4);
            } else {
                const uint32_t key = rules.colorKeyPixel;
                for (int32_t i = 0; i < inside; ++i) {
                    const uint32_t v = in[i];
                    // The key is compared against the colour bits only, and a match is stored with
                    // its alpha cleared.
                    const uint32_t keyed = v & 0x00FFFFFFu;
                    row[i] = keyed == key ? keyed : v;
                }
            }
            x = inside;
        }
        std::fill(row + x, row + target.width, rules.outsideFill);
    }
}

}  // namespace

namespace {

#if defined(__x86_64__)
// Four texels at a time from 24- or 32-bit pixels: colour bytes spread into words, alpha into
// their top bytes unless the colour is the key. Returns how many texels it filled; the rest are
// left to the caller. The loads stay eight pixels short of the row's end.
template <size_t kBytes>
__attribute__((target("ssse3"))) int32_t FillRowSsse3(const uint8_t* in, const uint8_t* a, uint32_t* out,
                                                      int32_t count, bool keyTest, uint32_t key) {
    // The shuffle sends each pixel's blue, green and red bytes to the low three bytes of a word
    // and zeroes the top byte (index -1). For 32-bit pixels it skips the fourth byte.
    const __m128i spread = kBytes == 3 ? _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1)
                                       : _mm_setr_epi8(0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14, -1);
    // Moves alpha bytes 0 to 3 into the top byte of words 0 to 3 and zeroes every other byte.
    const __m128i toTop = _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
    int32_t x = 0;
    // The loop runs while four more pixels lie beyond the current block, which keeps each 16-byte
    // load inside the row. For count 10 it fills pixels 0 to 3 and returns 4; for any count below
    // 8 it returns 0.
    for (; x + 8 <= count; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + static_cast<size_t>(x) * kBytes));
        const __m128i colour = _mm_shuffle_epi8(pixels, spread);
        __m128i alpha = opaque;
        if (a != nullptr) {
            int32_t four = 0;
            std::memcpy(&four, a + x, 4);
            alpha = _mm_shuffle_epi8(_mm_cvtsi32_si128(four), toTop);
        }
        // cmpeq sets a word to all ones where the colour equals the key, and andnot then clears
        // that word's alpha.
        if (keyTest) alpha = _mm_andnot_si128(_mm_cmpeq_epi32(colour, keys), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(colour, alpha));
    }
    return x;
}

bool HasSsse3() {
    // The CPU check runs once, on the first call, and its result is cached.
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// The unscaled fill of a 32-bit level from 24- or 32-bit image rows, bottom row last.
template <size_t kBytes>
void FillUnscaled32FromRows(const Target& target, const Image& image, const uint8_t* alphaMap,
                            const FillRules& rules) {
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    // When the level is narrower than the image, another pixel follows the last one copied, so the
    // 4-byte load stays inside the row. An image 100 wide into a 64-wide level loads all 64 pixels
    // as words; an image 64 wide into a 128-wide level loads 63.
    const int32_t inside = std::min(target.width, width);
    // The last pixel of a 24-bit image row may end the block: it is read byte by byte.
    const int32_t loaded = kBytes == 4 || inside < width ? inside : inside - 1;
    const uint32_t key = rules.colorKeyPixel;
    const bool keyTest = rules.keyTest;
    for (int32_t y = 0; y < target.height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(target.bits + static_cast<ptrdiff_t>(y) * target.pitch);
        int32_t x = 0;
        if (y < height) {
            const auto row = static_cast<size_t>(height - 1 - y);
            const uint8_t* in = image.GetBits() + row * image.GetRowBytes();
            const uint8_t* a = alphaMap != nullptr ? alphaMap + row * static_cast<size_t>(width) : nullptr;
            const auto store = [&](int32_t i, uint32_t colour, uint32_t alpha) {
                // Matches the SSE path: a colour equal to the key is stored with alpha 0, and any
                // other colour gets its alpha byte on top.
                out[i] = keyTest && colour == key ? colour : (alpha << 24) | colour;
            };
#if defined(__x86_64__)
            // The SSE loop fills a prefix of the row, and the scalar loops resume at the x it
            // returns.
            if (HasSsse3()) x = FillRowSsse3<kBytes>(in, a, out, inside, keyTest, key);
#endif
            for (; x < loaded; ++x) store(x, LoadBgr(in + static_cast<size_t>(x) * kBytes), a != nullptr ? a[x] : 255u);
            for (; x < inside; ++x) {
                const uint8_t* p = in + static_cast<size_t>(x) * kBytes;
                store(x, Argb(0, p[2], p[1], p[0]), a != nullptr ? a[x] : 255u);
            }
        }
        std::fill(out + x, out + target.width, rules.outsideFill);
    }
}

}  // namespace

void FillFromImage(const Target& target, const Image& image, const FillRules& rules) {
    const uint16_t bpp = image.GetBpp();
    const bool unscaled = !rules.scaledX && !rules.scaledY && rules.stepX == 1.0f && rules.stepY == 1.0f;
    // The direct path needs an unscaled 32-bit level whose pitch and base address are 4-byte
    // aligned for word stores. It also needs a valid, unpaletted 24- or 32-bit image with bits.
    if (unscaled && target.bitsPerPixel == 32 && target.pitch % 4 == 0 &&
        reinterpret_cast<uintptr_t>(target.bits) % 4 == 0 && image.IsValid() && image.GetWidth() > 0 &&
        image.GetHeight() > 0 && image.GetBits() != nullptr && !image.HasPalette() && (bpp == 24 || bpp == 32)) {
        const bool alphaSource = image.HasPaletteAlpha() || image.HasAlpha();
        const uint8_t* alphaMap = alphaSource ? image.GetAlphaMap() : nullptr;
        if (bpp == 24) {
            FillUnscaled32FromRows<3>(target, image, alphaMap, rules);
        } else {
            FillUnscaled32FromRows<4>(target, image, alphaMap, rules);
        }
        return;
    }
    // Every other case builds the full ARGB picture first and goes through Fill.
    Fill(target, FromImage(image), rules);
}

bool FillFromTgaRaw32(const Target& target, const TgaRaw32& tga, const FillRules& rules) {
    const bool unscaled = !rules.scaledX && !rules.scaledY && rules.stepX == 1.0f && rules.stepY == 1.0f;
    // Returns false without writing anything when the direct path does not apply, which leaves the
    // level untouched.
    if (!unscaled || target.bitsPerPixel != 32 || target.pitch % 4 != 0 ||
        reinterpret_cast<uintptr_t>(target.bits) % 4 != 0 || tga.pixels == nullptr) {
        return false;
    }
    // A blue-green-red-alpha pixel read as a little-endian word is its texel; a keyed colour
    // loses its alpha.
    const int32_t inside = std::min(target.width, tga.width);
    const uint32_t key = rules.colorKeyPixel;
    for (int32_t y = 0; y < target.height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(target.bits + static_cast<ptrdiff_t>(y) * target.pitch);
        int32_t x = 0;
        if (y < tga.height) {
            // File rows are tightly packed at width*4 bytes, and a bottom-first file supplies row
            // height-1-y for level row y.
            const auto fileRow = static_cast<size_t>(tga.topFirst ? y : tga.height - 1 - y);
            const uint8_t* in = tga.pixels + fileRow * static_cast<size_t>(tga.width) * 4;
            if (!rules.keyTest) {
                std::memcpy(out, in, static_cast<size_t>(inside) * 4);
                x = inside;
            } else {
#if defined(__x86_64__)
                const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
                const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
                const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
                for (; x + 4 <= inside; x += 4) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + static_cast<size_t>(x) * 4));
                    // Each word becomes all ones where its colour bits match the key, and only the
                    // alpha bits of those words are then cleared.
                    const __m128i keyed = _mm_cmpeq_epi32(_mm_and_si128(v, colourBits), keys);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                     _mm_andnot_si128(_mm_and_si128(keyed, alphaBits), v));
                }
#endif
                for (; x < inside; ++x) {
                    uint32_t v = 0;
                    std::memcpy(&v, in + static_cast<size_t>(x) * 4, 4);
                    const uint32_t colour = v & 0x00FFFFFFu;
                    out[x] = colour == key ? colour : v;
                }
            }
        }
        std::fill(out + x, out + target.width, rules.outsideFill);
    }
    return true;
}

void Fill(const Target& target, const ArgbPicture& picture, const FillRules& rules) {
    const int32_t imgW = picture.width;
    const int32_t imgH = picture.height;
    const bool scaled = rules.scaledX || rules.scaledY;
    if (!scaled && target.bitsPerPixel == 32 && rules.stepX == 1.0f && rules.stepY == 1.0f &&
        target.pitch % 4 == 0 && reinterpret_cast<uintptr_t>(target.bits) % 4 == 0) {
        FillUnscaled32(target, picture, rules);
        return;
    }
    for (int32_t y = 0; y < target.height; ++y) {
        uint8_t* row = target.bits + static_cast<ptrdiff_t>(y) * target.pitch;
        // The nearest source pixel is the truncated position, so with stepY 2.0, level row 3
        // samples picture row 6.
        const float fy = static_cast<float>(y) * rules.stepY;
        const int32_t iy = static_cast<int32_t>(fy);
        for (int32_t x = 0; x < target.width; ++x) {
            const float fx = static_cast<float>(x) * rules.stepX;
            const int32_t ix = static_cast<int32_t>(fx);
            // Texels past the picture get outsideFill, except in 24-bit levels, where they get
            // zero.
            if (ix >= imgW || iy >= imgH) {
                if (target.bitsPerPixel == 24) {
                    WriteRaw(row, x, 24, 0);
                } else {
                    WriteRaw(row, x, target.bitsPerPixel, rules.outsideFill);
                }
                continue;
            }
            uint8_t c[4];  // alpha, red, green, blue
            if (!scaled) {
                const uint32_t v = picture.At(ix, iy);
                // An unkeyed 32-bit texel copies the ARGB word as it is; every other texel is
                // unpacked to bytes and goes through Store.
                if (!rules.keyTest && target.bitsPerPixel == 32) {
                    WriteRaw(row, x, 32, v);
                    continue;
                }
                UnpackColorArgb(v, &c[0], &c[1], &c[2], &c[3]);
            } else {
                // The fraction of the position sets the blend. With stepX 0.5, x=3 gives fx 1.5,
                // so tx is 0.5 between columns 1 and 2. A whole-number position gives the same
                // column twice, and the neighbours are clamped to the picture's last row and
                // column.
                const float x0f = std::floor(fx);
                const float y0f = std::floor(fy);
                const float tx = fx - x0f;
                const float ty = fy - y0f;
                const int32_t x0 = std::clamp(static_cast<int32_t>(x0f), 0, imgW - 1);
                const int32_t x1 = std::clamp(static_cast<int32_t>(std::ceil(fx)), 0, imgW - 1);
                const int32_t y0 = std::clamp(static_cast<int32_t>(y0f), 0, imgH - 1);
                const int32_t y1 = std::clamp(static_cast<int32_t>(std::ceil(fy)), 0, imgH - 1);
                uint8_t c00[4], c10[4], c01[4], c11[4];
                UnpackColorArgb(picture.At(x0, y0), &c00[0], &c00[1], &c00[2], &c00[3]);
                UnpackColorArgb(picture.At(x1, y0), &c10[0], &c10[1], &c10[2], &c10[3]);
                UnpackColorArgb(picture.At(x0, y1), &c01[0], &c01[1], &c01[2], &c01[3]);
                UnpackColorArgb(picture.At(x1, y1), &c11[0], &c11[1], &c11[2], &c11[3]);
                BilinearColor(tx, ty, c00, c10, c01, c11, c);
            }
            Store(target, row, x, c[0], c[1], c[2], c[3], rules.keyTest, rules.colorKeyPixel);
        }
    }
}

// Counts the levels of a chain that halves the larger side with integer division down to 1. A
// 256x64 image gives 9 levels, and so does a side of 300 (300, 150, 75, 37, 18, 9, 4, 2, 1). Sides
// of 1 or less give 1.
int32_t FullChainLength(int32_t width, int32_t height) {
    int32_t side = std::max(width, height);
    int32_t levels = 1;
    while (side > 1) {
        side /= 2;
        ++levels;
    }
    return levels;
}

}  // namespace texel
