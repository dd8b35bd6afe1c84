/*
 * Reads and writes PNG through libpng, with the library's input and output routed to an
 * ImageStream by the callbacks below. Any libpng failure, and any png_error raised here,
 * long-jumps back to the setjmp point in Decode or Encode, which sets an error text and returns;
 * the PngBuffers object held by a unique_ptr then frees the libpng structures and scratch buffers
 * on every exit. Decode reads the header, sets up the libpng transforms, fills palette and
 * transparency, then reads rows bottom-up into the picture, sending alpha to a separate map.
 * Encode picks palette, grey, RGB or RGBA output from the picture's depth and colour type and
 * writes rows top first.
 */
#include "image/codec_png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "image/image_stream.h"

namespace {

// A short read is a failure: png_error ends in ErrorCallback and jumps to the recovery point.
void ReadCallback(png_structp png, png_bytep data, size_t length) {
    auto* stream = static_cast<ImageStream*>(png_get_io_ptr(png));
    if (stream->Read(data, 1, length) != length) png_error(png, "Read Error");
}

void WriteCallback(png_structp png, png_bytep data, size_t length) {
    auto* stream = static_cast<ImageStream*>(png_get_io_ptr(png));
    // Zero-length writes are skipped; a short write ends the encode the same way.
    if (length != 0 && stream->Write(data, 1, length) != length) png_error(png, "Write Error");
}

// Any nonzero result from Flush counts as a failure.
void FlushCallback(png_structp png) {
    auto* stream = static_cast<ImageStream*>(png_get_io_ptr(png));
    if (stream->Flush() != 0) png_error(png, "Flush Error");
}

// libpng's texts are not shown: any error goes back to the recovery point.
[[noreturn]] void ErrorCallback(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningCallback(png_structp, png_const_charp) {}

// Buffers that must be released whatever way the decode or encode ends; kept on the heap so
// that their state is defined after a long jump back to the recovery point.
struct PngBuffers {
    png_structp png = nullptr;
    png_infop pngInfo = nullptr;
    // Chooses which libpng destroy routine the destructor calls; Encode sets it before creating
    // the write structure.
    bool writing = false;
    uint8_t* row = nullptr;
    uint8_t* frame = nullptr;
    png_color* palette = nullptr;
    // Set when Encode made an alpha map only for this write, so the recovery path knows to remove
    // it.
    bool temporaryAlpha = false;
    // free on a null pointer does nothing, so buffers never allocated are harmless here.
    ~PngBuffers() {
        if (writing) {
            png_destroy_write_struct(&png, &pngInfo);
        } else {
            png_destroy_read_struct(&png, &pngInfo, nullptr);
        }
        std::free(row);
        std::free(frame);
        std::free(palette);
    }
};

}  // namespace

bool ImagePng::Decode(ImageStream* stream) {
    if (stream == nullptr) {
        SetLastError("Error reading PNG file");
        return false;
    }
    // Held by unique_ptr so the destructor runs on each return, including the one after the long
    // jump.
    const auto buffers = std::make_unique<PngBuffers>();
    buffers->png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
    if (buffers->png == nullptr) {
        SetLastError("Failed to create PNG structure");
        return false;
    }
    buffers->pngInfo = png_create_info_struct(buffers->png);
    if (buffers->pngInfo == nullptr) {
        SetLastError("Failed to initialize PNG info structure");
        return false;
    }
    // Every later libpng error lands here, and the partly built picture is released.
    if (setjmp(png_jmpbuf(buffers->png))) {
        ReleasePixels();
        SetLastError("Error reading PNG file");
        return false;
    }
    png_structp png = buffers->png;
    png_infop pngInfo = buffers->pngInfo;

    png_set_read_fn(png, stream, ReadCallback);
#ifdef PNG_IGNORE_ADLER32
    // The chunk checksums already cover every compressed byte (the stream's own checksum
    // included), so the second check over the inflated data is skipped.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, pngInfo);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, pngInfo, &width, &height, &bitDepth, &colorType, &interlace, nullptr,
                 nullptr);
    // Bits per stored pixel: 8-bit RGBA gives 32, 8-bit RGB 24, 8-bit grey with alpha 16, 16-bit
    // RGB 48.
    const int pixelDepth = bitDepth * png_get_channels(png, pngInfo);

