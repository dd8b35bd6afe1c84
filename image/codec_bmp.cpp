/*
 * Reads and writes BMP and ICO images through an ImageStream. ImageBmp::Decode reads the 14-byte
 * file header, or takes the stream as a bare DIB when the "BM" type is missing. It then reads the
 * info header with ReadBitmapInfo, creates the image and fills its palette and pixel rows: plain
 * rows are copied, RLE rows go through DecodeRle, and 16- and 32-bit pixels go through
 * ConvertBitFields. Rows from a top-down source are flipped afterwards by ReverseRows.
 * ImageBmp::Encode writes a file header in front of the image's DIB block. ImageIco decodes the
 * one directory entry named by info.frameToRead and turns its AND mask into alpha; its encoder
 * writes a single-entry icon of at most 8 bits and 255 by 255 pixels.
 */
#include "image/codec_bmp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "image/image_stream.h"
#include "image/stream_bytes.h"
#include "platform/little_endian.h"

namespace {

constexpr uint16_t kBmpType = 0x4D42;  // "BM"
// Caps the temporary buffer used for 32-bit pixels at 1 GiB.
constexpr uint64_t kMaxTemporaryBytes = uint64_t{1} << 30;

bool WriteAll(ImageStream* stream, const void* data, size_t bytes) {
    // A zero-byte write succeeds without touching the stream; otherwise the stream must report one
    // whole item of `bytes` written.
    return bytes == 0 || stream->Write(data, bytes, 1) == 1;
}

int32_t DpiFromPelsPerMeter(int32_t pels) {
    // There are 0.0254 metres to an inch, so 2835 pels per metre gives floor(72.009 + 0.5) = 72
    // dpi.
    return static_cast<int32_t>(std::floor(pels * 0.0254 + 0.5));  // |pels| * 0.0254 fits
}

}  // namespace

// ---- BMP --------------------------------------------------------------------------------

bool ImageBmp::ReadBitmapInfo(ImageStream* stream, BitmapInfoHeader* infoHeader) {
    if (stream == nullptr || infoHeader == nullptr) return false;
    StreamBytes bytes(stream);
    FileReader reader = bytes.From(0);
    return ReadBitmapInfo(reader, infoHeader);
}

bool ImageBmp::ReadBitmapInfo(FileReader& reader, BitmapInfoHeader* infoHeader) {
    uint32_t size = 0;
    // The first field is the header's own size, which chooses between the 12-byte core layout and
    // the 40-byte or longer layouts.
    if (!reader.ReadU32(size)) return false;
    // The whole header is taken, whatever its size; the fields past the first 40 bytes are not used.
    FileReader fields = reader.Child(size < 4 ? 0 : size - 4);
    BitmapInfoHeader h;
    if (size == 12) {
        // OS/2 core header: 16-bit width and height, layers, bit count.
        uint16_t width = 0;
        uint16_t height = 0;
        if (!fields.ReadU16(width) || !fields.ReadU16(height) || !fields.ReadU16(h.planes) ||
            !fields.ReadU16(h.bitCount)) {
            return false;
        }
        h.size = 12;
        h.width = width;
        h.height = height;
    } else {
        // Sizes other than 12 must be at least 40; a 20-byte header, for example, is refused.
        if (size < 40) return false;
        h.size = size;
        if (!fields.ReadI32(h.width) || !fields.ReadI32(h.height) || !fields.ReadU16(h.planes) ||
            !fields.ReadU16(h.bitCount) || !fields.ReadU32(h.compression) ||
            !fields.ReadU32(h.sizeImage) || !fields.ReadI32(h.xPelsPerMeter) ||
            !fields.ReadI32(h.yPelsPerMeter) || !fields.ReadU32(h.clrUsed) ||
            !fields.ReadU32(h.clrImportant)) {
            return false;
        }
    }
    // A zero image size, always the case for a core header, is computed from rows padded to 4
    // bytes: 24 bits by width 5 gives (120 + 31) / 8 = 18, rounded down to a multiple of 4, which
    // is 16 bytes a row.
    if (h.sizeImage == 0) {
        const int64_t rowBytes = ((int64_t{h.bitCount} * h.width + 31) / 8) & ~int64_t{3};
        const int64_t rows = std::abs(int64_t{h.height});
        const int64_t total = rowBytes * rows;
        // A negative width or a product beyond 32 bits saturates to the largest uint32_t.
        h.sizeImage = total < 0 || total > std::numeric_limits<uint32_t>::max()
                          ? std::numeric_limits<uint32_t>::max()
                          : static_cast<uint32_t>(total);
    }
    // Palettized files that give no colour count get the full palette: 16 entries for 4 bits, 256
    // for 8.
    if (h.clrUsed == 0 && h.bitCount <= 8) h.clrUsed = 1u << h.bitCount;
    *infoHeader = h;
    return true;
}

