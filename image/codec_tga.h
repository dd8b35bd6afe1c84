#pragma once
// Truevision TGA: 18-byte header, optional id and colour map, raw or run-length rows.

#include <cstddef>
#include <cstdint>

#include "image/image.h"

class ImageStream;
class FileReader;

// The pixel rows of a complete, uncompressed 32-bit true-colour TGA file without colour map whose
// rows run left to right: four bytes (blue, green, red, alpha) a pixel, width x height pixels.
struct TgaRaw32 {
    int32_t width = 0;
    int32_t height = 0;
    bool topFirst = false;  // the first row in the file is the top row
    const uint8_t* pixels = nullptr;
};
// True, with the rows in `out`, when the bytes are such a file of at least one pixel and every
// row is present; these decode without fail into a 24-bit image with an alpha map.
bool FindTgaRaw32(const uint8_t* data, size_t size, TgaRaw32* out);

class ImageTga : public Image {
public:
    ImageTga() : Image(kImageFormatTga) {}

    bool Decode(ImageStream* stream);
    bool Encode(ImageStream* stream);

private:
    struct Header {
        uint8_t idLength = 0;
        uint8_t colorMapType = 0;
        uint8_t imageType = 0;
        uint16_t colorMapFirst = 0;
        uint16_t colorMapLength = 0;
        uint8_t colorMapEntrySize = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        uint8_t pixelDepth = 0;
        uint8_t descriptor = 0;
    };
    // A run-length packet whose pixels are not all used yet; it continues on the next row.
    struct RlePacket {
        uint32_t remaining = 0;
        bool isRun = false;
        uint8_t value[4] = {};
    };

    void ReadColorMap(FileReader& reader, const Header& header);
    // Reads `count` raw pixels into image row `row` from column `column`.
    void ReadRawPixels(int32_t column, const Header& header, FileReader& reader,
                       int32_t count, int32_t row);
    // False when the data ended at a packet header of this row.
    bool DecodeRleRow(const Header& header, FileReader& reader, int32_t width, int32_t row,
                      RlePacket& packet);
    // Stores `count` 32-bit pixels read `step` bytes apart (0 repeats one) from column on.
    void StoreRun32(const uint8_t* source, size_t step, size_t count, int32_t column, int32_t row);
    void StorePixel(const uint8_t* value, uint8_t depth, int32_t column, int32_t row);
};
