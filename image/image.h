#pragma once
// The in-memory picture of the image library: a packed device-independent bitmap (40-byte
// info header, palette of 4-byte entries, bottom-up pixel rows, all in one block) with an
// optional alpha map, an optional selection mask and an information record.
//
// Coordinates: x counts from the left, y from the BOTTOM row (row 0 is the bottom row of the
// picture). Readers that want the top row first ask for row height - 1 - y.

#include <cstddef>
#include <cstdint>
#include <cstdio>

class ImageStream;

// Format type numbers; stored in ImageInfo::formatType.
enum ImageFormat : int32_t {
    kImageFormatBmp = 0,
    kImageFormatGif = 1,
    kImageFormatJpg = 2,
    kImageFormatPng = 3,
    kImageFormatIco = 4,
    kImageFormatTif = 5,
    kImageFormatTga = 6,
    kImageFormatPcx = 7,
};
constexpr int32_t kImageFormatCount = 8;

// colorType values.
constexpr uint8_t kImageColorPalette = 1;
constexpr uint8_t kImageColorRgb = 2;
constexpr uint8_t kImageColorRgbAlpha = 4;

// A palette entry or a pixel colour: blue, green, red, fourth byte (alpha where used).
struct RgbQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
    friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};
static_assert(sizeof(RgbQuad) == 4);

// A colour as 0x00BBGGRR (red in the low byte).
using ColorRef = uint32_t;
constexpr ColorRef MakeColorRef(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<ColorRef>(red) | (static_cast<ColorRef>(green) << 8) |
           (static_cast<ColorRef>(blue) << 16);
}

// The 40-byte bitmap info header at the start of the DIB block (little-endian fields).
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);
constexpr uint32_t kBitmapInfoHeaderSize = 40;

// Half-open box [left, right) x [bottom, top) of selected pixels (top is the larger row).
struct SelectionBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class Image;

struct ImageInfo {
    uint32_t rowBytes = 0;          // bytes per pixel row, a multiple of 4
    uint8_t* bits = nullptr;        // first (bottom) pixel row inside the DIB block
    Image* borrowedFrom = nullptr;  // the lender while this image borrows its buffers
    int32_t formatType = 0;
    uint8_t colorType = 0;          // kImageColor*
    char lastError[256] = {};
    int32_t progress = 0;           // percent, written by the long operations
    int32_t cancelRequested = 0;    // nonzero stops the long operations early
    int32_t transparentIndex = -1;
    RgbQuad backgroundColor;
    uint8_t jpegQuality = 75;
    int32_t frameToRead = 0;
    int32_t frameCount = 0;
    uint32_t frameDelay = 0;
    int32_t dpiX = 72;
    int32_t dpiY = 72;
    SelectionBox selectionBox;
    uint8_t alphaMax = 255;
    bool paletteAlphaEnabled = false;
    bool drawingEnabled = true;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// A CPU copy of a 32-bit surface (A8R8G8B8 or X8R8G8B8): rows top first, `pitch` bytes apart,
// each pixel the bytes blue, green, red, alpha-or-unused. The fourth byte is ignored.
struct BitmapPixels {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    const uint8_t* bits = nullptr;
};

// One heap block that an image either owns or borrows from another image.
class ImageBuffer {
public:
    ImageBuffer() = default;
    ~ImageBuffer() { Reset(); }
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;
    ImageBuffer(ImageBuffer&& other) noexcept;
    ImageBuffer& operator=(ImageBuffer&& other) noexcept;

