/*
 * Declares a PNG image whose Decode and Encode work through an ImageStream.
 */
#pragma once
// PNG through libpng.

#include "image/image.h"

class ImageStream;

class ImagePng : public Image {
public:
    ImagePng() : Image(kImageFormatPng) {}

    bool Decode(ImageStream* stream);
    bool Encode(ImageStream* stream);
};
