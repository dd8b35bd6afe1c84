/*
 * Reads and writes GIF files as palette images. Decode reads the screen header and global table,
 * counts the frames with a separate reader, then walks the blocks again. ReadExtension stores
 * control, comment and loop data in members that DecodeFrame and the encoder use later. Each image
 * descriptor goes through DecodeLzw, which hands finished lines to OutputLine under the interlace
 * state in rows. Encode writes the header, control block, one LZW body, the comment and the
 * trailer; Compress pulls pixels through NextPixel and pushes codes through OutputCode, CharOut
 * and FlushChar, all sharing the EncoderState that encoder points at only during that call.
 */
#include "image/codec_gif.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "image/image_stream.h"
#include "image/stream_bytes.h"
#include "platform/little_endian.h"

namespace {

// Largest LZW table and code width of the format: 12-bit codes give 4096 entries.
constexpr int32_t kMaxCodes = 4096;
constexpr int32_t kMaxCodeBits = 12;
// Signature (6 bytes), width and height (2 each), then packed field, background and aspect bytes;
// screen[10] is the packed field.
constexpr uint64_t kScreenBytes = 13;

}  // namespace

// ---- Comment, frame region ------------------------------------------------------------------

void ImageGif::SetComment(const char* text) {
    // A null text leaves the comment unchanged; longer text is cut to 255 characters.
    if (text == nullptr) return;
    std::strncpy(comment, text, sizeof(comment) - 1);
    comment[sizeof(comment) - 1] = '\0';
}

void ImageGif::GetComment(char* destination) const {
    // destination must hold at least 256 bytes, since the terminator is written at index 255.
    if (destination == nullptr) return;
    std::strncpy(destination, comment, sizeof(comment) - 1);
    destination[sizeof(comment) - 1] = '\0';
}

void ImageGif::CopyFrameRegion(const Image& source, int32_t x, int32_t y) {
    // Both images limit the copy: with x = -10 and a source 50 wide, columns run to min(width,
    // 60), and c starts at 10 so that c + x is never negative.
    const int32_t columns = std::min(GetWidth(), source.GetWidth() - x);
    const int32_t rowsToCopy = std::min(GetHeight(), source.GetHeight() - y);
    const auto transparent = static_cast<uint8_t>(source.GetTransparentIndex());
    // -1 means no transparent entry, so the flag decides whether the cast index is compared at
    // all.
    const bool hasTransparent = source.GetTransparentIndex() != -1;
    for (int32_t r = std::max(0, -y); r < rowsToCopy; ++r) {
        for (int32_t c = std::max(0, -x); c < columns; ++c) {
            const uint8_t index = source.GetPixelIndex(c + x, r + y);
            if (hasTransparent && index == transparent) continue;
            SetPixelIndex(c, r, index);
        }
    }
}

// ---- Decoding -------------------------------------------------------------------------------

void ImageGif::SkipSubBlocks(FileReader& reader) {
    // Consumes data sub-blocks up to and including the zero-size terminator; a failed read or skip
    // stops early on a cut file.
    uint8_t size = 0;
    while (reader.ReadU8(size) && size != 0) {
        if (!reader.Skip(size)) return;
    }
}

bool ImageGif::ReadColorTable(FileReader& reader, int32_t sizeField, ColorTable& table) {
    // The low three bits n give 2^(n+1) entries: n = 7 gives 256 entries, 768 bytes, which is
    // exactly the size of rgb.
    table.count = 1 << ((sizeField & 7) + 1);
    const size_t bytes = static_cast<size_t>(table.count) * 3;
    return reader.ReadBytes(table.rgb.data(), bytes);
}

