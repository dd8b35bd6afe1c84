/*
 * Implements the size and colour helpers declared in colour.h with plain shifts and masks.
 * Power-of-two rounding scans the intervals [1,2], [2,4] up to [2^17,2^18] and returns a fixed
 * value beyond them. The 16-bit packers keep each channel's top bits, and the unpackers stretch
 * the fields back to 0..255 through Expand, so a round trip loses the low bits. BilinearColor
 * blends each of the four bytes of four corner colours independently.
 */
#include "core/colour.h"

namespace {

// k runs 0..17, so the last interval tested is [131072, 262144].
constexpr int kPowerIntervals = 18;
// Past the last interval both functions jump to 2^19, not 2^18: n = 300000 gives 524288, while n =
// 262144 still gives 262144.
constexpr int32_t kLargestPowerOfTwo = 1 << 19;

// field * 255 / maximum, truncated: the field stretched to the 8-bit range.
constexpr uint8_t Expand(uint32_t field, uint32_t maximum) {
    // Example for a 5-bit field: 31 gives 255, and 16 gives 4080 / 31 = 131 after truncation.
    return static_cast<uint8_t>(field * 255u / maximum);
}

}  // namespace

int32_t NextPowerOfTwo(int32_t n) {
    if (n < 1) {
        return 0;
    }
    // Neighbouring intervals share an end and the lower one is tested first, so n = 4 matches
    // [2,4] and returns 4. An exact power returns itself, except that n = 1 matches [1,2] and
    // returns 2.
    for (int k = 0; k < kPowerIntervals; ++k) {
        const int32_t lo = 1 << k;
        const int32_t hi = lo << 1;
        if (n >= lo && n <= hi) {
            return hi;
        }
    }
    return kLargestPowerOfTwo;
}

int32_t NearestPowerOfTwo(int32_t n) {
    if (n < 1) {
        return 0;
    }
    for (int k = 0; k < kPowerIntervals; ++k) {
        const int32_t lo = 1 << k;
        const int32_t hi = lo << 1;
        if (n >= lo && n <= hi) {
            // Ties go to the lower end: n = 3 in [2,4] gives 2 (1 <= 1), n = 6 gives 4, and n = 7
            // gives 8.
            return (n - lo <= hi - n) ? lo : hi;
        }
    }
    return kLargestPowerOfTwo;
}

// kFormatVertexData and any id not listed fall to 0, which callers see as no fixed size.
int32_t GetFormatBitsPerPixel(uint32_t format) {
    switch (format) {
        case kFormatA8R8G8B8:
        case kFormatX8R8G8B8:
        case kFormatX8L8V8U8:
        case kFormatQ8W8V8U8:
        case kFormatV16U16:
        case kFormatW11V11U10:
        case kFormatD32:
        case kFormatD24S8:
        case kFormatD24X8:
        case kFormatD24X4S4:
        case kFormatIndex32:
            return 32;
        case kFormatR8G8B8:
            return 24;
        case kFormatR5G6B5:
        case kFormatX1R5G5B5:
        case kFormatA1R5G5B5:
        case kFormatA4R4G4B4:
        case kFormatA8R3G3B2:
        case kFormatX4R4G4B4:
        case kFormatA8P8:
        case kFormatA8L8:
        case kFormatV8U8:
        case kFormatL6V5U5:
        case kFormatD16Lockable:
        case kFormatD15S1:
        case kFormatD16:
        case kFormatIndex16:
            return 16;
        case kFormatR3G3B2:
        case kFormatA8:
        case kFormatP8:
        case kFormatL8:
        case kFormatA4L4:
            return 8;
        default:
            return 0;
    }
}

uint32_t PackColorArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(g) << 8) | b;
}

