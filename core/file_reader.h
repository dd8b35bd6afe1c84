#pragma once
// Little-endian reads over a FILE stream or a memory block that never pass a byte limit.
// Every reader of outside data is built on it: a read that would pass the limit reads
// nothing, returns false, and leaves the reader failed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class FileReader {
  public:
    // Reads from the stream's current position up to `limit` bytes.
    FileReader(FILE* stream, uint64_t limit);
    // Reads from the stream up to BytesLeft(stream) of the global application's file layer.
    explicit FileReader(FILE* stream);
    // Reads from a memory block.
    FileReader(const void* data, size_t size);

    FileReader(FileReader&&) = default;
    FileReader& operator=(FileReader&&) = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // A reader over the next `count` bytes, taken from this one at once: the child cannot read
    // past them, and this reader goes on after them whatever the child reads. Over a stream the
    // bytes are read into the child's own buffer. When fewer than `count` bytes remain, the child
    // holds what remains and this reader fails; a failed reader gives an empty, failed child.
    FileReader Child(uint64_t count);

    bool ReadBytes(void* out, size_t count);
    bool Skip(uint64_t count);
    bool ReadU8(uint8_t& v);
    bool ReadU16(uint16_t& v);
    bool ReadU32(uint32_t& v);
    bool ReadI32(int32_t& v);
    bool ReadF32(float& v);
    // A 32-bit signed byte count followed by that many bytes, no terminator. A count of 0 or
    // less gives an empty string and succeeds; a count past the limit fails.
    bool ReadCountedString(std::string& out);

    uint64_t Remaining() const { return remaining; }
    bool Ok() const { return ok; }
    bool AtEnd() const { return remaining == 0; }
    // A 32-bit unsigned byte count followed by that many bytes, no terminator; the text ends at
    // the first zero byte among them. A count past the limit fails and leaves `out` empty.
    bool ReadU32CountedString(std::string& out);

  private:
    FileReader() = default;

    FILE* stream = nullptr;
    const uint8_t* memory = nullptr;
    std::vector<uint8_t> owned;
    uint64_t remaining = 0;
    bool ok = true;
};

// Bytes a reader may still take from the stream (see Application::BytesLeft); uses the global
// application, or the end of the file when there is none.
uint64_t BytesLeft(FILE* stream);
// Bytes from the stream's position to the end of its file (0 for a stream that is not a file).
uint64_t BytesLeftInFile(FILE* stream);
