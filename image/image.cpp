/*
 * Implements an in-memory device-independent bitmap: one block holds a copy of the info header, an
 * optional palette and pixel rows padded to four bytes, and two separate one-byte-per-pixel maps
 * hold alpha and selection. ImageBuffer holds each block and either owns it or borrows it from
 * another image, so Create, Copy, Transfer and ShareFrom decide which image frees the memory.
 * Create fills the header, writes it into the block and caches the pixel pointer and row size in
 * info, and the pixel, palette and map methods check for their block before touching it. Palette
 * images use 1, 4 or 8 bits per pixel, true-colour images 24 bits stored blue, green, red.
 */
#include "image/image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/image_stream.h"
#include "platform/little_endian.h"

namespace {

// Largest DIB block an image may hold.
constexpr uint64_t kMaxDibBytes = uint64_t{1} << 30;

// Rows are padded to whole 32-bit words: width 10 at 24 bits is 240 bits, (240 + 31) / 32 = 8
// words, so 32 bytes; at 1 bit the 10 bits round up to one word, 4 bytes.
uint32_t RowBytesFor(int64_t width, uint32_t bitCount) {
    return static_cast<uint32_t>(((width * bitCount + 31) / 32) * 4);
}

int32_t DpiToPelsPerMeter(int32_t dpi) {
    // One inch is 0.0254 m, so pels per metre is dpi times 39.37, rounded half up; 72 dpi gives
    // 2834.65, stored as 2835. The clamp keeps the double inside int32 before the cast.
    const double pels = std::floor(dpi * 39.37007874015748 + 0.5);
    return static_cast<int32_t>(std::clamp(pels, -2147483648.0, 2147483647.0));
}

// One channel of a bit-field pixel widened or narrowed to 8 bits.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    // The mask's lowest set bit gives the shift and its bit count the channel width. Mask 0x7C00
    // has shift 10 and width 5, so pixel 0x7FFF yields 31, shifted left by 3 to 248; a 10-bit
    // channel is shifted right by 2 instead. A zero mask returns 0 before any shift is computed.
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    uint32_t value = (pixel & mask) >> shift;
    if (width > 8) {
        value >>= (width - 8);
    } else {
        value <<= (8 - width);
    }
    return static_cast<uint8_t>(value);
}

}  // namespace

// ---- ImageBuffer ------------------------------------------------------------------------

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept : data(other.data), owned(other.owned) {
    // The source is left empty and non-owning, so its Reset frees nothing.
    other.data = nullptr;
    other.owned = false;
}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
    if (this != &other) {
        Reset();
        data = other.data;
        owned = other.owned;
        other.data = nullptr;
        other.owned = false;
    }
    return *this;
}

bool ImageBuffer::Allocate(size_t bytes) {
    Reset();
    // calloc zero-fills, and a zero-byte request is raised to one byte so success still yields a
    // non-null pointer.
    data = static_cast<uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
    owned = data != nullptr;
    return data != nullptr;
}

// A borrowed block is not freed by Reset; its owner must keep it alive while this buffer points at
// it.
void ImageBuffer::Borrow(uint8_t* block) {
    Reset();
    data = block;
    owned = false;
}

void ImageBuffer::Reset() {
    if (owned) std::free(data);
    data = nullptr;
    owned = false;
}

// ---- Construction -----------------------------------------------------------------------

Image::Image(int32_t formatType) { Initialize(formatType); }

// Each constructor runs Initialize first, so header and info hold defaults before creating,
// copying or decoding.
Image::Image(int32_t width, int32_t height, int32_t bitCount, int32_t formatType) {
    Initialize(formatType);
    Create(width, height, bitCount, formatType);
}

Image::Image(const Image& source, bool copyPixels, bool copySelection, bool copyAlpha) {
    Initialize(source.info.formatType);
    Copy(source, copyPixels, copySelection, copyAlpha);
}

Image::Image(const char* path, int32_t formatType) {
    Initialize(formatType);
    Load(path, formatType);
}

Image::Image(FILE* file, int32_t formatType) {
    Initialize(formatType);
    DecodeFile(file, formatType);
}

Image::Image(ImageStream* stream, int32_t formatType) {
    Initialize(formatType);
    Decode(stream, formatType);
}

