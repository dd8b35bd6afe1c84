#include "image/codec_bmp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "image/image_stream.h"
#include "image/stream_reader.h"

namespace {

constexpr uint16_t kBmpType = 0x4D42;  // "BM"
constexpr uint64_t kMaxTemporaryBytes = uint64_t{1} << 30;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void PutU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}

bool WriteAll(ImageStream* stream, const void* data, size_t bytes) {
    return bytes == 0 || stream->Write(data, bytes, 1) == 1;
}

// Reads up to `bytes` bytes (stopping at the end of the data) into `out`.
void ReadUpTo(ImageStream* stream, uint8_t* out, uint64_t bytes) {
    while (bytes > 0) {
        const auto chunk = static_cast<size_t>(std::min<uint64_t>(bytes, 1u << 20));
        const size_t got = stream->Read(out, 1, chunk);
        if (got == 0) return;
        out += got;
        bytes -= got;
    }
}

int32_t DpiFromPelsPerMeter(int32_t pels) {
    return static_cast<int32_t>(std::floor(pels * 0.0254 + 0.5));  // |pels| * 0.0254 fits
}

}  // namespace

// ---- BMP --------------------------------------------------------------------------------

bool ImageBmp::ReadBitmapInfo(ImageStream* stream, BitmapInfoHeader* infoHeader) {
    if (stream == nullptr || infoHeader == nullptr) return false;
    uint8_t raw[40] = {};
    if (stream->Read(raw, 4, 1) != 1) return false;
    const uint32_t size = U32(raw);
    BitmapInfoHeader h;
    if (size == 12) {
        // OS/2 core header: 16-bit width and height, layers, bit count.
        if (stream->Read(raw + 4, 8, 1) != 1) return false;
        h.size = 12;
        h.width = U16(raw + 4);
        h.height = U16(raw + 6);
        h.planes = U16(raw + 8);
        h.bitCount = U16(raw + 10);
    } else {
        if (size < 40 || stream->Read(raw + 4, 36, 1) != 1) return false;
        h.size = size;
        h.width = static_cast<int32_t>(U32(raw + 4));
        h.height = static_cast<int32_t>(U32(raw + 8));
        h.planes = U16(raw + 12);
        h.bitCount = U16(raw + 14);
        h.compression = U32(raw + 16);
        h.sizeImage = U32(raw + 20);
        h.xPelsPerMeter = static_cast<int32_t>(U32(raw + 24));
        h.yPelsPerMeter = static_cast<int32_t>(U32(raw + 28));
        h.clrUsed = U32(raw + 32);
        h.clrImportant = U32(raw + 36);
    }
    if (h.sizeImage == 0) {
        const int64_t rowBytes = ((int64_t{h.bitCount} * h.width + 31) / 8) & ~int64_t{3};
        const int64_t rows = std::abs(int64_t{h.height});
        const int64_t total = rowBytes * rows;
        h.sizeImage = total < 0 || total > std::numeric_limits<uint32_t>::max()
                          ? std::numeric_limits<uint32_t>::max()
                          : static_cast<uint32_t>(total);
    }
    if (h.clrUsed == 0 && h.bitCount <= 8) h.clrUsed = 1u << h.bitCount;
    *infoHeader = h;
    return true;
}

void ImageBmp::ReverseRows() {
    for (int32_t top = header.height - 1, bottom = 0; bottom < top; ++bottom, --top) {
        std::swap_ranges(Row(bottom), Row(bottom) + info.rowBytes, Row(top));
    }
}

