// PNG adapter. libpng is not instrumented, so most inputs are turned into well-formed PNG
// files first (any colour type and depth, palette, transparency, background, interlace,
// filtered rows from the input), then some of their bytes are damaged.
#include <zlib.h>

#include <string>
#include <vector>

#include "fuzz_image_common.h"

namespace {

// Hands out input bytes in order and wraps around at the end; with no bytes every draw is 0.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Next() { return size == 0 ? 0 : data[at++ % size]; }
};

// PNG stores every integer big-endian.
void PutBe32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}

// Writes a PNG chunk: length, type, body, then a CRC-32 over the type and body together (not the
// length).
void Chunk(std::string& out, const char* type, const std::string& body) {
    PutBe32(out, static_cast<uint32_t>(body.size()));
    std::string typed = std::string(type, 4) + body;
    out += typed;
    PutBe32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

std::string BuildPng(Reader& in) {
    struct Kind {
        uint8_t colorType;
        uint8_t depth;
    };
    // All 15 combinations of colour type and bit depth that PNG allows.
    static constexpr Kind kKinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                      {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    const Kind kind = kKinds[in.Next() % (sizeof(kKinds) / sizeof(kKinds[0]))];
    const uint32_t width = 1 + in.Next() % 40;
    const uint32_t height = 1 + in.Next() % 40;
    const uint8_t flags = in.Next();
    // RGB has 3 samples, grey with alpha 2, RGBA 4; grey and palette indices have 1.
    const int channels = kind.colorType == 2 ? 3 : kind.colorType == 4 ? 2 : kind.colorType == 6 ? 4 : 1;
    std::string out("\x89PNG\r\n\x1A\n", 8);
    std::string ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    ihdr += static_cast<char>(kind.depth);
    ihdr += static_cast<char>(kind.colorType);
    // Compression method and filter method are both 0, the only ones defined.
    ihdr += '\0';
    ihdr += '\0';
    ihdr += static_cast<char>(flags & 1);  // interlace
    Chunk(out, "IHDR", ihdr);
    // Palette images must have PLTE. Flag bit 1 adds one to the other types too, with 1 to 256
    // random entries.
    if (kind.colorType == 3 || (flags & 2)) {
        std::string plte;
        const int entries = 1 + in.Next() % 256;
        for (int i = 0; i < entries * 3; ++i) plte += static_cast<char>(in.Next());
        Chunk(out, "PLTE", plte);
    }
    if (flags & 4) {
        std::string trns;
        // tRNS sizes: 1 to 8 alpha bytes for a palette, three 16-bit samples for RGB, and one
        // 16-bit sample otherwise.
        const int count = kind.colorType == 3 ? 1 + in.Next() % 8 : kind.colorType == 2 ? 6 : 2;
        for (int i = 0; i < count; ++i) trns += static_cast<char>(in.Next());
        Chunk(out, "tRNS", trns);
    }
    if (flags & 8) {
        std::string bkgd;
        // bKGD is a palette index byte, three 16-bit samples for the colour types with bit 1 set
        // (2 and 6), or one 16-bit grey value.
        const int count = kind.colorType == 3 ? 1 : (kind.colorType & 2) ? 6 : 2;
        for (int i = 0; i < count; ++i) bkgd += static_cast<char>(in.Next());
        Chunk(out, "bKGD", bkgd);
    }
    // Filtered rows (all passes' worth of bytes is more than enough for interlaced files).
    const size_t rowBytes = (static_cast<size_t>(width) * channels * kind.depth + 7) / 8;
    std::string raw;
    // Each row starts with a filter type from 0 to 4. Twice the height leaves trailing data after
    // the picture.
    for (uint32_t y = 0; y < height * 2; ++y) {
        raw += static_cast<char>(in.Next() % 5);
        for (size_t i = 0; i < rowBytes; ++i) raw += static_cast<char>(in.Next());
    }
    // compressBound is zlib's worst case, so compress2 (at level 1) always fits in the buffer.
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 1);
    Chunk(out, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    Chunk(out, "IEND", "");
    // Damage a few bytes.
    const int damage = (flags >> 4) & 3;
    for (int i = 0; i < damage; ++i) {
        const size_t at = (in.Next() << 8 | in.Next()) % out.size();
        out[at] = static_cast<char>(in.Next());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzz_image;
    if (size < 2) return 0;
    if (data[0] & 0x80) {
        // The input itself as the file.
        const uint8_t* h = data + 1;
        // h skips the selector byte. IHDR width is the 32-bit value at file bytes 16 to 19 (after
        // the 8-byte signature and the chunk length and type), and height is at 20 to 23, each
        // assembled from two Be16 halves.
        if (size >= 1 + 24 && !SmallEnough(uint64_t{Be16(h + 16)} << 16 | Be16(h + 18), uint64_t{Be16(h + 20)} << 16 | Be16(h + 22))) {
            return 0;
        }
        DecodeAndEncode(data, size, kImageFormatPng, kImageFormatPng);
        return 0;
    }
    Reader in{data + 1, size - 1};
    // The selector byte stays in front of the generated file, since DecodeAndEncode reads it.
    const std::string file = std::string(1, static_cast<char>(data[0])) + BuildPng(in);
    DecodeAndEncode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), kImageFormatPng, kImageFormatPng);
    return 0;
}
