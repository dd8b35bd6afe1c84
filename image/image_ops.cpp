// Whole-image transforms, colour, depth and size operations.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "image/image.h"

namespace {

// Weights 30/59/11 sum to 100, so the result never passes 255. For example, red 200, green 100,
// blue 50 gives (6000 + 5900 + 550) / 100 = 124.
uint8_t GreyLevel(RgbQuad c) {
    return static_cast<uint8_t>((30 * c.red + 59 * c.green + 11 * c.blue) / 100);
}

uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Thresholds 0 to 15, each appearing once, compared against a 0..16 level in Dither's method 1.
constexpr uint8_t kDitherMatrix[4][4] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Read by QuadFromRgb with blue in the low byte and red in bits 16 to 23.
constexpr uint32_t kStandard16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Fills 256 entries in four runs: 10 fixed entries, then 18 families of 12 (indices 10 to 225),
// then 20 greys (226 to 245), then 10 fixed entries (246 to 255). Family 0 is taken from a fixed
// list. Every other family derives its entries from one hue per channel byte: k below 6 lightens,
// k = 6 keeps the hue, and k above 6 darkens.
std::array<uint32_t, 256> BuildStandard256() {
    std::array<uint32_t, 256> table{};
    constexpr uint32_t kFirst[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                     0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
    for (int i = 0; i < 10; ++i) table[i] = kFirst[i];
    constexpr uint32_t kHues[18] = {0xFFAA00, 0xFF5500, 0xFE0000, 0xFF0055, 0xFF00AA, 0xFE00FE,
                                    0xAA00FF, 0x5500FF, 0x0000FE, 0x0055FF, 0x00AAFF, 0x00FEFE,
                                    0x00FFAA, 0x00FF55, 0x00FE00, 0x55FF00, 0xAAFF00, 0xFEFE00};
    constexpr uint32_t kOrangeFamily[12] = {0xFFF0D4, 0xFFE2B1, 0xFFD48E, 0xFFC66B,
                                            0xFFB848, 0xFFAA25, 0xFFAA00, 0xDC9200,
                                            0xB97A00, 0x966200, 0x734A00, 0x503200};
    for (int f = 0; f < 18; ++f) {
        for (int k = 0; k < 12; ++k) {
            uint32_t value = 0;
            if (f == 0) {
                value = kOrangeFamily[k];
            } else {
                for (int shift = 0; shift <= 16; shift += 8) {
                    const int32_t c = static_cast<int32_t>((kHues[f] >> shift) & 0xFF);
                    int32_t out = c;
                    if (k < 6) {
                        // e.g. channel 0 at k = 0 gives 0 + 255 * 6 * 35 / 255 = 210.
                        out = c + (255 - c) * (6 - k) * 35 / 255;  // tints, lightest first
                    } else if (k > 6) {
                        // e.g. channel 255 at k = 11 gives 255 * (255 - 175) / 255 = 80.
                        out = c * (255 - 35 * (k - 6)) / 255;  // shades
                    }
                    value |= static_cast<uint32_t>(ClampByte(out)) << shift;
                }
            }
            table[10 + f * 12 + k] = value;
        }
    }
    for (int i = 0; i < 20; ++i) {
        // Greys step down by 12, from 242 at i = 0 to 14 at i = 19.
        const uint32_t g = static_cast<uint32_t>(242 - 12 * i);
        table[226 + i] = (g << 16) | (g << 8) | g;
    }
    constexpr uint32_t kLast[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                    0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 10; ++i) table[246 + i] = kLast[i];
    return table;
}

RgbQuad QuadFromRgb(uint32_t rgb) {
    return RgbQuad{static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                   static_cast<uint8_t>(rgb >> 16), 0};
}

// The product is taken in 64 bits so row * 100 cannot overflow. For example, row 50 of 200 gives
// 25, and a zero height reports 100.
void ReportProgress(ImageInfo& info, int32_t row, int32_t height) {
    info.progress = height > 0 ? static_cast<int32_t>(int64_t{row} * 100 / height) : 100;
}

}  // namespace

// ---- Transforms used by the decoders --------------------------------------------------------

bool Image::Flip() {
    if (!IsValid()) return false;
    // The copy is requested without pixels or selection but with the alpha map. Its fresh block is
    // then filled with rows in reverse order, its alpha is flipped to match, and Transfer replaces
    // this image with it.
    auto copy = std::make_unique<Image>(*this, false, false, true);
    if (!copy->IsValid()) return false;
    const int32_t height = header.height;
    for (int32_t i = 0; i < height; ++i) {
        std::memcpy(copy->Row(i), Row(height - 1 - i), info.rowBytes);
    }
    copy->AlphaFlip();
    Transfer(*copy);
    return true;
}

bool Image::Mirror() {
    if (!IsValid()) return false;
    auto copy = std::make_unique<Image>(*this, false, false, true);
    if (!copy->IsValid()) return false;
    const int32_t width = header.width;
    for (int32_t y = 0; y < header.height; ++y) {
        const uint8_t* in = Row(y);
        uint8_t* out = copy->Row(y);
        // 8- and 24-bit rows are reversed byte-wise or in 3-byte groups. Other depths go pixel by
        // pixel through the index accessors so packed bits are handled.
        switch (header.bitCount) {
            case 8:
                for (int32_t x = 0; x < width; ++x) out[x] = in[width - 1 - x];
                break;
            case 24:
                for (int32_t x = 0; x < width; ++x) {
                    std::memcpy(out + 3 * x, in + 3 * (width - 1 - x), 3);
                }
                break;
            default:
                for (int32_t x = 0; x < width; ++x) {
                    copy->SetPixelIndex(x, y, GetPixelIndex(width - 1 - x, y));
                }
                break;
        }
    }
    copy->AlphaMirror();
    Transfer(*copy);
    return true;
}

namespace {

// new(x, y) = old(source(x, y)) for the two quarter turns.
template <typename SourceOf>
bool RotateQuarter(Image& self, Image* destination, SourceOf sourceOf) {
    // The result has the old height as its width and the old width as its height. The loops run
    // over the new size and ask sourceOf which old pixel lands at each position. The result goes
    // to destination when one is given, and this image is then left unchanged.
    if (!self.IsValid()) return false;
    auto result = std::make_unique<Image>(self.GetFormatType());
    result->CopyInfo(self);
    const int32_t oldWidth = self.GetWidth();
    const int32_t oldHeight = self.GetHeight();
    if (result->Create(oldHeight, oldWidth, self.GetBpp(), self.GetFormatType()) == nullptr) {
        return false;
    }
    if (self.HasPalette()) result->SetPalette(self.GetPalette(), self.GetColorsUsed());
    // Alpha is carried only when the source has it and the new map could be allocated. If
    // allocation fails, the result simply has no alpha.
    const bool withAlpha = self.HasAlpha() && result->AlphaCreate() != nullptr;
    const bool palette = self.HasPalette();
    for (int32_t y = 0; y < oldWidth; ++y) {
        for (int32_t x = 0; x < oldHeight; ++x) {
            const auto [sx, sy] = sourceOf(x, y, oldWidth, oldHeight);
            if (palette) {
                result->SetPixelIndex(x, y, self.GetPixelIndex(sx, sy));
            } else {
                result->SetPixelColor(x, y, self.GetPixelColor(sx, sy));
            }
            if (withAlpha) result->SetAlpha(x, y, self.GetAlpha(sx, sy));
        }
    }
    (destination != nullptr ? *destination : self).Transfer(*result);
    return true;
}

}  // namespace

bool Image::RotateLeft(Image* destination) {
    // For an old image 4 wide and 3 tall, the new pixel (0, 0) takes old (0, 2), so the old
    // top-left ends at the new bottom-left.
    return RotateQuarter(*this, destination, [](int32_t x, int32_t y, int32_t, int32_t oldHeight) {
        return std::pair{y, oldHeight - 1 - x};
    });
}

bool Image::RotateRight(Image* destination) {
    // For an old image 4 wide and 3 tall, the new pixel (0, 0) takes old (3, 0), so the old
    // bottom-right ends at the new bottom-left.
    return RotateQuarter(*this, destination, [](int32_t x, int32_t y, int32_t oldWidth, int32_t) {
        return std::pair{oldWidth - 1 - y, x};
    });
}

bool Image::AlphaFlip() {
    // The alpha map is width * height bytes with no row padding. Row y of the new map is row
    // height - 1 - y of the old. Without a map, or if allocation fails, false is returned and the
    // map is unchanged.
    if (!alpha) return false;
    const auto width = static_cast<size_t>(header.width);
    ImageBuffer flipped;
    if (!flipped.Allocate(width * header.height)) return false;
    for (int32_t y = 0; y < header.height; ++y) {
        std::memcpy(flipped.Get() + static_cast<size_t>(y) * width,
                    alpha.Get() + static_cast<size_t>(header.height - 1 - y) * width, width);
    }
    alpha = std::move(flipped);
    return true;
}

bool Image::AlphaMirror() {
    if (!alpha) return false;
    const auto width = static_cast<size_t>(header.width);
    ImageBuffer mirrored;
    if (!mirrored.Allocate(width * header.height)) return false;
    for (int32_t y = 0; y < header.height; ++y) {
        const uint8_t* in = alpha.Get() + static_cast<size_t>(y) * width;
        uint8_t* out = mirrored.Get() + static_cast<size_t>(y) * width;
        std::reverse_copy(in, in + width, out);
    }
    alpha = std::move(mirrored);
    return true;
}

// ---- Colour operations ----------------------------------------------------------------------

bool Image::Negative() {
    if (!IsValid()) return false;
    const SelectionBox& box = info.selectionBox;
    // Deep images are treated as 3 bytes per pixel here. With a selection, only pixels inside both
    // the clipped half-open box and the mask are inverted. Without one, every byte of the block is
    // complemented, including row padding.
    if (header.bitCount > 8) {
        if (selection) {
            for (int32_t y = std::max(box.bottom, 0); y < std::min(box.top, header.height); ++y) {
                for (int32_t x = std::max(box.left, 0); x < std::min(box.right, header.width);
                     ++x) {
                    if (!SelectionContains(x, y)) continue;
                    uint8_t* pixel = Row(y) + 3 * x;
                    for (int k = 0; k < 3; ++k) pixel[k] = static_cast<uint8_t>(255 - pixel[k]);
                }
            }
        } else {
            const size_t bytes = static_cast<size_t>(info.rowBytes) * header.height;
            for (size_t i = 0; i < bytes; ++i) info.bits[i] = static_cast<uint8_t>(~info.bits[i]);
        }
        // The background colour is inverted too, so a later flatten over it stays consistent with
        // the inverted pixels.
        RgbQuad& bg = info.backgroundColor;
        bg.blue = static_cast<uint8_t>(255 - bg.blue);
        bg.green = static_cast<uint8_t>(255 - bg.green);
        bg.red = static_cast<uint8_t>(255 - bg.red);
        return true;
    }
    // A coloured palette is inverted entry by entry, which changes the whole picture regardless of
    // any selection.
    if (!IsGrayScale()) {
        RgbQuad* palette = GetPalette();
        for (uint32_t i = 0; palette != nullptr && i < header.clrUsed; ++i) {
            palette[i].blue = static_cast<uint8_t>(255 - palette[i].blue);
            palette[i].green = static_cast<uint8_t>(255 - palette[i].green);
            palette[i].red = static_cast<uint8_t>(255 - palette[i].red);
        }
        return true;
    }
    // For grey palettes the index itself is mirrored: (255 - i) & mask equals mask - i when i <=
    // mask. For example, at 4 bits index 3 becomes 252 & 15 = 12.
    const uint8_t mask = static_cast<uint8_t>((1u << header.bitCount) - 1);
    int32_t x0 = 0;
    int32_t x1 = header.width;
    int32_t y0 = 0;
    int32_t y1 = header.height;
    if (selection) {
        x0 = std::max(box.left, 0);
        x1 = std::min(box.right, header.width);
        y0 = std::max(box.bottom, 0);
        y1 = std::min(box.top, header.height);
    }
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            if (!SelectionContains(x, y)) continue;
            SetPixelIndex(x, y, static_cast<uint8_t>((255 - GetPixelIndex(x, y)) & mask));
        }
    }
    return true;
}

