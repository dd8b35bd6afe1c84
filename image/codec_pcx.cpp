/*
 * Reads PCX pictures into an Image; writing is refused. Decode checks the 128-byte header, picks
 * the picture depth from bits per pixel and plane count, then undoes the run-length coding one
 * scan line at a time, and a run may carry on into the next line. Eight-bit lines are copied
 * straight into picture rows, while narrower ones pass through PackedToPixels (one plane) or
 * LayersToPixels (several planes) into a buffer of palette indexes. The palette is read last, from
 * the header or from the block after the pixel data, so every pixel byte must be consumed first.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/codec_bmp.h"
#include "image/stream_bytes.h"
#include "platform/little_endian.h"

// Builds palette indexes from bit planes: pixel x takes bit (7 - x mod 8) of byte x/8 in each
// plane, and plane i supplies bit i of the index. For x = 10 the byte is 1 and the shift 5; bits
// 1, 0, 1, 1 from planes 0 to 3 give index 0b1101 = 13. The output must hold bytesPerLine * 8
// entries.
bool ImagePcx::LayersToPixels(uint8_t* output, const uint8_t* data, int32_t bytesPerLine,
                              int32_t layers, int32_t bitsPerPixel) {
    if (layers > 4) {
        SetLastError("Can't handle more than 4 planes");
        return false;
    }
    if (bitsPerPixel > 1) {
        SetLastError("Can't handle more than 1 bit per pixel");
        return false;
    }
    const int32_t count = bytesPerLine * 8;
    for (int32_t x = 0; x < count; ++x) {
        uint8_t index = 0;
        const int32_t shift = 7 - (x & 7);
        for (int32_t i = 0; i < layers; ++i) {
            const uint8_t bit = (data[static_cast<size_t>(i) * bytesPerLine + (x >> 3)] >> shift) & 1;
            index = static_cast<uint8_t>(index | (bit << i));
        }
        output[x] = index;
    }
    return true;
}

// Splits one plane of packed pixels into one index per byte, highest bits first: at 2 bits, 0xE4
// gives 3, 2, 1, 0. The output must hold bytesPerLine * 8 / bitsPerPixel entries.
bool ImagePcx::PackedToPixels(uint8_t* output, const uint8_t* data, int32_t bytesPerLine,
                              int32_t layers, int32_t bitsPerPixel) {
    if (layers > 1) {
        SetLastError("Can't handle packed pixels with more than 1 plane.");
        return false;
    }
    switch (bitsPerPixel) {
        case 8:
            std::memcpy(output, data, static_cast<size_t>(bytesPerLine));
            break;
        case 4:
            for (int32_t i = 0; i < bytesPerLine; ++i) {
                output[2 * i] = data[i] >> 4;
                output[2 * i + 1] = data[i] & 0x0F;
            }
            break;
        case 2:
            for (int32_t i = 0; i < bytesPerLine; ++i) {
                for (int32_t k = 0; k < 4; ++k) output[4 * i + k] = (data[i] >> (6 - 2 * k)) & 3;
            }
            break;
        case 1:
            for (int32_t i = 0; i < bytesPerLine; ++i) {
                for (int32_t k = 0; k < 8; ++k) output[8 * i + k] = (data[i] >> (7 - k)) & 1;
            }
            break;
        default:
            std::memset(output, 0, static_cast<size_t>(bytesPerLine));
            break;
    }
    return true;
}

bool ImagePcx::Decode(ImageStream* stream) {
    if (stream == nullptr) return false;
    const StreamBytes bytes(stream);
    FileReader reader = bytes.From(0);
    uint8_t head[128] = {};
    if (!reader.ReadBytes(head, sizeof(head))) {
        SetLastError("Can't read PCX image");
        return false;
    }
    // Header fields sit at fixed offsets: marker at byte 0 (must be 10), encoding at 2 (1 is
    // run-length), bits per pixel at 3, window corners at 4 to 11, the 16-colour palette at 16,
    // planes at 65 and bytes per plane line at 66.
    if (head[0] != 10) {
        SetLastError("Error: Not a PCX file");
        return false;
    }
    if (head[2] != 1) {
        SetLastError("PCX file has unknown encoding scheme");
        return false;
    }
    const int32_t bits = head[3];
    // Window corners are inclusive, so xmin 0 and xmax 639 give a width of 640.
    const int32_t width = LoadU16Le(head + 8) - LoadU16Le(head + 4) + 1;
    const int32_t height = LoadU16Le(head + 10) - LoadU16Le(head + 6) + 1;
    const int32_t layers = head[65];
    const int32_t bytesPerLine = LoadU16Le(head + 66);

    int32_t imageBits = 0;
    if (bits == 1) {
        if (layers > 4) {
            SetLastError("Can't handle image with more than 4 planes");
            return false;
        }
        // 3 planes of 1 bit are 8 colours: a 4-bit image like 4 planes.
        imageBits = layers == 1 || layers == 2 ? 1 : layers >= 3 ? 4 : 0;
    } else if ((bits == 2 || bits == 4 || bits == 8) && (layers == 1 || layers == 3)) {
        // Three planes of 2, 4 or 8 bits become a 24-bit picture; any other mix, or zero planes,
        // leaves imageBits 0 and is refused below.
        imageBits = layers == 1 ? bits : 24;
    }
    if (imageBits == 0) {
        SetLastError("Can't handle bits per pixel image with planes.");
        return false;
    }
    if (Create(width, height, imageBits, kImageFormatBmp) == nullptr) {
        SetLastError("Can't allocate memory");
        return false;
    }

    const size_t lineBytes = static_cast<size_t>(bytesPerLine) * layers;
    // One scan line holds every plane back to back, bytesPerLine bytes each.
    std::vector<uint8_t> line(lineBytes + 1);
    // Large enough for the 8 indexes per byte the converters write and for the width entries read
    // back below.
    std::vector<uint8_t> indexes(std::max<size_t>(static_cast<size_t>(bytesPerLine) * 8,
                                                  static_cast<size_t>(width)) + 1);
    // Pixel bytes still owed for the whole picture, so a run longer than what is left is caught
    // before it is copied.
    uint64_t expected = uint64_t{lineBytes} * static_cast<uint64_t>(height);
    bool converted = true;
    uint32_t runCount = 0;
    uint8_t runValue = 0;
    for (int32_t y = 0; y < height; ++y) {
        size_t filled = 0;
        while (filled < lineBytes) {
            // A run left over from the previous line is spent here before any new byte is read.
            if (runCount > 0) {
                const size_t n = std::min<size_t>(runCount, lineBytes - filled);
                std::memset(line.data() + filled, runValue, n);
                filled += n;
                runCount -= static_cast<uint32_t>(n);
                expected -= n;
                continue;
            }
            uint8_t code = 0;
            if (!reader.ReadU8(code)) {
                SetLastError("corrupted PCX");
                return false;
            }
            // A byte with both top bits set is a run: its low 6 bits are the count and the next
            // byte the value, so 0xC5 then 0x20 gives five 0x20 bytes; a count of 0 adds nothing.
            if ((code & 0xC0) == 0xC0) {
                runCount = code & 0x3F;
                if (runCount > expected) {
                    SetLastError("repeat count spans end of image");
                    return false;
                }
                if (!reader.ReadU8(runValue)) {
                    SetLastError("corrupted PCX");
                    return false;
                }
            } else {
                line[filled++] = code;
                --expected;
            }
        }
        // After a failed conversion the remaining lines are still decoded, so the reader ends
        // where the palette block begins.
        if (!converted) continue;
        // Scan line y is picture row y from the top.
        const int32_t row = height - 1 - y;
        // The planes hold red, green and blue; each picture pixel is stored as blue, green, red.
        if (layers == 3 && bits == 8) {
            uint8_t* out = Row(row);
            const int32_t n = std::min(width, bytesPerLine);
            for (int32_t x = 0; x < n; ++x) {
                out[3 * x] = line[2 * static_cast<size_t>(bytesPerLine) + x];
                out[3 * x + 1] = line[static_cast<size_t>(bytesPerLine) + x];
                out[3 * x + 2] = line[x];
            }
            continue;
        }
        if (layers == 1 && bits == 8) {
            std::memcpy(Row(row), line.data(), static_cast<size_t>(std::min(width, bytesPerLine)));
            continue;
        }
        std::fill(indexes.begin(), indexes.end(), uint8_t{0});
        converted = layers == 1
                        ? PackedToPixels(indexes.data(), line.data(), bytesPerLine, layers, bits)
                        : LayersToPixels(indexes.data(), line.data(), bytesPerLine, layers, bits);
        if (!converted) continue;
        for (int32_t x = 0; x < width; ++x) SetPixelIndex(x, row, indexes[x]);
    }

    // The palette starts as the 16 header colours; an 8-bit single-plane file replaces it with the
    // block that follows the pixel data after a marker byte of 12, and a 1-bit single-plane file
    // uses black and white.
    uint8_t colors[768] = {};
    std::memcpy(colors, head + 16, 48);
    if (bits == 8 && layers == 1) {
        uint8_t signature = 0;
        if (!reader.ReadU8(signature) || signature != 12) {
            SetLastError("bad color map signature");
            return false;
        }
        ReadUpTo(reader, colors, sizeof(colors));
    } else if (bits == 1 && layers == 1) {
        std::memset(colors, 0, 3);
        std::memset(colors + 3, 255, 3);
    }
    // Only header.clrUsed entries are copied, each with reserved set to 0.
    for (uint32_t i = 0; i < header.clrUsed; ++i) {
        SetPaletteColor(static_cast<uint8_t>(i), colors[3 * i], colors[3 * i + 1],
                        colors[3 * i + 2], 0);
    }
    // A conversion error left its own text; the data and palette errors come first.
    return converted;
}

// Writing PCX always fails and leaves an error text.
bool ImagePcx::Encode(ImageStream*) {
    SetLastError("Save PCX unsupported");
    return false;
}
