/*
 * Reads and writes TGA images on top of Image. Decode parses the 18-byte header and skips the id.
 * It creates a 24-bit image with an alpha map for 16- and 32-bit files, and keeps the file's own
 * depth otherwise. It then loads any colour map into the palette and fills the rows one by one
 * through ReadRawPixels or DecodeRleRow, carrying an RlePacket from row to row because a packet
 * may cross a row end. Both row readers end in StorePixel, or in StoreRun32 for 32-bit pixels,
 * which puts blue-green-red in the row and the fourth byte in the alpha map, with an SSSE3 path
 * when the CPU has it. Encode writes the header, a 256-entry palette for 8-bit images and the raw
 * rows, with alpha as a fourth byte when present, and FindTgaRaw32 checks a byte buffer for a
 * plain 32-bit file without decoding it.
 */
#include "image/codec_tga.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "image/image_stream.h"
#include "image/stream_bytes.h"
#include "platform/little_endian.h"

namespace {

// Gives 0 for any depth but 8, 16, 24 and 32 (15 included), and every caller treats 0 as nothing
// to read.
uint32_t BytesPerPixel(uint8_t depth) {
    switch (depth) {
        case 8:
            return 1;
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

// ARRRRRGG GGGBBBBB: each channel times 8.
RgbQuad Color16(uint16_t word) {
    // Each 5-bit field is shifted left by 3, so 0x7FFF gives 248 in all three channels and full
    // intensity never reaches 255; the top bit is left to the caller and the fourth member is
    // always 0.
    return RgbQuad{static_cast<uint8_t>((word & 0x1F) << 3),
                   static_cast<uint8_t>(((word >> 5) & 0x1F) << 3),
                   static_cast<uint8_t>(((word >> 10) & 0x1F) << 3), 0};
}

// A zero-byte write succeeds without calling the stream; otherwise the stream must report one
// whole item of `bytes` bytes.
bool WriteAll(ImageStream* stream, const void* data, size_t bytes) {
    return bytes == 0 || stream->Write(data, bytes, 1) == 1;
}

#if defined(__x86_64__)
// Blue-green-red-alpha pixels split into blue-green-red colour and alpha, four at a time;
// returns how many it split. Each store of twelve colour bytes writes sixteen, the last four in
// the room of the following pixels, so it stops eight pixels short of the end.
__attribute__((target("ssse3"))) size_t SplitColourAndAlphaSsse3(const uint8_t* source, size_t count,
                                                                  uint8_t* colour, uint8_t* alpha) {
    // Keeps bytes 0-2, 4-6, 8-10 and 12-14, the colour of four pixels, in the low twelve lanes;
    // the -1 lanes become zero.
    const __m128i toColour = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // Gathers the four alpha bytes into the low 32 bits.
    const __m128i toAlpha = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    size_t i = 0;
    // With count 10 the loop runs once, at i = 0, since 4 + 8 > 10, and returns 4, leaving six
    // pixels to the caller's loops.
    for (; i + 8 <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colour + 3 * i), _mm_shuffle_epi8(pixels, toColour));
        // The low 32 bits hold the four alpha bytes in pixel order; memcpy stores them at any
        // alignment.
        const int32_t four = _mm_cvtsi128_si32(_mm_shuffle_epi8(pixels, toAlpha));
        std::memcpy(alpha + i, &four, 4);
    }
    return i;
}

// The function-local static asks the CPU once and keeps the answer for every later call.
bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

}  // namespace