void ImageBmp::DecodeRle8(StreamReader& reader) {
    const int64_t width = std::min<int64_t>(header.width, info.rowBytes);
    const int64_t height = header.height;
    int64_t x = 0;
    int64_t y = 0;
    auto put = [&](int64_t column, uint8_t value) {
        if (column >= 0 && column < width && y >= 0 && y < height) {
            Row(static_cast<int32_t>(y))[column] = value;
        }
    };
    uint8_t pair[2];
    while (y < height && reader.Read(pair, 2) == 2) {
        if (pair[0] > 0) {
            for (int64_t i = 0; i < pair[0]; ++i) put(x + i, pair[1]);
            x += pair[0];
            continue;
        }
        switch (pair[1]) {
            case 0:
                x = 0;
                ++y;
                break;
            case 1:
                return;
            case 2: {
                uint8_t step[2];
                if (reader.Read(step, 2) != 2) return;
                x += step[0];
                y += step[1];
                break;
            }
            default: {
                const uint32_t n = pair[1];
                uint8_t run[256];
                const size_t got = reader.Read(run, n);
                for (size_t i = 0; i < got; ++i) put(x + static_cast<int64_t>(i), run[i]);
                if (got < n) return;
                x += n;
                if (n & 1) reader.Skip(1);
                break;
            }
        }
    }
}

void ImageBmp::DecodeRle4(StreamReader& reader) {
    const int64_t width = std::min<int64_t>(header.width, int64_t{info.rowBytes} * 2);
    const int64_t height = header.height;
    int64_t x = 0;
    int64_t y = 0;
    auto put = [&](int64_t column, uint8_t nibble) {
        if (column < 0 || column >= width || y < 0 || y >= height) return;
        uint8_t& byte = Row(static_cast<int32_t>(y))[column >> 1];
        if (column & 1) {
            byte = static_cast<uint8_t>((byte & 0xF0) | (nibble & 0x0F));
        } else {
            byte = static_cast<uint8_t>((byte & 0x0F) | (nibble << 4));
        }
    };
    uint8_t pair[2];
    while (y < height && reader.Read(pair, 2) == 2) {
        if (pair[0] > 0) {
            for (int64_t i = 0; i < pair[0]; ++i) {
                put(x + i, (i & 1) ? (pair[1] & 0x0F) : (pair[1] >> 4));
            }
            x += pair[0];
            continue;
        }
        switch (pair[1]) {
            case 0:
                x = 0;
                ++y;
                break;
            case 1:
                return;
            case 2: {
                uint8_t step[2];
                if (reader.Read(step, 2) != 2) return;
                x += step[0];
                y += step[1];
                break;
            }
            default: {
                const uint32_t n = pair[1];
                const uint32_t bytes = (n + 1) / 2;
                uint8_t run[128];
                const size_t got = reader.Read(run, bytes);
                for (uint32_t i = 0; i < n && i / 2 < got; ++i) {
                    put(x + i, (i & 1) ? (run[i / 2] & 0x0F) : (run[i / 2] >> 4));
                }
                if (got < bytes) return;
                x += n;
                if (bytes & 1) reader.Skip(1);
                break;
            }
        }
    }
}

