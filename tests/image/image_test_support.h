#pragma once
// Small helpers shared by the image tests.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/image_stream.h"

// Decodes bytes as the format; the image keeps the result or the failure text.
struct Decoded {
    bool ok = false;
    Image image{kImageFormatBmp};
};

inline void DecodeBytes(Decoded& out, const std::string& bytes, int32_t format,
                        int32_t frame = 0) {
    out.image.SetFrameToRead(frame);
    out.ok = out.image.DecodeMemory(bytes.data(), bytes.size(), format);
}

// Encodes into a growing memory stream; "" on failure (the text stays in the image).
inline std::string EncodeBytes(Image& image, int32_t format, bool* ok = nullptr) {
    ImageStream stream(ImageStream::kModeMemory);
    stream.Open(nullptr, nullptr);
    const bool encoded = image.Encode(&stream, format);
    if (ok != nullptr) *ok = encoded;
    if (!encoded) return {};
    return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<size_t>(stream.Size()));
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v & 0xFF);
    return s;
}

// A palette image filled with a pattern of indexes (x + 3 y modulo the colours).
inline void FillPattern(Image& image) {
    const uint32_t colors = image.GetColorsUsed();
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            if (colors != 0) {
                image.SetPixelIndex(x, y, static_cast<uint8_t>((x + 3 * y) % colors));
            } else {
                image.SetPixelColor(x, y, RgbQuad{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                                                  static_cast<uint8_t>(x * y), 0});
            }
        }
    }
}
