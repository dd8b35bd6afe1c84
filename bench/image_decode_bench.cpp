// Decoding 1024 x 768 pictures with the image library and with stb_image, per format.

#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include <malloc.h>

#include <map>
#include <memory>
#include <string>

#include "fixtures/image_fixtures.h"
#include "image/image.h"
#include "image/image_stream.h"

namespace {

// Large blocks from the heap rather than fresh mappings, so that neither side's timing
// depends on the order in which the allocator's mapping threshold moved.
const bool kAllocatorSettled = [] {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    return true;
}();

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

enum class Sample { Bmp24, Bmp8, Tga24, Tga32Rle, Gif8, Png24, Png32, Jpeg, Pcx8, Tiff24 };

// A picture with smooth areas, hard edges and noise, as game art has.
Image& SourcePicture(int32_t bits) {
    static std::map<int32_t, std::unique_ptr<Image>> pictures;
    auto& slot = pictures[bits];
    if (slot) return *slot;
    const Picture p = MakePicture(kWidth, kHeight, 7, bits == 8 ? 200 : 0, bits == 32);
    slot = std::make_unique<Image>(kWidth, kHeight, bits == 8 ? 8 : 24, kImageFormatBmp);
    Image& image = *slot;
    if (bits == 32) image.AlphaCreate();
    if (bits == 8) {
        for (uint32_t i = 0; i < 256; ++i) image.SetPaletteColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i));
    }
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t* s = p.At(x, y);
            // Smooth gradient under the noisy runs.
            const auto gx = static_cast<uint8_t>((x * 255) / kWidth);
            const auto gy = static_cast<uint8_t>((y * 255) / kHeight);
            const int32_t row = kHeight - 1 - y;
            if (bits == 8) {
                image.SetPixelIndex(x, row, static_cast<uint8_t>(((x / 64) * 16 + (y / 48)) ^ (s[0] & 7)));
            } else {
                const bool noisy = ((x / 128) + (y / 96)) % 3 == 0;
                image.SetPixelColor(x, row, RgbQuad{noisy ? s[2] : gx, noisy ? s[1] : gy, noisy ? s[0] : static_cast<uint8_t>(gx ^ gy), 0});
                if (bits == 32) image.SetAlpha(x, row, noisy ? s[3] : gy);
            }
        }
    }
    return image;
}

std::string Encode(Image& image, int32_t format) {
    FILE* file = std::tmpfile();
    {
        ImageStream stream(file);
        image.Encode(&stream, format);
    }
    std::fflush(file);
    std::rewind(file);
    std::string bytes;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

struct SampleFile {
    std::string bytes;
    int32_t format = 0;
};

const SampleFile& File(Sample sample) {
    static std::map<Sample, SampleFile> files;
    auto it = files.find(sample);
    if (it != files.end()) return it->second;
    SampleFile f;
    switch (sample) {
        case Sample::Bmp24:
            f = {Encode(SourcePicture(24), kImageFormatBmp), kImageFormatBmp};
            break;
        case Sample::Bmp8:
            f = {Encode(SourcePicture(8), kImageFormatBmp), kImageFormatBmp};
            break;
        case Sample::Tga24:
            f = {Encode(SourcePicture(24), kImageFormatTga), kImageFormatTga};
            break;
        case Sample::Tga32Rle: {
            Picture p;
            p.width = kWidth;
            p.height = kHeight;
            p.rgba.resize(static_cast<size_t>(kWidth) * kHeight * 4);
            Image& source = SourcePicture(32);
            for (int32_t y = 0; y < kHeight; ++y) {
                for (int32_t x = 0; x < kWidth; ++x) {
                    const RgbQuad c = source.GetPixelColor(x, kHeight - 1 - y);
                    uint8_t* out = p.At(x, y);
                    out[0] = c.red;
                    out[1] = c.green;
                    out[2] = c.blue;
                    out[3] = source.GetAlpha(x, kHeight - 1 - y);
                }
            }
            TgaSpec spec;
            spec.type = 10;
            spec.depth = 32;
            f = {WriteTga(spec, p, nullptr), kImageFormatTga};
            break;
        }
        case Sample::Gif8:
            f = {Encode(SourcePicture(8), kImageFormatGif), kImageFormatGif};
            break;
        case Sample::Png24:
            f = {Encode(SourcePicture(24), kImageFormatPng), kImageFormatPng};
            break;
        case Sample::Png32:
            f = {Encode(SourcePicture(32), kImageFormatPng), kImageFormatPng};
            break;
        case Sample::Jpeg:
            f = {Encode(SourcePicture(24), kImageFormatJpg), kImageFormatJpg};
            break;
        case Sample::Pcx8: {
            IndexedPicture indexed;
            indexed.width = kWidth;
            indexed.height = kHeight;
            Image& source = SourcePicture(8);
            for (int32_t y = 0; y < kHeight; ++y) {
                for (int32_t x = 0; x < kWidth; ++x) indexed.indexes.push_back(source.GetPixelIndex(x, kHeight - 1 - y));
            }
            for (uint32_t i = 0; i < 256; ++i) {
                const RgbQuad c = source.GetPaletteColor(static_cast<uint8_t>(i));
                indexed.palette.insert(indexed.palette.end(), {c.red, c.green, c.blue});
            }
            f = {WritePcx(8, 1, Picture{}, indexed), kImageFormatPcx};
            break;
        }
        case Sample::Tiff24: {
            Image& source = SourcePicture(24);
            f = {Encode(source, kImageFormatTif), kImageFormatTif};
            break;
        }
    }
    return files.emplace(sample, std::move(f)).first->second;
}

void Ours(benchmark::State& state, Sample sample) {
    const SampleFile& file = File(sample);
    for (auto _ : state) {
        Image image(kImageFormatBmp);
        const bool ok = image.DecodeMemory(file.bytes.data(), file.bytes.size(), file.format);
        if (!ok || image.GetWidth() != kWidth) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.GetBits());
    }
    state.counters["bytes"] = static_cast<double>(file.bytes.size());
}

void Stb(benchmark::State& state, Sample sample) {
    const SampleFile& file = File(sample);
    for (auto _ : state) {
        int width = 0;
        int height = 0;
        int channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.bytes.data()),
                                                static_cast<int>(file.bytes.size()), &width, &height, &channels, 0);
        if (pixels == nullptr || width != kWidth) state.SkipWithError("stb decode failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

BENCHMARK_CAPTURE(Ours, Bmp24, Sample::Bmp24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, Bmp24, Sample::Bmp24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Bmp8, Sample::Bmp8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, Bmp8, Sample::Bmp8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Tga24, Sample::Tga24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, Tga24, Sample::Tga24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Tga32Rle, Sample::Tga32Rle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, Tga32Rle, Sample::Tga32Rle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Gif8, Sample::Gif8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, Gif8, Sample::Gif8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Png24, Sample::Png24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, Png24, Sample::Png24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Png32, Sample::Png32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, Png32, Sample::Png32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Jpeg, Sample::Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stb, Jpeg, Sample::Jpeg)->Unit(benchmark::kMillisecond);
// No stb_image counterpart for these.
BENCHMARK_CAPTURE(Ours, Pcx8, Sample::Pcx8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Tiff24Jpeg, Sample::Tiff24)->Unit(benchmark::kMillisecond);

}  // namespace
