#pragma once
// Buffered byte input over an ImageStream for the run-length decoders. Release() (also run
// by the destructor) moves the stream back over the bytes it buffered but did not hand out,
// so the stream stands right behind the last byte consumed.

#include <cstddef>
#include <cstdint>
#include <vector>

class ImageStream;

class StreamReader {
public:
    explicit StreamReader(ImageStream* stream, size_t bufferSize = 16384);
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    bool ReadByte(uint8_t& value) {
        if (position == length && !Refill()) return false;
        value = buffer[position++];
        return true;
    }
    // Bytes copied (fewer at the end of the data).
    size_t Read(void* destination, size_t count);
    size_t Skip(size_t count);
    // True when no byte is left in the buffer or the stream.
    bool AtEnd() { return position == length && !Refill(); }
    void Release();

private:
    bool Refill();

    ImageStream* stream = nullptr;
    std::vector<uint8_t> buffer;
    size_t position = 0;
    size_t length = 0;
};
