// TIFF adapter and its libtiff client procedures.
#include <tiffio.h>

#include "fuzz_image_common.h"
#include "image/codec_tiff.h"

namespace {

void Quiet(const char*, const char*, va_list) {}

// False when a directory of the file describes a large picture.
bool PagesSmallEnough(const uint8_t* data, size_t size) {
    TIFFSetErrorHandler(Quiet);
    TIFFSetWarningHandler(nullptr);
    ImageStream stream(data, size);
    TIFF* tif = TiffOpenStream(&stream, "r");
    if (tif == nullptr) return true;
    bool small = true;
    int pages = 0;
    do {
        uint32_t width = 0;
        uint32_t length = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
        small = fuzz_image::SmallEnough(width, length);
    } while (small && ++pages < 8 && TIFFReadDirectory(tif));
    TIFFClose(tif);
    return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || !PagesSmallEnough(data + 1, size - 1)) return 0;
    fuzz_image::DecodeAndEncode(data, size, kImageFormatTif, kImageFormatTif);
    return 0;
}