    // A new zero-filled owned block; false (and empty) when it cannot be allocated.
    bool Allocate(size_t bytes);
    // Uses another owner's block.
    void Borrow(uint8_t* block);
    // Frees an owned block; forgets a borrowed one.
    void Reset();
    uint8_t* Get() const { return data; }
    bool Owned() const { return owned; }
    explicit operator bool() const { return data != nullptr; }

private:
    uint8_t* data = nullptr;
    bool owned = false;
};

class Image {
public:
    // ---- Construction and lifetime -------------------------------------------------
    explicit Image(int32_t formatType = kImageFormatBmp);
    Image(int32_t width, int32_t height, int32_t bitCount, int32_t formatType);
    Image(const Image& source, bool copyPixels, bool copySelection, bool copyAlpha);
    Image(const char* path, int32_t formatType);
    Image(FILE* file, int32_t formatType);
    Image(ImageStream* stream, int32_t formatType);
    Image(const void* data, size_t size, int32_t formatType);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Back to the state of a new image of the given format (frees nothing: call on a fresh
    // object or after the buffers were released).
    void Initialize(int32_t formatType);
    // A new zero-filled DIB block; returns its address, or null (and no pixels) when the
    // size is negative or the block would pass 1 GiB. Drops the alpha and selection maps.
    uint8_t* Create(int32_t width, int32_t height, int32_t bitCount, int32_t formatType);
    bool Copy(const Image& source, bool copyPixels = true, bool copySelection = true,
              bool copyAlpha = true);
    void Assign(const Image& source) { Copy(source, true, true, true); }
    // Takes over the source's buffers, header and info; the source is left empty.
    void Transfer(Image& source);
    // Uses the source's buffers without owning them; the source must outlive this image.
    void ShareFrom(Image& source);
    void CopyInfo(const Image& source);

    // ---- Accessors -------------------------------------------------------------------
    bool IsValid() const { return static_cast<bool>(dib); }
    bool HasAlpha() const { return static_cast<bool>(alpha); }
    int32_t GetWidth() const { return header.width; }
    int32_t GetHeight() const { return header.height; }
    uint16_t GetBpp() const { return header.bitCount; }
    bool HasPalette() const { return header.clrUsed != 0; }
    uint32_t GetColorsUsed() const { return header.clrUsed; }
    uint8_t* GetBits() const;
    uint32_t GetPaletteSize() const { return header.clrUsed * 4; }
    uint32_t GetSize() const;
    RgbQuad* GetPalette() const;
    bool IsInside(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < header.width && y < header.height;
    }
    uint8_t* GetDib() const { return dib.Get(); }
    uint8_t* GetAlphaMap() const { return alpha.Get(); }
    uint8_t* GetSelection() const { return selection.Get(); }
    uint32_t GetRowBytes() const { return info.rowBytes; }
    const BitmapInfoHeader& GetHeader() const { return header; }
    ImageInfo& GetInfo() { return info; }
    const ImageInfo& GetInfo() const { return info; }

    int32_t GetFormatType() const { return info.formatType; }
    uint8_t GetColorType() const { return info.colorType; }
    const char* GetLastError() const { return info.lastError; }
    // Stores at most 255 characters of the text.
    void SetLastError(const char* text);
    int32_t GetTransparentIndex() const { return info.transparentIndex; }
    void SetTransparentIndex(int32_t index) { info.transparentIndex = index; }
    RgbQuad GetBackgroundColor() const { return info.backgroundColor; }
    void SetBackgroundColor(RgbQuad color) { info.backgroundColor = color; }
    uint8_t GetJpegQuality() const { return info.jpegQuality; }
    void SetJpegQuality(uint8_t quality) { info.jpegQuality = quality; }
    int32_t GetFrameToRead() const { return info.frameToRead; }
    void SetFrameToRead(int32_t frame) { info.frameToRead = frame; }
    int32_t GetFrameCount() const { return info.frameCount; }
    uint32_t GetFrameDelay() const { return info.frameDelay; }
    uint8_t GetAlphaMax() const { return info.alphaMax; }
    void SetAlphaMax(uint8_t value) { info.alphaMax = value; }
    int32_t GetXDpi() const { return info.dpiX; }
    int32_t GetYDpi() const { return info.dpiY; }
    void SetXDpi(int32_t dpi);
    void SetYDpi(int32_t dpi);

    // ---- Palette -------------------------------------------------------------------
    RgbQuad GetPaletteColor(uint8_t index) const;
    bool GetPaletteRgb(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) const;
    void SetPaletteColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t alphaValue = 0);
    void SetPaletteQuad(uint8_t index, RgbQuad color);
    void SetPaletteColorRef(uint8_t index, ColorRef color);
    void SetPalette(const RgbQuad* entries, uint32_t count);
    void SetPaletteTriplets(const uint8_t* rgb, uint32_t count);
    void SetPaletteChannels(uint32_t count, const uint8_t* red, const uint8_t* green,
                            const uint8_t* blue);
    void SetGrayPalette();
    bool IsGrayScale() const;
    void SwapIndex(uint8_t a, uint8_t b);
    uint8_t GetNearestIndex(RgbQuad color) const;
    bool HasPaletteAlpha() const;
    RgbQuad GetTransparentColor() const;

