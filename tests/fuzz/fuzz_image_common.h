#pragma once
// Shared by the image fuzz targets: decode from memory, then write the result back out, with
// pictures kept small so that each input stays quick.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "image/image.h"
#include "image/image_stream.h"
#include "image/texel.h"
#include "platform/little_endian.h"

namespace fuzz_image {

// Pictures above this many pixels are not decoded (the decoders accept up to 1 GiB).
constexpr uint64_t kMaxPixels = uint64_t{1} << 22;

inline bool SmallEnough(uint64_t width, uint64_t height) {
    return width * height <= kMaxPixels && width <= 65535 && height <= 65535;
}

inline uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }

// Decodes (the first byte chooses the frame of multi-frame formats, and with bit 2 a file
// stream instead of a memory block), converts it to texels and encodes the result again into
// a memory stream.
inline void DecodeAndEncode(const uint8_t* data, size_t size, int32_t format, int32_t encodeFormat) {
    if (size == 0) return;
    Image image(kImageFormatBmp);
    image.SetFrameToRead(data[0] % 4);
    bool decoded = false;
    if (data[0] & 4) {
        FILE* file = size > 1 ? fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb") : nullptr;
        if (file == nullptr) return;
        decoded = image.DecodeFile(file, format);
        std::fclose(file);
    } else {
        decoded = image.DecodeMemory(data + 1, size - 1, format);
    }
    if (!decoded) return;
    for (int32_t y = 0; y < image.GetHeight(); y += 7) {
        for (int32_t x = 0; x < image.GetWidth(); x += 7) {
            (void)image.GetPixelColor(x, y);
            (void)image.GetAlpha(x, y);
        }
    }
    // The texel rows a texture load makes of the decoded layout.
    (void)texel::FromImage(image);
    if (encodeFormat < 0 || image.GetWidth() * int64_t{image.GetHeight()} > 65536) return;
    ImageStream out(ImageStream::kModeMemory);
    out.Open(nullptr, nullptr);
    image.Encode(&out, encodeFormat);
}

}  // namespace fuzz_image