bool ImageBmp::Decode(ImageStream* stream) {
    if (stream == nullptr) return false;
    const int64_t base = std::max<int64_t>(stream->Tell(), 0);
    uint8_t fileHeader[14] = {};
    if (stream->Read(fileHeader, sizeof(fileHeader), 1) != 1) {
        SetLastError("Not a BMP");
        return false;
    }
    uint32_t dataOffset = U32(fileHeader + 10);
    int64_t fileHeaderBytes = 14;
    if (U16(fileHeader) != kBmpType) {
        // A bare DIB: the info header comes first.
        dataOffset = 0;
        fileHeaderBytes = 0;
        stream->Seek(base, 0);
    }
    BitmapInfoHeader bih;
    if (!ReadBitmapInfo(stream, &bih)) {
        SetLastError("Error reading BMP info");
        return false;
    }
    const bool core = bih.size == 12;
    const uint32_t compression = bih.compression;
    const uint16_t bitCount = bih.bitCount;

    // Top-down rows (negative height) only where the pixels are stored plainly.
    const bool topDown = bih.height < 0 && (compression == 0 || compression == 3);
    int32_t rows = bih.height;
    if (topDown) rows = bih.height == std::numeric_limits<int32_t>::min() ? -1 : -bih.height;
    if (Create(bih.width, rows, bitCount, kImageFormatBmp) == nullptr) {
        SetLastError("Can't allocate memory");
        return false;
    }
    SetXDpi(DpiFromPelsPerMeter(bih.xPelsPerMeter));
    SetYDpi(DpiFromPelsPerMeter(bih.yPelsPerMeter));

    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    int64_t headerEnd = base + fileHeaderBytes + bih.size;
    if (compression == 3 && (bitCount == 16 || bitCount == 32)) {
        uint8_t raw[12] = {};
        if (stream->Read(raw, sizeof(raw), 1) == 1) {
            masks[0] = U32(raw);
            masks[1] = U32(raw + 4);
            masks[2] = U32(raw + 8);
        }
        if (bih.size == 40) headerEnd += 12;
    }
    // The colour table starts behind the whole info header, whatever its size.
    stream->Seek(headerEnd, 0);

    const uint32_t entryBytes = core ? 3 : 4;
    if (HasPalette()) {
        const uint32_t fileColors = bih.clrUsed;
        const uint32_t n = std::min({fileColors, header.clrUsed,
                                     bitCount < 32 ? (1u << bitCount) : header.clrUsed});
        std::vector<uint8_t> raw(static_cast<size_t>(n) * entryBytes);
        const size_t got = stream->Read(raw.data(), 1, raw.size()) / entryBytes;
        RgbQuad* palette = GetPalette();
        for (size_t i = 0; i < got; ++i) {
            palette[i] = RgbQuad{raw[i * entryBytes], raw[i * entryBytes + 1],
                                 raw[i * entryBytes + 2], 0};
            if (!core) palette[i].reserved = raw[i * entryBytes + 3];
        }
        if (fileColors > n) stream->Seek(int64_t{fileColors - n} * entryBytes, 1);
    } else if (bih.clrUsed != 0 && dataOffset == 0) {
        stream->Seek(int64_t{bih.clrUsed} * entryBytes, 1);
    }
    if (dataOffset != 0) stream->Seek(base + dataOffset, 0);

    const uint64_t blockBytes = uint64_t{info.rowBytes} * header.height;
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
            if (compression == 0) {
                ReadUpTo(stream, info.bits, std::min<uint64_t>(bih.sizeImage, blockBytes));
                if (topDown) ReverseRows();
            } else if (compression == 1) {
                StreamReader reader(stream);
                DecodeRle8(reader);
            } else if (compression == 2) {
                StreamReader reader(stream);
                DecodeRle4(reader);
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
            ReadUpTo(stream, info.bits, std::min<uint64_t>(bih.sizeImage, blockBytes));
            if (topDown) ReverseRows();
            break;
        case 16: {
            if (compression != 3) {
                masks[0] = 0x7C00;
                masks[1] = 0x03E0;
                masks[2] = 0x001F;
            }
            const uint64_t bytes = uint64_t((header.width + 1) / 2) * 4 * header.height;
            ReadUpTo(stream, info.bits, std::min(bytes, blockBytes));
            ConvertBitFields(info.bits, masks[0], masks[1], masks[2], 16);
            if (topDown) ReverseRows();
            break;
        }
        case 32: {
            if (compression != 3) {
                SetLastError("unknown compression");
                return false;
            }
            const uint64_t bytes = uint64_t{4} * static_cast<uint32_t>(header.width) *
                                   static_cast<uint32_t>(header.height);
            uint8_t* pixels = bytes > kMaxTemporaryBytes
                                  ? nullptr
                                  : static_cast<uint8_t*>(std::calloc(bytes + 1, 1));
            if (pixels == nullptr) {
                SetLastError("can't allocate memory");
                return false;
            }
            ReadUpTo(stream, pixels, bytes);
            ConvertBitFields(pixels, masks[0], masks[1], masks[2], 32);
            std::free(pixels);
            if (topDown) ReverseRows();
            break;
        }
        default:
            break;
    }
    return true;
}

bool ImageBmp::Encode(ImageStream* stream) {
    if (stream == nullptr || !IsValid()) return false;
    uint8_t fileHeader[14] = {};
    PutU16(fileHeader, kBmpType);
    PutU32(fileHeader + 2, GetSize() + 14);
    PutU32(fileHeader + 10, 14 + kBitmapInfoHeaderSize + GetPaletteSize());
    std::memcpy(dib.Get(), &header, sizeof(header));
    return WriteAll(stream, fileHeader, sizeof(fileHeader)) &&
           WriteAll(stream, dib.Get(), GetSize());
}

