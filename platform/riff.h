#pragma once
// Reading RIFF files chunk by chunk: descend into a chunk (optionally searching for one by
// identifier inside a parent), ascend out of it, read and seek. Chunk sizes come from the file
// and are never trusted: a search stops at the parent's end and at the end of the file.

#include <cstdint>
#include <cstdio>
#include <string>

namespace riff {

constexpr int32_t kOk = 0;
constexpr int32_t kCannotOpen = 257;     // the file could not be opened
constexpr int32_t kChunkNotFound = 265;  // end of file or parent before the chunk was found
constexpr int32_t kCannotSeek = 260;
constexpr int32_t kCannotRead = 261;

// Descend flags.
constexpr uint32_t kFindChunk = 0x10;  // search for the chunk id
constexpr uint32_t kFindRiff = 0x20;   // search for a "RIFF" chunk with the form type

constexpr uint32_t MakeFourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}
constexpr uint32_t kRiff = MakeFourCc('R', 'I', 'F', 'F');
constexpr uint32_t kList = MakeFourCc('L', 'I', 'S', 'T');

struct ChunkInfo {
    uint32_t id = 0;
    uint32_t size = 0;        // as stored in the file
    uint32_t formType = 0;    // "RIFF" and "LIST" chunks only
    uint64_t dataOffset = 0;  // file offset of the chunk's data (of the form type for RIFF/LIST)
};

class File {
  public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int32_t Open(const std::string& path);
    void Close();
    bool IsOpen() const { return stream != nullptr; }

    // Reads the chunk header at the current position into `chunk`, or, with kFindChunk or
    // kFindRiff, skips chunks until one with `chunk.id` (and `chunk.formType` for kFindRiff) is
    // found. A parent bounds the search. On success the position is at the chunk's data
    // (behind the form type for RIFF and LIST chunks).
    int32_t Descend(ChunkInfo& chunk, const ChunkInfo* parent, uint32_t flags);
    // Moves to the end of the chunk, past its pad byte.
    int32_t Ascend(const ChunkInfo& chunk);
    // Reads up to `count` bytes; returns the count read, -1 on a read error.
    int64_t Read(void* out, uint64_t count);
    int32_t Seek(uint64_t offset);
    uint64_t Tell() const { return position; }
    uint64_t Size() const { return size; }
    uint64_t BytesLeft() const { return position < size ? size - position : 0; }

  private:
    FILE* stream = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
};

}  // namespace riff