uint32_t PackColorRgb(uint8_t /*a*/, uint8_t r, uint8_t g, uint8_t b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

void UnpackColorArgb(uint32_t colour, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b) {
    *a = static_cast<uint8_t>(colour >> 24);
    *r = static_cast<uint8_t>(colour >> 16);
    *g = static_cast<uint8_t>(colour >> 8);
    *b = static_cast<uint8_t>(colour);
}

void UnpackColorRgb(uint32_t colour, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b) {
    *a = 255;
    *r = static_cast<uint8_t>(colour >> 16);
    *g = static_cast<uint8_t>(colour >> 8);
    *b = static_cast<uint8_t>(colour);
}

uint16_t PackColor16(uint8_t a, uint8_t r, uint8_t g, uint8_t b, uint32_t format) {
    uint32_t word = 0;
    switch (format) {
        case kFormatR5G6B5:
            // Example: r = 255, g = 128, b = 0 gives (31 << 11) | (32 << 5) = 0xFC00.
            word = ((r >> 3u) << 11u) | ((g >> 2u) << 5u) | (b >> 3u);
            break;
        case kFormatX1R5G5B5:
        case kFormatA1R5G5B5:
            // Alpha keeps only its top bit, so any a from 128 to 255 sets bit 15. The X1 format
            // packs alpha the same way.
            word = ((a >> 7u) << 15u) | ((r >> 3u) << 10u) | ((g >> 3u) << 5u) | (b >> 3u);
            break;
        case kFormatA4R4G4B4:
        case kFormatX4R4G4B4:
            word = ((a >> 4u) << 12u) | ((r >> 4u) << 8u) | ((g >> 4u) << 4u) | (b >> 4u);
            break;
        case kFormatA8R3G3B2:
            // Alpha keeps all 8 bits in the high byte, while blue keeps only its top 2 bits.
            word = (static_cast<uint32_t>(a) << 8u) | ((r >> 5u) << 5u) | ((g >> 5u) << 2u) | (b >> 6u);
            break;
        // Any other format packs to 0.
        default:
            break;
    }
    return static_cast<uint16_t>(word);
}

void UnpackColor16(uint16_t pixel, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b, uint32_t format) {
    const uint32_t p = pixel;
    switch (format) {
        case kFormatR5G6B5:
            *a = 255;
            *r = Expand((p >> 11u) & 0x1Fu, 31);
            *g = Expand((p >> 5u) & 0x3Fu, 63);
            *b = Expand(p & 0x1Fu, 31);
            break;
        case kFormatX1R5G5B5:
        case kFormatA1R5G5B5:
            *a = static_cast<uint8_t>(((p >> 15u) & 1u) * 255u);
            *r = Expand((p >> 10u) & 0x1Fu, 31);
            *g = Expand((p >> 5u) & 0x1Fu, 31);
            *b = Expand(p & 0x1Fu, 31);
            break;
        case kFormatA4R4G4B4:
        case kFormatX4R4G4B4:
            *a = Expand((p >> 12u) & 0xFu, 15);
            *r = Expand((p >> 8u) & 0xFu, 15);
            *g = Expand((p >> 4u) & 0xFu, 15);
            *b = Expand(p & 0xFu, 15);
            break;
        case kFormatA8R3G3B2:
            *a = static_cast<uint8_t>(p >> 8u);
            *r = Expand((p >> 5u) & 0x7u, 7);
            *g = Expand((p >> 2u) & 0x7u, 7);
            *b = Expand(p & 0x3u, 3);
            break;
        // For other formats the outputs are not written, so they keep whatever the caller put
        // there.
        default:
            break;
    }
}

void BilinearColor(float u, float v, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                   const uint8_t* c3, uint8_t* out) {
    // Corner weights: c0 gets (1-u)(1-v), c1 gets u(1-v), c2 gets (1-u)v and c3 gets uv. At u = v
    // = 0.5 each corner weighs 0.25, so bytes 0, 100, 200 and 255 blend to 138.75, which is stored
    // as 138.
    const float iu = 1.0f - u;
    const float iv = 1.0f - v;
    for (int k = 0; k < 4; ++k) {
        float value = (c0[k] * iu * iv + c2[k] * iu * v + c1[k] * u * iv + c3[k] * u * v) / 255.0f;
        if (value > 1.0f) {
            value = 1.0f;
        }
        // Weights from outside the unit square (or NaN) must not turn into an out-of-range cast.
        if (!(value >= 0.0f)) {
            value = 0.0f;
        }
        // The cast truncates rather than rounds, so 254.9 becomes 254.
        out[k] = static_cast<uint8_t>(value * 255.0f);
    }
}