void ImageBmp::ReverseRows() {
    // Swaps row b with row height-1-b up to the middle; for a height of 5 the pairs are (0,4) and
    // (1,3), and row 2 stays.
    for (int32_t top = header.height - 1, bottom = 0; bottom < top; ++bottom, --top) {
        std::swap_ranges(Row(bottom), Row(bottom) + info.rowBytes, Row(top));
    }
}

void ImageBmp::DecodeRle(FileReader& reader, int32_t bitsPerPixel) {
    // RLE8 holds one pixel a byte; RLE4 two, the high nibble first.
    const int32_t perByte = bitsPerPixel == 4 ? 2 : 1;
    // The width is also limited to what a row buffer holds, so put never writes past a row.
    const int64_t width = std::min<int64_t>(header.width, int64_t{info.rowBytes} * perByte);
    const int64_t height = header.height;
    int64_t x = 0;
    int64_t y = 0;
    auto pixel = [perByte](uint8_t byte, int64_t i) -> uint8_t {
        if (perByte == 1) return byte;
        return (i & 1) ? (byte & 0x0F) : (byte >> 4);
    };
    auto put = [&](int64_t column, uint8_t value) {
        // Pixels outside the image are dropped, so runs and deltas that overshoot cannot write out
        // of bounds.
        if (column < 0 || column >= width || y < 0 || y >= height) return;
        uint8_t* row = Row(static_cast<int32_t>(y));
        if (perByte == 1) {
            row[column] = value;
            return;
        }
        // Two pixels share a byte: an even column takes the high nibble and an odd column the low
        // nibble.
        uint8_t& byte = row[column >> 1];
        if (column & 1) {
            byte = static_cast<uint8_t>((byte & 0xF0) | (value & 0x0F));
        } else {
            byte = static_cast<uint8_t>((byte & 0x0F) | (value << 4));
        }
    };
    uint8_t pair[2];
    // Decoding stops at the end of the data or once every row is filled.
    while (y < height && reader.ReadBytes(pair, 2)) {
        if (pair[0] > 0) {
            // An encoded run: pair[0] pixels from the value byte.
            for (int64_t i = 0; i < pair[0]; ++i) put(x + i, pixel(pair[1], i));
            // In RLE4 the run (3, 0x12) writes the pixels 1, 2, 1.
            x += pair[0];
            continue;
        }
        switch (pair[1]) {
            // End of line: back to column 0 of the next row.
            case 0:
                x = 0;
                ++y;
                break;
            // End of bitmap.
            case 1:
                return;
            // Delta: two unsigned bytes move the position right and down a number of rows.
            case 2: {
                uint8_t step[2];
                if (!reader.ReadBytes(step, 2)) return;
                x += step[0];
                y += step[1];
                break;
            }
            default: {
                // An absolute run of n pixels, padded to an even byte count.
                const uint32_t n = pair[1];
                // Bytes that hold the run: in RLE4, 5 pixels take 3 bytes, and one padding byte
                // follows.
                const uint32_t runBytes = (n + perByte - 1) / perByte;
                // n is at most 255, so the run never needs more than 255 bytes.
                uint8_t run[256];
                const size_t got = ReadUpTo(reader, run, runBytes);
                for (uint32_t i = 0; i < n && i / perByte < got; ++i) {
                    put(x + i, pixel(run[i / perByte], i));
                }
                // A short read ends decoding after drawing the pixels that did arrive.
                if (got < runBytes) return;
                x += n;
                if (runBytes & 1) reader.Skip(1);
                break;
            }
        }
    }
}