// Accepts only a file with no colour map (byte 1), image type 2, depth 32 and descriptor bit 4
// clear. Width and height are 16-bit fields, so their product times 4 cannot overflow 64 bits. The
// id length in byte 0 moves the pixel start, e.g. id 5 gives start 23.
bool FindTgaRaw32(const uint8_t* data, size_t size, TgaRaw32* out) {
    constexpr size_t kHeaderBytes = 18;
    // Larger pictures are left to the decoder, which refuses an image block above 1 GB.
    constexpr uint64_t kMaxPixelBytes = uint64_t{1} << 29;
    if (data == nullptr || out == nullptr || size < kHeaderBytes) return false;
    const uint8_t imageType = data[2];
    const uint8_t descriptor = data[17];
    if (data[1] != 0 || imageType != 2 || data[16] != 32 || (descriptor & 0x10) != 0) return false;
    const uint16_t width = LoadU16Le(data + 12);
    const uint16_t height = LoadU16Le(data + 14);
    const uint64_t pixelBytes = uint64_t{width} * height * 4;
    const size_t start = kHeaderBytes + data[0];
    // Zero width or height fails, and 16384 x 8192 (exactly 1 << 29 bytes) still passes; size <
    // start is tested first so that size - start cannot wrap.
    if (pixelBytes == 0 || pixelBytes > kMaxPixelBytes || size < start || size - start < pixelBytes) return false;
    *out = TgaRaw32{width, height, (descriptor & 0x20) != 0, data + start};
    return true;
}

// 8 bits store one index byte. 16 bits become blue-green-red through Color16, with alpha 128 when
// the top bit is set and 0 otherwise. 24 bits are copied, and 32 bits copy the colour and put byte
// 3 in the alpha map. The 16-, 24- and 32-bit cases assume three bytes a pixel, which Decode
// creates for those depths.
void ImageTga::StorePixel(const uint8_t* value, uint8_t depth, int32_t column, int32_t row) {
    uint8_t* line = Row(row);
    switch (depth) {
        case 8:
            line[column] = value[0];
            break;
        case 16: {
            const uint16_t word = LoadU16Le(value);
            const RgbQuad color = Color16(word);
            uint8_t* pixel = line + 3 * column;
            pixel[0] = color.blue;
            pixel[1] = color.green;
            pixel[2] = color.red;
            SetAlpha(column, row, (word & 0x8000) ? 128 : 0);
            break;
        }
        case 24:
            std::memcpy(line + 3 * column, value, 3);
            break;
        case 32:
            std::memcpy(line + 3 * column, value, 3);
            SetAlpha(column, row, value[3]);
            break;
        default:
            break;
    }
}

// step 4 walks packed pixels, while step 0 rereads the same four bytes, which is how a run-length
// run is filled. Only step 4 with an alpha map takes the fast paths, first SSSE3 and then the
// four-pixel word loop, and the scalar loops below carry on from whatever index those reached.
void ImageTga::StoreRun32(const uint8_t* source, size_t step, size_t count, int32_t column, int32_t row) {
    uint8_t* out = Row(row) + 3 * static_cast<size_t>(column);
    uint8_t* alphaMap = GetAlphaMap();
    // The alpha map holds one byte a pixel, `width` bytes a row.
    uint8_t* a = alphaMap != nullptr ? alphaMap + static_cast<size_t>(row) * static_cast<size_t>(header.width) +
                                           static_cast<size_t>(column)
                                     : nullptr;
    size_t i = 0;
    if (step == 4 && a != nullptr) {
#if defined(__x86_64__)
        if (HasSsse3()) i = SplitColourAndAlphaSsse3(source, count, out, a);
#endif
        // Colour and alpha in one pass, four pixels (16 bytes in, 12 + 4 out) at a time.
        for (; i + 4 <= count; i += 4) {
            const uint32_t p0 = LoadU32Le(source + 4 * i);
            const uint32_t p1 = LoadU32Le(source + 4 * i + 4);
            const uint32_t p2 = LoadU32Le(source + 4 * i + 8);
            const uint32_t p3 = LoadU32Le(source + 4 * i + 12);
            // Little-endian packing: word 0 holds p0's three colour bytes and p1's blue, word 1
            // holds p1's green and red and p2's blue and green, and word 2 holds p2's red and p3's
            // colour, giving 12 bytes for 4 pixels.
            StoreU32Le(out + 3 * i, (p0 & 0x00FFFFFFu) | (p1 << 24));
            StoreU32Le(out + 3 * i + 4, ((p1 >> 8) & 0x0000FFFFu) | (p2 << 16));
            StoreU32Le(out + 3 * i + 8, ((p2 >> 16) & 0x000000FFu) | (p3 << 8));
            // Takes each pixel's top byte, in pixel order.
            StoreU32Le(a + i, (p0 >> 24) | ((p1 >> 16) & 0x0000FF00u) | ((p2 >> 8) & 0x00FF0000u) | (p3 & 0xFF000000u));
        }
    }
    // Covers the tail left by the fast paths, or every pixel when step is 0 or there is no alpha
    // map.
    for (size_t k = i; k < count; ++k) {
        out[3 * k] = source[step * k];
        out[3 * k + 1] = source[step * k + 1];
        out[3 * k + 2] = source[step * k + 2];
    }
    // Without an alpha map the fourth source byte is dropped.
    if (a == nullptr) return;
    for (size_t k = i; k < count; ++k) a[k] = source[step * k + 3];
}

