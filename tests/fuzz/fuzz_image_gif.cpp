// GIF decoder.
#include "fuzz_image_common.h"

namespace {

// False when a frame of the file is larger than the fuzz limit.
bool FramesSmallEnough(const uint8_t* data, size_t size) {
    using namespace fuzz_image;
    // Shorter than the 13-byte header plus screen descriptor: there is nothing to measure, so the
    // input is let through to the decoder.
    if (size < 13) return true;
    size_t at = 13;
    // With bit 7 of the packed byte set, a global colour table follows with 3 * 2^(n+1) bytes; n =
    // 7 gives 3 * (2 << 7) = 768.
    if (data[10] & 0x80) at += 3u * (2u << (data[10] & 7));
    // Skips a chain of data sub-blocks: each is a length byte plus that many bytes, and a zero
    // length ends the chain, so the final ++at steps past it.
    auto skipBlocks = [&]() {
        while (at < size && data[at] != 0) at += data[at] + 1u;
        ++at;
    };
    while (at < size) {
        const uint8_t introducer = data[at++];
        if (introducer == 0x21) {
            // Skips the extension label before its sub-blocks.
            ++at;
            skipBlocks();
        } else if (introducer == 0x2C) {
            if (at + 9 > size) return true;
            // The image descriptor holds left, top, width and height as 16-bit little-endian
            // values, so width sits at +4 and height at +6.
            if (!SmallEnough(LoadU16Le(data + at + 4), LoadU16Le(data + at + 6))) return false;
            const uint8_t packed = data[at + 8];
            at += 9;
            if (packed & 0x80) at += 3u * (2u << (packed & 7));
            ++at;  // code size
            skipBlocks();
        } else if (introducer == 0x3B) {
            return true;
        }
    }
    return true;
}

}  // namespace

// The first byte is DecodeAndEncode's selector, so the GIF header is scanned from data + 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || !FramesSmallEnough(data + 1, size - 1)) return 0;
    fuzz_image::DecodeAndEncode(data, size, kImageFormatGif, kImageFormatGif);
    return 0;
}