bool ImageGif::ReadExtension(FileReader& reader) {
    uint8_t label = 0;
    if (!reader.ReadU8(label)) return false;
    // The first data sub-block; a size of 0 is already the terminator.
    uint8_t size = 0;
    if (!reader.ReadU8(size)) return false;
    if (size == 0) return true;
    FileReader block = reader.Child(size);
    if (!reader.Ok()) return false;
    switch (label) {
        // Graphic control block: packed byte, little-endian delay, transparent index. Bit 0 of
        // packed makes the index the image's transparency and bits 2-4 are the disposal, so packed
        // 0x09 gives transparency and disposal 2.
        case 0xF9:
            if (size >= 4) {
                block.ReadU8(control.packed);
                block.ReadU16(control.delay);
                block.ReadU8(control.transparentIndex);
                if (control.packed & 1) info.transparentIndex = control.transparentIndex;
                info.frameDelay = control.delay;
                disposal = (control.packed >> 2) & 7;
            }
            break;
        case 0xFE:
            // size is at most 255, so the terminator at comment[size] stays inside the 256-byte
            // array.
            block.ReadBytes(comment, size);
            comment[size] = '\0';
            break;
        case 0xFF: {
            // Loop count of a NETSCAPE-style block; other application blocks are skipped.
            uint8_t subSize = 0;
            if (!reader.ReadU8(subSize)) return false;
            if (subSize == 0) return true;
            FileReader loopData = reader.Child(subSize);
            if (!reader.Ok()) return false;
            uint8_t id = 0;
            uint16_t count = 0;
            // The loop count is taken only from an 11-byte identifier followed by a 3-byte
            // sub-block holding one id byte and the count.
            if (size == 11 && subSize == 3 && loopData.ReadU8(id) && loopData.ReadU16(count)) {
                loops = count;
            }
            break;
        }
        default:
            break;
    }
    // Whatever is left of the extension, up to its terminator, is stepped over for every label.
    SkipSubBlocks(reader);
    return true;
}

// Takes the reader by value, so the caller's position is untouched. ReadExtension runs here too,
// so control, transparency, comment and loops already hold the values of the last such extensions
// in the file when the frames are decoded.
int32_t ImageGif::CountFrames(FileReader reader) {
    int32_t count = 0;
    uint8_t introducer = 0;
    // Bytes other than the three introducers are passed over one at a time.
    while (reader.ReadU8(introducer)) {
        if (introducer == 0x21) {
            if (!ReadExtension(reader)) break;
        } else if (introducer == 0x2C) {
            uint8_t descriptor[9] = {};
            if (!reader.ReadBytes(descriptor, sizeof(descriptor))) break;
            ++count;
            // A local table must be stepped over to reach the code size byte and the data.
            if (descriptor[8] & 0x80) {
                ColorTable table;
                if (!ReadColorTable(reader, descriptor[8], table)) break;
            }
            uint8_t codeSize = 0;
            if (!reader.ReadU8(codeSize)) break;
            SkipSubBlocks(reader);
        } else if (introducer == 0x3B) {
            break;
        }
    }
    return count;
}

// Stores one decoded line of palette indexes, one byte each, packed to the image's depth. Returns
// false once all interlace passes are done or the row lies outside the image, which makes the LZW
// decoder stop.
bool ImageGif::OutputLine(uint8_t* line, int32_t length) {
    int32_t row = 0;
    if (rows.interlaced) {
        if (rows.pass >= 4) return false;
        row = rows.currentRow;
        rows.currentRow += rows.step;
        // Passes start at rows 0, 4, 2, 1 with steps 8, 8, 4, 2: a height of 10 gives rows 0, 8,
        // then 4, then 2, 6, then 1, 3, 5, 7, 9. A pass with no row inside the frame is skipped by
        // the loop.
        while (rows.currentRow >= rows.frameHeight && rows.pass < 4) {
            ++rows.pass;
            static constexpr int32_t kStart[4] = {0, 4, 2, 1};
            static constexpr int32_t kStep[4] = {8, 8, 4, 2};
            if (rows.pass >= 4) break;
            rows.currentRow = kStart[rows.pass];
            rows.step = kStep[rows.pass];
        }
    } else {
        row = rows.currentRow++;
    }
    if (row < 0 || row >= header.height) return false;

    int32_t bytes = length;
    // Packing works in place because byte i/2 or i/8 is never ahead of the index being read;
    // indexes 3 and 10 become 0x3A.
    if (header.bitCount == 4) {
        for (int32_t i = 0; i < length; i += 2) {
            const uint8_t high = line[i] & 0x0F;
            const uint8_t low = i + 1 < length ? (line[i + 1] & 0x0F) : 0;
            line[i / 2] = static_cast<uint8_t>((high << 4) | low);
        }
        bytes = (length + 1) / 2;
    } else if (header.bitCount == 1) {
        // Eight indexes per byte, the first in the top bit; a short tail leaves the low bits zero.
        for (int32_t i = 0; i < length; i += 8) {
            uint8_t packed = 0;
            for (int32_t k = 0; k < 8 && i + k < length; ++k) {
                packed = static_cast<uint8_t>(packed | ((line[i + k] & 1) << (7 - k)));
            }
            line[i / 8] = packed;
        }
        bytes = (length + 7) / 8;
    }
    // Rows are stored bottom-up, so GIF row 0 goes to the last stored row; the copy never exceeds
    // rowBytes.
    std::memcpy(Row(header.height - 1 - row), line,
                static_cast<size_t>(std::min<int64_t>(bytes, info.rowBytes)));
    return true;
}

