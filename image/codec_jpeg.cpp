/*
 * Decodes and encodes JPEG through libjpeg over an ImageStream. JpegStreamManager takes over the
 * caller's stream and acts as libjpeg's source or destination manager, its static callbacks
 * finding it again through the owner field stored after each manager record. libjpeg errors go to
 * ErrorExit, which writes the message into the image's error text and long-jumps back to the
 * setjmp point in Decode or Encode; the heap-held state objects then destroy the libjpeg object.
 * Decoded rows are stored bottom-up in blue-green-red order, and Encode reads them back the same
 * way.
 */
#include "image/codec_jpeg.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "image/image_stream.h"

namespace {

// Size of each read from the stream and of the write buffer.
constexpr size_t kJpegBufferSize = 4096;

// libjpeg's source and destination managers over an ImageStream that it takes over.
struct JpegStreamManager;

// libjpeg's manager records, each followed by the address of its owner.
struct JpegDestination {
    jpeg_destination_mgr pub{};
    JpegStreamManager* owner = nullptr;
};
struct JpegSource {
    jpeg_source_mgr pub{};
    JpegStreamManager* owner = nullptr;
};

struct JpegStreamManager {
    JpegDestination destinationRecord;
    JpegSource sourceRecord;
    // These are the addresses handed to libjpeg; each is the first member of its record, so it can
    // be cast back to the record to find owner.
    jpeg_destination_mgr& destination = destinationRecord.pub;
    jpeg_source_mgr& source = sourceRecord.pub;
    ImageStream stream;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(kJpegBufferSize);
    bool startOfFile = false;

    // The caller's stream is moved in, and all reads and writes go through this member.
    explicit JpegStreamManager(ImageStream& caller) : stream(std::move(caller)) {
        destinationRecord.owner = this;
        sourceRecord.owner = this;
        destination.init_destination = InitDestination;
        destination.empty_output_buffer = EmptyOutputBuffer;
        destination.term_destination = TermDestination;
        source.init_source = InitSource;
        source.fill_input_buffer = FillInputBuffer;
        source.skip_input_data = SkipInputData;
        source.resync_to_restart = jpeg_resync_to_restart;
        source.term_source = TermSource;
        source.next_input_byte = nullptr;
        source.bytes_in_buffer = 0;
    }

    JpegStreamManager(const JpegStreamManager&) = delete;
    JpegStreamManager& operator=(const JpegStreamManager&) = delete;

    static JpegStreamManager* FromSource(j_decompress_ptr cinfo) {
        return reinterpret_cast<JpegSource*>(cinfo->src)->owner;
    }
    static JpegStreamManager* FromDestination(j_compress_ptr cinfo) {
        return reinterpret_cast<JpegDestination*>(cinfo->dest)->owner;
    }

    static void InitSource(j_decompress_ptr cinfo) { FromSource(cinfo)->startOfFile = true; }

    static boolean FillInputBuffer(j_decompress_ptr cinfo) {
        JpegStreamManager* self = FromSource(cinfo);
        // A memory stream hands libjpeg all remaining bytes without copying; otherwise up to 4096
        // bytes are read into buffer.
        if (self->stream.GetMode() == ImageStream::kModeMemory && self->stream.Data() != nullptr) {
            // Bytes in memory are handed over as they are, all that remain at once.
            const int64_t at = self->stream.Tell();
            const int64_t left = self->stream.Size() - at;
            if (at >= 0 && left > 0 && self->stream.Seek(0, 2) == 0) {
                self->source.next_input_byte = self->stream.Data() + at;
                self->source.bytes_in_buffer = static_cast<size_t>(left);
                self->startOfFile = false;
                return TRUE;
            }
        }
        size_t count = self->stream.Read(self->buffer.data(), 1, kJpegBufferSize);
        if (count == 0) {
            // An empty stream at the start is an error exit; a later end is only a warning.
            if (self->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
            WARNMS(cinfo, JWRN_JPEG_EOF);
            // An end-of-image code completes the picture.
            self->buffer[0] = 0xFF;
            self->buffer[1] = JPEG_EOI;
            count = 2;
        }
        self->source.next_input_byte = self->buffer.data();
        self->source.bytes_in_buffer = count;
        self->startOfFile = false;
        return TRUE;
    }

    static void SkipInputData(j_decompress_ptr cinfo, long count) {
        JpegStreamManager* self = FromSource(cinfo);
        if (count <= 0) return;
        // Refills until the skip fits: skipping 5000 with 4096 buffered refills and drops 904 from
        // the new data. A refill always yields bytes, at worst the two-byte end marker.
        while (count > static_cast<long>(self->source.bytes_in_buffer)) {
            count -= static_cast<long>(self->source.bytes_in_buffer);
            FillInputBuffer(cinfo);
        }
        self->source.next_input_byte += count;
        self->source.bytes_in_buffer -= static_cast<size_t>(count);
    }

    static void TermSource(j_decompress_ptr) {}

    static void InitDestination(j_compress_ptr cinfo) {
        JpegStreamManager* self = FromDestination(cinfo);
        self->destination.next_output_byte = self->buffer.data();
        self->destination.free_in_buffer = kJpegBufferSize;
    }

    static boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
        JpegStreamManager* self = FromDestination(cinfo);
        // A short write leaves through the error exit and its long jump.
        if (self->stream.Write(self->buffer.data(), 1, kJpegBufferSize) != kJpegBufferSize) {
            ERREXIT(cinfo, JERR_FILE_WRITE);
        }
        self->destination.next_output_byte = self->buffer.data();
        self->destination.free_in_buffer = kJpegBufferSize;
        return TRUE;
    }

