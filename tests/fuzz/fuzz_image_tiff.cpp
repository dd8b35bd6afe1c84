// TIFF adapter and its libtiff client procedures. libtiff is not instrumented, so most inputs
// are turned into well-formed TIFF files first (grey, palette, RGB, RGBA, CMYK pages with
// their compressions and orientations), then some of their bytes are damaged.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_image_common.h"
#include "image/codec_tiff.h"

namespace {

// Drops libtiff's messages.
void Quiet(const char*, const char*, va_list) {}

// Hands out input bytes in order and wraps around at the end; with no bytes every draw is 0.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Next() { return size == 0 ? 0 : data[at++ % size]; }
};

// A growing file in memory for libtiff to write.
struct MemoryFile {
    // The file's contents, grown by writes.
    std::string bytes;
    // Read/write cursor; a seek may leave it past the end.
    size_t position = 0;
};

// Copies at most the bytes left after the cursor. The inner min keeps the subtraction from
// wrapping when the cursor is past the end, so such a read returns 0.
tmsize_t MemRead(thandle_t h, void* buffer, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    const size_t n = std::min(static_cast<size_t>(size), f->bytes.size() - std::min(f->position, f->bytes.size()));
    std::memcpy(buffer, f->bytes.data() + f->position, n);
    f->position += n;
    return static_cast<tmsize_t>(n);
}
// A write past the end first grows the string; any gap left by an earlier seek is zero-filled by
// resize.
tmsize_t MemWrite(thandle_t h, void* buffer, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (f->position + static_cast<size_t>(size) > f->bytes.size()) f->bytes.resize(f->position + static_cast<size_t>(size));
    std::memcpy(f->bytes.data() + f->position, buffer, static_cast<size_t>(size));
    f->position += static_cast<size_t>(size);
    return size;
}
// SEEK_END counts from the current size. The new position is returned, as libtiff expects.
toff_t MemSeek(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    const size_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : f->bytes.size();
    f->position = base + static_cast<size_t>(offset);
    return f->position;
}
// Nothing to release: the MemoryFile belongs to BuildTiff.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
// Returning 0 tells libtiff that mapping is not available, so all reads go through MemRead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