// Returns kLzwBadCodeSize, with the data unread, for a minimum code size outside 2..9; otherwise
// kLzwOk. Once decoding starts, broken data ends the frame and the rest up to the terminator is
// skipped. Codes above the next free entry add to badCodes.
int32_t ImageGif::DecodeLzw(FileReader& reader, int32_t lineWidth, int32_t& badCodes) {
    uint8_t codeSize = 0;
    if (!reader.ReadU8(codeSize)) return kLzwOk;
    if (codeSize < 2 || codeSize > 9) return kLzwBadCodeSize;
    if (lineWidth <= 0) return kLzwOk;
    std::vector<uint8_t> line(static_cast<size_t>(lineWidth));
    prefix.assign(kMaxCodes, 0);
    suffix.assign(kMaxCodes, 0);
    stack.assign(kMaxCodes + 1, 0);

    // With a code size of 2, clear is 4, end is 5, the first free entry is 6, and codes start 3
    // bits wide, growing to 4 once entry 7 has been added.
    const int32_t clearCode = 1 << codeSize;
    const int32_t endCode = clearCode + 1;
    int32_t codeBits = codeSize + 1;
    int32_t nextFree = clearCode + 2;
    uint32_t bitBuffer = 0;
    int32_t bitCount = 0;
    // The data sub-block being read (none yet).
    FileReader block = reader.Child(0);
    bool dataEnded = false;
    int32_t previous = -1;
    uint8_t firstOfPrevious = 0;
    int32_t linePos = 0;

    auto nextCode = [&]() -> int32_t {
        // Codes are packed least significant bit first across sub-block boundaries; bitBuffer
        // keeps the bits not yet used.
        while (bitCount < codeBits) {
            if (block.AtEnd()) {
                uint8_t size = 0;
                // A missing or empty sub-block ends the data like the end code.
                if (!reader.ReadU8(size) || size == 0) {
                    // dataEnded records that the terminator was consumed, so the final skip does
                    // not read past it.
                    dataEnded = size == 0;
                    return endCode;
                }
                block = reader.Child(size);
            }
            uint8_t byte = 0;
            if (!block.ReadU8(byte)) return endCode;
            bitBuffer |= static_cast<uint32_t>(byte) << bitCount;
            bitCount += 8;
        }
        // With 3-bit codes and bitBuffer 0b1101, the code is 0b101 = 5 and one bit stays for the
        // next code.
        const auto code = static_cast<int32_t>(bitBuffer & ((1u << codeBits) - 1));
        bitBuffer >>= codeBits;
        bitCount -= codeBits;
        return code;
    };
    // Fills the line buffer and hands it over each time lineWidth indexes are in; a false from
    // OutputLine ends decoding.
    auto emit = [&](const uint8_t* bytes, int32_t count) -> bool {
        for (int32_t i = 0; i < count; ++i) {
            line[linePos++] = bytes[i];
            if (linePos == lineWidth) {
                linePos = 0;
                if (!OutputLine(line.data(), lineWidth)) return false;
            }
        }
        return true;
    };

    for (;;) {
        int32_t code = nextCode();
        if (code == endCode) break;
        if (code == clearCode) {
            codeBits = codeSize + 1;
            nextFree = clearCode + 2;
            previous = -1;
            continue;
        }
        if (previous == -1) {
            // The first code after a clear must be a literal; anything not yet defined is taken as
            // index 0.
            if (code >= nextFree) code = 0;
            const auto literal = static_cast<uint8_t>(code);
            if (!emit(&literal, 1)) break;
            previous = code;
            firstOfPrevious = literal;
            continue;
        }
        // A code beyond the next free one is counted and decoded as the next free one.
        if (code > nextFree) {
            ++badCodes;
            code = nextFree;
        }
        // Unwind the string of the code onto the stack, last character first.
        int32_t top = 0;
        int32_t walk = code;
        // The code being defined right now is the previous string plus that string's own first
        // character.
        if (code == nextFree) {
            stack[top++] = firstOfPrevious;
            walk = previous;
        }
        int32_t steps = 0;
        while (walk > endCode) {
            // Guards against chains through undefined entries or loops; stack holds kMaxCodes + 1
            // bytes, room for the root character pushed after a full walk.
            if (walk >= nextFree || top >= kMaxCodes || ++steps > kMaxCodes) {
                walk = -1;  // a broken chain ends the frame
                break;
            }
            stack[top++] = suffix[walk];
            walk = prefix[walk];
        }
        // The chain must end at a literal below the clear code; that literal is the string's first
        // character.
        if (walk < 0 || walk == clearCode || walk == endCode) break;
        stack[top++] = static_cast<uint8_t>(walk);
        const auto first = static_cast<uint8_t>(walk);
        std::reverse(stack.begin(), stack.begin() + top);
        if (!emit(stack.data(), top)) break;
        // New entry is the previous string plus the first character of this one. At 4096 entries
        // nothing more is added and the width stays at 12 bits until a clear code.
        if (nextFree < kMaxCodes) {
            prefix[nextFree] = static_cast<uint16_t>(previous);
            suffix[nextFree] = first;
            ++nextFree;
            if (nextFree >= (1 << codeBits) && codeBits < kMaxCodeBits) ++codeBits;
        }
        previous = code;
        firstOfPrevious = first;
    }
    // A partial last line, as from a short data stream, is still written.
    if (linePos > 0) OutputLine(line.data(), linePos);
    // Go on behind the frame's block terminator (the sub-block being read is taken whole).
    if (!dataEnded) SkipSubBlocks(reader);
    return kLzwOk;
}

