#pragma once
// JPEG through libjpeg (6b interface).

#include "image/image.h"

class ImageStream;

class ImageJpg : public Image {
public:
    ImageJpg() : Image(kImageFormatJpg) {}

    // Both take over the caller's stream: afterwards the caller's stream holds no handle.
    bool Decode(ImageStream* stream);
    bool Encode(ImageStream* stream);
};
