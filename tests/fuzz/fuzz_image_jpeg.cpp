// JPEG adapter. libjpeg is not instrumented, so most inputs are turned into JPEG files first
// (grey, colour or CMYK, baseline or progressive, restart markers), then cut short or damaged.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "fuzz_image_common.h"

namespace {

// Hands out input bytes in order and wraps around at the end, so any number of draws succeeds;
// with no bytes every draw is 0.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Next() { return size == 0 ? 0 : data[at++ % size]; }
};

// The manager comes first, so the pointer libjpeg stores in cinfo->err can be cast back to Errors
// in Fail.
struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
};

// libjpeg's error_exit must not return, so this jumps back to the setjmp in BuildJpeg.
[[noreturn]] void Fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->recovery, 1); }
void Silent(j_common_ptr) {}

std::string BuildJpeg(Reader& in) {
    const int kind = in.Next() % 3;
    const JDIMENSION width = 1 + in.Next() % 48;
    const JDIMENSION height = 1 + in.Next() % 48;
    const int components = kind == 0 ? 1 : kind == 1 ? 3 : 4;
    const uint8_t flags = in.Next();
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * components);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    Errors errors;
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = Fail;
    errors.manager.output_message = Silent;
    // Any libjpeg error lands here: the compressor and any output buffer are released, and the
    // empty result leaves only the selector byte as the file.
    if (setjmp(errors.recovery)) {
        jpeg_destroy_compress(&cinfo);
        free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates the buffer and sets length when compression finishes.
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = kind == 0 ? JCS_GRAYSCALE : kind == 1 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    // Quality is 1 to 100; TRUE keeps the quantisation tables baseline-compatible.
    jpeg_set_quality(&cinfo, 1 + in.Next() % 100, TRUE);
    if (flags & 1) jpeg_simple_progression(&cinfo);
    // Restart markers every 1 to 4 MCU rows.
    if (flags & 2) cinfo.restart_in_rows = 1 + in.Next() % 4;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < height) {
        for (auto& v : row) v = in.Next();
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), length);
    free(buffer);
    // Flag bit 2 keeps k/16 of the file with k from 1 to 15; for example, 1000 bytes with k = 3
    // become 187.
    if (flags & 4) out.resize(out.size() * (1 + in.Next() % 15) / 16);
    // Flag bits 3 and 4 choose how many bytes (0 to 3) to overwrite.
    const int damage = (flags >> 3) & 3;
    for (int i = 0; i < damage && !out.empty(); ++i) {
        const size_t at = (in.Next() << 8 | in.Next()) % out.size();
        out[at] = static_cast<char>(in.Next());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzz_image;
    if (size < 2) return 0;
    std::string file;
    // With the top bit set, the raw input is used as the file, selector byte included.
    if (data[0] & 0x80) {
        file.assign(reinterpret_cast<const char*>(data), size);
    } else {
        Reader in{data + 1, size - 1};
        file = std::string(1, static_cast<char>(data[0])) + BuildJpeg(in);
    }
    // Every frame header in the data must describe a small picture.
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    // This is a frame (SOF) segment: FF Cn, a 2-byte length, precision, then height at i + 5 and
    // width at i + 7, big-endian. C4, C8 and CC are other markers. The i + 9 bound keeps all of
    // those bytes inside the file.
    for (size_t i = 1; i + 9 <= file.size(); ++i) {
        if (bytes[i] != 0xFF) continue;
        const uint8_t marker = bytes[i + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (!SmallEnough(Be16(bytes + i + 7), Be16(bytes + i + 5))) return 0;
        }
    }
    DecodeAndEncode(bytes, file.size(), kImageFormatJpg, kImageFormatJpg);
    return 0;
}