    // ---- Pixels ----------------------------------------------------------------------
    uint8_t GetPixelIndex(int32_t x, int32_t y) const;
    void SetPixelIndex(int32_t x, int32_t y, uint8_t index);
    RgbQuad GetPixelColor(int32_t x, int32_t y) const;
    void SetPixelColor(int32_t x, int32_t y, RgbQuad color);
    void SetPixelColorRef(int32_t x, int32_t y, ColorRef color);
    static RgbQuad ColorRefToQuad(ColorRef color);
    static ColorRef QuadToColorRef(RgbQuad color);
    // Exchanges bytes 0 and 2 of every 3-byte group in the first min(length, rowBytes) bytes
    // (24-bit images only).
    void SwapRedBlue(uint8_t* row, uint32_t length) const;
    // Fills a 24-bit image from 16- or 32-bit pixels (rows as many as the image has;
    // 16-bit source rows are ((width + 1) / 2) * 4 bytes, 32-bit rows width * 4). The source
    // may be the image's own pixel block.
    void ConvertBitFields(const uint8_t* source, uint32_t redMask, uint32_t greenMask,
                          uint32_t blueMask, uint8_t bitCount);
    void Fill(uint8_t value);

    // ---- Alpha map -------------------------------------------------------------------
    uint8_t* AlphaCreate();
    void AlphaDelete();
    void AlphaClear();
    void AlphaFill(uint8_t value);
    void AlphaInvert();
    bool AlphaCopy(const Image& source);
    void SetAlpha(int32_t x, int32_t y, uint8_t value);
    uint8_t GetAlpha(int32_t x, int32_t y) const;
    void ClearPaletteAlpha();

    // ---- Selection mask --------------------------------------------------------------
    bool SelectionCreate();
    void SelectionDelete();
    void SelectionClear();
    bool SelectionContains(int32_t x, int32_t y) const;
    void SelectionAddRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SelectionAddEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SelectionInvert();
    bool SelectionCopy(const Image& other);

    // ---- Loading and saving by format type -------------------------------------------
    bool Decode(ImageStream* stream, int32_t formatType);
    bool Encode(ImageStream* stream, int32_t formatType);
    bool EncodeMultipage(ImageStream* stream, Image** images, int32_t count, int32_t formatType);
    bool EncodeMultipageFile(FILE* file, Image** images, int32_t count, int32_t formatType);
    bool Load(const char* path, int32_t formatType);
    bool LoadWide(const char16_t* path, int32_t formatType);
    bool Save(const char* path, int32_t formatType);
    bool SaveWide(const char16_t* path, int32_t formatType);
    bool DecodeFile(FILE* file, int32_t formatType);
    bool EncodeFile(FILE* file, int32_t formatType);
    bool DecodeMemory(const void* data, size_t size, int32_t formatType);

    // ---- Conversion from a surface copy ----------------------------------------------
    // Replaces the image by a 24-bit BMP-type copy of the pixels (alpha dropped). A null
    // description leaves the image without pixels; an unusable one leaves the text
    // "GetDIBits failed".
    void CreateFromBitmap(const BitmapPixels* bitmap);

    // ---- Whole-image operations --------------------------------------------------------
    bool Flip();
    bool Mirror();
    bool RotateLeft(Image* destination = nullptr);
    bool RotateRight(Image* destination = nullptr);
    bool AlphaFlip();
    bool AlphaMirror();
    bool Negative();
    bool GrayScale();
    bool Rotate(float angle, Image* destination = nullptr);
    bool Resample(int32_t newWidth, int32_t newHeight, int32_t mode = 0);
    bool DecreaseBpp(uint32_t bitCount, bool errorDiffusion, const RgbQuad* palette = nullptr);
    bool Dither(int32_t method = 0);
    void SetStandardPalette();
    void BlendPalette(ColorRef color, int32_t percent);
    void FlattenAlpha();

protected:
    // Drops the pixels and both maps (after a failed decode).
    void ReleasePixels();
    // Pixel row y (0 = bottom) of an image holding pixels.
    uint8_t* Row(int32_t y) const { return info.bits + static_cast<size_t>(y) * info.rowBytes; }

    ImageBuffer dib;
    BitmapInfoHeader header;
    ImageInfo info;
    ImageBuffer selection;
    ImageBuffer alpha;
};