Image::Image(const void* data, size_t size, int32_t formatType) {
    Initialize(formatType);
    DecodeMemory(data, size, formatType);
}

Image::~Image() = default;

// Zeroes header and info, then sets 72 dpi in both so a new image has a resolution before it has
// pixels.
void Image::Initialize(int32_t formatType) {
    header = BitmapInfoHeader{};
    info = ImageInfo{};
    info.formatType = formatType;
    SetXDpi(72);
    SetYDpi(72);
}

void Image::SetLastError(const char* text) {
    if (text == nullptr) text = "";
    // Copies at most the buffer size minus one characters and always terminates, so long text is
    // truncated; null is stored as an empty string.
    std::strncpy(info.lastError, text, sizeof(info.lastError) - 1);
    info.lastError[sizeof(info.lastError) - 1] = '\0';
}

void Image::SetXDpi(int32_t dpi) {
    info.dpiX = dpi;
    header.xPelsPerMeter = DpiToPelsPerMeter(dpi);
}

void Image::SetYDpi(int32_t dpi) {
    info.dpiY = dpi;
    header.yPelsPerMeter = DpiToPelsPerMeter(dpi);
}

uint8_t* Image::Create(int32_t width, int32_t height, int32_t bitCount, int32_t formatType) {
    // A borrowing image detaches from its lender first.
    dib.Reset();
    info.bits = nullptr;
    info.borrowedFrom = nullptr;
    info.rowBytes = 0;

    // Depth is rounded up to 1, 4 or 8 bits with a full 2-, 16- or 256-entry palette; anything
    // above 8, such as 16 or 32, becomes 24 bits without a palette.
    uint32_t bits = 24;
    uint32_t colors = 0;
    if (bitCount <= 1) {
        bits = 1;
        colors = 2;
    } else if (bitCount <= 4) {
        bits = 4;
        colors = 16;
    } else if (bitCount <= 8) {
        bits = 8;
        colors = 256;
    }
    // Sizes are summed in 64 bits before the limit check. 100 by 50 at 8 bits gives 100-byte rows,
    // so the block is the header size plus 1024 palette bytes plus 5000 pixel bytes.
    const uint64_t rowBytes = width < 0 ? 0 : RowBytesFor(width, bits);
    const uint64_t total =
        kBitmapInfoHeaderSize + uint64_t{colors} * 4 + rowBytes * std::max(height, 0);
    // Negative sizes or a block over kMaxDibBytes skip the allocation; the header is still written
    // below with zero width and height, and nullptr is returned.
    const bool fits = width >= 0 && height >= 0 && total <= kMaxDibBytes &&
                      dib.Allocate(static_cast<size_t>(total));

    header.size = kBitmapInfoHeaderSize;
    header.width = fits ? width : 0;
    header.height = fits ? height : 0;
    header.planes = 1;
    header.bitCount = static_cast<uint16_t>(bits);
    header.compression = 0;
    header.sizeImage = fits ? static_cast<uint32_t>(rowBytes * height) : 0;
    header.clrUsed = fits ? colors : 0;
    header.clrImportant = 0;
    info.colorType = bits <= 8 ? kImageColorPalette : kImageColorRgb;
    info.formatType = formatType;
    // Creating always drops both maps.
    SelectionDelete();
    AlphaDelete();
    if (!fits) return nullptr;

    info.rowBytes = static_cast<uint32_t>(rowBytes);
    // The header must be in the block before GetBits, which reads the header size from the block's
    // first four bytes to find the pixels.
    std::memcpy(dib.Get(), &header, sizeof(header));
    info.bits = GetBits();
    return dib.Get();
}

