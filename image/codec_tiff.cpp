/*
 * Reads and writes TIFF through libtiff with an ImageStream as the client handle, and the
 * Tiff*Proc callbacks turn libtiff's read, write, seek, size and close calls into stream calls,
 * while mapping is refused. Decode counts the directories, selects info.frameToRead and then takes
 * one of two paths. Colour models go through TIFFReadRGBAImage into a 32-bit raster that is split
 * into 24-bit rows and alpha, while bilevel, grey and palette images get a built palette and are
 * copied strip by strip. The orientation tag is applied once the rows are in. EncodePage writes
 * the tags and rows of one image into an open handle; Encode writes one page and flushes,
 * EncodeMultipage writes one directory per image, and every entry point first routes libtiff
 * errors to the log.
 */
#include "image/codec_tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/logger.h"
#include "image/image_stream.h"

namespace {

// A raster of 32-bit words never passes this.
constexpr uint64_t kMaxRasterBytes = uint64_t{1} << 30;
// Pages counted at most.
constexpr int32_t kMaxPages = 65535;

// The handle given to TIFFClientOpen is the ImageStream itself.
ImageStream* StreamOf(thandle_t handle) { return static_cast<ImageStream*>(handle); }

// The item size is 1, so the stream's count is in bytes, and a short count tells libtiff the data
// ended.
tmsize_t TiffReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    if (size <= 0) return 0;
    return static_cast<tmsize_t>(StreamOf(handle)->Read(buffer, 1, static_cast<size_t>(size)));
}

tmsize_t TiffWriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    if (size <= 0) return 0;
    return static_cast<tmsize_t>(StreamOf(handle)->Write(buffer, 1, static_cast<size_t>(size)));
}

// Offsets above INT64_MAX cannot go to the stream's signed seek and fail with (toff_t)-1. For
// SEEK_SET the new position is the offset itself, and for other origins the stream is asked for it
// afterwards.
toff_t TiffSeekProc(thandle_t handle, toff_t offset, int origin) {
    ImageStream* stream = StreamOf(handle);
    if (offset > static_cast<toff_t>(std::numeric_limits<int64_t>::max())) {
        return static_cast<toff_t>(-1);
    }
    if (stream->Seek(static_cast<int64_t>(offset), origin) != 0) return static_cast<toff_t>(-1);
    if (origin == SEEK_SET) return offset;
    int64_t position = 0;
    if (stream->GetPos(&position) != 0) return static_cast<toff_t>(-1);
    return static_cast<toff_t>(position);
}

int TiffCloseProc(thandle_t handle) { return StreamOf(handle)->Close(); }

// A negative size from the stream is reported as 0.
toff_t TiffSizeProc(thandle_t handle) {
    const int64_t size = StreamOf(handle)->GetSize();
    return size < 0 ? 0 : static_cast<toff_t>(size);
}

// Files are never mapped: libtiff reads through TiffReadProc.
int TiffMapProc(thandle_t, void**, toff_t*) { return 0; }
// Nothing is ever mapped, so there is nothing to release.
void TiffUnmapProc(thandle_t, void*, toff_t) {}

// libtiff's errors go to the log: "<module> Error: <message>".
void TiffErrorHandler(const char* module, const char* format, va_list arguments) {
    // Without a logger the error is dropped, and messages longer than 511 characters are cut by
    // vsnprintf.
    if (g_Logger == nullptr) return;
    char message[512] = {};
    std::vsnprintf(message, sizeof(message), format != nullptr ? format : "", arguments);
    char caption[256] = {};
    std::snprintf(caption, sizeof(caption), "%s Error", module != nullptr ? module : "TIFFLIB");
    g_Logger->Write(caption);
    g_Logger->Write(": ");
    g_Logger->WriteLine(message);
}

// A null warning handler silences warnings. libtiff's handlers are global, so every Decode and
// Encode sets them again before opening a handle.
void InstallHandlers() {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(TiffErrorHandler);
}

// Closes the handle when the scope ends.
struct TiffHandle {
    TIFF* tif = nullptr;
    // TIFFClose also calls TiffCloseProc, so the stream is closed with the handle.
    ~TiffHandle() {
        if (tif != nullptr) TIFFClose(tif);
    }
};

// A tag's float value truncated to an int, within the int range (NaN gives 0).
int32_t Truncated(float value) {
    // value == value is false only for NaN; clamping makes 1e12 give 2147483647, while 72.9 gives
    // 72.
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0));
}