    png_color_16p fileBackground = nullptr;
    const bool hasBackground = png_get_bKGD(png, pngInfo, &fileBackground) != 0;
    // 16-bit grey with alpha also reaches 32 and keeps its alpha; 16-bit RGBA gives 64 and is
    // flattened, so colorType is reset to RGB.
    if (pixelDepth != 32) {
        // Everything but 32-bit pixels is composited over its background (or grey 192).
        if (hasBackground) {
            png_set_background(png, fileBackground, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        } else {
            png_color_16 grey{};
            grey.red = grey.green = grey.blue = grey.gray = 192;
            png_set_background(png, &grey, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        }
        if (pixelDepth > 16) colorType = PNG_COLOR_TYPE_RGB;
    } else if (hasBackground) {
        info.backgroundColor.red = static_cast<uint8_t>(fileBackground->red);
        info.backgroundColor.green = static_cast<uint8_t>(fileBackground->green);
        info.backgroundColor.blue = static_cast<uint8_t>(fileBackground->blue);
    }
    if (bitDepth == 16) png_set_strip_16(png);

    // Picture depth after the transforms: above 16 it is 24-bit colour, 16 becomes 8 (grey with
    // alpha flattened, or 16-bit grey stripped), smaller depths stay; 16-bit RGB at 48 gives 24.
    const int imageBits = pixelDepth > 16 ? 24 : pixelDepth == 16 ? 8 : pixelDepth;
    // Dimensions are clamped to the int32 range Create takes.
    if (Create(static_cast<int32_t>(std::min<png_uint_32>(width, 0x7FFFFFFF)),
               static_cast<int32_t>(std::min<png_uint_32>(height, 0x7FFFFFFF)), imageBits,
               kImageFormatPng) == nullptr) {
        SetLastError("Can't allocate memory");
        return false;
    }

    png_colorp palette = nullptr;
    int paletteCount = 0;
    if (png_get_PLTE(png, pngInfo, &palette, &paletteCount) != 0) {
        SetPaletteTriplets(reinterpret_cast<const uint8_t*>(palette),
                           static_cast<uint32_t>(paletteCount));
    } else if (bitDepth == 2) {
        for (uint8_t i = 0; i < 4; ++i) {
            const auto level = static_cast<uint8_t>(85 * i);
            SetPaletteColor(i, level, level, level, 0);
        }
    } else {
        SetGrayPalette();
    }

    png_bytep trans = nullptr;
    int transCount = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE &&
        png_get_tRNS(png, pngInfo, &trans, &transCount, nullptr) != 0 && HasPalette()) {
        RgbQuad* entries = GetPalette();
        const auto n = std::min<uint32_t>(static_cast<uint32_t>(std::max(transCount, 0)),
                                          header.clrUsed);
        for (uint32_t i = 0; i < n; ++i) entries[i].reserved = trans[i];
        // A single tRNS entry of 0 is kept as one transparent index; any other table turns on
        // per-entry alpha, with entries past the table opaque. tRNS {0, 128} makes entry 1 half
        // transparent and entries from 2 on 255.
        if (transCount == 1 && trans[0] == 0) {
            info.transparentIndex = 0;
        } else {
            info.paletteAlphaEnabled = true;
            for (uint32_t i = n; i < header.clrUsed; ++i) entries[i].reserved = 255;
        }
    }

    // Only these pixels keep alpha; 16-bit grey with alpha is stripped to 8 bits and widened to
    // RGB with alpha.
    const bool withAlpha = colorType == PNG_COLOR_TYPE_RGB_ALPHA ||
                           (colorType == PNG_COLOR_TYPE_GRAY_ALPHA && pixelDepth == 32);
    if (withAlpha) {
        if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_gray_to_rgb(png);
            png_set_expand(png);
        }
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        // png_error rather than a return, so the usual recovery path cleans up.
        if (AlphaCreate() == nullptr) png_error(png, "out of memory");
    }