bool ImageGif::DecodeFrame(FileReader& reader, int32_t frameIndex, const uint8_t* descriptor,
                           const ColorTable& table, int32_t firstTransparent) {
    // Descriptor: left, top, width, height as little-endian words, then the packed field at [8]
    // (0x80 local table, 0x40 interlaced).
    const int32_t left = LoadU16Le(descriptor);
    const int32_t top = LoadU16Le(descriptor + 2);
    const int32_t width = LoadU16Le(descriptor + 4);
    const int32_t height = LoadU16Le(descriptor + 6);
    // Disposal 1 from the last control block draws this frame over the earlier picture, which is
    // saved to canvas before Create replaces this image.
    const bool drawOver = frameIndex > 0 && ((control.packed >> 2) & 7) == 1;

    std::unique_ptr<ImageGif> canvas;
    if (drawOver && IsValid()) {
        canvas = std::make_unique<ImageGif>();
        if (!canvas->Copy(*this, true, true, true)) canvas.reset();
    }

    // Depth follows the table size: 2 entries give 1 bit, up to 16 give 4 bits, more give 8.
    const int32_t bits = table.count <= 2 ? 1 : table.count <= 16 ? 4 : 8;
    if (Create(width, height, bits, kImageFormatGif) == nullptr) {
        SetLastError("Can't allocate memory");
        return false;
    }
    info.offsetX = left;
    info.offsetY = top;
    if (table.count > 0) {
        uint8_t red[256];
        uint8_t green[256];
        uint8_t blue[256];
        bool hasWhite = false;
        for (int32_t k = 0; k < table.count; ++k) {
            red[k] = table.rgb[3 * k];
            green[k] = table.rgb[3 * k + 1];
            blue[k] = table.rgb[3 * k + 2];
            hasWhite = hasWhite || (red[k] == 255 && green[k] == 255 && blue[k] == 255);
        }
        int32_t count = table.count;
        // With a transparent index the palette is widened to 256 entries, the added ones white; a
        // full table without white has entry 255 set to white.
        if (info.transparentIndex != -1) {
            for (int32_t k = table.count; k < 256; ++k) red[k] = green[k] = blue[k] = 255;
            if (!hasWhite && table.count >= 256) red[255] = green[255] = blue[255] = 255;
            count = 256;
        }
        SetPaletteChannels(static_cast<uint32_t>(count), red, green, blue);
    }

    rows = RowState{};
    rows.interlaced = (descriptor[8] & 0x40) != 0;
    rows.frameHeight = height;
    int32_t badCodes = 0;
    const int32_t result = DecodeLzw(reader, width, badCodes);
    if (result == kLzwBadCodeSize) {
        // The frame's data is not read as codes: step over it.
        SkipSubBlocks(reader);
    }

    if (canvas) {
        // Draw the frame over the picture so far, at its place on the canvas.
        Image frame(kImageFormatGif);
        frame.Transfer(*this);
        // Both images count rows from the bottom: with a 100-row canvas and a frame at top 10 of
        // height 20, y = -70, so canvas rows 70..89 take frame rows 0..19; transparent frame
        // pixels leave the canvas as it was.
        canvas->CopyFrameRegion(frame, -left, top + height - canvas->GetHeight());
        // The composite keeps the transparency of the first frame.
        canvas->SetTransparentIndex(firstTransparent);
        Transfer(*canvas);
    }
    return true;
}