bool ImageBmp::Decode(ImageStream* stream) {
    if (stream == nullptr) return false;
    // Offsets count from the stream's position.
    const StreamBytes bytes(stream);
    FileReader file = bytes.From(0);
    uint16_t type = 0;
    uint32_t dataOffset = 0;
    {
        // The 14-byte file header holds the type, the file size, a reserved field and the pixel
        // offset; a stream too short for it is refused.
        FileReader fileHeader = file.Child(14);
        uint32_t fileSize = 0;
        uint32_t reserved = 0;
        if (!fileHeader.ReadU16(type) || !fileHeader.ReadU32(fileSize) ||
            !fileHeader.ReadU32(reserved) || !fileHeader.ReadU32(dataOffset)) {
            SetLastError("Not a BMP");
            return false;
        }
    }
    uint64_t infoStart = 14;
    if (type != kBmpType) {
        // A bare DIB: the info header comes first.
        dataOffset = 0;
        infoStart = 0;
        file = bytes.From(0);
    }
    BitmapInfoHeader bih;
    if (!ReadBitmapInfo(file, &bih)) {
        SetLastError("Error reading BMP info");
        return false;
    }
    // Core headers store 3-byte colour entries, the others 4 bytes.
    const bool core = bih.size == 12;
    const uint32_t compression = bih.compression;
    const uint16_t bitCount = bih.bitCount;

    // Top-down rows (negative height) only where the pixels are stored plainly.
    const bool topDown = bih.height < 0 && (compression == 0 || compression == 3);
    int32_t rows = bih.height;
    // INT32_MIN has no positive counterpart, so it becomes -1 and is passed to Create as it is.
    if (topDown) rows = bih.height == std::numeric_limits<int32_t>::min() ? -1 : -bih.height;
    if (Create(bih.width, rows, bitCount, kImageFormatBmp) == nullptr) {
        SetLastError("Can't allocate memory");
        return false;
    }
    SetXDpi(DpiFromPelsPerMeter(bih.xPelsPerMeter));
    SetYDpi(DpiFromPelsPerMeter(bih.yPelsPerMeter));

    // 5-5-5 masks serve 16-bit files that give no bit fields.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (compression == 3 && (bitCount == 16 || bitCount == 32)) {
        // The masks follow the first 40 bytes of the info header: behind a 40-byte header,
        // inside a longer one.
        FileReader maskReader = bytes.From(infoStart + 40);
        uint32_t read[3] = {};
        // The masks are replaced only when all three were read.
        if (maskReader.ReadU32(read[0]) && maskReader.ReadU32(read[1]) &&
            maskReader.ReadU32(read[2])) {
            std::copy(read, read + 3, masks);
        }
        // Behind a 40-byte header the masks sit where the colour table would begin, so the main
        // reader passes over their 12 bytes.
        if (bih.size == 40) file.Skip(12);
    }

    // The colour table starts behind the whole info header.
    const uint32_t entryBytes = core ? 3 : 4;
    if (HasPalette()) {
        const uint32_t fileColors = bih.clrUsed;
        // The count read is the smallest of the file's count, the image's palette and 2 to the bit
        // count: an 8-bit file claiming 300 colours reads at most 256 entries.
        const uint32_t n = std::min({fileColors, header.clrUsed,
                                     bitCount < 32 ? (1u << bitCount) : header.clrUsed});
        std::vector<uint8_t> raw(static_cast<size_t>(n) * entryBytes);
        // A short read keeps only the whole entries that arrived.
        const size_t got = ReadUpTo(file, raw.data(), raw.size()) / entryBytes;
        RgbQuad* palette = GetPalette();
        for (size_t i = 0; i < got; ++i) {
            palette[i] = RgbQuad{raw[i * entryBytes], raw[i * entryBytes + 1],
                                 raw[i * entryBytes + 2], 0};
            if (!core) palette[i].reserved = raw[i * entryBytes + 3];
        }
        // File entries beyond that count are skipped so that the reader reaches the pixels.
        if (fileColors > n) file.Skip(uint64_t{fileColors - n} * entryBytes);
    } else if (bih.clrUsed != 0 && dataOffset == 0) {
        // With no palette in the image and no pixel offset, the file's colour entries must still
        // be passed over to reach the pixels.
        file.Skip(uint64_t{bih.clrUsed} * entryBytes);
    }
    // An explicit pixel offset wins; otherwise reading goes on where the header and colour table
    // ended.
    FileReader pixels = dataOffset != 0 ? bytes.From(dataOffset) : std::move(file);

    // The image's pixel buffer size; every plain read below is capped by it so that the buffer is
    // never overrun.
    const uint64_t blockBytes = uint64_t{info.rowBytes} * header.height;
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
            if (compression == 0) {
                ReadUpTo(pixels, info.bits, std::min<uint64_t>(bih.sizeImage, blockBytes));
                if (topDown) ReverseRows();
            } else if (compression == 1 || compression == 2) {
                // Compression 1 is RLE8 and compression 2 is RLE4.
                DecodeRle(pixels, compression == 1 ? 8 : 4);
            } else {
                SetLastError("compression type not supported");
                return false;
            }
            break;
        case 24:
            if (compression != 0) {
                SetLastError("unknown compression");
                return false;
            }
            ReadUpTo(pixels, info.bits, std::min<uint64_t>(bih.sizeImage, blockBytes));
            if (topDown) ReverseRows();
            break;
        case 16: {
            if (compression != 3) {
                masks[0] = 0x7C00;
                masks[1] = 0x03E0;
                masks[2] = 0x001F;
            }
            // Two bytes a pixel with rows padded to 4 bytes: a width of 3 reads 8 bytes a row.
            const uint64_t count = uint64_t((header.width + 1) / 2) * 4 * header.height;
            ReadUpTo(pixels, info.bits, std::min(count, blockBytes));
            // The 16-bit pixels are converted in place in the image's own buffer.
            ConvertBitFields(info.bits, masks[0], masks[1], masks[2], 16);
            if (topDown) ReverseRows();
            break;
        }
        case 32: {
            if (compression != 3) {
                SetLastError("unknown compression");
                return false;
            }
            // 32-bit pixels are read into a separate buffer, since four bytes a pixel need not fit
            // the image's rows before ConvertBitFields turns them into image pixels.
            const uint64_t count = uint64_t{4} * static_cast<uint32_t>(header.width) *
                                   static_cast<uint32_t>(header.height);
            // calloc zeroes the buffer, so pixels missing from a short stream are converted from
            // zeros.
            uint8_t* wide = count > kMaxTemporaryBytes
                                ? nullptr
                                : static_cast<uint8_t*>(std::calloc(count + 1, 1));
            if (wide == nullptr) {
                SetLastError("can't allocate memory");
                return false;
            }
            ReadUpTo(pixels, wide, count);
            ConvertBitFields(wide, masks[0], masks[1], masks[2], 32);
            std::free(wide);
            if (topDown) ReverseRows();
            break;
        }
        default:
            // Any other bit count keeps the created image without reading pixels, and Decode still
            // reports success.
            break;
    }
    return true;
}