bool Image::Copy(const Image& source, bool copyPixels, bool copySelection, bool copyAlpha) {
    if (&source == this) return IsValid();
    // Info is taken whole but its pointers are cleared, since they refer to the source's memory;
    // Create then recomputes them and resets colour type and format.
    info = source.info;
    info.borrowedFrom = nullptr;
    info.bits = nullptr;
    info.rowBytes = 0;
    // Resolution is copied before Create, which leaves the pels-per-metre fields alone.
    header.xPelsPerMeter = source.header.xPelsPerMeter;
    header.yPelsPerMeter = source.header.yPelsPerMeter;
    if (Create(source.header.width, source.header.height, source.header.bitCount,
               source.info.formatType) == nullptr) {
        return false;
    }
    // With equal sizes the whole block, header and palette included, is copied; otherwise only the
    // palette is, with SetPalette capping the 256 at this image's palette length.
    if (copyPixels && source.IsValid() && source.GetSize() == GetSize()) {
        std::memcpy(dib.Get(), source.dib.Get(), GetSize());
    } else if (source.HasPalette() && source.IsValid()) {
        SetPalette(source.GetPalette(), 256);
    }
    const size_t pixels = static_cast<size_t>(header.width) * header.height;
    // Create has just deleted both maps, so they are allocated anew; a failed allocation leaves
    // the map absent while Copy still returns true.
    if (copySelection && source.selection && selection.Allocate(pixels)) {
        std::memcpy(selection.Get(), source.selection.Get(), pixels);
    }
    if (copyAlpha && source.alpha && alpha.Allocate(pixels)) {
        std::memcpy(alpha.Get(), source.alpha.Get(), pixels);
        if (header.bitCount == 24) info.colorType = kImageColorRgbAlpha;
    }
    return true;
}

void Image::Transfer(Image& source) {
    if (&source == this) return;
    header = source.header;
    info = source.info;
    // Buffers change hands with their ownership, borrowed ones staying borrowed, and the source is
    // left with default header and info and no blocks.
    dib = std::move(source.dib);
    selection = std::move(source.selection);
    alpha = std::move(source.alpha);
    source.header = BitmapInfoHeader{};
    source.info = ImageInfo{};
}

void Image::ShareFrom(Image& source) {
    if (&source == this) return;
    header = source.header;
    info = source.info;
    // All three blocks are borrowed, so this image never frees them; a map the source lacks is
    // absent here too, and borrowedFrom records the lender.
    dib.Borrow(source.dib.Get());
    selection.Borrow(source.selection.Get());
    alpha.Borrow(source.alpha.Get());
    info.borrowedFrom = &source;
}

void Image::ReleasePixels() {
    // Owned blocks are freed and borrowed ones only dropped; the header is kept, so size queries
    // still describe the old image.
    dib.Reset();
    selection.Reset();
    alpha.Reset();
    info.bits = nullptr;
    info.rowBytes = 0;
    info.borrowedFrom = nullptr;
}

void Image::CopyInfo(const Image& source) {
    // Only an image that is not yet valid takes the source's info, and the pointer fields are
    // cleared so they do not refer to the source.
    if (IsValid()) return;
    info = source.info;
    info.bits = nullptr;
    info.rowBytes = 0;
    info.borrowedFrom = nullptr;
}

// ---- Accessors --------------------------------------------------------------------------

uint8_t* Image::GetBits() const {
    if (!dib) return nullptr;
    // The header size comes from the block rather than from header.size, so it matches what was
    // written there; the pixels follow the header and the palette.
    uint32_t headerSize = 0;
    std::memcpy(&headerSize, dib.Get(), sizeof(headerSize));
    return dib.Get() + headerSize + GetPaletteSize();
}

uint32_t Image::GetSize() const { return header.size + header.sizeImage + GetPaletteSize(); }

RgbQuad* Image::GetPalette() const {
    // The palette starts right after the fixed-size header; 24-bit images have clrUsed 0 and so no
    // palette.
    if (!dib || header.clrUsed == 0) return nullptr;
    return reinterpret_cast<RgbQuad*>(dib.Get() + kBitmapInfoHeaderSize);
}

// ---- Palette ----------------------------------------------------------------------------

RgbQuad Image::GetPaletteColor(uint8_t index) const {
    const RgbQuad* palette = GetPalette();
    // Indexes at or past clrUsed are rejected here and in the setters below, so on a 4-bit image
    // index 20 reads as an all-zero quad and is ignored when set.
    if (palette == nullptr || index >= header.clrUsed) return RgbQuad{};
    return palette[index];
}

bool Image::GetPaletteRgb(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) const {
    const RgbQuad* palette = GetPalette();
    if (palette == nullptr || index >= header.clrUsed) return false;
    if (red != nullptr) *red = palette[index].red;
    if (green != nullptr) *green = palette[index].green;
    if (blue != nullptr) *blue = palette[index].blue;
    return true;
}