// Stops quietly when the data runs short and leaves the rest of the row as it was. 8- and 24-bit
// pixels already match the image layout and go straight into the row, while 32- and 16-bit pixels
// pass through a 4096-byte stack chunk.
void ImageTga::ReadRawPixels(int32_t column, const Header& tga, FileReader& reader,
                             int32_t count, int32_t row) {
    const uint32_t bytes = BytesPerPixel(tga.pixelDepth);
    // An unknown depth or a non-positive count reads nothing, so the reader does not move.
    if (bytes == 0 || count <= 0) return;
    if (tga.pixelDepth == 24 || tga.pixelDepth == 8) {
        // Stored as the image keeps them: straight into the row.
        ReadUpTo(reader, Row(row) + static_cast<size_t>(column) * bytes,
                 static_cast<uint64_t>(count) * bytes);
        return;
    }
    if (tga.pixelDepth == 32) {
        // Colour straight into the row through a chunk, alpha into the alpha map.
        uint8_t chunk[4096];
        // 1024 pixels a chunk.
        constexpr int32_t kPerChunk = sizeof(chunk) / 4;
        while (count > 0) {
            const int32_t n = std::min(count, kPerChunk);
            // The division keeps whole pixels only, and a short read then ends the loop.
            const size_t got = ReadUpTo(reader, chunk, static_cast<uint64_t>(n) * 4) / 4;
            StoreRun32(chunk, 4, got, column, row);
            if (got < static_cast<size_t>(n)) return;
            column += n;
            count -= n;
        }
        return;
    }
    uint8_t chunk[4096];
    // Only 16-bit pixels get here, 2048 a chunk.
    const int32_t perChunk = static_cast<int32_t>(sizeof(chunk) / bytes);
    while (count > 0) {
        const int32_t n = std::min(count, perChunk);
        const size_t got = ReadUpTo(reader, chunk, static_cast<uint64_t>(n) * bytes) / bytes;
        for (size_t i = 0; i < got; ++i) {
            StorePixel(chunk + i * bytes, tga.pixelDepth, column + static_cast<int32_t>(i), row);
        }
        if (got < static_cast<size_t>(n)) return;
        column += n;
        count -= n;
    }
}

// A header byte's top bit marks a run, and its low seven bits plus one give the count, e.g. 0x83
// is a run of 4 and 0x05 is six raw pixels. A packet longer than the rest of the row keeps its
// remainder in `packet` for the next call.
bool ImageTga::DecodeRleRow(const Header& tga, FileReader& reader, int32_t width, int32_t row,
                            RlePacket& packet) {
    const uint32_t bytes = BytesPerPixel(tga.pixelDepth);
    int32_t x = 0;
    while (x < width) {
        if (packet.remaining == 0) {
            uint8_t head = 0;
            if (!reader.ReadU8(head)) return false;
            packet.isRun = (head & 0x80) != 0;
            packet.remaining = static_cast<uint32_t>(head & 0x7F) + 1;
            // A run's single value is read with its header; if it is short, remaining is set to 0
            // so that the next call starts from a fresh header.
            if (packet.isRun && bytes != 0 && ReadUpTo(reader, packet.value, bytes) != bytes) {
                packet.remaining = 0;
                return false;
            }
        }
        const auto n = static_cast<int32_t>(
            std::min<uint32_t>(packet.remaining, static_cast<uint32_t>(width - x)));
        if (packet.isRun && tga.pixelDepth == 32) {
            StoreRun32(packet.value, 0, static_cast<size_t>(n), x, row);
        } else if (packet.isRun) {
            for (int32_t i = 0; i < n; ++i) StorePixel(packet.value, tga.pixelDepth, x + i, row);
        } else {
            // Raw pixels are read from the stream now, only as many as this row takes; the rest of
            // the packet is read on the next row.
            ReadRawPixels(x, tga, reader, n, row);
        }
        x += n;
        packet.remaining -= static_cast<uint32_t>(n);
    }
    return true;
}

