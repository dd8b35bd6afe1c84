/*
 * Collects the bytes from a stream's current position to its end so decoders can read them through
 * bounded FileReaders. A memory-mode stream is pointed into without copying, and any other stream
 * is read into the owned vector. Either way the stream is moved to its end.
 */
#include "image/stream_bytes.h"

#include <algorithm>

#include "image/image_stream.h"

StreamBytes::StreamBytes(ImageStream* stream) {
    if (stream == nullptr || !stream->HasHandle()) return;
    if (stream->GetMode() == ImageStream::kModeMemory) {
        const int64_t position = stream->Tell();
        const int64_t end = stream->Size();
        if (position < 0 || position >= end || stream->Data() == nullptr) return;
        data = stream->Data() + position;
        size = static_cast<uint64_t>(end - position);
        stream->Seek(end, 0);
        return;
    }
    constexpr size_t kStep = size_t{1} << 16;
    size_t filled = 0;
    // Reads 64 KiB chunks until one comes back short, so 150000 bytes take reads of 65536, 65536
    // and 18928.
    for (;;) {
        owned.resize(filled + kStep);
        const size_t got = stream->Read(owned.data() + filled, 1, kStep);
        filled += got;
        if (got < kStep) break;
    }
    owned.resize(filled);
    owned.shrink_to_fit();
    data = owned.data();
    size = filled;
}

FileReader StreamBytes::From(uint64_t offset) const {
    if (offset >= size) return FileReader(data, 0);
    return FileReader(data + offset, static_cast<size_t>(size - offset));
}

size_t ReadUpTo(FileReader& reader, void* out, uint64_t count) {
    if (!reader.Ok()) return 0;
    const auto n = static_cast<size_t>(std::min(count, reader.Remaining()));
    return reader.ReadBytes(out, n) ? n : 0;
}