void Image::SetPaletteColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue,
                            uint8_t alphaValue) {
    RgbQuad* palette = GetPalette();
    if (palette == nullptr || index >= header.clrUsed) return;
    // RgbQuad is stored blue, green, red, then the alpha value in the reserved byte.
    palette[index] = RgbQuad{blue, green, red, alphaValue};
}

void Image::SetPaletteQuad(uint8_t index, RgbQuad color) {
    RgbQuad* palette = GetPalette();
    if (palette == nullptr || index >= header.clrUsed) return;
    palette[index] = color;
}

void Image::SetPaletteColorRef(uint8_t index, ColorRef color) {
    SetPaletteQuad(index, ColorRefToQuad(color));
}

void Image::SetPalette(const RgbQuad* entries, uint32_t count) {
    RgbQuad* palette = GetPalette();
    if (palette == nullptr || entries == nullptr) return;
    // Extra entries are ignored: passing 256 to a 16-colour image copies 16.
    std::memcpy(palette, entries, std::min(count, header.clrUsed) * sizeof(RgbQuad));
}

void Image::SetPaletteTriplets(const uint8_t* rgb, uint32_t count) {
    RgbQuad* palette = GetPalette();
    if (palette == nullptr || rgb == nullptr) return;
    const uint32_t n = std::min(count, header.clrUsed);
    for (uint32_t i = 0; i < n; ++i) {
        palette[i].red = rgb[3 * i];
        palette[i].green = rgb[3 * i + 1];
        palette[i].blue = rgb[3 * i + 2];
    }
}

void Image::SetPaletteChannels(uint32_t count, const uint8_t* red, const uint8_t* green,
                               const uint8_t* blue) {
    RgbQuad* palette = GetPalette();
    if (palette == nullptr || red == nullptr) return;
    // A missing green array reuses red and a missing blue reuses green, so one array alone yields
    // grey levels.
    if (green == nullptr) green = red;
    if (blue == nullptr) blue = green;
    const uint32_t n = std::min(count, header.clrUsed);
    for (uint32_t i = 0; i < n; ++i) {
        palette[i].red = red[i];
        palette[i].green = green[i];
        palette[i].blue = blue[i];
    }
}

void Image::SetGrayPalette() {
    RgbQuad* palette = GetPalette();
    if (palette == nullptr || header.clrUsed < 2) return;
    // Integer step between levels: 16 entries give 255 / 15 = 17, so 0, 17, up to 255; 2 entries
    // give 0 and 255; 256 entries give steps of 1.
    const uint32_t step = 255 / (header.clrUsed - 1);
    for (uint32_t i = 0; i < header.clrUsed; ++i) {
        const auto level = static_cast<uint8_t>((step * i) & 0xFF);
        palette[i].blue = level;
        palette[i].green = level;
        palette[i].red = level;
    }
}

bool Image::IsGrayScale() const {
    const RgbQuad* palette = GetPalette();
    if (palette == nullptr) return false;
    for (uint32_t i = 0; i < header.clrUsed; ++i) {
        // Each entry must equal its own index in all three channels, so a 16-entry ramp 0, 17, 34
        // does not count.
        if (palette[i].blue != i || palette[i].green != i || palette[i].red != i) return false;
    }
    return true;
}

void Image::SwapIndex(uint8_t a, uint8_t b) {
    RgbQuad* palette = GetPalette();
    if (palette == nullptr || a >= header.clrUsed || b >= header.clrUsed) return;
    // After the palette swap each pixel using one index is moved to the other, so the picture
    // looks the same while the two indexes trade places.
    std::swap(palette[a], palette[b]);
    for (int32_t y = 0; y < header.height; ++y) {
        for (int32_t x = 0; x < header.width; ++x) {
            const uint8_t index = GetPixelIndex(x, y);
            if (index == a) {
                SetPixelIndex(x, y, b);
            } else if (index == b) {
                SetPixelIndex(x, y, a);
            }
        }
    }
}

