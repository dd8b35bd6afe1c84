// JPEG adapter.
#include "fuzz_image_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzz_image;
    // Every frame header in the data must describe a small picture.
    for (size_t i = 1; i + 9 <= size; ++i) {
        if (data[i] != 0xFF) continue;
        const uint8_t marker = data[i + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (!SmallEnough(Be16(data + i + 7), Be16(data + i + 5))) return 0;
        }
    }
    DecodeAndEncode(data, size, kImageFormatJpg, kImageFormatJpg);
    return 0;
}