bool Image::GrayScale() {
    if (!IsValid()) return false;
    // Deep images become a new 8-bit image whose pixels are grey levels of 3-byte pixels, keeping
    // the alpha map.
    if (header.bitCount > 8) {
        auto grey = std::make_unique<Image>(info.formatType);
        grey->CopyInfo(*this);
        if (grey->Create(header.width, header.height, 8, info.formatType) == nullptr) return false;
        grey->SetGrayPalette();
        grey->AlphaCopy(*this);
        for (int32_t y = 0; y < header.height; ++y) {
            const uint8_t* in = Row(y);
            uint8_t* out = grey->Row(y);
            for (int32_t x = 0; x < header.width; ++x) {
                out[x] = GreyLevel(RgbQuad{in[3 * x], in[3 * x + 1], in[3 * x + 2], 0});
            }
        }
        Transfer(*grey);
        return true;
    }
    RgbQuad* palette = GetPalette();
    if (palette == nullptr) return false;
    // Each entry's blue byte is overwritten with its grey level, and this scratch value is what
    // the remapping below reads. For example, an entry with red 200, green 100, blue 50 stores
    // 124.
    for (uint32_t i = 0; i < header.clrUsed; ++i) palette[i].blue = GreyLevel(palette[i]);
    if (info.transparentIndex >= 0 && static_cast<uint32_t>(info.transparentIndex) < header.clrUsed) {
        // The transparent index follows its entry's grey level, because after remapping each index
        // equals its grey level.
        info.transparentIndex = palette[info.transparentIndex].blue;
    }
    // 8-bit pixels are rewritten in place to their entry's grey level, and a grey palette is
    // installed afterwards. 1- and 4-bit images take the 8-bit copy path below instead.
    if (header.bitCount == 8) {
        for (int32_t y = 0; y < header.height; ++y) {
            uint8_t* row = Row(y);
            for (int32_t x = 0; x < header.width; ++x) row[x] = palette[row[x]].blue;
        }
        SetGrayPalette();
        return true;
    }
    auto grey = std::make_unique<Image>(info.formatType);
    grey->CopyInfo(*this);
    if (grey->Create(header.width, header.height, 8, info.formatType) == nullptr) return false;
    grey->SetGrayPalette();
    grey->AlphaCopy(*this);
    for (int32_t y = 0; y < header.height; ++y) {
        for (int32_t x = 0; x < header.width; ++x) {
            grey->Row(y)[x] = palette[GetPixelIndex(x, y)].blue;
        }
    }
    Transfer(*grey);
    return true;
}

