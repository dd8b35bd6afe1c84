// BMP and ICO decoders (the first data byte chooses: even BMP, odd ICO).
#include "fuzz_image_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzz_image;
    if (size < 2) return 0;
    const bool icon = data[0] & 1;
    ++data;
    --size;
    if (!icon) {
        // Width and height of the info header, with or without the file header.
        const size_t info = size >= 3 && data[1] == 'B' && data[2] == 'M' ? 15 : 1;
        if (size >= info + 12) {
            const uint32_t headerSize = LoadU32Le(data + info);
            uint64_t width = 0;
            uint64_t height = 0;
            if (headerSize == 12) {
                width = LoadU16Le(data + info + 4);
                height = LoadU16Le(data + info + 6);
            } else {
                width = static_cast<uint64_t>(std::llabs(static_cast<int32_t>(LoadU32Le(data + info + 4))));
                height = static_cast<uint64_t>(std::llabs(static_cast<int32_t>(LoadU32Le(data + info + 8))));
            }
            if (!SmallEnough(width, height)) return 0;
        }
    }
    DecodeAndEncode(data, size, icon ? kImageFormatIco : kImageFormatBmp, icon ? kImageFormatIco : kImageFormatBmp);
    return 0;
}
