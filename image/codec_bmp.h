#pragma once
// Windows bitmaps (BMP), Windows icons (ICO) and ZSoft PCX.

#include <cstdint>

#include "image/image.h"

class FileReader;
class ImageStream;

class ImageBmp : public Image {
public:
    ImageBmp() : Image(kImageFormatBmp) {}

    bool Decode(ImageStream* stream);
    bool Encode(ImageStream* stream);
    // Reads a 40-byte info header (or a 12-byte core header, widened) into `infoHeader`.
    bool ReadBitmapInfo(ImageStream* stream, BitmapInfoHeader* infoHeader);

private:
    bool ReadBitmapInfo(FileReader& reader, BitmapInfoHeader* infoHeader);
    // Run-length pixels of 8 (RLE8) or 4 (RLE4) bits.
    void DecodeRle(FileReader& reader, int32_t bitsPerPixel);
    void ReverseRows();
};

class ImageIco : public Image {
public:
    ImageIco() : Image(kImageFormatIco) {}

    bool Decode(ImageStream* stream);
    bool Encode(ImageStream* stream);
};

class ImagePcx : public Image {
public:
    ImagePcx() : Image(kImageFormatPcx) {}

    bool Decode(ImageStream* stream);
    bool Encode(ImageStream* stream);
    // One palette index per output byte from `layers` planes of 1 bit (index bit i from
    // plane i); the planes lie one after another, `bytesPerLine` bytes each. Writes
    // bytesPerLine * 8 indexes.
    bool LayersToPixels(uint8_t* output, const uint8_t* data, int32_t bytesPerLine,
                        int32_t layers, int32_t bitsPerPixel);
    // One palette index per output byte from a single plane of packed 1-, 2-, 4- or 8-bit
    // pixels (most significant first). Writes bytesPerLine * 8 / bitsPerPixel indexes.
    bool PackedToPixels(uint8_t* output, const uint8_t* data, int32_t bytesPerLine,
                        int32_t layers, int32_t bitsPerPixel);
};
