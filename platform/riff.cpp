/*
 * Implements riff::File over a C stdio stream opened for binary reading. Open measures the file
 * once, and the stored size and position then bound every Read, Seek and chunk walk. Descend reads
 * little-endian chunk headers at the current position and, when searching, hops from chunk to
 * chunk by each stored size. Ascend seeks past a chunk, so the caller can descend to its next
 * sibling. The stream, size and position are shared state that every method keeps in step, and
 * Close resets all three.
 */
#include "platform/riff.h"

#include "platform/little_endian.h"

namespace riff {

File::~File() {
    Close();
}

int32_t File::Open(const std::string& path) {
    Close();
    if (path.empty()) return kCannotOpen;
    stream = std::fopen(path.c_str(), "rb");
    if (!stream) return kCannotOpen;
    // The size is found by seeking to the end and reading the offset there. Any failure closes the
    // stream again, so a failed Open leaves the File closed.
    if (std::fseek(stream, 0, SEEK_END) != 0) {
        Close();
        return kCannotOpen;
    }
    const long end = std::ftell(stream);
    if (end < 0 || std::fseek(stream, 0, SEEK_SET) != 0) {
        Close();
        return kCannotOpen;
    }
    size = static_cast<uint64_t>(end);
    position = 0;
    return kOk;
}

void File::Close() {
    if (stream) std::fclose(stream);
    stream = nullptr;
    size = 0;
    position = 0;
}

int32_t File::Seek(uint64_t offset) {
    if (!stream) return kCannotSeek;
    // An offset past the end is clamped to the size: Seek(110) on a 100-byte file lands at 100,
    // and later reads return 0.
    if (offset > size) offset = size;
    if (std::fseek(stream, static_cast<long>(offset), SEEK_SET) != 0) return kCannotSeek;
    position = offset;
    return kOk;
}

int64_t File::Read(void* out, uint64_t count) {
    if (!stream) return -1;
    if (count > BytesLeft()) count = BytesLeft();
    if (count == 0) return 0;
    const size_t n = std::fread(out, 1, static_cast<size_t>(count), stream);
    // The position advances by what fread returned, even on a short read, so it keeps matching the
    // stream's real offset.
    position += n;
    if (n < count && std::ferror(stream)) return -1;
    return static_cast<int64_t>(n);
}

int32_t File::Descend(ChunkInfo& chunk, const ChunkInfo* parent, uint32_t flags) {
    if (!stream) return kCannotRead;
    uint64_t limit = size;
    if (parent) {
        const uint64_t parentEnd = parent->dataOffset + parent->size;
        if (parentEnd < limit) limit = parentEnd;
    }
    const bool find = (flags & (kFindChunk | kFindRiff)) != 0;
    // kFindRiff replaces chunk.id with "RIFF". Only then is the form type compared, so kFindChunk
    // with the "LIST" id matches any LIST chunk.
    const uint32_t wantId = (flags & kFindRiff) ? kRiff : chunk.id;
    const uint32_t wantForm = chunk.formType;
    for (;;) {
        if (position + 8 > limit) return kChunkNotFound;
        uint8_t header[8];
        if (Read(header, 8) != 8) return kChunkNotFound;
        ChunkInfo found;
        found.id = LoadU32Le(header);
        found.size = LoadU32Le(header + 4);
        // dataOffset is taken before the form type is read. For RIFF and LIST it points at the
        // form type, and the stored size includes those four bytes.
        found.dataOffset = position;
        if (found.id == kRiff || found.id == kList) {
            uint8_t form[4];
            if (position + 4 > limit || Read(form, 4) != 4) return kChunkNotFound;
            found.formType = LoadU32Le(form);
        }
        const bool match =
            !find || (found.id == wantId && (!(flags & kFindRiff) || found.formType == wantForm));
        if (match) {
            chunk = found;
            return kOk;
        }
        // Skip the chunk and its pad byte; a chunk reaching past the limit ends the search.
        const uint64_t next = found.dataOffset + found.size + (found.size & 1u);
        // For a chunk of size 17 whose data starts at offset 20, next is 20 + 17 + 1 = 38. A next
        // beyond the limit means the stored size runs past the parent or the file.
        if (next > limit) return kChunkNotFound;
        if (Seek(next) != kOk) return kCannotSeek;
    }
}

int32_t File::Ascend(const ChunkInfo& chunk) {
    if (!stream) return kCannotSeek;
    const uint64_t end = chunk.dataOffset + chunk.size + (chunk.size & 1u);
    return Seek(end);
}

}  // namespace riff
