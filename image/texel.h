#pragma once
// Texel conversion shared by the texture kinds: pictures as ARGB words, the texel fill of a
// locked level (1:1 or bilinear), and reading and writing single texels of 16-, 24- and 32-bit
// surfaces.

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/gfx_types.h"

class Image;
struct TgaRaw32;

namespace texel {

// An allocator whose resize leaves new words unset: every word of a picture is written by its
// maker, so clearing them first would be a wasted pass.
template <typename T>
struct UnclearedAllocator : std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <typename U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A picture as 0xAARRGGBB words, rows top first.
struct ArgbPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t, UnclearedAllocator<uint32_t>> pixels;

    uint32_t At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// The decoded image's colours with the texture rules for alpha: the fourth palette byte for a
// paletted image with palette alpha, the alpha map for others that have one, else 255.
ArgbPicture FromImage(const Image& image);
// Colour from `colour`, alpha from the red channel of `alpha` at the same image coordinates;
// beyond a smaller alpha image, the red of what it gives outside (its background colour or its
// transparent palette entry). 255 without an alpha image or when it holds no pixels.
ArgbPicture FromColourAndAlpha(const Image& colour, const Image* alpha);

// Where and how a level is filled.
struct Target {
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 32;
    gfx::Format format = gfx::Format::A8R8G8B8;
};

// The texel fill: each texel (x, y) samples the picture at (x * sx, y * sy); outside the picture
// it gets `outsideFill`. Unscaled samples are taken as they are, scaled ones blended bilinearly
// from the four clamped corners. With `keyTest`, a colour whose alpha-0 packing equals
// `colorKeyPixel` is stored with alpha 0 (not on 24-bit surfaces). Without it an unscaled
// 32-bit sample is copied unchanged.
struct FillRules {
    bool scaledX = false;
    bool scaledY = false;
    float stepX = 1.0f;
    float stepY = 1.0f;
    uint32_t outsideFill = 0;
    bool keyTest = true;
    uint32_t colorKeyPixel = 0;
};
void Fill(const Target& target, const ArgbPicture& picture, const FillRules& rules);
// Fill(target, FromImage(image), rules), straight from the image's rows and alpha map where the
// fill is unscaled into a 32-bit level and the image holds 24- or 32-bit colours.
void FillFromImage(const Target& target, const Image& image, const FillRules& rules);
// The fill FillFromImage makes from the image the TGA decoder would give for these rows, in one
// pass from the file's bytes; false, the level untouched, unless the fill is unscaled into an
// aligned 32-bit level.
bool FillFromTgaRaw32(const Target& target, const TgaRaw32& tga, const FillRules& rules);
// Rules that stretch a source of sourceWidth x sourceHeight over the target along each scaled
// axis (step source / target) and copy it one to one along the others; the rest as default.
FillRules ScaledRules(bool scaledX, bool scaledY, int32_t sourceWidth, int32_t sourceHeight,
                      const Target& target);

// Stores one sample at column x of a row.
void Store(const Target& target, uint8_t* row, int32_t x, uint8_t a, uint8_t r, uint8_t g, uint8_t b, bool keyTest,
           uint32_t colorKeyPixel);
// The raw texel value at column x (16- and 24-bit zero-extended; 24-bit as 0xRRGGBB).
uint32_t ReadRaw(const uint8_t* row, int32_t x, int32_t bitsPerPixel);
void WriteRaw(uint8_t* row, int32_t x, int32_t bitsPerPixel, uint32_t value);
// A raw texel as alpha, red, green, blue (24-bit texels have alpha 255).
void Unpack(uint32_t raw, int32_t bitsPerPixel, gfx::Format format, uint8_t* a, uint8_t* r, uint8_t* g,
            uint8_t* b);
// A colour packed for the surface (24-bit ignores alpha).
uint32_t Pack(uint8_t a, uint8_t r, uint8_t g, uint8_t b, int32_t bitsPerPixel, gfx::Format format);

inline int32_t BytesPerTexel(int32_t bitsPerPixel) { return bitsPerPixel / 8; }

// Levels of a full mip chain for a size (down to 1 x 1).
int32_t FullChainLength(int32_t width, int32_t height);

}  // namespace texel