bool ImageBmp::Encode(ImageStream* stream) {
    if (stream == nullptr || !IsValid()) return false;
    uint8_t fileHeader[14] = {};
    StoreU16Le(fileHeader, kBmpType);
    // The file size is the DIB block plus this 14-byte header; the reserved bytes stay zero.
    StoreU32Le(fileHeader + 2, GetSize() + 14);
    // The pixels start behind the file header, the info header and the palette.
    StoreU32Le(fileHeader + 10, 14 + kBitmapInfoHeaderSize + GetPaletteSize());
    // The current header is copied over the start of the DIB block, so the written info header
    // matches the image's fields.
    std::memcpy(dib.Get(), &header, sizeof(header));
    return WriteAll(stream, fileHeader, sizeof(fileHeader)) &&
           WriteAll(stream, dib.Get(), GetSize());
}

// ---- ICO --------------------------------------------------------------------------------

bool ImageIco::Decode(ImageStream* stream) {
    if (stream == nullptr) return false;
    const StreamBytes bytes(stream);
    FileReader file = bytes.From(0);
    uint16_t reserved = 0;
    uint16_t type = 0;
    uint16_t count = 0;
    if (!file.ReadU16(reserved) || !file.ReadU16(type) || !file.ReadU16(count)) return false;
    // Reserved must be 0 and type 1, the icon type.
    if (reserved != 0 || type != 1) return false;
    info.frameCount = count;
    // Every directory entry must be there, 16 bytes each.
    if (count == 0 || file.Remaining() < uint64_t{count} * 16) return false;
    // frameToRead must name an existing entry; info.frameCount is set beforehand, so a caller
    // still learns the count on this failure.
    if (info.frameToRead < 0 || info.frameToRead >= count) return false;
    FileReader entry = file.Child(uint64_t{count} * 16);
    // Skips to the chosen 16-byte directory entry.
    entry.Skip(static_cast<uint64_t>(info.frameToRead) * 16);
    uint8_t size[4] = {};
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;
    if (!entry.ReadBytes(size, sizeof(size)) || !entry.ReadU16(planes) || !entry.ReadU16(bitCount) ||
        !entry.ReadU32(dataSize) || !entry.ReadU32(dataOffset)) {
        return false;
    }
    const int32_t width = size[0];
    const int32_t height = size[1];
    const uint8_t colors = size[2];
    // The entry's colour count picks the depth: 0 means 8 bits, 2 or fewer 1 bit, 16 or fewer 4
    // bits.
    const int32_t bits = colors == 0 ? 8 : colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
    if (Create(width, height, bits, kImageFormatIco) == nullptr) {
        SetLastError("Can't allocate memory");
        return false;
    }
    // The icon's own 40-byte info header is passed over, not read.
    FileReader data = bytes.From(uint64_t{dataOffset} + 40);
    // One 4-byte RgbQuad per palette entry of the created image.
    std::vector<RgbQuad> palette(header.clrUsed);
    const size_t gotColors =
        ReadUpTo(data, palette.data(), palette.size() * sizeof(RgbQuad)) / sizeof(RgbQuad);
    SetPalette(palette.data(), static_cast<uint32_t>(gotColors));
    // The pixel rows follow the palette.
    ReadUpTo(data, info.bits, uint64_t{info.rowBytes} * header.height);

    // The AND mask has 1 bit a pixel with rows padded to 32 bits: a width of 20 gives 4 bytes a
    // row.
    const size_t maskRow = static_cast<size_t>((width + 31) / 32) * 4;
    std::vector<uint8_t> mask(maskRow * height);
    ReadUpTo(data, mask.data(), mask.size());
    // Without an alpha channel the image is returned with its pixels only.
    if (AlphaCreate() == nullptr) return true;
    bool anySet = false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* line = mask.data() + static_cast<size_t>(y) * maskRow;
        for (int32_t x = 0; x < width; ++x) {
            // Bit 7 holds the leftmost pixel; a clear bit marks an opaque pixel, which gets alpha
            // 255.
            if ((line[x >> 3] >> (7 - (x & 7))) & 1) {
                anySet = true;
            } else {
                SetAlpha(x, y, 255);
            }
        }
    }
    // A mask with no bit set marks every pixel opaque, so the alpha channel is dropped.
    if (!anySet) AlphaDelete();
    return true;
}

