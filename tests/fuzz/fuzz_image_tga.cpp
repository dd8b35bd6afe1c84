// TGA decoder.
#include "fuzz_image_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzz_image;
    // A TGA header is 18 bytes, with little-endian width at 12 and height at 14.
    if (size >= 1 + 18 && !SmallEnough(LoadU16Le(data + 1 + 12), LoadU16Le(data + 1 + 14))) return 0;
    DecodeAndEncode(data, size, kImageFormatTga, kImageFormatTga);
    return 0;
}