// Returns false for a bad signature, a cut global table or a frameToRead outside the counted
// frames; a file cut after frames have begun still returns true with what was decoded.
bool ImageGif::Decode(ImageStream* stream) {
    if (stream == nullptr) return false;
    const StreamBytes bytes(stream);
    FileReader reader = bytes.From(0);
    uint8_t screen[kScreenBytes] = {};
    if (!reader.ReadBytes(screen, sizeof(screen))) return false;
    if (std::memcmp(screen, "GIF8", 4) != 0) return false;
    // The table in use: the global one until a frame brings its own.
    ColorTable table;
    if ((screen[10] & 0x80) && !ReadColorTable(reader, screen[10], table)) {
        // Nothing follows a cut global table: no frame.
        info.frameCount = 0;
        return false;
    }
    // CountFrames gets a fresh reader at the same offset, so this reader stays just behind the
    // global table.
    info.frameCount = CountFrames(bytes.From(bytes.OffsetOf(reader)));
    if (info.frameToRead < 0 || info.frameToRead >= info.frameCount) return false;

    int32_t frame = 0;
    int32_t firstTransparent = info.transparentIndex;
    uint8_t introducer = 0;
    while (reader.ReadU8(introducer)) {
        if (introducer == 0x21) {
            if (!ReadExtension(reader)) return true;
        } else if (introducer == 0x2C) {
            uint8_t descriptor[9] = {};
            if (!reader.ReadBytes(descriptor, sizeof(descriptor))) return true;
            // A local table replaces table and stays in use for later frames that bring none.
            if ((descriptor[8] & 0x80) && !ReadColorTable(reader, descriptor[8], table)) return true;
            if (frame == 0) firstTransparent = info.transparentIndex;
            if (!DecodeFrame(reader, frame, descriptor, table, firstTransparent)) return false;
            // Frames are decoded in order up to frameToRead, each replacing or drawn over the
            // last, so the image ends as that frame.
            if (frame == info.frameToRead) return true;
            ++frame;
        } else if (introducer == 0x3B) {
            return true;
        }
    }
    return true;
}

// ---- Encoding -------------------------------------------------------------------------------