// Entry bytes are rounded up from bits, so 15 or 16 give 2 and 24 gives 3. Entries go to index
// colorMapFirst + k, and those above 255 or of other sizes are read but dropped. A short map stops
// the loop and keeps the entries set so far.
void ImageTga::ReadColorMap(FileReader& reader, const Header& tga) {
    const uint32_t entryBytes = (tga.colorMapEntrySize + 7u) / 8u;  // at most 32
    if (entryBytes == 0) return;
    FileReader map = reader.Child(uint64_t{tga.colorMapLength} * entryBytes);
    uint8_t entry[32] = {};
    for (uint32_t k = 0; k < tga.colorMapLength; ++k) {
        if (!map.ReadBytes(entry, entryBytes)) return;
        const uint32_t index = tga.colorMapFirst + k;
        if (index > 255) continue;
        RgbQuad color;
        switch (tga.colorMapEntrySize) {
            case 15:
            case 16:
                // The top bit of a 16-bit entry is ignored, and a 32-bit entry drops its fourth
                // byte.
                color = Color16(LoadU16Le(entry));
                break;
            case 24:
            case 32:
                color = RgbQuad{entry[0], entry[1], entry[2], 0};
                break;
            default:
                continue;
        }
        SetPaletteColor(static_cast<uint8_t>(index), color.red, color.green, color.blue, 0);
    }
}

bool ImageTga::Decode(ImageStream* stream) {
    if (stream == nullptr) return false;
    const StreamBytes bytes(stream);
    FileReader reader = bytes.From(0);
    uint8_t raw[18] = {};
    // Fewer than 18 bytes is not a TGA.
    if (!reader.ReadBytes(raw, sizeof(raw))) {
        SetLastError("Not a TGA");
        return false;
    }
    Header tga;
    tga.idLength = raw[0];
    tga.colorMapType = raw[1];
    tga.imageType = raw[2];
    tga.colorMapFirst = LoadU16Le(raw + 3);
    tga.colorMapLength = LoadU16Le(raw + 5);
    tga.colorMapEntrySize = raw[7];
    tga.width = LoadU16Le(raw + 12);
    tga.height = LoadU16Le(raw + 14);
    tga.pixelDepth = raw[16];
    tga.descriptor = raw[17];
    // The id field follows the header, so skipping it leaves the reader at the colour map or the
    // pixels.
    reader.Skip(tga.idLength);

    const bool withAlpha = tga.pixelDepth == 16 || tga.pixelDepth == 32;
    // 16- and 32-bit files become 24-bit images with a separate alpha map, and 8-bit data stays
    // indexed.
    if (Create(tga.width, tga.height, withAlpha ? 24 : tga.pixelDepth, kImageFormatTga) ==
        nullptr) {
        SetLastError("TGA Create failed");
        return false;
    }
    if (withAlpha) AlphaCreate();

    // Must run before any pixel is read, since the map lies between the id and the pixel data.
    if (tga.colorMapType != 0) ReadColorMap(reader, tga);
    // Greyscale types replace any colour map just loaded with a grey palette.
    if (tga.imageType == 3 || tga.imageType == 11) SetGrayPalette();

    bool rle = false;
    switch (tga.imageType) {
        case 1:
        case 2:
        case 3:
            break;
        case 9:
        case 10:
        case 11:
            rle = true;
            break;
        default:
            SetLastError("Unknown TGA image type");
            return false;
    }

    // With descriptor bit 5 set, file row 0 goes to image row height - 1, e.g. height 4 maps file
    // rows 0-3 to image rows 3-0.
    const bool topFirst = (tga.descriptor & 0x20) != 0;
    RlePacket packet;
    for (int32_t r = 0; r < tga.height; ++r) {
        // The data must not end where a row has to start reading.
        if ((!rle || packet.remaining == 0) && Exhausted(reader)) {
            SetLastError("corrupted TGA");
            return false;
        }
        const int32_t row = topFirst ? tga.height - 1 - r : r;
        if (rle) {
            DecodeRleRow(tga, reader, tga.width, row, packet);
        } else {
            ReadRawPixels(0, tga, reader, tga.width, row);
        }
    }
    // Descriptor bit 4 marks right-to-left rows, which one mirror of the whole image undoes.
    if (tga.descriptor & 0x10) Mirror();
    return true;
}