// Weighted luminance in 0..255, e.g. white gives 255 and pure red (255, 0, 0) gives 76.
uint8_t GreyOf(RgbQuad c) {
    return static_cast<uint8_t>((30 * c.red + 59 * c.green + 11 * c.blue) / 100);
}

}  // namespace

// A null stream gives null before libtiff sees it.
TIFF* TiffClientOpen(ImageStream* stream, const char* name, const char* mode) {
    if (stream == nullptr) return nullptr;
    return TIFFClientOpen(name, mode, static_cast<thandle_t>(stream), TiffReadProc, TiffWriteProc,
                          TiffSeekProc, TiffCloseProc, TiffSizeProc, TiffMapProc, TiffUnmapProc);
}

TIFF* TiffOpenStream(ImageStream* stream, const char* mode) {
    return TiffClientOpen(stream, "TIFF IMAGE", mode);
}

bool ImageTif::Decode(ImageStream* stream) {
    InstallHandlers();
    TiffHandle handle;
    handle.tif = TiffOpenStream(stream, "rb");
    TIFF* tif = handle.tif;
    if (tif == nullptr) {
        SetLastError("Error encountered while opening TIFF file");
        return false;
    }
    // Pages: the directories that can be selected one after the other from the first.
    int32_t pages = 0;
    // Counting walks from the first directory and stops at one that fails to read, or at 65535.
    if (TIFFSetDirectory(tif, 0)) {
        pages = 1;
        while (pages < kMaxPages && TIFFReadDirectory(tif)) ++pages;
    }
    info.frameCount = pages;
    // The page is tested against the count and selected again, since counting left the handle at
    // the last directory read.
    if (info.frameToRead < 0 || info.frameToRead >= pages ||
        !TIFFSetDirectory(tif, static_cast<tdir_t>(info.frameToRead))) {
        SetLastError("Error: page not present in TIFF file");
        return false;
    }

    // These defaults stand when a tag is missing: one sample of one bit, orientation 1, and the
    // whole image as one strip.
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint32_t rowsPerStrip = std::numeric_limits<uint32_t>::max();
    uint16_t photometric = 0;
    uint16_t orientation = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation);
    float value = 0;
    // Each float tag is applied only when present.
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &value)) SetXDpi(Truncated(value));
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &value)) SetYDpi(Truncated(value));
    if (TIFFGetField(tif, TIFFTAG_XPOSITION, &value)) info.offsetX = Truncated(value);
    if (TIFFGetField(tif, TIFFTAG_YPOSITION, &value)) info.offsetY = Truncated(value);
    info.transparentIndex = -1;
    // Zero rows per strip would never advance the strip loop, so it becomes 1.
    if (rowsPerStrip == 0) rowsPerStrip = 1;

    // RGB of 8 bits or more, YCbCr, separated and LogLuv go through libtiff's RGBA reader into a
    // 24-bit image.
    const bool fullColor = (bits >= 8 && photometric == PHOTOMETRIC_RGB) ||
                           photometric == PHOTOMETRIC_YCBCR ||
                           photometric == PHOTOMETRIC_SEPARATED ||
                           photometric == PHOTOMETRIC_LOGLUV;
    const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    // Otherwise 1-bit grey stays 1-bit, any 4-bit data stays 4-bit, and the rest, e.g. 2-bit
    // palette or 16-bit grey, becomes 8-bit indexed.
    int32_t imageBits = 8;
    if (fullColor) {
        imageBits = 24;
    } else if (grey && bits == 1) {
        imageBits = 1;
    } else if (bits == 4) {
        imageBits = 4;
    }
    // Create takes int32 sizes, so larger dimensions fail the same way as a failed allocation.
    if (width > 0x7FFFFFFF || length > 0x7FFFFFFF ||
        Create(static_cast<int32_t>(width), static_cast<int32_t>(length), imageBits,
               kImageFormatTif) == nullptr) {
        SetLastError("Can't allocate memory");
        return false;
    }
    // Four samples get an alpha map on either path, but only the colour path below fills it.
    if (samples == 4) AlphaCreate();

    if (fullColor) {
        // Four bytes a pixel. Above 1 GB nothing is allocated, and the error is the same as a
        // failed allocation.
        const uint64_t rasterBytes = uint64_t{width} * length * 4;
        uint32_t* raster = rasterBytes > kMaxRasterBytes
                               ? nullptr
                               : static_cast<uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(rasterBytes)));
        if (raster == nullptr) {
            ReleasePixels();
            SetLastError("No space for raster buffer");
            return false;
        }
        // Flag 1 makes libtiff stop at the first error.
        if (!TIFFReadRGBAImage(tif, width, length, raster, 1)) {
            _TIFFfree(raster);
            ReleasePixels();
            SetLastError("Corrupted TIFF file!");
            return false;
        }
        // The raster starts with the bottom row, like the image.
        for (uint32_t r = 0; r < length; ++r) {
            uint8_t* out = Row(static_cast<int32_t>(r));
            const uint32_t* in = raster + static_cast<size_t>(r) * width;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t word = in[x];
                // Each raster word holds red in the low byte, then green, blue and alpha at the
                // top, while the image row wants blue, green, red, hence the shifts.
                out[3 * x] = static_cast<uint8_t>(word >> 16);
                out[3 * x + 1] = static_cast<uint8_t>(word >> 8);
                out[3 * x + 2] = static_cast<uint8_t>(word);
                if (samples == 4) {
                    SetAlpha(static_cast<int32_t>(x), static_cast<int32_t>(r),
                             static_cast<uint8_t>(word >> 24));
                }
            }
        }
        _TIFFfree(raster);
        return true;
    }

    // Palette of grey ramps or the file's colour map.
    std::array<RgbQuad, 256> palette{};
    const uint32_t colors = header.clrUsed;
    // Entry 1 is white when 0 means black and entry 0 when 0 means white; the other entry stays
    // black.
    if (grey && bits == 1) {
        palette[photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0] = RgbQuad{255, 255, 255, 0};
    } else if (grey) {
        // Evenly spaced levels, e.g. 16 colours give step 17 (0, 17, ..., 255); MinIsWhite
        // reverses the ramp.
        const uint32_t step = 255 / (colors - 1);
        for (uint32_t i = 0; i < colors; ++i) {
            const auto level = static_cast<uint8_t>(photometric == PHOTOMETRIC_MINISBLACK
                                                        ? step * i
                                                        : 255 - step * i);
            palette[i] = RgbQuad{level, level, level, 0};
        }
    } else if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t* red = nullptr;
        uint16_t* green = nullptr;
        uint16_t* blue = nullptr;
        // 16-bit tables are scaled only when some entry is 256 or more, so 65535 becomes 255 and
        // 32768 becomes 127; otherwise the values are taken as already 8-bit.
        if (bits <= 16 && TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
            const uint32_t entries = 1u << bits;
            bool wide = false;
            for (uint32_t i = 0; i < entries && !wide; ++i) {
                wide = red[i] >= 256 || green[i] >= 256 || blue[i] >= 256;
            }
            const uint32_t n = std::min<uint32_t>(entries, 256);
            for (uint32_t i = 0; i < n; ++i) {
                auto scale = [wide](uint16_t v) {
                    return static_cast<uint8_t>(wide ? uint32_t{v} * 255 / 65535 : v);
                };
                palette[i] = RgbQuad{scale(blue[i]), scale(green[i]), scale(red[i]), 0};
            }
        }
    }
    SetPalette(palette.data(), colors);

    // Rows strip by strip, through one buffer of the library's strip size.
    const uint64_t scanline = (uint64_t{samples} * bits * width + 7) / 8;
    const tmsize_t stripSize = TIFFStripSize(tif);
    // A strip size that is zero, negative or above 1 GB is treated as corruption.
    if (stripSize <= 0 || static_cast<uint64_t>(stripSize) > kMaxRasterBytes) {
        ReleasePixels();
        SetLastError("Corrupted TIFF file!");
        return false;
    }
    std::vector<uint8_t> strip(static_cast<size_t>(stripSize));
    std::vector<uint8_t> expanded;
    // Packed palette rows of 1 or 2 bits and 2-bit grey rows become one byte per pixel.
    const bool expand = imageBits == 8 && (bits == 1 || bits == 2) && samples == 1;
    if (expand) expanded.resize(width);
    // The last strip may be shorter, e.g. length 10 with 4 rows a strip reads strips at rows 0, 4
    // and 8, the last one of 2 rows.
    for (uint32_t r = 0; r < length; r += std::min(rowsPerStrip, length - r)) {
        const tmsize_t got =
            TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, r, 0), strip.data(), stripSize);
        if (got < 0) {
            ReleasePixels();
            SetLastError("Corrupted TIFF file!");
            return false;
        }
        const uint32_t n = std::min(rowsPerStrip, length - r);
        for (uint32_t i = 0; i < n; ++i) {
            // Stops a strip's rows once the next scanline would pass the end of the buffer.
            if ((uint64_t{i} + 1) * scanline > static_cast<uint64_t>(stripSize)) break;
            uint8_t* source = strip.data() + static_cast<size_t>(i * scanline);
            // File rows run top down while image row 0 is at the bottom, so file row 0 lands in
            // image row length - 1.
            uint8_t* out = Row(static_cast<int32_t>(length - 1 - (r + i)));
            if (bits == 16) {
                // Each sample keeps its high byte.
                for (uint32_t k = 0; k < width; ++k) {
                    // Compacting in place works because byte k is written only after bytes 2k and
                    // 2k + 1 are read, and later reads lie beyond it.
                    uint16_t sample = 0;
                    std::memcpy(&sample, source + 2 * k, 2);
                    source[k] = static_cast<uint8_t>(sample >> 8);
                }
            }
            if (expand) {
                // High bits come first: with 2 bits, pixel 0 comes from bits 7-6 and pixel 3 from
                // bits 1-0.
                const uint32_t perByte = 8 / bits;
                const auto mask = static_cast<uint8_t>((1u << bits) - 1);
                for (uint32_t x = 0; x < width; ++x) {
                    const uint32_t shift = 8 - bits * (x % perByte + 1);
                    uint8_t v = (source[x / perByte] >> shift) & mask;
                    // Multiplying by 85 spreads the levels to 0, 85, 170 and 255.
                    if (grey) v = static_cast<uint8_t>(v * 85);  // 2-bit grey levels
                    expanded[x] = v;
                }
                // Copies at most one image row.
                std::memcpy(out, expanded.data(), std::min<size_t>(width, info.rowBytes));
            } else {
                std::memcpy(out, source, static_cast<size_t>(std::min<uint64_t>(scanline, info.rowBytes)));
            }
        }
    }

    // Runs after every row is in, so each transform works on the finished picture.
    switch (orientation) {
        case ORIENTATION_TOPRIGHT:
            Mirror();
            break;
        case ORIENTATION_BOTRIGHT:
            Flip();
            Mirror();
            break;
        case ORIENTATION_BOTLEFT:
            Flip();
            break;
        case ORIENTATION_LEFTTOP:
            RotateRight();
            Mirror();
            break;
        case ORIENTATION_RIGHTTOP:
            RotateLeft();
            break;
        case ORIENTATION_RIGHTBOT:
            RotateLeft();
            Mirror();
            break;
        case ORIENTATION_LEFTBOT:
            RotateRight();
            break;
        default:
            break;
    }
    return true;
}

