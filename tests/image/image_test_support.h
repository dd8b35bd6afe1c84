#pragma once
// Small helpers shared by the image tests.

#include <cstdio>
#include <filesystem>
#include <functional>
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

// The bytes written to a temporary file through a borrowed file stream (the JPEG and TIFF
// writers take over or close the stream they are given, as the game's savers expect).
inline std::string WrittenBytes(const std::function<bool(ImageStream*)>& write, bool* ok = nullptr) {
    FILE* file = std::tmpfile();
    if (file == nullptr) return {};
    bool written = false;
    {
        ImageStream stream(file);
        written = write(&stream);
    }
    std::fflush(file);
    std::string bytes;
    if (written) {
        std::rewind(file);
        char buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, n);
    }
    std::fclose(file);
    if (ok != nullptr) *ok = written;
    return bytes;
}

// Encodes the image; "" on failure (the text stays in the image).
inline std::string EncodeBytes(Image& image, int32_t format, bool* ok = nullptr) {
    return WrittenBytes([&](ImageStream* stream) { return image.Encode(stream, format); }, ok);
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