uint8_t Image::GetNearestIndex(RgbQuad color) const {
    const RgbQuad* palette = GetPalette();
    if (palette == nullptr) return 0;
    // The start value exceeds the largest squared distance, 3 x 255 x 255 = 195075, so the first
    // entry is always taken; an exact match returns at once and ties keep the lower index.
    int32_t best = 200000;
    uint8_t bestIndex = 0;
    for (uint32_t i = 0; i < header.clrUsed; ++i) {
        const int32_t db = palette[i].blue - color.blue;
        const int32_t dg = palette[i].green - color.green;
        const int32_t dr = palette[i].red - color.red;
        const int32_t distance = db * db + dg * dg + dr * dr;
        if (distance == 0) return static_cast<uint8_t>(i);
        if (distance < best) {
            best = distance;
            bestIndex = static_cast<uint8_t>(i);
        }
    }
    return bestIndex;
}

bool Image::HasPaletteAlpha() const {
    const RgbQuad* palette = GetPalette();
    if (palette == nullptr) return false;
    for (uint32_t i = 0; i < header.clrUsed; ++i) {
        if (palette[i].reserved != 0) return true;
    }
    return false;
}

RgbQuad Image::GetTransparentColor() const {
    // Palette images with a transparent index report that entry; other images report the
    // background colour.
    if (header.bitCount < 24 && info.transparentIndex != -1) {
        return GetPaletteColor(static_cast<uint8_t>(info.transparentIndex));
    }
    return info.backgroundColor;
}

// ---- Pixels -----------------------------------------------------------------------------

uint8_t Image::GetPixelIndex(int32_t x, int32_t y) const {
    if (!dib || header.clrUsed == 0) return 0;
    if (!IsInside(x, y)) {
        // Points outside the image read as the transparent index when one is set, else 0.
        return info.transparentIndex != -1 ? static_cast<uint8_t>(info.transparentIndex) : 0;
    }
    const uint8_t* row = Row(y);
    switch (header.bitCount) {
        case 8:
            return row[x];
        // 4-bit rows keep the even pixel in the high nibble; 1-bit rows are most significant bit
        // first, so x = 10 reads bit 5 of byte 1.
        case 4: {
            const uint8_t byte = row[x >> 1];
            return (x & 1) ? (byte & 0x0F) : (byte >> 4);
        }
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        default:
            return 0;
    }
}

void Image::SetPixelIndex(int32_t x, int32_t y, uint8_t index) {
    if (!dib || header.clrUsed == 0 || !IsInside(x, y)) return;
    uint8_t* row = Row(y);
    switch (header.bitCount) {
        case 8:
            row[x] = index;
            break;
        case 4: {
            uint8_t& byte = row[x >> 1];
            if (x & 1) {
                // Only the low nibble of index is stored: 0x1F at an odd x stores 0xF.
                byte = static_cast<uint8_t>((byte & 0xF0) | (index & 0x0F));
            } else {
                byte = static_cast<uint8_t>((byte & 0x0F) | ((index & 0x0F) << 4));
            }
            break;
        }
        case 1: {
            uint8_t& byte = row[x >> 3];
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            // Only bit 0 of index matters in 1-bit images.
            byte = (index & 1) ? static_cast<uint8_t>(byte | bit)
                               : static_cast<uint8_t>(byte & ~bit);
            break;
        }
        default:
            break;
    }
}

RgbQuad Image::GetPixelColor(int32_t x, int32_t y) const {
    // Starts from the background colour, whose reserved byte survives for 24-bit pixels.
    RgbQuad color = info.backgroundColor;
    if (dib && IsInside(x, y)) {
        if (header.clrUsed != 0) return GetPaletteColor(GetPixelIndex(x, y));
        if (header.bitCount == 24) {
            const uint8_t* pixel = Row(y) + 3 * x;
            color.blue = pixel[0];
            color.green = pixel[1];
            color.red = pixel[2];
        }
        return color;
    }
    // Without a block or outside the image the result matches GetTransparentColor.
    if (info.transparentIndex != -1 && header.bitCount < 24) {
        return GetPaletteColor(static_cast<uint8_t>(info.transparentIndex));
    }
    return color;
}

void Image::SetPixelColor(int32_t x, int32_t y, RgbQuad color) {
    if (!dib || !IsInside(x, y)) return;
    if (header.clrUsed != 0) {
        // Palette images store the nearest palette entry, so the stored colour can differ from the
        // one asked for.
        SetPixelIndex(x, y, GetNearestIndex(color));
    } else if (header.bitCount == 24) {
        uint8_t* pixel = Row(y) + 3 * x;
        pixel[0] = color.blue;
        pixel[1] = color.green;
        pixel[2] = color.red;
    }
}

