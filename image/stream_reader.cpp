/*
 * Reads a stream through one buffer: Read, Skip and ReadByte drain the buffer and refill it from
 * the stream when it runs empty. Release seeks the stream back over the bytes not yet consumed and
 * empties the buffer.
 */
#include "image/stream_reader.h"

#include <algorithm>
#include <cstring>

#include "image/image_stream.h"

StreamReader::StreamReader(ImageStream* source, size_t bufferSize)
    : stream(source), buffer(std::max<size_t>(bufferSize, 1)) {}

StreamReader::~StreamReader() { Release(); }

bool StreamReader::Refill() {
    // A zero-byte read means the data has ended, and this stops Read and Skip early.
    if (stream == nullptr) return false;
    position = 0;
    length = stream->Read(buffer.data(), 1, buffer.size());
    return length != 0;
}

size_t StreamReader::Read(void* destination, size_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    size_t done = 0;
    while (done < count) {
        if (position == length && !Refill()) break;
        const size_t n = std::min(count - done, length - position);
        std::memcpy(out + done, buffer.data() + position, n);
        position += n;
        done += n;
    }
    return done;
}

size_t StreamReader::Skip(size_t count) {
    size_t done = 0;
    while (done < count) {
        if (position == length && !Refill()) break;
        const size_t n = std::min(count - done, length - position);
        position += n;
        done += n;
    }
    return done;
}

void StreamReader::Release() {
    if (stream != nullptr && position < length) {
        // Moves back by the unread count, so with 16384 bytes buffered and 100 consumed the stream
        // moves back 16284.
        stream->Seek(-static_cast<int64_t>(length - position), 1);
    }
    position = 0;
    length = 0;
}
