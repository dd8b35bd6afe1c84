// Per-pixel opacity tests, answered from the texture's CPU copy of level 0.

#include <cmath>

#include "image/texel.h"
#include "image/texture.h"

namespace {

// A 24-bit texel has no alpha, so it is opaque whenever its raw value differs from the colour-key
// value. Other depths are opaque when the unpacked alpha is non-zero.
bool TexelOpaque(uint32_t raw, int32_t bitsPerPixel, gfx::Format format, uint32_t colorKeyPixel) {
    if (bitsPerPixel == 24) return raw != colorKeyPixel;
    uint8_t a, r, g, b;
    texel::Unpack(raw, bitsPerPixel, format, &a, &r, &g, &b);
    return a != 0;
}

// Float to int32 truncation that saturates instead of overflowing.
int32_t ToInt(float v) {
    // A NaN fails this comparison and yields the lower bound.
    if (!(v > -1073741824.0f)) return -1073741824;
    if (v > 1073741824.0f) return 1073741824;
    return static_cast<int32_t>(v);
}

}  // namespace

// x and y are image coordinates, mapped onto the surface along each scaled axis. The product is
// taken in 64 bits so that it cannot overflow. Example: image 100 wide, surface 128, x = 50 gives
// 128 * 50 / 100 = 64. Points past either edge, and texels the CPU copy cannot supply, count as
// not opaque.
bool Texture::IsPixelOpaque(int32_t x, int32_t y) {
    if (GetDeviceTexture() == nullptr) return false;
    if (x < 0 || y < 0) return false;
    const int64_t surfaceW = surfaceDesc.width;
    const int64_t surfaceH = surfaceDesc.height;
    int64_t tx = x;
    int64_t ty = y;
    if (scaledX != 0 && imageWidth > 0) tx = surfaceW * x / imageWidth;
    if (scaledY != 0 && imageHeight > 0) ty = surfaceH * y / imageHeight;
    if (tx >= surfaceW || ty >= surfaceH) return false;
    uint32_t raw = 0;
    if (!ReadCpuTexel(static_cast<int32_t>(tx), static_cast<int32_t>(ty), &raw)) return false;
    return TexelOpaque(raw, bitsPerPixel, surfaceDesc.format, colorKeyPixel);
}

// Tests the square of half-width r around (x, y), scaled like the point and clipped to rect and
// then to the surface. It returns true as soon as any texel in the square is opaque.
bool Texture::IsAreaOpaque(float x, float y, float r, const gfx::Rect* rect) {
    if (GetDeviceTexture() == nullptr) return false;
    const float surfaceW = static_cast<float>(surfaceDesc.width);
    const float surfaceH = static_cast<float>(surfaceDesc.height);
    float cx = x;
    float cy = y;
    float rx = r;
    float ry = r;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (rect != nullptr) {
        left = rect->left;
        top = rect->top;
        right = rect->right;
        bottom = rect->bottom;
    }
    if (scaledX != 0 && imageWidth > 0) {
        const float w = static_cast<float>(imageWidth);
        cx = surfaceW * x / w;
        rx = surfaceW * r / w;
        left = ToInt(surfaceW * static_cast<float>(left) / w);
        right = ToInt(surfaceW * static_cast<float>(right) / w);
    }
    if (scaledY != 0 && imageHeight > 0) {
        const float h = static_cast<float>(imageHeight);
        cy = surfaceH * y / h;
        ry = surfaceH * r / h;
        top = ToInt(surfaceH * static_cast<float>(top) / h);
        bottom = ToInt(surfaceH * static_cast<float>(bottom) / h);
    }
    // The square must reach the surface. A NaN centre or radius fails these tests and answers
    // false.
    if (!(cx >= -rx) || cx >= surfaceW + rx || !(cy >= -ry) || cy >= surfaceH + ry) return false;
    int32_t x0 = ToInt(std::floor(cx - rx));
    int32_t y0 = ToInt(std::floor(cy - ry));
    int32_t x1 = ToInt(std::ceil(cx + rx));
    int32_t y1 = ToInt(std::ceil(cy + ry));
    // high is inclusive here, which suits the exclusive ends x1 and y1 used by the loops.
    const auto clampTo = [](int32_t& v, int32_t low, int32_t high) {
        if (v < low) v = low;
        if (v >= high) v = high;
    };
    if (rect != nullptr) {
        clampTo(x0, left, right);
        clampTo(x1, left, right);
        clampTo(y0, top, bottom);
        clampTo(y1, top, bottom);
    }
    const int32_t sw = static_cast<int32_t>(surfaceDesc.width);
    const int32_t sh = static_cast<int32_t>(surfaceDesc.height);
    clampTo(x0, 0, sw);
    clampTo(x1, 0, sw);
    clampTo(y0, 0, sh);
    clampTo(y1, 0, sh);
    if (x0 >= x1 || y0 >= y1) return false;
    if (cpuPixels.empty()) return false;
    // At 24 bits any non-empty area with a CPU copy counts as opaque, without the colour-key test
    // that IsPixelOpaque applies.
    if (bitsPerPixel == 24) return true;
    for (int32_t ty = y0; ty < y1; ++ty) {
        for (int32_t tx = x0; tx < x1; ++tx) {
            uint32_t raw = 0;
            if (ReadCpuTexel(tx, ty, &raw) && TexelOpaque(raw, bitsPerPixel, surfaceDesc.format, colorKeyPixel)) {
                return true;
            }
        }
    }
    return false;
}
