#pragma once
// The bytes of an image stream from its position to its end, held in memory for the decoders'
// bounded readers: a memory stream's bytes are used in place, a file stream's are read once.
// Offsets count from the stream's position when the bytes were taken; the stream is left at
// the end of its data.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/file_reader.h"

class ImageStream;

class StreamBytes {
public:
    explicit StreamBytes(ImageStream* stream);
    StreamBytes(const StreamBytes&) = delete;
    StreamBytes& operator=(const StreamBytes&) = delete;

    // A reader over the bytes from `offset` to the end; an empty one past the end.
    FileReader From(uint64_t offset) const;
    uint64_t Size() const { return size; }
    // Offset of the next byte a reader made by From would read.
    uint64_t OffsetOf(const FileReader& reader) const { return size - reader.Remaining(); }

private:
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    std::vector<uint8_t> owned;
};

// Reads up to `count` bytes, fewer at the end of the reader's data; returns the count read.
// A failed reader reads nothing.
size_t ReadUpTo(FileReader& reader, void* out, uint64_t count);
// True when a read can take no byte: the data ended or an earlier read failed.
inline bool Exhausted(const FileReader& reader) { return !reader.Ok() || reader.AtEnd(); }