void Image::SetPixelColorRef(int32_t x, int32_t y, ColorRef color) {
    SetPixelColor(x, y, ColorRefToQuad(color));
}

RgbQuad Image::ColorRefToQuad(ColorRef color) {
    // Red comes from the low byte and blue from bits 16 to 23: 0x00FF8000 gives blue 0xFF, green
    // 0x80, red 0.
    return RgbQuad{static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                   static_cast<uint8_t>(color), 0};
}

ColorRef Image::QuadToColorRef(RgbQuad color) {
    return MakeColorRef(color.red, color.green, color.blue);
}

void Image::SwapRedBlue(uint8_t* row, uint32_t length) const {
    if (row == nullptr || header.bitCount != 24) return;
    const uint32_t n = std::min(length, info.rowBytes);
    // Limited to one row's bytes and stops before a partial triple: a 32-byte limit swaps 10
    // pixels.
    for (uint32_t i = 0; i + 2 < n; i += 3) std::swap(row[i], row[i + 2]);
}

void Image::ConvertBitFields(const uint8_t* source, uint32_t redMask, uint32_t greenMask,
                             uint32_t blueMask, uint8_t bitCount) {
    if (!dib || source == nullptr || header.bitCount != 24) return;
    const int32_t width = header.width;
    if (bitCount == 16) {
        redMask &= 0xFFFF;
        greenMask &= 0xFFFF;
        blueMask &= 0xFFFF;
        // Source rows hold two bytes per pixel padded to four: width 3 needs 6 bytes, stored in 8.
        const size_t sourceRow = static_cast<size_t>((width + 1) / 2) * 4;
        // Backwards, so the source may be the image's own block (each pixel only grows).
        for (int32_t y = header.height - 1; y >= 0; --y) {
            const uint8_t* in = source + static_cast<size_t>(y) * sourceRow;
            uint8_t* out = Row(y);
            for (int32_t x = width - 1; x >= 0; --x) {
                // Each word is little-endian; with masks 0x7C00, 0x03E0 and 0x001F the word 0x7FFF
                // becomes 248 in each channel.
                const uint32_t word = LoadU16Le(in + 2 * x);
                const uint8_t blue = MaskedChannel(word, blueMask);
                const uint8_t green = MaskedChannel(word, greenMask);
                const uint8_t red = MaskedChannel(word, redMask);
                out[3 * x] = blue;
                out[3 * x + 1] = green;
                out[3 * x + 2] = red;
            }
        }
    } else if (bitCount == 32) {
        // 32-bit pixels ignore the masks: the first three bytes become blue, green, red and the
        // fourth is dropped.
        const size_t sourceRow = static_cast<size_t>(width) * 4;
        for (int32_t y = header.height - 1; y >= 0; --y) {
            const uint8_t* in = source + static_cast<size_t>(y) * sourceRow;
            uint8_t* out = Row(y);
            for (int32_t x = width - 1; x >= 0; --x) {
                out[3 * x] = in[4 * x];
                out[3 * x + 1] = in[4 * x + 1];
                out[3 * x + 2] = in[4 * x + 2];
            }
        }
    }
}

void Image::Fill(uint8_t value) {
    if (!dib) return;
    // Only the pixel rows are set, padding included; header and palette stay intact.
    std::memset(info.bits, value, static_cast<size_t>(info.rowBytes) * header.height);
}

// ---- Alpha map --------------------------------------------------------------------------

uint8_t* Image::AlphaCreate() {
    alpha.Reset();
    // One zeroed byte per pixel, addressed as y * width + x like the selection mask.
    const size_t pixels = static_cast<size_t>(std::max(header.width, 0)) *
                          static_cast<size_t>(std::max(header.height, 0));
    if (pixels == 0 || !alpha.Allocate(pixels)) return nullptr;
    if (header.bitCount == 24) info.colorType = kImageColorRgbAlpha;
    return alpha.Get();
}

void Image::AlphaDelete() {
    alpha.Reset();
    if (header.bitCount == 24) info.colorType = kImageColorRgb;
}

void Image::AlphaClear() { AlphaFill(0); }