    // Red and blue are exchanged by libpng as it delivers the rows.
    if (withAlpha || colorType == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
    // Adam7 interlacing yields 7 passes, otherwise 1; each pass reads every row.
    const int passes = png_set_interlace_handling(png);
    // Refreshes the info so png_get_rowbytes reflects the transforms set above.
    png_read_update_info(png, pngInfo);
    const size_t libraryRow = png_get_rowbytes(png, pngInfo);
    // The scratch row is the larger of the picture-derived and the library row, plus 10 spare
    // bytes.
    const size_t rowSize =
        std::max(static_cast<size_t>((pixelDepth + 7) / 8) * width, libraryRow) + 10;
    buffers->row = static_cast<uint8_t*>(std::calloc(rowSize, 1));
    if (buffers->row == nullptr) png_error(png, "out of memory");
    uint8_t* row = buffers->row;
    const auto rows = static_cast<int32_t>(height);
    const int32_t cols = header.width;

    if (!withAlpha) {
        // Rows are read straight into the picture only when libpng's row fits in the picture's
        // row.
        const bool direct = libraryRow <= info.rowBytes;
        for (int pass = 0; pass < passes; ++pass) {
            const bool last = pass == passes - 1;
            for (int32_t y = 0; y < rows; ++y) {
                uint8_t* target = Row(rows - 1 - y);
                // Rows go straight into the picture; later passes add to what is there.
                uint8_t* buffer = direct ? target : row;
                // In later interlaced passes libpng fills in only some pixels of the row, so the
                // scratch row first gets the row built so far.
                if (!direct && passes > 1 && pass > 0) std::memcpy(row, target, info.rowBytes);
                png_read_row(png, buffer, nullptr);
                // Going backwards keeps source byte x/4 unread until its pixels are done, since
                // writes go to byte x/2; 0xE4 (3, 2, 1, 0) becomes 0x32, 0x10.
                if (last && bitDepth == 2) {
                    // 2-bit values become 4-bit values, from the last pixel back.
                    for (int32_t x = cols - 1; x >= 0; --x) {
                        const uint8_t v = (buffer[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                        uint8_t& byte = buffer[x >> 1];
                        byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | v)
                                       : static_cast<uint8_t>((byte & 0x0F) | (v << 4));
                    }
                }
                if (!direct) std::memcpy(target, row, info.rowBytes);
            }
        }
    } else {
        // Blue-green-red-alpha quadruples (libpng orders them): colour to the row, alpha to
        // the map. Each pixel is stored with one 4-byte write that the next one overwrites.
        auto place = [&](const uint8_t* quads, int32_t y) {
            uint8_t* out = Row(rows - 1 - y);
            uint8_t* alphaRow = alpha.Get() + static_cast<size_t>(rows - 1 - y) * cols;
            int32_t x = 0;
            for (; x + 1 < cols; ++x) {
                uint32_t quad = 0;
                std::memcpy(&quad, quads + 4 * x, 4);
                std::memcpy(out + 3 * x, &quad, 4);
                alphaRow[x] = quads[4 * x + 3];
            }
            // The last pixel is copied as 3 bytes so the write does not run past the end of the
            // row.
            if (x < cols) {
                std::memcpy(out + 3 * x, quads + 4 * x, 3);
                alphaRow[x] = quads[4 * x + 3];
            }
        };
        if (passes > 1) {
            // With interlacing each pass refines every row, so the whole frame is buffered and
            // split into colour and alpha only after the final pass.
            buffers->frame = static_cast<uint8_t*>(std::calloc(libraryRow * rows + 1, 1));
            if (buffers->frame == nullptr) png_error(png, "out of memory");
            for (int pass = 0; pass < passes; ++pass) {
                for (int32_t y = 0; y < rows; ++y) {
                    png_read_row(png, buffers->frame + libraryRow * y, nullptr);
                }
            }
            for (int32_t y = 0; y < rows; ++y) place(buffers->frame + libraryRow * y, y);
        } else {
            for (int32_t y = 0; y < rows; ++y) {
                png_read_row(png, row, nullptr);
                place(row, y);
            }
        }
    }
    // Reads the chunks after the image data; an error there still jumps to the recovery point.
    png_read_end(png, nullptr);
    return true;
}

bool ImagePng::Encode(ImageStream* stream) {
    // A missing stream or invalid picture returns without an error text.
    if (stream == nullptr || !IsValid()) return false;
    const auto buffers = std::make_unique<PngBuffers>();
    buffers->writing = true;
    buffers->png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
    if (buffers->png == nullptr) {
        SetLastError("Failed to create PNG structure");
        return false;
    }
    buffers->pngInfo = png_create_info_struct(buffers->png);
    if (buffers->pngInfo == nullptr) {
        SetLastError("Failed to initialize PNG info structure");
        return false;
    }
    // An alpha map made only for this write is removed again.
    if (setjmp(png_jmpbuf(buffers->png))) {
        if (buffers->temporaryAlpha) AlphaDelete();
        SetLastError("Error saving PNG file");
        return false;
    }
    png_structp png = buffers->png;
    png_infop pngInfo = buffers->pngInfo;
    png_set_write_fn(png, stream, WriteCallback, FlushCallback);

    const auto width = static_cast<png_uint_32>(header.width);
    const auto height = static_cast<png_uint_32>(header.height);
    // Pictures above 8 bits are written as three 8-bit channels (24 / 3); 1, 4 and 8-bit pictures
    // use one channel of that depth.
    const int channels = header.bitCount > 8 ? 3 : 1;
    const int bitDepth = header.bitCount / channels;

    if (info.colorType == kImageColorPalette && HasPalette()) {
        png_set_IHDR(png, pngInfo, width, height, bitDepth, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // A one-entry tRNS table with alpha 0 marks palette entry 0 transparent.
        png_byte oneEntry[1] = {0};
        if (info.transparentIndex != -1) {
            png_set_tRNS(png, pngInfo, oneEntry, 1, nullptr);
            if (info.transparentIndex != 0) {
                // The transparent colour moves to entry 0 (in the caller's image).
                SwapIndex(0, static_cast<uint8_t>(info.transparentIndex));
                info.transparentIndex = 0;
                // The image in borrowedFrom, when set, records index 0 as well.
                if (info.borrowedFrom != nullptr) info.borrowedFrom->GetInfo().transparentIndex = 0;
            }
        }
        std::vector<png_byte> alphas(header.clrUsed);
        // With per-entry alpha the full table is set, taking the place of the one-entry table
        // above.
        if (info.paletteAlphaEnabled) {
            for (uint32_t i = 0; i < header.clrUsed; ++i) alphas[i] = GetPalette()[i].reserved;
            png_set_tRNS(png, pngInfo, alphas.data(), static_cast<int>(header.clrUsed), nullptr);
        }
        // Kept in buffers so it is freed on every exit.
        buffers->palette =
            static_cast<png_color*>(std::calloc(header.clrUsed, sizeof(png_color)));
        if (buffers->palette == nullptr) png_error(png, "out of memory");
        for (uint32_t i = 0; i < header.clrUsed; ++i) {
            GetPaletteRgb(static_cast<uint8_t>(i), &buffers->palette[i].red,
                          &buffers->palette[i].green, &buffers->palette[i].blue);
        }
        png_set_PLTE(png, pngInfo, buffers->palette, static_cast<int>(header.clrUsed));
    } else {
        // A 24-bit picture with a transparent colour gets alpha 0 wherever that colour occurs, on
        // an opaque map made for this write when none exists.
        if (header.bitCount == 24 && info.transparentIndex >= 0) {
            if (!HasAlpha()) {
                if (AlphaCreate() == nullptr) png_error(png, "out of memory");
                AlphaFill(255);
                buffers->temporaryAlpha = true;
            }
            const RgbQuad transparent = GetTransparentColor();
            for (int32_t y = 0; y < header.height; ++y) {
                for (int32_t x = 0; x < header.width; ++x) {
                    if (GetPixelColor(x, y) == transparent) SetAlpha(x, y, 0);
                }
            }
        }
        // RGBA is written only when the picture is marked RGB with alpha and has an alpha map;
        // otherwise RGB or grey at the picture's depth.
        const bool rgba = info.colorType == kImageColorRgbAlpha && HasAlpha();
        png_set_IHDR(png, pngInfo, width, height, rgba ? 8 : bitDepth,
                     rgba ? PNG_COLOR_TYPE_RGB_ALPHA
                          : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    png_write_info(png, pngInfo);

    const bool rgba = info.colorType == kImageColorRgbAlpha && HasAlpha() && header.bitCount == 24;
    // RGBA rows need four bytes per pixel; other rows are a copy of the picture row; both get 10
    // spare bytes.
    const size_t rowSize = rgba ? 4 * static_cast<size_t>(width) + 10 : info.rowBytes + 10;
    buffers->row = static_cast<uint8_t*>(std::calloc(rowSize, 1));
    if (buffers->row == nullptr) png_error(png, "out of memory");
    uint8_t* row = buffers->row;
    // Picture rows are stored bottom-up, so r = 0 takes the top row, y = height - 1.
    for (int32_t r = 0; r < header.height; ++r) {
        const int32_t y = header.height - 1 - r;
        if (rgba) {
            const uint8_t* in = Row(y);
            for (int32_t x = 0; x < header.width; ++x) {
                // Stored blue-green-red becomes red-green-blue, and alpha is scaled by alphaMax:
                // 255 with alphaMax 128 gives 128.
                row[4 * x] = in[3 * x + 2];
                row[4 * x + 1] = in[3 * x + 1];
                row[4 * x + 2] = in[3 * x];
                row[4 * x + 3] = static_cast<uint8_t>(info.alphaMax * GetAlpha(x, y) / 255);
            }
        } else {
            std::memcpy(row, Row(y), info.rowBytes);
            // 24-bit rows are stored blue-green-red, while PNG puts red first.
            if (header.bitCount == 24) SwapRedBlue(row, info.rowBytes);
        }
        png_write_row(png, row);
    }
    // The map was made only for this write, so the picture ends without one, as it began.
    if (buffers->temporaryAlpha) {
        AlphaDelete();
        buffers->temporaryAlpha = false;
    }
    // Writes the closing chunks; a failure here still jumps to the recovery point.
    png_write_end(png, pngInfo);
    return true;
}