bool Image::Rotate(float angle, Image* destination) {
    if (!IsValid() || !std::isfinite(angle)) return false;
    // The angle is negated and turned into radians. The four corners of the (width - 1) by (height
    // - 1) box are rotated to find the bounding box of the output.
    const double a = -static_cast<double>(angle) * std::numbers::pi / 180.0;
    const double cosA = std::cos(a);
    const double sinA = std::sin(a);
    const double w = header.width - 1;
    const double h = header.height - 1;
    const double cornersX[4] = {0, w * cosA, -h * sinA, w * cosA - h * sinA};
    const double cornersY[4] = {0, w * sinA, h * cosA, w * sinA + h * cosA};
    const double minX = *std::min_element(cornersX, cornersX + 4);
    const double maxX = *std::max_element(cornersX, cornersX + 4);
    const double minY = *std::min_element(cornersY, cornersY + 4);
    const double maxY = *std::max_element(cornersY, cornersY + 4);
    // The span is rounded and one is added. At 90 degrees, cosA is about 0 and sinA is -1, so x
    // spans 0..height-1 and y spans -(width-1)..0, giving newWidth = height and newHeight = width.
    const auto newWidth = static_cast<int32_t>(std::floor(maxX - minX + 1.5));
    const auto newHeight = static_cast<int32_t>(std::floor(maxY - minY + 1.5));

    auto result = std::make_unique<Image>(info.formatType);
    result->CopyInfo(*this);
    if (result->Create(newWidth, newHeight, header.bitCount, info.formatType) == nullptr) {
        return false;
    }
    if (HasPalette()) result->SetPalette(GetPalette(), header.clrUsed);
    const bool withAlpha = HasAlpha() && result->AlphaCreate() != nullptr;
    for (int32_t y = 0; y < newHeight; ++y) {
        // A cancel stops the row loop, but the partly filled result is still transferred and true
        // is returned.
        if (info.cancelRequested) break;
        ReportProgress(info, y, newHeight);
        for (int32_t x = 0; x < newWidth; ++x) {
            const double dx = x + minX;
            const double dy = y + minY;
            // Inverse rotation back into the source.
            const auto sx = static_cast<int32_t>(std::floor(dx * cosA + dy * sinA + 0.5));
            const auto sy = static_cast<int32_t>(std::floor(-dx * sinA + dy * cosA + 0.5));
            if (HasPalette()) {
                result->SetPixelIndex(x, y, GetPixelIndex(sx, sy));
            } else {
                result->SetPixelColor(x, y, GetPixelColor(sx, sy));
            }
            if (withAlpha) result->SetAlpha(x, y, GetAlpha(sx, sy));
        }
    }
    (destination != nullptr ? *destination : *this).Transfer(*result);
    return true;
}