void Image::AlphaFill(uint8_t value) {
    if (!alpha) return;
    std::memset(alpha.Get(), value, static_cast<size_t>(header.width) * header.height);
}

void Image::AlphaInvert() {
    if (!alpha) return;
    uint8_t* map = alpha.Get();
    const size_t n = static_cast<size_t>(header.width) * header.height;
    for (size_t i = 0; i < n; ++i) map[i] = static_cast<uint8_t>(255 - map[i]);
}

bool Image::AlphaCopy(const Image& source) {
    if (!source.alpha || source.header.width != header.width ||
        source.header.height != header.height || &source == this) {
        return false;
    }
    const size_t n = static_cast<size_t>(header.width) * header.height;
    // The source map is copied whole, so sizes must match; a missing map here is created first,
    // and alphaMax is carried along.
    if (!alpha && AlphaCreate() == nullptr) return false;
    std::memcpy(alpha.Get(), source.alpha.Get(), n);
    info.alphaMax = source.info.alphaMax;
    return true;
}

void Image::SetAlpha(int32_t x, int32_t y, uint8_t value) {
    if (!alpha || !IsInside(x, y)) return;
    alpha.Get()[static_cast<size_t>(y) * header.width + x] = value;
}

uint8_t Image::GetAlpha(int32_t x, int32_t y) const {
    if (!alpha || !IsInside(x, y)) return 0;
    return alpha.Get()[static_cast<size_t>(y) * header.width + x];
}

void Image::ClearPaletteAlpha() {
    RgbQuad* palette = GetPalette();
    if (palette == nullptr) return;
    for (uint32_t i = 0; i < header.clrUsed; ++i) palette[i].reserved = 0;
}

// ---- Selection mask ---------------------------------------------------------------------

bool Image::SelectionCreate() {
    SelectionDelete();
    const size_t pixels = static_cast<size_t>(std::max(header.width, 0)) *
                          static_cast<size_t>(std::max(header.height, 0));
    // The new mask is all zero, which means nothing is selected while the mask exists.
    return pixels != 0 && selection.Allocate(pixels);
}

void Image::SelectionDelete() {
    selection.Reset();
    info.selectionBox = SelectionBox{header.width, 0, 0, header.height};
}

void Image::SelectionClear() {
    if (!selection) return;
    std::memset(selection.Get(), 0, static_cast<size_t>(header.width) * header.height);
    info.selectionBox = SelectionBox{header.width, 0, 0, header.height};
}

bool Image::SelectionContains(int32_t x, int32_t y) const {
    if (!IsInside(x, y)) return false;
    // No mask means the whole image counts as selected.
    if (!selection) return true;
    return selection.Get()[static_cast<size_t>(y) * header.width + x] != 0;
}

void Image::SelectionAddRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!selection && !SelectionCreate()) return;
    // Corners may come in any order: (8, 1) to (2, 5) fills columns 2 to 7 and rows 1 to 4, since
    // the larger edges are exclusive.
    const int32_t x0 = std::min(left, right);
    const int32_t x1 = std::max(left, right);
    const int32_t y0 = std::min(top, bottom);
    const int32_t y1 = std::max(top, bottom);
    SelectionBox& box = info.selectionBox;
    // The box only grows, each new edge clamped to the image; its bottom field holds the smaller y
    // and top the larger.
    if (x0 < box.left) box.left = std::clamp(x0, 0, header.width);
    if (x1 > box.right) box.right = std::clamp(x1, 0, header.width);
    if (y0 < box.bottom) box.bottom = std::clamp(y0, 0, header.height);
    if (y1 > box.top) box.top = std::clamp(y1, 0, header.height);
    const int32_t cx0 = std::clamp(x0, 0, header.width);
    const int32_t cx1 = std::clamp(x1, 0, header.width);
    const int32_t cy0 = std::clamp(y0, 0, header.height);
    const int32_t cy1 = std::clamp(y1, 0, header.height);
    for (int32_t y = cy0; y < cy1; ++y) {
        uint8_t* row = selection.Get() + static_cast<size_t>(y) * header.width;
        std::fill(row + cx0, row + cx1, uint8_t{255});
    }
}

