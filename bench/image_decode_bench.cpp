// Pictures from the same encoded bytes in memory, side by side:
// - Texels/Ours: our decoder into the image, then the texel conversion a texture load does
//   (32-bit top-down texels, colour-key test on); a raw 32-bit TGA, which a texture load fills
//   from the file's bytes, the same way; Texels/Stb: stb_image asked for 4 channels.
// - Decoder/Ours: our PNG and JPEG decoders alone; Decoder/Libpng and Decoder/Libjpeg: the
//   libraries called directly into blue-green-red rows.
// Square pictures of 256, 1024 and 2048 pixels a side.

#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <malloc.h>
#include <png.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/image_fixtures.h"
#include "image/codec_tga.h"
#include "image/image.h"
#include "image/image_stream.h"
#include "image/texel.h"

namespace {

// Large blocks from the heap rather than fresh mappings, so that neither side's timing
// depends on the order in which the allocator's mapping threshold moved.
const bool kAllocatorSettled = [] {
    // Allocations below 256 MiB come from the heap rather than mmap, and the heap is not trimmed
    // until 512 MiB are free; a 2048-pixel level of 32-bit texels is 16 MiB, well below. This runs
    // during static initialisation, before any benchmark.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    return true;
}();

// Each sample is one encoded format; File builds and caches its bytes per side.
enum class Sample { Bmp8, Bmp24, Bmp32, Tga24, Tga32, Tga24Rle, Tga32Rle, Gif, PngRgb, PngRgba, Jpeg };

// Smooth gradients under noisy blocks, as game art has; alpha varies where `alpha`.
Picture SourcePicture(int32_t side, bool alpha) {
    // Blocks where (x/128 + y/96) % 3 == 0 keep MakePicture's content and the rest get gradients.
    // At (0,0) the sum is 0, so the block is kept; at (128,0) it is 1, so that block gets the
    // gradient.
    Picture p = MakePicture(side, side, 7, 0, alpha);
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            if (((x / 128) + (y / 96)) % 3 == 0) continue;
            uint8_t* s = p.At(x, y);
            // Ramps from 0 toward 255 across the side; for side 256 and x = 128, gx = 32640 / 256
            // = 127. The third channel is the XOR of the two ramps.
            const auto gx = static_cast<uint8_t>((x * 255) / side);
            const auto gy = static_cast<uint8_t>((y * 255) / side);
            s[0] = gx;
            s[1] = gy;
            s[2] = static_cast<uint8_t>(gx ^ gy);
            if (alpha) s[3] = gy;
        }
    }
    return p;
}

// The picture as an image of 24 bits (with an alpha map where `alpha`) or 8 bits.
std::unique_ptr<Image> SourceImage(int32_t side, int32_t bits, bool alpha) {
    const Picture p = SourcePicture(side, alpha);
    auto image = std::make_unique<Image>(side, side, bits, kImageFormatBmp);
    if (alpha) image->AlphaCreate();
    if (bits == 8) {
        for (uint32_t i = 0; i < 256; ++i) {
            image->SetPaletteColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 3),
                                   static_cast<uint8_t>(255 - i));
        }
    }
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            const uint8_t* s = p.At(x, y);
            // The image's rows run bottom first, so picture row y goes to image row side-1-y.
            const int32_t row = side - 1 - y;
            if (bits == 8) {
                // The index combines 64 x 48 blocks with the low three bits of the first channel;
                // at x = 130, y = 50 the block part is 2*16 + 1 = 33.
                image->SetPixelIndex(x, row, static_cast<uint8_t>(((x / 64) * 16 + (y / 48)) ^ (s[0] & 7)));
            } else {
                // The picture's channels go into the RgbQuad in reverse order, with zero in the
                // fourth byte.
                image->SetPixelColor(x, row, RgbQuad{s[2], s[1], s[0], 0});
                if (alpha) image->SetAlpha(x, row, s[3]);
            }
        }
    }
    return image;
}