bool Image::Resample(int32_t newWidth, int32_t newHeight, int32_t mode) {
    if (!IsValid() || newWidth <= 0 || newHeight <= 0) return false;
    // Asking for the current size returns true with no work done.
    if (newWidth == header.width && newHeight == header.height) return true;
    auto result = std::make_unique<Image>(info.formatType);
    result->CopyInfo(*this);
    if (result->Create(newWidth, newHeight, header.bitCount, info.formatType) == nullptr) {
        return false;
    }
    if (HasPalette()) result->SetPalette(GetPalette(), header.clrUsed);
    const bool withAlpha = HasAlpha() && result->AlphaCreate() != nullptr;
    const double scaleX = static_cast<double>(header.width) / newWidth;
    const double scaleY = static_cast<double>(header.height) / newHeight;
    // Mode 0 uses area averaging only for 24-bit images shrunk in both directions, and bilinear
    // sampling otherwise. Any other mode takes the nearest pixel. Alpha is always taken from the
    // nearest pixel.
    const bool areaAverage = mode == 0 && header.bitCount == 24 && newWidth < header.width &&
                             newHeight < header.height;

    for (int32_t y = 0; y < newHeight; ++y) {
        if (info.cancelRequested) break;
        ReportProgress(info, y, newHeight);
        for (int32_t x = 0; x < newWidth; ++x) {
            // Nearest source pixel, e.g. width 10 to 4 gives scaleX 2.5, so x = 3 reads column 7.
            const auto nx = std::min(static_cast<int32_t>(x * scaleX), header.width - 1);
            const auto ny = std::min(static_cast<int32_t>(y * scaleY), header.height - 1);
            if (withAlpha) result->SetAlpha(x, y, GetAlpha(nx, ny));
            if (mode != 0) {
                if (HasPalette()) {
                    result->SetPixelIndex(x, y, GetPixelIndex(nx, ny));
                } else {
                    result->SetPixelColor(x, y, GetPixelColor(nx, ny));
                }
                continue;
            }
            if (areaAverage) {
                // Average of the covered source area, edges weighted in thousandths.
                const double x0 = x * scaleX;
                const double x1 = x0 + scaleX;
                const double y0 = y * scaleY;
                const double y1 = y0 + scaleY;
                int64_t sum[3] = {0, 0, 0};
                int64_t weightSum = 0;
                // Each source pixel is weighted by how much of the cell it covers. With scaleX 2.5
                // and x = 1 the cell spans 2.5 to 5.0, so column 2 weighs 0.5 and columns 3 and 4
                // weigh 1 each (times the row weight).
                for (auto sy = static_cast<int32_t>(y0); sy < y1 && sy < header.height; ++sy) {
                    const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                    for (auto sx = static_cast<int32_t>(x0); sx < x1 && sx < header.width; ++sx) {
                        const double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                        const auto weight = static_cast<int64_t>(wx * wy * 1000.0 + 0.5);
                        const uint8_t* p = Row(sy) + 3 * sx;
                        for (int k = 0; k < 3; ++k) sum[k] += p[k] * weight;
                        weightSum += weight;
                    }
                }
                if (weightSum == 0) weightSum = 1;
                result->SetPixelColor(x, y,
                                      RgbQuad{static_cast<uint8_t>(sum[0] / weightSum),
                                              static_cast<uint8_t>(sum[1] / weightSum),
                                              static_cast<uint8_t>(sum[2] / weightSum), 0});
                continue;
            }
            // Bilinear interpolation of the four nearest source pixels.
            const double fx = std::max(0.0, (x + 0.5) * scaleX - 0.5);
            const double fy = std::max(0.0, (y + 0.5) * scaleY - 0.5);
            const auto ix = std::min(static_cast<int32_t>(fx), header.width - 1);
            const auto iy = std::min(static_cast<int32_t>(fy), header.height - 1);
            const int32_t ix1 = std::min(ix + 1, header.width - 1);
            const int32_t iy1 = std::min(iy + 1, header.height - 1);
            const double tx = fx - ix;
            const double ty = fy - iy;
            const RgbQuad c00 = GetPixelColor(ix, iy);
            const RgbQuad c10 = GetPixelColor(ix1, iy);
            const RgbQuad c01 = GetPixelColor(ix, iy1);
            const RgbQuad c11 = GetPixelColor(ix1, iy1);
            auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
                const double top = a + (b - a) * tx;
                const double bottom = c + (d - c) * tx;
                return ClampByte(static_cast<int32_t>(top + (bottom - top) * ty + 0.5));
            };
            result->SetPixelColor(x, y,
                                  RgbQuad{mix(c00.blue, c10.blue, c01.blue, c11.blue),
                                          mix(c00.green, c10.green, c01.green, c11.green),
                                          mix(c00.red, c10.red, c01.red, c11.red), 0});
        }
    }
    Transfer(*result);
    return true;
}