// Writes type 1 with a 24-bit, 256-entry colour map for 8-bit images and type 2 otherwise,
// uncompressed, and refuses depths below 8.
bool ImageTga::Encode(ImageStream* stream) {
    if (stream == nullptr || !IsValid()) return false;
    if (header.bitCount < 8) {
        SetLastError("Bit depth must be 8 or 24");
        return false;
    }
    const bool eightBit = header.bitCount == 8;
    const bool withAlpha = !eightBit && HasAlpha();
    uint8_t raw[18] = {};
    raw[1] = GetPalette() != nullptr ? 1 : 0;
    raw[2] = eightBit ? 1 : 2;
    if (eightBit) {
        StoreU16Le(raw + 5, 256);  // colour map length
        raw[7] = 24;
    }
    StoreU16Le(raw + 12, static_cast<uint16_t>(header.width));
    StoreU16Le(raw + 14, static_cast<uint16_t>(header.height));
    // A 24-bit image with an alpha map is written as 32 bits. The descriptor byte stays 0, which
    // Decode reads as rows in image order from row 0.
    raw[16] = static_cast<uint8_t>(withAlpha ? 32 : header.bitCount);
    bool ok = WriteAll(stream, raw, sizeof(raw));

    if (eightBit) {
        // 256 entries, blue-green-red, three bytes each.
        uint8_t map[768] = {};
        for (uint32_t i = 0; i < 256; ++i) {
            const RgbQuad entry = GetPaletteColor(static_cast<uint8_t>(i));
            map[3 * i] = entry.blue;
            map[3 * i + 1] = entry.green;
            map[3 * i + 2] = entry.red;
        }
        ok = ok && WriteAll(stream, map, sizeof(map));
    }

    const auto width = static_cast<size_t>(header.width);
    if (!withAlpha) {
        // No padding: 10 pixels at 24 bits give 30 bytes, taken from the start of each image row.
        const size_t rowBytes = header.bitCount / 8 * width;
        // The first failed write stops the loop, and ok carries the failure out.
        for (int32_t y = 0; ok && y < header.height; ++y) ok = WriteAll(stream, Row(y), rowBytes);
    } else {
        std::vector<uint8_t> line(4 * width);
        for (int32_t y = 0; ok && y < header.height; ++y) {
            const uint8_t* in = Row(y);
            for (size_t x = 0; x < width; ++x) {
                line[4 * x] = in[3 * x];
                line[4 * x + 1] = in[3 * x + 1];
                line[4 * x + 2] = in[3 * x + 2];
                // Alpha is rescaled to alphaMax, e.g. 200 stays 200 with alphaMax 255 and becomes
                // 100 with alphaMax 128.
                line[4 * x + 3] = static_cast<uint8_t>(
                    GetAlpha(static_cast<int32_t>(x), y) * info.alphaMax / 255);
            }
            ok = WriteAll(stream, line.data(), line.size());
        }
    }
    return ok;
}