void Image::SelectionAddEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Semi-axes are half the extents, rounded down; a flat ellipse returns before any mask is
    // created.
    const int32_t a = std::abs(right - left) / 2;
    const int32_t b = std::abs(bottom - top) / 2;
    if (a == 0 || b == 0) return;
    const int32_t cx = (left + right) / 2;
    const int32_t cy = (top + bottom) / 2;
    if (!selection && !SelectionCreate()) return;
    SelectionBox& box = info.selectionBox;
    const int32_t x0 = std::clamp(cx - a, 0, header.width);
    const int32_t x1 = std::clamp(cx + a, 0, header.width);
    const int32_t y0 = std::clamp(cy - b, 0, header.height);
    const int32_t y1 = std::clamp(cy + b, 0, header.height);
    box.left = std::min(box.left, x0);
    box.right = std::max(box.right, x1);
    box.bottom = std::min(box.bottom, y0);
    box.top = std::max(box.top, y1);
    uint8_t* mask = selection.Get();
    // Each column's half-height is b * sqrt(1 - t^2), t being the offset from the centre over a.
    // For 0, 0 to 10, 6 we get a = 5, b = 3, centre (5, 3); the centre column sets rows 1 to 5, as
    // upper rows need y above cy - b * s and lower rows y below cy + b * s.
    for (int32_t x = x0; x < x1; ++x) {
        const double t = static_cast<double>(x - cx) / a;
        const double s = std::sqrt(std::max(0.0, 1.0 - t * t));
        const auto lower = static_cast<int32_t>(cy - b * s);
        const auto upper = static_cast<int32_t>(cy + b * s);
        for (int32_t y = std::max(cy - b, 0); y < std::min(cy, header.height); ++y) {
            if (lower < y) mask[static_cast<size_t>(y) * header.width + x] = 255;
        }
        for (int32_t y = std::max(cy, 0); y < std::min(cy + b, header.height); ++y) {
            if (upper > y) mask[static_cast<size_t>(y) * header.width + x] = 255;
        }
    }
}

void Image::SelectionInvert() {
    if (!selection) return;
    uint8_t* mask = selection.Get();
    const size_t n = static_cast<size_t>(header.width) * header.height;
    for (size_t i = 0; i < n; ++i) mask[i] = static_cast<uint8_t>(255 - mask[i]);
}

bool Image::SelectionCopy(const Image& other) {
    // Widths must match but heights may differ; only the rows both masks have are copied, and the
    // other image's box is taken unchanged.
    if (!other.selection || other.header.width != header.width || &other == this) return false;
    const size_t pixels = static_cast<size_t>(std::max(header.width, 0)) *
                          static_cast<size_t>(std::max(header.height, 0));
    if (!selection && (pixels == 0 || !selection.Allocate(pixels))) return false;
    // Only the rows both masks have.
    const size_t rows = static_cast<size_t>(std::min(header.height, other.header.height));
    std::memcpy(selection.Get(), other.selection.Get(), rows * header.width);
    info.selectionBox = other.info.selectionBox;
    return true;
}

// ---- Conversion from a surface copy -----------------------------------------------------

void Image::CreateFromBitmap(const BitmapPixels* bitmap) {
    // Any existing block is dropped first, so a null bitmap leaves the image without pixels.
    dib.Reset();
    info.bits = nullptr;
    info.borrowedFrom = nullptr;
    if (bitmap == nullptr) return;
    // A 32-bit request is created as 24 bits, so each four-byte source pixel is reduced to its
    // first three bytes.
    if (Create(bitmap->width, bitmap->height, 32, kImageFormatBmp) == nullptr) {
        SetLastError("GetDIBits failed");
        return;
    }
    // The source needs pixels and a pitch of at least four bytes per pixel; otherwise the created
    // image keeps zeroed pixels and the error text.
    if (bitmap->bits == nullptr || bitmap->pitch < 0 ||
        static_cast<int64_t>(bitmap->pitch) < int64_t{bitmap->width} * 4) {
        SetLastError("GetDIBits failed");
        return;
    }
    // Source rows are written in reverse order: source row 0 lands in row height - 1.
    for (int32_t r = 0; r < header.height; ++r) {
        const uint8_t* in = bitmap->bits + static_cast<size_t>(r) * bitmap->pitch;
        uint8_t* out = Row(header.height - 1 - r);
        for (int32_t x = 0; x < header.width; ++x) {
            out[3 * x] = in[4 * x];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 2];
        }
    }
}
