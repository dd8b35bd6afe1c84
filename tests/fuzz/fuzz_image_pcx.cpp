// PCX decoder.
#include "fuzz_image_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzz_image;
    // A PCX header is 128 bytes: Xmin at 4, Ymin at 6, Xmax at 8 and Ymax at 10. Xmin 0 and Xmax
    // 639 give a width of 640. Non-positive sizes go to the decoder unchecked.
    if (size >= 1 + 128) {
        const uint8_t* h = data + 1;
        const int64_t width = int64_t{LoadU16Le(h + 8)} - LoadU16Le(h + 4) + 1;
        const int64_t height = int64_t{LoadU16Le(h + 10)} - LoadU16Le(h + 6) + 1;
        if (width > 0 && height > 0 && !SmallEnough(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) return 0;
    }
    DecodeAndEncode(data, size, kImageFormatPcx, kImageFormatBmp);
    return 0;
}
