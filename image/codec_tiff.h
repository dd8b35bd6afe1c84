#pragma once
// TIFF through libtiff: one page read, single- and multi-page files written. libtiff reads
// and writes through an ImageStream (its client procedures below).

#include <cstdint>

#include "image/image.h"

class ImageStream;
struct tiff;
typedef struct tiff TIFF;

class ImageTif : public Image {
public:
    ImageTif() : Image(kImageFormatTif) {}

    bool Decode(ImageStream* stream);
    bool Encode(ImageStream* stream);
    bool EncodeMultipage(ImageStream* stream, Image** images, int32_t count);
    bool EncodePage(TIFF* tif, bool multiPage, int32_t page, int32_t pageCount);
};

// A libtiff handle over the stream (which must outlive it); null when libtiff refuses.
TIFF* TiffClientOpen(ImageStream* stream, const char* name, const char* mode);
TIFF* TiffOpenStream(ImageStream* stream, const char* mode);