std::string Encode(Image& image, int32_t format) {
    // ImageStream writes to a FILE, so the bytes go through a temporary file; the inner scope ends
    // the stream before the file is flushed, rewound and read back.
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

std::string Tga(const Picture& picture, uint8_t type, uint8_t depth) {
    TgaSpec spec;
    spec.type = type;
    spec.depth = depth;
    return WriteTga(spec, picture, nullptr);
}

const SampleFile& File(Sample sample, int32_t side) {
    // Cache keyed by sample and side, so each file is encoded once and every benchmark on that
    // pair times the same bytes; the returned reference stays valid because std::map never moves
    // its elements.
    static std::map<std::pair<Sample, int32_t>, SampleFile> files;
    const auto key = std::make_pair(sample, side);
    auto it = files.find(key);
    if (it != files.end()) return it->second;
    SampleFile f;
    switch (sample) {
        case Sample::Bmp8:
            f = {Encode(*SourceImage(side, 8, false), kImageFormatBmp), kImageFormatBmp};
            break;
        case Sample::Bmp24:
            f = {Encode(*SourceImage(side, 24, false), kImageFormatBmp), kImageFormatBmp};
            break;
        case Sample::Bmp32:
            // Bmp32 and the TGA samples come from the fixture writers working on the picture
            // directly, not from the image encoder.
            f = {WriteBmp32(SourcePicture(side, true)), kImageFormatBmp};
            break;
        case Sample::Tga24:
            // In TGA, image type 2 is uncompressed true-colour and type 10 is its
            // run-length-encoded form.
            f = {Tga(SourcePicture(side, false), 2, 24), kImageFormatTga};
            break;
        case Sample::Tga32:
            f = {Tga(SourcePicture(side, true), 2, 32), kImageFormatTga};
            break;
        case Sample::Tga24Rle:
            f = {Tga(SourcePicture(side, false), 10, 24), kImageFormatTga};
            break;
        case Sample::Tga32Rle:
            f = {Tga(SourcePicture(side, true), 10, 32), kImageFormatTga};
            break;
        case Sample::Gif:
            f = {Encode(*SourceImage(side, 8, false), kImageFormatGif), kImageFormatGif};
            break;
        case Sample::PngRgb:
            f = {Encode(*SourceImage(side, 24, false), kImageFormatPng), kImageFormatPng};
            break;
        case Sample::PngRgba:
            f = {Encode(*SourceImage(side, 24, true), kImageFormatPng), kImageFormatPng};
            break;
        case Sample::Jpeg:
            f = {Encode(*SourceImage(side, 24, false), kImageFormatJpg), kImageFormatJpg};
            break;
    }
    return files.emplace(key, std::move(f)).first->second;
}

// The side is the benchmark's first argument: 256, 1024 or 2048, as registered by Sides.
int32_t Side(const benchmark::State& state) { return static_cast<int32_t>(state.range(0)); }

// ---- Decode plus texel conversion --------------------------------------------------------

void TexelsOurs(benchmark::State& state, Sample sample) {
    const int32_t side = Side(state);
    const SampleFile& file = File(sample, side);
    // Destination of side*side 32-bit texels with a pitch of side*4 bytes, allocated once outside
    // the timed loop along with the fill rules.
    std::vector<uint32_t> level(static_cast<size_t>(side) * static_cast<size_t>(side));
    texel::Target target;
    target.bits = reinterpret_cast<uint8_t*>(level.data());
    target.pitch = side * 4;
    target.width = side;
    target.height = side;
    const texel::FillRules rules = texel::ScaledRules(false, false, side, side, target);
    for (auto _ : state) {
        // As a texture load does: a raw 32-bit TGA goes from its bytes into the level.
        TgaRaw32 tga;
        // When FindTgaRaw32 recognises the file and FillFromTgaRaw32 accepts it, the texels come
        // straight from the file's bytes and the iteration skips the image decode; every other
        // file falls through to a full decode and FillFromImage.
        if (file.format == kImageFormatTga &&
            FindTgaRaw32(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size(), &tga) &&
            texel::FillFromTgaRaw32(target, tga, rules)) {
            benchmark::DoNotOptimize(level.data());
            // ClobberMemory makes the writes into level count as observable, so the fill cannot be
            // optimised away.
            benchmark::ClobberMemory();
            continue;
        }
        Image image(kImageFormatBmp);
        // A wrong width counts as a failed decode, so a bad picture stops the benchmark instead of
        // yielding a meaningless time.
        if (!image.DecodeMemory(file.bytes.data(), file.bytes.size(), file.format) || image.GetWidth() != side) {
            state.SkipWithError("decode failed");
            break;
        }
        texel::FillFromImage(target, image, rules);
        benchmark::DoNotOptimize(level.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(file.bytes.size());
}

void TexelsStb(benchmark::State& state, Sample sample) {
    const int32_t side = Side(state);
    const SampleFile& file = File(sample, side);
    for (auto _ : state) {
        int width = 0;
        int height = 0;
        int channels = 0;
        // The final 4 asks stb for four channels whatever the file holds; channels receives the
        // file's own count.
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.bytes.data()),
                                                static_cast<int>(file.bytes.size()), &width, &height, &channels, 4);
        if (pixels == nullptr || width != side) {
            state.SkipWithError("stb decode failed");
            stbi_image_free(pixels);
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

// ---- Decoders alone ----------------------------------------------------------------------

void DecoderOurs(benchmark::State& state, Sample sample) {
    const int32_t side = Side(state);
    const SampleFile& file = File(sample, side);
    for (auto _ : state) {
        Image image(kImageFormatBmp);
        if (!image.DecodeMemory(file.bytes.data(), file.bytes.size(), file.format) || image.GetWidth() != side) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(image.GetBits());
    }
}

struct PngMemory {
    // Read cursor over the encoded bytes, passed to libpng as its io pointer.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngMemory*>(png_get_io_ptr(png));
    // A read past the end raises png_error, which longjmps back to the setjmp in DecoderLibpng;
    // since at never exceeds size, the subtraction cannot wrap.
    if (count > source->size - source->at) png_error(png, "end of data");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

// libpng's own reader: blue-green-red(-alpha) rows, bottom row first like the image.
void DecoderLibpng(benchmark::State& state, Sample sample) {
    const int32_t side = Side(state);
    const SampleFile& file = File(sample, side);
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        PngMemory source{reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size(), 0};
        std::unique_ptr<uint8_t[]> pixels;
        std::vector<png_bytep> rows;
        // libpng reports every error by longjmp to this point; the branch destroys both structs
        // and stops the benchmark.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &source, PngRead);
        png_read_info(png, info);
        // Palette, grey and transparency chunks expand to full channels, 16-bit samples narrow to
        // 8 and red swaps with blue; png_read_update_info then makes png_get_rowbytes reflect
        // these transforms.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_bgr(png);
        png_read_update_info(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        pixels.reset(new uint8_t[rowBytes * height]);
        rows.resize(height);
        // Decoded row y is pointed at buffer row height-1-y, so the first row lands at the bottom;
        // for height 256 row 0 goes to offset 255*rowBytes.
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.get() + (height - 1 - y) * rowBytes;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.get());
    }
}

// libjpeg-turbo's reader: blue-green-red rows, bottom row first like the image.
void DecoderLibjpeg(benchmark::State& state, Sample sample) {
    const int32_t side = Side(state);
    const SampleFile& file = File(sample, side);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr errors{};
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.bytes.data()),
                     static_cast<unsigned long>(file.bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        // JCS_EXT_BGR is a libjpeg-turbo extension giving 3-byte blue-green-red pixels; it must be
        // set between jpeg_read_header and jpeg_start_decompress.
        cinfo.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        // Rows are rounded up to a multiple of 4 bytes: width 1023 needs 3069 bytes and gets 3072.
        // For the sides used here, width*3 is already a multiple of 4.
        const size_t rowBytes = (static_cast<size_t>(cinfo.output_width) * 3 + 3) & ~size_t{3};
        const JDIMENSION height = cinfo.output_height;
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[rowBytes * height]);
        JSAMPROW rows[16];
        // Asks for up to 16 rows per call, each pointed at its bottom-up slot; the call may return
        // fewer, and output_scanline then marks where the next batch starts.
        while (cinfo.output_scanline < height) {
            const JDIMENSION first = cinfo.output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(height - first, 16);
            for (JDIMENSION i = 0; i < count; ++i) rows[i] = pixels.get() + (height - 1 - first - i) * rowBytes;
            jpeg_read_scanlines(&cinfo, rows, count);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.get());
    }
}

// Used by every registration: the three sides, reported in milliseconds.
void Sides(benchmark::internal::Benchmark* b) {
    b->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
}

// Registers our texel path and stb's for one Sample under the same name, each over the three
// sides.
#define SIDE_BY_SIDE(name)                                          \
    BENCHMARK_CAPTURE(TexelsOurs, name, Sample::name)->Apply(Sides); \
    BENCHMARK_CAPTURE(TexelsStb, name, Sample::name)->Apply(Sides)

SIDE_BY_SIDE(Bmp8);
SIDE_BY_SIDE(Bmp24);
SIDE_BY_SIDE(Bmp32);
SIDE_BY_SIDE(Tga24);
SIDE_BY_SIDE(Tga32);
SIDE_BY_SIDE(Tga24Rle);
SIDE_BY_SIDE(Tga32Rle);
SIDE_BY_SIDE(Gif);
SIDE_BY_SIDE(PngRgb);
SIDE_BY_SIDE(PngRgba);
SIDE_BY_SIDE(Jpeg);

// Decoder-only comparisons exist only for the two PNG samples and the JPEG sample.
BENCHMARK_CAPTURE(DecoderOurs, PngRgb, Sample::PngRgb)->Apply(Sides);
BENCHMARK_CAPTURE(DecoderLibpng, PngRgb, Sample::PngRgb)->Apply(Sides);
BENCHMARK_CAPTURE(DecoderOurs, PngRgba, Sample::PngRgba)->Apply(Sides);
BENCHMARK_CAPTURE(DecoderLibpng, PngRgba, Sample::PngRgba)->Apply(Sides);
BENCHMARK_CAPTURE(DecoderOurs, Jpeg, Sample::Jpeg)->Apply(Sides);
BENCHMARK_CAPTURE(DecoderLibjpeg, Jpeg, Sample::Jpeg)->Apply(Sides);

}  // namespace