bool ImageIco::Encode(ImageStream* stream) {
    if (stream == nullptr) return false;
    // A directory entry stores width and height in one byte each, and only palettized depths are
    // written.
    if (header.bitCount > 8 || header.width > 255 || header.height > 255) {
        SetLastError("Can't save this image as icon");
        return false;
    }
    if (!IsValid() || !HasPalette()) return false;
    const int32_t width = header.width;
    const int32_t height = header.height;
    const uint32_t maskRow = static_cast<uint32_t>((width + 31) / 32) * 4;
    const uint32_t maskSize = maskRow * static_cast<uint32_t>(height);
    const uint32_t pixelBytes = info.rowBytes * static_cast<uint32_t>(height);

    // A 6-byte directory header, one 16-byte entry and the 40-byte info header, all zero unless
    // set below.
    uint8_t head[6 + 16 + 40] = {};
    // Type 1 (icon) and an entry count of 1.
    StoreU16Le(head + 2, 1);
    StoreU16Le(head + 4, 1);
    uint8_t* entry = head + 6;
    entry[0] = static_cast<uint8_t>(width);
    entry[1] = static_cast<uint8_t>(height);
    // Only the low byte fits, so a 256-colour palette is written as 0.
    entry[2] = static_cast<uint8_t>(header.clrUsed & 0xFF);
    StoreU16Le(entry + 4, 1);
    StoreU16Le(entry + 6, header.bitCount);
    // The entry's data size: info header, palette, pixel rows and mask.
    StoreU32Le(entry + 8, 40 + GetPaletteSize() + pixelBytes + maskSize);
    // The data starts at byte 22, straight after the header and the single entry.
    StoreU32Le(entry + 12, 22);
    uint8_t* bih = head + 22;
    StoreU32Le(bih, 40);
    StoreU32Le(bih + 4, static_cast<uint32_t>(width));
    // The info header's height counts the pixel rows and the mask rows together, hence twice the
    // height.
    StoreU32Le(bih + 8, static_cast<uint32_t>(height) * 2);
    StoreU16Le(bih + 12, 1);
    StoreU16Le(bih + 14, header.bitCount);

    std::vector<uint8_t> mask(maskSize);
    const bool paletteAlpha = HasPaletteAlpha();
    const RgbQuad transparent = GetTransparentColor();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const RgbQuad color = GetPixelColor(x, y);
            // A pixel goes into the mask when its palette alpha is 0, or when a transparent index
            // is set and its colour matches the transparent colour.
            const bool clear = (paletteAlpha && color.reserved == 0) ||
                               (info.transparentIndex != -1 && color == transparent);
            // Mask bits are set leftmost pixel first, from bit 7 downwards.
            if (clear) mask[static_cast<size_t>(y) * maskRow + (x >> 3)] |= 0x80 >> (x & 7);
        }
    }
    return WriteAll(stream, head, sizeof(head)) &&
           WriteAll(stream, GetPalette(), GetPaletteSize()) &&
           WriteAll(stream, info.bits, pixelBytes) && WriteAll(stream, mask.data(), mask.size());
}
