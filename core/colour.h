#pragma once
// Power-of-two sizes, pixel format sizes and colour packing between 8-bit channels, 32-bit colour
// words and 16-bit pixel words.

#include <cstdint>

// Pixel format ids as the device and the texture files number them.
enum PixelFormat : uint32_t {
    kFormatUnknown = 0,
    kFormatR8G8B8 = 20,
    kFormatA8R8G8B8 = 21,
    kFormatX8R8G8B8 = 22,
    kFormatR5G6B5 = 23,
    kFormatX1R5G5B5 = 24,
    kFormatA1R5G5B5 = 25,
    kFormatA4R4G4B4 = 26,
    kFormatR3G3B2 = 27,
    kFormatA8 = 28,
    kFormatA8R3G3B2 = 29,
    kFormatX4R4G4B4 = 30,
    kFormatA2B10G10R10 = 31,
    kFormatG16R16 = 34,
    kFormatA8P8 = 40,
    kFormatP8 = 41,
    kFormatL8 = 50,
    kFormatA8L8 = 51,
    kFormatA4L4 = 52,
    kFormatV8U8 = 60,
    kFormatL6V5U5 = 61,
    kFormatX8L8V8U8 = 62,
    kFormatQ8W8V8U8 = 63,
    kFormatV16U16 = 64,
    kFormatW11V11U10 = 65,
    kFormatA2W10V10U10 = 67,
    kFormatD16Lockable = 70,
    kFormatD32 = 71,
    kFormatD15S1 = 73,
    kFormatD24S8 = 75,
    kFormatD24X8 = 77,
    kFormatD24X4S4 = 79,
    kFormatD16 = 80,
    kFormatVertexData = 100,
    kFormatIndex16 = 101,
    kFormatIndex32 = 102,
};

// The upper end of the first interval [2^k, 2^(k+1)], k = 0..17, that holds n; 0 for n below 1;
// 524288 for n above 2^18.
int32_t NextPowerOfTwo(int32_t n);
// The nearer end of that interval (ties go to the lower power); 0 for n below 1; 524288 for n above
// 2^18.
int32_t NearestPowerOfTwo(int32_t n);

// Bits per pixel of a format; 0 for formats without a fixed pixel size.
int32_t GetFormatBitsPerPixel(uint32_t format);

uint32_t PackColorArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
// 0x00RRGGBB; a is ignored.
uint32_t PackColorRgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
void UnpackColorArgb(uint32_t colour, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b);
// a = 255 and the three low bytes.
void UnpackColorRgb(uint32_t colour, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b);

// The top bits of each channel in a 16-bit format; 0 for any other format.
uint16_t PackColor16(uint8_t a, uint8_t r, uint8_t g, uint8_t b, uint32_t format);
// Each field scaled to 0..255 (field * 255 / maximum, truncated); for a format that is not 16-bit
// the outputs are left unchanged.
void UnpackColor16(uint16_t pixel, uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b, uint32_t format);

// Bilinear blend of four 4-byte colours at the corners (0,0) c0, (1,0) c1, (0,1) c2, (1,1) c3,
// each byte position separately; results are clamped to 0..255.
void BilinearColor(float u, float v, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2,
                   const uint8_t* c3, uint8_t* out);