void Image::SetStandardPalette() {
    RgbQuad* palette = GetPalette();
    if (palette == nullptr) return;
    // Only 4- and 8-bit images get a standard palette; other depths are left untouched. The
    // 256-entry table is built once, on first use.
    if (header.bitCount == 4) {
        for (uint32_t i = 0; i < 16; ++i) palette[i] = QuadFromRgb(kStandard16[i]);
    } else if (header.bitCount == 8) {
        static const std::array<uint32_t, 256> table = BuildStandard256();
        for (uint32_t i = 0; i < 256; ++i) palette[i] = QuadFromRgb(table[i]);
    }
}

bool Image::DecreaseBpp(uint32_t bitCount, bool errorDiffusion, const RgbQuad* palette) {
    if (!IsValid()) return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8) {
        // A depth other than 1, 4 or 8 is accepted only if it is already the current depth.
        // Increasing the depth fails, and the same depth succeeds with no change.
        return bitCount == header.bitCount;
    }
    if (header.bitCount < bitCount) return false;
    if (header.bitCount == bitCount) return true;

    auto result = std::make_unique<Image>(info.formatType);
    result->CopyInfo(*this);
    if (result->Create(header.width, header.height, static_cast<int32_t>(bitCount),
                       info.formatType) == nullptr) {
        return false;
    }
    result->SelectionCopy(*this);
    result->AlphaCopy(*this);
    if (palette != nullptr) {
        // A supplied palette must hold at least as many entries as the new depth uses, since that
        // many are copied from it.
        result->SetPalette(palette, result->GetColorsUsed());
    } else if (bitCount == 1) {
        result->SetPaletteColor(0, 0, 0, 0);
        result->SetPaletteColor(1, 255, 255, 255);
    } else {
        result->SetStandardPalette();
    }

    const int32_t width = header.width;
    const int32_t height = header.height;
    // Working copy of the colours, so errors can be spread forward.
    std::vector<int16_t> work(static_cast<size_t>(width) * height * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const RgbQuad c = GetPixelColor(x, y);
            int16_t* p = &work[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
    }
    // Rows are processed from the top of the picture.
    for (int32_t r = 0; r < height; ++r) {
        if (info.cancelRequested) break;
        ReportProgress(info, r, height);
        const int32_t y = height - 1 - r;
        for (int32_t x = 0; x < width; ++x) {
            const int16_t* p = &work[(static_cast<size_t>(y) * width + x) * 3];
            const RgbQuad color{ClampByte(p[0]), ClampByte(p[1]), ClampByte(p[2]), 0};
            const uint8_t index = result->GetNearestIndex(color);
            result->SetPixelIndex(x, y, index);
            if (!errorDiffusion) continue;
            const RgbQuad chosen = result->GetPaletteColor(index);
            const int32_t error[3] = {color.blue - chosen.blue, color.green - chosen.green,
                                      color.red - chosen.red};
            auto spread = [&](int32_t dx, int32_t dr, int32_t weight) {
                const int32_t nx = x + dx;
                const int32_t ny = y - dr;
                if (nx < 0 || nx >= width || ny < 0) return;
                int16_t* q = &work[(static_cast<size_t>(ny) * width + nx) * 3];
                for (int k = 0; k < 3; ++k) q[k] = ClampByte(q[k] + error[k] * weight / 16);
            };
            // Error is pushed right and to the row below with weights 7, 2, 4 and 1 out of 16. For
            // example, an error of 32 adds 32 * 7 / 16 = 14 to the right neighbour.
            spread(1, 0, 7);
            spread(-1, 1, 2);
            spread(0, 1, 4);
            spread(1, 1, 1);
        }
    }
    Transfer(*result);
    return true;
}