    static void TermDestination(j_compress_ptr cinfo) {
        JpegStreamManager* self = FromDestination(cinfo);
        // Writes only what was filled since the last full buffer, then flushes the stream.
        const size_t count = kJpegBufferSize - self->destination.free_in_buffer;
        if (count > 0 && self->stream.Write(self->buffer.data(), 1, count) != count) {
            ERREXIT(cinfo, JERR_FILE_WRITE);
        }
        self->stream.Flush();
        if (self->stream.HasError() > 0) ERREXIT(cinfo, JERR_FILE_WRITE);
    }
};

// libjpeg's standard error manager whose exit formats the message into the image's text and
// jumps back to the adapter's recovery point.
struct JpegErrorManager {
    jpeg_error_mgr manager{};
    std::jmp_buf recovery{};
    char* lastError = nullptr;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    // Valid because the libjpeg error record is the first member of JpegErrorManager and
    // cinfo->err points at it.
    auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    char message[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, message);
    // lastError must hold 256 bytes; longer messages are cut to 255 characters.
    std::strncpy(errors->lastError, message, 255);
    errors->lastError[255] = '\0';
    std::longjmp(errors->recovery, 1);
}

// Warnings are not printed.
void OutputMessage(j_common_ptr) {}

// Everything that must be released whatever way the call ends; on the heap so that its state
// is defined after a long jump.
struct JpegDecodeState {
    JpegErrorManager errors;
    jpeg_decompress_struct cinfo{};
    bool created = false;
    ~JpegDecodeState() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

struct JpegEncodeState {
    JpegErrorManager errors;
    jpeg_compress_struct cinfo{};
    bool created = false;
    std::vector<JSAMPLE> row;
    ~JpegEncodeState() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
};

}  // namespace

bool ImageJpg::Decode(ImageStream* stream) {
    if (stream == nullptr) return false;
    const auto manager = std::make_unique<JpegStreamManager>(*stream);
    const auto state = std::make_unique<JpegDecodeState>();
    jpeg_decompress_struct& cinfo = state->cinfo;
    cinfo.err = jpeg_std_error(&state->errors.manager);
    state->errors.manager.error_exit = ErrorExit;
    state->errors.manager.output_message = OutputMessage;
    state->errors.lastError = info.lastError;
    // A long jump from any later libjpeg call lands here; pixels made so far are freed and state's
    // destructor destroys the decompressor.
    if (setjmp(state->errors.recovery)) {
        ReleasePixels();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Set only after creation, so the destructor never destroys an object that was never created.
    state->created = true;
    cinfo.src = &manager->source;
    jpeg_read_header(&cinfo, TRUE);
    const int components = cinfo.num_components;
#ifdef JCS_EXTENSIONS
    // Three-component pictures come out in the image's blue-green-red order directly.
    const bool bgrOutput = cinfo.out_color_space == JCS_RGB && !cinfo.quantize_colors;
    if (bgrOutput) cinfo.out_color_space = JCS_EXT_BGR;
#else
    const bool bgrOutput = false;
#endif
    jpeg_start_decompress(&cinfo);

    // Sizes are clamped to fit int32_t; 1, 3 or 4 components give 8, 24 or 32 bits.
    if (Create(static_cast<int32_t>(std::min<JDIMENSION>(cinfo.image_width, 0x7FFFFFFF)),
               static_cast<int32_t>(std::min<JDIMENSION>(cinfo.image_height, 0x7FFFFFFF)),
               8 * components, kImageFormatJpg) == nullptr) {
        SetLastError("Can't allocate memory");
        return false;
    }
    if (components == 1) {
        SetGrayPalette();
        // A 256-level grey palette lets the samples serve as indexes.
        header.clrUsed = 256;
    } else if (cinfo.quantize_colors) {
        SetPaletteChannels(static_cast<uint32_t>(cinfo.actual_number_of_colors),
                           cinfo.colormap[0], cinfo.colormap[1], cinfo.colormap[2]);
    }

    const size_t rowLength = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    // Scratch row with 4 spare bytes from libjpeg's image pool, which libjpeg frees.
    JSAMPARRAY samples = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                   JPOOL_IMAGE, static_cast<JDIMENSION>(rowLength + 4), 1);
    const bool cmyk = cinfo.output_components == 4 && !cinfo.quantize_colors;
    const auto height = static_cast<int32_t>(cinfo.output_height);
    // Not taken for four-component output, rows longer than rowBytes or a height that differs;
    // once it runs, output_scanline equals output_height and the loop below does nothing.
    if (!cmyk && rowLength <= info.rowBytes && height == header.height) {
        // Scanlines straight into the image rows, bottom row last.
        JSAMPROW rows[16];
        while (cinfo.output_scanline < cinfo.output_height) {
            const JDIMENSION first = cinfo.output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(cinfo.output_height - first, 16);
            // Up to 16 rows per call, each pointing at its mirrored image row.
            for (JDIMENSION i = 0; i < count; ++i) rows[i] = Row(height - 1 - static_cast<int32_t>(first + i));
            jpeg_read_scanlines(&cinfo, rows, count);
        }
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        const int32_t row = height - 1 - static_cast<int32_t>(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, samples, 1);
        if (row < 0 || row >= header.height) continue;
        uint8_t* out = Row(row);
        const JSAMPLE* in = samples[0];
        // Four components become three bytes, each scaled by the fourth: components 200, 100, 50
        // and 255 give bytes 50, 100, 200.
        if (cmyk) {
            for (int32_t x = 0; x < header.width; ++x) {
                const int32_t k = in[4 * x + 3];
                out[3 * x] = static_cast<uint8_t>(in[4 * x + 2] * k / 255);
                out[3 * x + 1] = static_cast<uint8_t>(in[4 * x + 1] * k / 255);
                out[3 * x + 2] = static_cast<uint8_t>(in[4 * x] * k / 255);
            }
        } else {
            std::memcpy(out, in, std::min<size_t>(rowLength, info.rowBytes));
        }
    }
    jpeg_finish_decompress(&cinfo);
    // Without the BGR extension, three-component rows arrive red first and are swapped afterwards.
    if (components == 3 && !cinfo.quantize_colors && !bgrOutput) {
        for (int32_t y = 0; y < header.height; ++y) SwapRedBlue(Row(y), info.rowBytes);
    }
    return true;
}

bool ImageJpg::Encode(ImageStream* stream) {
    // Palette images are accepted only when grey, and are written as one component.
    if (HasPalette() && !IsGrayScale()) {
        SetLastError("JPEG can save only RGB or GreyScale images");
        return false;
    }
    if (stream == nullptr || !IsValid()) return false;
    const auto manager = std::make_unique<JpegStreamManager>(*stream);
    const auto state = std::make_unique<JpegEncodeState>();
    jpeg_compress_struct& cinfo = state->cinfo;
    cinfo.err = jpeg_std_error(&state->errors.manager);
    state->errors.manager.error_exit = ErrorExit;
    state->errors.manager.output_message = OutputMessage;
    state->errors.lastError = info.lastError;
    // After a long jump, state's destructor destroys the compressor.
    if (setjmp(state->errors.recovery)) return false;
    jpeg_create_compress(&cinfo);
    state->created = true;
    cinfo.dest = &manager->destination;
    cinfo.image_width = static_cast<JDIMENSION>(header.width);
    cinfo.image_height = static_cast<JDIMENSION>(header.height);
    const bool grey = HasPalette();
    cinfo.input_components = grey ? 1 : 3;
#ifdef JCS_EXTENSIONS
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
#else
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
#endif
    jpeg_set_defaults(&cinfo);
    // Quality comes from the image info, with baseline tables forced.
    jpeg_set_quality(&cinfo, info.jpegQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    // The buffer holds a full image row and at least one byte per pixel, plus slack.
    state->row.assign(std::max<size_t>(info.rowBytes, static_cast<size_t>(header.width)) + 8, 0);
    JSAMPROW rowPointer = state->row.data();
    for (int32_t r = 0; r < header.height; ++r) {
        // libjpeg takes the top row first, while image rows are stored bottom-up.
        const int32_t y = header.height - 1 - r;
        if (grey && header.bitCount < 8) {
            // Packed grey ramps: one sample per pixel.
            for (int32_t x = 0; x < header.width; ++x) state->row[x] = GetPixelIndex(x, y);
        } else {
            std::memcpy(state->row.data(), Row(y), info.rowBytes);
#ifndef JCS_EXTENSIONS
            if (!grey) SwapRedBlue(state->row.data(), info.rowBytes);
#endif
        }
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}