// ---- ICO --------------------------------------------------------------------------------

bool ImageIco::Decode(ImageStream* stream) {
    if (stream == nullptr) return false;
    const int64_t base = std::max<int64_t>(stream->Tell(), 0);
    uint8_t directory[6] = {};
    if (stream->Read(directory, sizeof(directory), 1) != 1) return false;
    if (U16(directory) != 0 || U16(directory + 2) != 1) return false;
    const uint16_t count = U16(directory + 4);
    info.frameCount = count;
    std::vector<uint8_t> entries(static_cast<size_t>(count) * 16);
    if (count == 0 || stream->Read(entries.data(), 16, count) != count) return false;
    if (info.frameToRead < 0 || info.frameToRead >= count) return false;

    const uint8_t* entry = entries.data() + static_cast<size_t>(info.frameToRead) * 16;
    const int32_t width = entry[0];
    const int32_t height = entry[1];
    const uint8_t colors = entry[2];
    const int32_t bits = colors == 0 ? 8 : colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
    if (Create(width, height, bits, kImageFormatIco) == nullptr) {
        SetLastError("Can't allocate memory");
        return false;
    }
    stream->Seek(base + int64_t{U32(entry + 12)} + 40, 0);
    std::vector<RgbQuad> palette(header.clrUsed);
    const size_t gotColors = stream->Read(palette.data(), sizeof(RgbQuad), palette.size());
    SetPalette(palette.data(), static_cast<uint32_t>(gotColors));
    ReadUpTo(stream, info.bits, uint64_t{info.rowBytes} * header.height);

    const size_t maskRow = static_cast<size_t>((width + 31) / 32) * 4;
    std::vector<uint8_t> mask(maskRow * height);
    ReadUpTo(stream, mask.data(), mask.size());
    if (AlphaCreate() == nullptr) return true;
    bool anySet = false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* line = mask.data() + static_cast<size_t>(y) * maskRow;
        for (int32_t x = 0; x < width; ++x) {
            if ((line[x >> 3] >> (7 - (x & 7))) & 1) {
                anySet = true;
            } else {
                SetAlpha(x, y, 255);
            }
        }
    }
    if (!anySet) AlphaDelete();
    return true;
}

bool ImageIco::Encode(ImageStream* stream) {
    if (stream == nullptr) return false;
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

    uint8_t head[6 + 16 + 40] = {};
    PutU16(head + 2, 1);
    PutU16(head + 4, 1);
    uint8_t* entry = head + 6;
    entry[0] = static_cast<uint8_t>(width);
    entry[1] = static_cast<uint8_t>(height);
    entry[2] = static_cast<uint8_t>(header.clrUsed & 0xFF);
    PutU16(entry + 4, 1);
    PutU16(entry + 6, header.bitCount);
    PutU32(entry + 8, 40 + GetPaletteSize() + pixelBytes + maskSize);
    PutU32(entry + 12, 22);
    uint8_t* bih = head + 22;
    PutU32(bih, 40);
    PutU32(bih + 4, static_cast<uint32_t>(width));
    PutU32(bih + 8, static_cast<uint32_t>(height) * 2);
    PutU16(bih + 12, 1);
    PutU16(bih + 14, header.bitCount);

    std::vector<uint8_t> mask(maskSize);
    const bool paletteAlpha = HasPaletteAlpha();
    const RgbQuad transparent = GetTransparentColor();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const RgbQuad color = GetPixelColor(x, y);
            const bool clear = (paletteAlpha && color.reserved == 0) ||
                               (info.transparentIndex != -1 && color == transparent);
            if (clear) mask[static_cast<size_t>(y) * maskRow + (x >> 3)] |= 0x80 >> (x & 7);
        }
    }
    return WriteAll(stream, head, sizeof(head)) &&
           WriteAll(stream, GetPalette(), GetPaletteSize()) &&
           WriteAll(stream, info.bits, pixelBytes) && WriteAll(stream, mask.data(), mask.size());
}