bool Image::Dither(int32_t method) {
    if (!IsValid()) return false;
    // A 1-bit image is returned as is.
    if (header.bitCount == 1) return true;
    Image grey(*this, true, true, true);
    if (!grey.GrayScale()) return false;
    auto result = std::make_unique<Image>(info.formatType);
    result->CopyInfo(*this);
    if (result->Create(header.width, header.height, 1, info.formatType) == nullptr) return false;
    result->SetPaletteColor(0, 0, 0, 0);
    result->SetPaletteColor(1, 255, 255, 255);
    result->SelectionCopy(*this);
    result->AlphaCopy(*this);
    const int32_t width = header.width;
    const int32_t height = header.height;
    // The grey copy's indices serve as levels 0..255, because GrayScale leaves each index equal to
    // its grey level.
    std::vector<int32_t> levels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            levels[static_cast<size_t>(y) * width + x] = grey.GetPixelIndex(x, y);
        }
    }
    for (int32_t r = 0; r < height; ++r) {
        if (info.cancelRequested) break;
        ReportProgress(info, r, height);
        const int32_t y = height - 1 - r;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t g = levels[static_cast<size_t>(y) * width + x];
            if (method == 1) {
                // Ordered dither: v runs from 0 to 16, and a pixel is white where the matrix
                // threshold is below v. For example, g = 128 gives v = 8, so 8 of every 16 cells
                // are white.
                const int32_t v = g * 16 / 255;
                const bool white = v == 16 || kDitherMatrix[x & 3][y & 3] < v;
                result->SetPixelIndex(x, y, white ? 1 : 0);
                continue;
            }
            // Otherwise Floyd–Steinberg weights 7/3/5/1 are used on a threshold of 129. For
            // example, g = 200 turns white with error -55, so the right neighbour gains -385 / 16
            // = -24.
            const bool white = g >= 129;
            const int32_t error = white ? g - 255 : g;
            result->SetPixelIndex(x, y, white ? 1 : 0);
            auto spread = [&](int32_t dx, int32_t dr, int32_t weight) {
                const int32_t nx = x + dx;
                const int32_t ny = y - dr;
                if (nx < 0 || nx >= width || ny < 0) return;
                int32_t& q = levels[static_cast<size_t>(ny) * width + nx];
                q = std::clamp(q + error * weight / 16, 0, 255);
            };
            spread(1, 0, 7);
            spread(-1, 1, 3);
            spread(0, 1, 5);
            spread(1, 1, 1);
        }
    }
    Transfer(*result);
    return true;
}

