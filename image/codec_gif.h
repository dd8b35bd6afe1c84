#pragma once
// GIF: logical screen, global and local colour tables, graphic control, comment and
// application extensions, LZW-compressed frames. Decoded frames are palette images whose
// transparency lives in transparentIndex.

#include <array>
#include <cstdint>
#include <vector>

#include "image/image.h"

class FileReader;
class ImageStream;

class ImageGif : public Image {
public:
    ImageGif() : Image(kImageFormatGif) {}

    bool Decode(ImageStream* stream);
    bool Encode(ImageStream* stream);
    bool EncodeMultipage(ImageStream* stream, Image** images, int32_t count);

    void SetComment(const char* text);
    void GetComment(char* destination) const;
    void SetDisposal(int32_t value) { disposal = value; }
    int32_t GetDisposal() const { return disposal; }
    void SetLoops(int32_t value) { loops = value; }
    int32_t GetLoops() const { return loops; }

    // Copies the palette indexes of `source` at (c + x, r + y) to (c, r) of this image,
    // skipping the source's transparent index and positions outside the source.
    void CopyFrameRegion(const Image& source, int32_t x, int32_t y);

    // Results of the LZW decoder.
    static constexpr int32_t kLzwOk = 0;
    static constexpr int32_t kLzwNoLineBuffer = -10;
    static constexpr int32_t kLzwBadCodeSize = -20;

private:
    struct ControlBlock {
        uint8_t packed = 0;
        uint16_t delay = 0;
        uint8_t transparentIndex = 0;
    };
    struct RowState {
        bool interlaced = false;
        int32_t currentRow = 0;
        int32_t step = 8;
        int32_t frameHeight = 0;
        int32_t pass = 0;
    };
    struct ColorTable {
        std::array<uint8_t, 768> rgb{};
        int32_t count = 0;
    };
    // State of the hashing LZW compressor.
    struct EncoderState {
        static constexpr int32_t kHashSize = 5003;
        std::array<int32_t, kHashSize> hashTable{};
        std::array<uint16_t, kHashSize> codeTable{};
        uint32_t accumulator = 0;
        int32_t accumulatedBits = 0;
        int32_t initialBits = 0;
        int32_t codeBits = 0;
        int32_t maxCode = 0;
        int32_t clearCode = 0;
        int32_t endCode = 0;
        int32_t freeCode = 0;
        bool clearFlag = false;
        std::array<uint8_t, 256> block{};
        int32_t blockCount = 0;
        int64_t pixelsLeft = 0;
        int32_t pixelX = 0;
        int32_t pixelRow = 0;
        bool writeFailed = false;
        ImageStream* output = nullptr;
    };

    // Counts the image descriptors from the reader's position (behind the global table).
    int32_t CountFrames(FileReader reader);
    bool ReadExtension(FileReader& reader);
    bool ReadColorTable(FileReader& reader, int32_t sizeField, ColorTable& table);
    bool DecodeFrame(FileReader& reader, int32_t frameIndex, const uint8_t* descriptor,
                     const ColorTable& table, int32_t firstTransparent);
    int32_t DecodeLzw(FileReader& reader, int32_t lineWidth, int32_t& badCodes);
    bool OutputLine(uint8_t* line, int32_t length);
    static void SkipSubBlocks(FileReader& reader);

    void EncodeHeader(ImageStream* stream);
    void EncodeControlExtension(ImageStream* stream);
    void EncodeLoopExtension(ImageStream* stream);
    void EncodeBody(ImageStream* stream);
    void EncodeComment(ImageStream* stream);
    void Compress(int32_t initialBits, ImageStream* stream);
    void OutputCode(int32_t code);
    void ClearHash();
    void CharOut(uint8_t value);
    void FlushChar();
    int32_t NextPixel();
    void PutWord(uint32_t value, ImageStream* stream);
    void PutBytes(const void* data, size_t count, ImageStream* stream);

    ControlBlock control;
    RowState rows;
    // LZW decoder tables.
    std::vector<uint16_t> prefix;
    std::vector<uint8_t> suffix;
    std::vector<uint8_t> stack;
    EncoderState* encoder = nullptr;
    bool writeFailed = false;
    char comment[256] = {};
    int32_t loops = 0;
    int32_t disposal = 0;
};