std::string BuildTiff(Reader& in) {
    struct Kind {
        uint16_t photometric;
        uint16_t bits;
        uint16_t samples;
    };
    // Photometric 0 and 1 are grey (white-is-zero and black-is-zero), 2 RGB, 3 palette and 5
    // separated (CMYK). Two or four samples with grey or RGB carry alpha.
    static constexpr Kind kKinds[] = {{1, 1, 1}, {1, 2, 1}, {1, 4, 1}, {1, 8, 1}, {1, 16, 1}, {0, 1, 1}, {0, 8, 1},
                                      {3, 1, 1}, {3, 2, 1}, {3, 4, 1}, {3, 8, 1}, {2, 8, 3}, {2, 8, 4}, {5, 8, 4},
                                      {1, 8, 2}, {2, 16, 3}};
    static constexpr uint16_t kCompressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_PACKBITS,
                                                 COMPRESSION_ADOBE_DEFLATE, COMPRESSION_JPEG, COMPRESSION_CCITTFAX3,
                                                 COMPRESSION_CCITTFAX4};
    MemoryFile file;
    // The mode letter b or l picks big- or little-endian byte order for the written file.
    TIFF* tif = TIFFClientOpen("fuzz", (in.Next() & 1) ? "wb" : "wl", &file, MemRead, MemWrite, MemSeek, MemClose,
                               MemSize, MemMap, MemUnmap);
    if (tif == nullptr) return {};
    const int pages = 1 + in.Next() % 3;
    for (int page = 0; page < pages; ++page) {
        const Kind kind = kKinds[in.Next() % (sizeof(kKinds) / sizeof(kKinds[0]))];
        const uint32_t width = 1 + in.Next() % 40;
        const uint32_t height = 1 + in.Next() % 40;
        uint16_t compression = kCompressions[in.Next() % (sizeof(kCompressions) / sizeof(kCompressions[0]))];
        // JPEG is only used for 8-bit, non-palette pages; the others fall back to LZW.
        if (compression == COMPRESSION_JPEG && (kind.bits != 8 || kind.photometric == 3)) compression = COMPRESSION_LZW;
        // Fax compression is only used for one-sample, 1-bit grey; anything else is written
        // uncompressed.
        if ((compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4) && (kind.bits != 1 || kind.samples != 1 || kind.photometric > 1)) {
            compression = COMPRESSION_NONE;
        }
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, kind.bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kind.samples);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, kind.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        // Orientation values 1 to 8 cover every value TIFF defines.
        TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<uint16_t>(1 + in.Next() % 8));
        // JPEG strips get 8 rows, a multiple of the JPEG block height; other compressions get 1 to
        // height rows.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, compression == COMPRESSION_JPEG ? 8u : 1u + in.Next() % height);
        if (in.Next() & 1) {
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(in.Next() * 3));
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(in.Next() * 5));
        }
        // RGB with 4 samples and grey with 2 mark their extra sample as unassociated alpha. CMYK
        // also has 4 samples but photometric 5, so it gets none.
        if ((kind.samples == 4 && kind.photometric == 2) || kind.samples == 2) {
            const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (kind.photometric == 3) {
            // A colour map holds 2^bits entries for each of red, green and blue, laid out back to
            // back. With 4 bits that is 16 entries and 48 values.
            const size_t entries = size_t{1} << kind.bits;
            std::vector<uint16_t> map(entries * 3);
            const bool wide = in.Next() & 1;
            // Values are either full 16-bit ones from two bytes or small ones from a single byte.
            for (auto& v : map) v = static_cast<uint16_t>(wide ? (in.Next() << 8 | in.Next()) : in.Next());
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + entries, map.data() + 2 * entries);
        }
        if (pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            // Each directory of a multi-page file is marked as a page and gets its number and the
            // total.
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, pages);
        }
        const tmsize_t scanline = TIFFScanlineSize(tif);
        // At least one byte, so row.data() always points at storage.
        std::vector<uint8_t> row(static_cast<size_t>(std::max<tmsize_t>(scanline, 1)));
        bool ok = true;
        for (uint32_t r = 0; r < height && ok; ++r) {
            for (auto& b : row) b = in.Next();
            // TIFFWriteScanline returns -1 on failure.
            ok = TIFFWriteScanline(tif, row.data(), r, 0) >= 0;
        }
        // A failed page stops further pages; whatever was written is still closed and returned.
        if (!ok || !TIFFWriteDirectory(tif)) break;
    }
    // Closing flushes the last directory, so the whole file is now in file.bytes.
    TIFFClose(tif);
    // Damage a few bytes.
    const int damage = in.Next() % 4;
    for (int i = 0; i < damage && !file.bytes.empty(); ++i) {
        const size_t at = (in.Next() << 8 | in.Next()) % file.bytes.size();
        file.bytes[at] = static_cast<char>(in.Next());
    }
    return file.bytes;
}

// False when a directory of the file describes a large picture.
bool PagesSmallEnough(const uint8_t* data, size_t size) {
    ImageStream stream(data, size);
    TIFF* tif = TiffOpenStream(&stream, "r");
    // Data that does not open as TIFF passes, so the decoder still sees it.
    if (tif == nullptr) return true;
    bool small = true;
    int pages = 0;
    do {
        uint32_t width = 0;
        uint32_t length = 0;
        // TIFFGetField leaves a missing tag at 0, and 0 x 0 counts as small.
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
        small = fuzz_image::SmallEnough(width, length);
    } while (small && ++pages < 8 && TIFFReadDirectory(tif));
    TIFFClose(tif);
    return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIFFSetErrorHandler(Quiet);
    // A null warning handler turns libtiff's warnings off.
    TIFFSetWarningHandler(nullptr);
    if (size < 2) return 0;
    std::string file;
    // With the top bit set, the raw input is the file.
    if (data[0] & 0x80) {
        file.assign(reinterpret_cast<const char*>(data), size);
    } else {
        Reader in{data + 1, size - 1};
        file = std::string(1, static_cast<char>(data[0])) + BuildTiff(in);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    // The scan skips the selector byte, as DecodeAndEncode does.
    if (!PagesSmallEnough(bytes + 1, file.size() - 1)) return 0;
    fuzz_image::DecodeAndEncode(bytes, file.size(), kImageFormatTif, kImageFormatTif);
    TIFFSetErrorHandler(Quiet);
    return 0;
}