void Image::BlendPalette(ColorRef color, int32_t percent) {
    RgbQuad* palette = GetPalette();
    if (palette == nullptr) return;
    // Each channel moves percent of the way toward the colour. For example, blue 100 toward 200 at
    // 25 percent gives (7500 + 5000) / 100 = 125. Only palette entries change; pixels are
    // untouched.
    percent = std::clamp(percent, 0, 100);
    const RgbQuad c = ColorRefToQuad(color);
    for (uint32_t i = 0; i < header.clrUsed; ++i) {
        palette[i].blue = static_cast<uint8_t>((palette[i].blue * (100 - percent) + c.blue * percent) / 100);
        palette[i].green =
            static_cast<uint8_t>((palette[i].green * (100 - percent) + c.green * percent) / 100);
        palette[i].red = static_cast<uint8_t>((palette[i].red * (100 - percent) + c.red * percent) / 100);
    }
}

void Image::FlattenAlpha() {
    if (!IsValid()) return;
    // Palette alpha counts only when enabled and a palette exists. With neither that nor an alpha
    // map there is nothing to flatten.
    const bool paletteAlpha = info.paletteAlphaEnabled && HasPalette();
    if (!alpha && !paletteAlpha) return;
    const RgbQuad bg = info.backgroundColor;
    auto blend = [&](RgbQuad c, int32_t x, int32_t y) {
        // Effective opacity is the map value scaled by alphaMax, or alphaMax alone, and is further
        // scaled by the entry's fourth byte for palette alpha. For example, a = 128 over a black
        // background turns 255 into 128.
        int32_t a = alpha ? GetAlpha(x, y) * info.alphaMax / 255 : info.alphaMax;
        if (paletteAlpha) a = a * c.reserved / 255;
        return RgbQuad{static_cast<uint8_t>((bg.blue * (255 - a) + c.blue * a) / 255),
                       static_cast<uint8_t>((bg.green * (255 - a) + c.green * a) / 255),
                       static_cast<uint8_t>((bg.red * (255 - a) + c.red * a) / 255), 0};
    };
    // 24-bit images are blended in place and then lose their alpha map.
    if (header.bitCount == 24) {
        for (int32_t y = 0; y < header.height; ++y) {
            for (int32_t x = 0; x < header.width; ++x) SetPixelColor(x, y, blend(GetPixelColor(x, y), x, y));
        }
        AlphaDelete();
        return;
    }
    // Any other depth is rebuilt as a new 24-bit BMP-type image of blended colours, created
    // without an alpha map, which then replaces this one.
    auto result = std::make_unique<Image>(kImageFormatBmp);
    result->CopyInfo(*this);
    if (result->Create(header.width, header.height, 24, kImageFormatBmp) == nullptr) return;
    for (int32_t y = 0; y < header.height; ++y) {
        for (int32_t x = 0; x < header.width; ++x) {
            result->SetPixelColor(x, y, blend(GetPixelColor(x, y), x, y));
        }
    }
    Transfer(*result);
}