void ImageGif::PutBytes(const void* data, size_t count, ImageStream* stream) {
    // A short write only sets writeFailed; encoding goes on and the failure is reported at the
    // end.
    if (count == 0) return;
    if (stream->Write(data, count, 1) != 1) writeFailed = true;
}

void ImageGif::PutWord(uint32_t value, ImageStream* stream) {
    uint8_t bytes[2];
    // Words are little-endian; values above 65535 keep only their low 16 bits.
    StoreU16Le(bytes, static_cast<uint16_t>(value));
    PutBytes(bytes, 2, stream);
}

void ImageGif::EncodeHeader(ImageStream* stream) {
    PutBytes("GIF87a", 6, stream);
    PutWord(static_cast<uint32_t>(header.width), stream);
    PutWord(static_cast<uint32_t>(header.height), stream);
    const int32_t bits = header.bitCount;
    // Global table flag 0x80, colour resolution in bits 4-6, table size bits-1 in bits 0-2: 8 bits
    // give (15*32 | 7 | 128) & 255 = 0xE7, 1 bit gives 0x80. The two zeros are background index
    // and aspect.
    const uint8_t packed[3] = {static_cast<uint8_t>((((bits + 7) * 32) | (bits - 1) | 128) & 255),
                               0, 0};
    PutBytes(packed, 3, stream);
    std::vector<uint8_t> table(static_cast<size_t>(header.clrUsed) * 3);
    for (uint32_t i = 0; i < header.clrUsed; ++i) {
        const RgbQuad entry = GetPaletteColor(static_cast<uint8_t>(i));
        table[3 * i] = entry.red;
        table[3 * i + 1] = entry.green;
        table[3 * i + 2] = entry.blue;
    }
    PutBytes(table.data(), table.size(), stream);
}

void ImageGif::EncodeControlExtension(ImageStream* stream) {
    // Control block of size 4: disposal in bits 2-4 and bit 0 set when there is a transparent
    // index, so disposal 2 with transparency gives 0x09.
    const uint8_t head[4] = {0x21, 0xF9, 4,
                             static_cast<uint8_t>(disposal * 4 | (info.transparentIndex != -1))};
    PutBytes(head, 4, stream);
    PutWord(info.frameDelay, stream);
    const uint8_t tail[2] = {static_cast<uint8_t>(info.transparentIndex), 0};
    PutBytes(tail, 2, stream);
}