// Sets the tags and writes the rows of this image as the current directory of `tif`, and the
// caller then writes or flushes the directory. A 24-bit image with alpha becomes four 8-bit
// samples.
bool ImageTif::EncodePage(TIFF* tif, bool multiPage, int32_t page, int32_t pageCount) {
    if (tif == nullptr || !IsValid()) return false;
    uint16_t bits = header.bitCount;
    uint16_t samples = bits == 24 ? 3 : 1;
    const bool withAlpha = bits == 24 && HasAlpha();
    if (withAlpha) {
        samples = 4;
        bits = 32;
    }
    uint16_t photometric = PHOTOMETRIC_RGB;
    // Chooses the photometric so that the darker of palette entries 0 and 1 means 0.
    if (bits == 1) {
        photometric = GreyOf(GetPaletteColor(0)) < GreyOf(GetPaletteColor(1))
                          ? PHOTOMETRIC_MINISBLACK
                          : PHOTOMETRIC_MINISWHITE;
    } else if (bits == 4 || bits == 8) {
        photometric = IsGrayScale() ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE;
    }
    const auto width = static_cast<uint32_t>(header.width);
    const auto height = static_cast<uint32_t>(header.height);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    // 24/3 and 32/4 give 8, while 1, 4 and 8 stay as they are.
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits / samples));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // One row a strip, replaced by 8 below for JPEG-compressed colour.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1u);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(info.dpiX));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(info.dpiY));
    if (withAlpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (multiPage) {
        char name[32] = {};
        // Page numbers come from the caller, and EncodeMultipage counts them from 1.
        std::snprintf(name, sizeof(name), "Page %d", page);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page),
                     static_cast<uint16_t>(pageCount));
        TIFFSetField(tif, TIFFTAG_PAGENAME, name);
    } else {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0u);
    }
    if (photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> map(3 * 256);
        for (uint32_t i = 0; i < 256; ++i) {
            const RgbQuad c = GetPaletteColor(static_cast<uint8_t>(i));
            // Multiplying by 257 maps 0..255 onto 0..65535, e.g. 255 becomes 65535 and 128 becomes
            // 32896.
            map[i] = static_cast<uint16_t>(c.red * 257);
            map[256 + i] = static_cast<uint16_t>(c.green * 257);
            map[512 + i] = static_cast<uint16_t>(c.blue * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
    }
    // Fax3 for 1 bit, PackBits for 8, JPEG at info.jpegQuality for 24 and 32, and none for 4.
    uint16_t compression = COMPRESSION_NONE;
    if (bits == 1) {
        compression = COMPRESSION_CCITTFAX3;
    } else if (bits == 8) {
        compression = COMPRESSION_PACKBITS;
    } else if (bits == 24 || bits == 32) {
        compression = COMPRESSION_JPEG;
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);

    std::vector<uint8_t> row;
    if (bits == 24 || bits == 32) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, static_cast<int>(info.jpegQuality));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8u);
        // Holds converted colour rows: four bytes a pixel for 32 bits, one image row for 24.
        row.assign(bits == 32 ? 4 * static_cast<size_t>(width) : info.rowBytes, 0);
    }
    for (uint32_t r = 0; r < height; ++r) {
        // Scanline r is image row height - 1 - r, so the file starts at the top, which matches the
        // top-left orientation tag.
        const auto y = static_cast<int32_t>(height - 1 - r);
        uint8_t* data = Row(y);
        if (bits == 24) {
            std::memcpy(row.data(), data, info.rowBytes);
            // Image rows hold blue-green-red and TIFF RGB wants red first; the swap works on the
            // copy, so the image is unchanged.
            SwapRedBlue(row.data(), info.rowBytes);
            data = row.data();
        } else if (bits == 32) {
            for (uint32_t x = 0; x < width; ++x) {
                row[4 * x] = data[3 * x + 2];
                row[4 * x + 1] = data[3 * x + 1];
                row[4 * x + 2] = data[3 * x];
                row[4 * x + 3] = GetAlpha(static_cast<int32_t>(x), y);
            }
            data = row.data();
        }
        // A negative result ends the page with false.
        if (TIFFWriteScanline(tif, data, r, 0) < 0) return false;
    }
    return true;
}

