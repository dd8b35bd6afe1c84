// PNG adapter.
#include "fuzz_image_common.h"

namespace {
uint32_t Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzz_image;
    if (size >= 1 + 24 && !SmallEnough(Be32(data + 1 + 16), Be32(data + 1 + 20))) return 0;
    DecodeAndEncode(data, size, kImageFormatPng, kImageFormatPng);
    return 0;
}