void ImageGif::EncodeLoopExtension(ImageStream* stream) {
    PutBytes("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16, stream);
    PutWord(static_cast<uint32_t>(loops), stream);
    PutBytes("", 1, stream);
}

void ImageGif::EncodeComment(ImageStream* stream) {
    // One sub-block holds at most 255 bytes, so longer comments are cut; an empty comment writes
    // no extension.
    const size_t length = std::min<size_t>(std::strlen(comment), 255);
    if (length == 0) return;
    const uint8_t head[3] = {0x21, 0xFE, static_cast<uint8_t>(length)};
    PutBytes(head, 3, stream);
    PutBytes(comment, length, stream);
    PutBytes("", 1, stream);
}

void ImageGif::EncodeBody(ImageStream* stream) {
    PutBytes("\x2C", 1, stream);
    PutWord(static_cast<uint32_t>(info.offsetX), stream);
    PutWord(static_cast<uint32_t>(info.offsetY), stream);
    PutWord(static_cast<uint32_t>(header.width), stream);
    PutWord(static_cast<uint32_t>(header.height), stream);
    // Minimum code size: 1-bit images use 2, the least the format allows, others their depth. The
    // zero before it is the packed field: no local table, no interlace.
    const uint8_t codeSize = header.bitCount == 1 ? 2 : static_cast<uint8_t>(header.bitCount);
    const uint8_t bytes[2] = {0, codeSize};
    PutBytes(bytes, 2, stream);
    Compress(codeSize + 1, stream);
    PutBytes("", 1, stream);
}

// Returns the next index in GIF order, top row first, mirroring rows as OutputLine does, or -1
// after width * height pixels.
int32_t ImageGif::NextPixel() {
    EncoderState& e = *encoder;
    if (e.pixelsLeft == 0) return -1;
    --e.pixelsLeft;
    const int32_t index = GetPixelIndex(e.pixelX, header.height - 1 - e.pixelRow);
    if (++e.pixelX == header.width) {
        e.pixelX = 0;
        ++e.pixelRow;
    }
    return index;
}

// -1 marks free slots, since keys are never negative.
void ImageGif::ClearHash() { encoder->hashTable.fill(-1); }

void ImageGif::FlushChar() {
    EncoderState& e = *encoder;
    if (e.blockCount > 0) {
        const auto count = static_cast<uint8_t>(e.blockCount);
        PutBytes(&count, 1, e.output);
        PutBytes(e.block.data(), static_cast<size_t>(e.blockCount), e.output);
        e.blockCount = 0;
    }
}

void ImageGif::CharOut(uint8_t value) {
    EncoderState& e = *encoder;
    e.block[static_cast<size_t>(e.blockCount++)] = value;
    // Sub-blocks go out at 254 bytes, within what the one-byte size allows.
    if (e.blockCount >= 254) FlushChar();
}

void ImageGif::OutputCode(int32_t code) {
    EncoderState& e = *encoder;
    // Keeps only the pending bits, then appends the code above them; whole bytes go out low byte
    // first.
    e.accumulator &= (1u << e.accumulatedBits) - 1;
    e.accumulator |= static_cast<uint32_t>(code) << e.accumulatedBits;
    e.accumulatedBits += e.codeBits;
    while (e.accumulatedBits >= 8) {
        CharOut(static_cast<uint8_t>(e.accumulator & 0xFF));
        e.accumulator >>= 8;
        e.accumulatedBits -= 8;
    }
    // The width grows once freeCode passes maxCode; at 12 bits maxCode becomes 4096, so growth
    // stops. A pending clear instead returns to initialBits, after the clear code itself went out
    // at the old width.
    if (e.freeCode > e.maxCode || e.clearFlag) {
        if (e.clearFlag) {
            e.codeBits = e.initialBits;
            e.maxCode = (1 << e.codeBits) - 1;
            e.clearFlag = false;
        } else {
            ++e.codeBits;
            e.maxCode = e.codeBits == kMaxCodeBits ? kMaxCodes : (1 << e.codeBits) - 1;
        }
    }
    // The end code also flushes the leftover bits as a last byte, the open sub-block and the
    // stream.
    if (code == e.endCode) {
        while (e.accumulatedBits > 0) {
            CharOut(static_cast<uint8_t>(e.accumulator & 0xFF));
            e.accumulator >>= 8;
            e.accumulatedBits -= 8;
        }
        FlushChar();
        if (e.output->Flush() != 0 || e.output->HasError() != 0) writeFailed = true;
    }
}

void ImageGif::Compress(int32_t initialBits, ImageStream* stream) {
    // encoder points at this state only during the call so the helpers can reach it; it is reset
    // before return.
    auto state = std::make_unique<EncoderState>();
    encoder = state.get();
    EncoderState& e = *state;
    e.output = stream;
    e.initialBits = initialBits;
    e.codeBits = initialBits;
    e.maxCode = (1 << e.codeBits) - 1;
    // initialBits is one more than the minimum code size: for 8-bit images 9 bits, clear 256, end
    // 257, first free code 258.
    e.clearCode = 1 << (initialBits - 1);
    e.endCode = e.clearCode + 1;
    e.freeCode = e.clearCode + 2;
    e.pixelsLeft = int64_t{header.width} * header.height;
    constexpr int32_t kHashShift = 4;  // 8 - log2 of the table's power-of-two cover (65536)

    ClearHash();
    OutputCode(e.clearCode);
    int32_t entry = NextPixel();
    if (entry >= 0) {
        int32_t c = 0;
        while ((c = NextPixel()) >= 0) {
            // Each pair of current string code and next pixel is keyed as fcode and hashed below
            // 4096: for entry 5 and pixel 3, fcode = 3*4096+5 = 12293 and i = 48 ^ 5 = 53.
            const int32_t fcode = (c << kMaxCodeBits) + entry;
            int32_t i = (c << kHashShift) ^ entry;
            bool found = false;
            if (e.hashTable[i] == fcode) {
                entry = e.codeTable[i];
                continue;
            }
            if (e.hashTable[i] >= 0) {
                // Collisions probe backwards by a fixed step, wrapping around the 5003 slots,
                // until the key or a free slot turns up.
                const int32_t displacement = i == 0 ? 1 : EncoderState::kHashSize - i;
                do {
                    i -= displacement;
                    if (i < 0) i += EncoderState::kHashSize;
                    if (e.hashTable[i] == fcode) {
                        entry = e.codeTable[i];
                        found = true;
                        break;
                    }
                } while (e.hashTable[i] >= 0);
            }
            if (found) continue;
            // The string without c is written and c starts the next one; the longer string takes
            // the next free code in free slot i.
            OutputCode(entry);
            entry = c;
            if (e.freeCode < kMaxCodes) {
                e.codeTable[i] = static_cast<uint16_t>(e.freeCode++);
                e.hashTable[i] = fcode;
            } else {
                // A full table is cleared, and the clear code tells the decoder to reset too.
                ClearHash();
                e.freeCode = e.clearCode + 2;
                e.clearFlag = true;
                OutputCode(e.clearCode);
            }
        }
        // An image without pixels writes only the clear and end codes.
        OutputCode(entry);
    }
    OutputCode(e.endCode);
    encoder = nullptr;
}

// Writes a single frame using the header's palette as the global table. Failed writes from every
// step are gathered in writeFailed.
bool ImageGif::Encode(ImageStream* stream) {
    if (stream == nullptr) {
        SetLastError("Can't open GIF for writing");
        return false;
    }
    if (header.bitCount > 8) {
        SetLastError("GIF Images must be 8 bit or less");
        return false;
    }
    if (!IsValid()) return false;
    writeFailed = false;
    EncodeHeader(stream);
    EncodeControlExtension(stream);
    EncodeBody(stream);
    EncodeComment(stream);
    PutBytes("\x3B", 1, stream);
    if (stream->Flush() != 0 || stream->HasError() > 0) writeFailed = true;
    if (writeFailed) {
        SetLastError("Write Error in GIF file");
        return false;
    }
    return true;
}

bool ImageGif::EncodeMultipage(ImageStream* stream, Image** images, int32_t count) {
    if (stream == nullptr) {
        SetLastError("invalid file pointer");
        return false;
    }
    if (images == nullptr || count <= 0 || images[0] == nullptr) {
        SetLastError("multipage GIF, no images!");
        return false;
    }
    // frame shares each source image in turn so the encoding helpers can run on it; the header and
    // its palette come from images[0].
    ImageGif frame;
    frame.ShareFrom(*images[0]);
    if (frame.GetBpp() > 8 || !frame.IsValid()) {
        SetLastError("GIF Images must be 8 bit or less");
        return false;
    }
    frame.EncodeHeader(stream);
    // This object's loop count and disposal apply to every frame.
    frame.SetLoops(loops);
    frame.EncodeLoopExtension(stream);
    for (int32_t i = 0; i < count; ++i) {
        if (images[i] == nullptr) {
            SetLastError("Bad image pointer");
            return false;
        }
        frame.ShareFrom(*images[i]);
        if (frame.GetBpp() > 8 || !frame.IsValid()) {
            SetLastError("GIF Images must be 8 bit or less");
            return false;
        }
        frame.SetDisposal(disposal);
        frame.EncodeControlExtension(stream);
        // Bodies carry no local table, so each frame's indexes refer to the global table of
        // images[0].
        frame.EncodeBody(stream);
    }
    // The frames' write failures are kept before this object writes the comment and trailer.
    writeFailed = frame.writeFailed;
    EncodeComment(stream);
    PutBytes("\x3B", 1, stream);
    if (stream->Flush() != 0 || stream->HasError() > 0) writeFailed = true;
    if (writeFailed) {
        SetLastError("Write Error in GIF file");
        return false;
    }
    return true;
}