bool ImageTif::Encode(ImageStream* stream) {
    InstallHandlers();
    if (stream == nullptr) {
        SetLastError("invalid file pointer");
        return false;
    }
    TiffHandle handle;
    handle.tif = TiffOpenStream(stream, "wb");
    if (handle.tif == nullptr) {
        SetLastError("initialization fail");
        return false;
    }
    // The directory is written here rather than unchecked at the close.
    if (!EncodePage(handle.tif, false, 0, 0) || !TIFFFlush(handle.tif)) {
        SetLastError("Error saving TIFF file");
        return false;
    }
    return true;
}

bool ImageTif::EncodeMultipage(ImageStream* stream, Image** images, int32_t count) {
    InstallHandlers();
    if (stream == nullptr) {
        SetLastError("invalid file pointer");
        return false;
    }
    if (images == nullptr || count <= 0) {
        SetLastError("multipage TIFF, no images!");
        return false;
    }
    TiffHandle handle;
    handle.tif = TiffOpenStream(stream, "w+b");
    if (handle.tif == nullptr) {
        SetLastError("initialization fail");
        return false;
    }
    // One ImageTif is reused for every page, taking each source image through ShareFrom before
    // encoding it.
    ImageTif page;
    for (int32_t i = 1; i <= count; ++i) {
        if (images[i - 1] == nullptr) {
            SetLastError("Bad image pointer");
            return false;
        }
        page.ShareFrom(*images[i - 1]);
        if (!page.EncodePage(handle.tif, true, i, count)) {
            SetLastError("Error saving TIFF file");
            return false;
        }
        // Each page's directory is written before the next page's tags are set.
        if (!TIFFWriteDirectory(handle.tif)) {
            SetLastError("Error saving TIFF directory");
            return false;
        }
    }
    return true;
}
