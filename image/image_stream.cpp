/*
 * Wraps either a C FILE or a byte block behind one stdio-like interface, with each method
 * branching on mode. File mode forwards to the C library. Memory mode tracks position, size and
 * capacity itself, grows the block through Reserve, and zero-fills any gap left by a seek past the
 * end. The attached flag gates every operation, and borrowed streams are never closed or freed
 * here, so the caller keeps ownership of its handle or bytes.
 */
#include "image/image_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Memory blocks grow by whole multiples of this many bytes, so small writes do not reallocate each
// time.
constexpr int64_t kGrowStep = 4096;
// A memory stream never grows past this.
constexpr int64_t kMaxMemoryBytes = std::numeric_limits<int32_t>::max();

}  // namespace

// Any mode value is stored; with one that is neither file nor memory, Open returns null and the
// stream never gets a handle.
ImageStream::ImageStream(int32_t streamMode) : mode(streamMode) {}

ImageStream::ImageStream(FILE* stream)
    : file(stream), mode(kModeFile), attached(stream != nullptr), borrowed(true) {}

// The length is clamped to kMaxMemoryBytes, so a larger buffer is only seen up to that limit;
// capacity equals size, and readOnly makes Reserve refuse to grow it.
ImageStream::ImageStream(const void* data, size_t bytes)
    : memory(const_cast<uint8_t*>(static_cast<const uint8_t*>(data))),
      mode(kModeMemory),
      size(static_cast<int64_t>(std::min<size_t>(bytes, kMaxMemoryBytes))),
      capacity(size),
      attached(data != nullptr),
      borrowed(true),
      readOnly(true) {}

ImageStream::ImageStream(ImageStream&& other) noexcept
    : file(other.file),
      memory(other.memory),
      mode(other.mode),
      position(other.position),
      size(other.size),
      capacity(other.capacity),
      attached(other.attached),
      borrowed(other.borrowed),
      readOnly(other.readOnly) {
    // The moved-from stream's destructor still calls Close; clearing its handles and attached
    // makes that Close return without closing or freeing what this stream now holds.
    other.file = nullptr;
    other.memory = nullptr;
    other.attached = false;
}

ImageStream::~ImageStream() { Close(); }

void* ImageStream::Open(const char* path, const char* openMode) {
    // Repeated Open calls ignore their arguments and hand back the current handle.
    if (attached) return mode == kModeFile ? static_cast<void*>(file) : memory;
    if (mode == kModeFile) {
        if (path == nullptr || openMode == nullptr) return nullptr;
        file = std::fopen(path, openMode);
        attached = file != nullptr;
        borrowed = false;
        return file;
    }
    if (mode == kModeMemory) {
        // A zero-length block of our own.
        memory = static_cast<uint8_t*>(std::malloc(1));
        if (memory == nullptr) return nullptr;
        position = 0;
        size = 0;
        capacity = 0;
        attached = true;
        borrowed = false;
        readOnly = false;
        return memory;
    }
    return nullptr;
}

int32_t ImageStream::Close() {
    // Checked before attached so a borrowed handle is never closed, not even by the destructor;
    // the stream keeps that handle.
    if (borrowed) return -1;
    if (!attached) return 0;
    int32_t result = -1;
    if (mode == kModeFile) {
        result = std::fclose(file);
        file = nullptr;
    } else if (mode == kModeMemory) {
        std::free(memory);
        memory = nullptr;
        result = 0;
    } else {
        return -1;
    }
    attached = false;
    return result;
}

size_t ImageStream::Read(void* destination, size_t itemSize, size_t itemCount) {
    if (!attached) return 0;
    if (mode == kModeFile) {
        if (destination == nullptr) return 0;
        return std::fread(destination, itemSize, itemCount, file);
    }
    if (mode != kModeMemory || destination == nullptr || itemSize == 0 || itemCount == 0) {
        return 0;
    }
    if (position >= size) return 0;
    // The byte count saturates instead of overflowing, and the min with the remaining bytes then
    // bounds the copy. Example: itemSize 4 and itemCount 3 with 10 bytes left copies 10 bytes,
    // advances position by 10 and returns 2.
    const uint64_t wanted = itemCount > std::numeric_limits<uint64_t>::max() / itemSize
                                ? std::numeric_limits<uint64_t>::max()
                                : static_cast<uint64_t>(itemSize) * itemCount;
    const auto count =
        static_cast<size_t>(std::min<uint64_t>(wanted, static_cast<uint64_t>(size - position)));
    std::memcpy(destination, memory + position, count);
    position += static_cast<int64_t>(count);
    return count / itemSize;
}

size_t ImageStream::Write(const void* source, size_t itemSize, size_t itemCount) {
    if (!attached) return 0;
    if (mode == kModeFile) {
        if (source == nullptr) return 0;
        return std::fwrite(source, itemSize, itemCount, file);
    }
    if (mode != kModeMemory || source == nullptr || itemSize == 0 || itemCount == 0) return 0;
    if (!MemoryWritable()) return 0;
    // These two checks keep itemSize*itemCount and position+bytes within kMaxMemoryBytes, so
    // neither the multiply nor the sum can overflow.
    if (itemCount > static_cast<size_t>(kMaxMemoryBytes) / itemSize) return 0;
    const auto bytes = static_cast<int64_t>(itemSize * itemCount);
    if (position > kMaxMemoryBytes - bytes) return 0;
    if (position + bytes > capacity && Reserve(position + bytes) == nullptr) return 0;
    // After a seek past the end, the bytes between the old size and position are zeroed before the
    // write. Example: size 10 and position 16 zeroes bytes 10 through 15.
    if (position > size) std::memset(memory + size, 0, static_cast<size_t>(position - size));
    std::memcpy(memory + position, source, static_cast<size_t>(bytes));
    position += bytes;
    size = std::max(size, position);
    return itemCount;
}

int32_t ImageStream::PutChar(int32_t value) {
    if (!attached) return -1;
    if (mode == kModeFile) return std::fputc(value, file);
    // Applies the same limit, growth and gap handling as Write, for a single byte.
    if (mode != kModeMemory || !MemoryWritable() || position >= kMaxMemoryBytes) return -1;
    if (position + 1 > capacity && Reserve(position + 1) == nullptr) return -1;
    if (position > size) std::memset(memory + size, 0, static_cast<size_t>(position - size));
    memory[position++] = static_cast<uint8_t>(value);
    size = std::max(size, position);
    // Returns the stored byte as 0..255, as fputc does, so -1 stays distinct from any written
    // value.
    return value & 0xFF;
}

int32_t ImageStream::GetChar() {
    if (!attached) return -1;
    if (mode == kModeFile) return std::fgetc(file);
    if (mode != kModeMemory || position >= size) return -1;
    // Yields 0..255 from the unsigned byte, so -1 can only mean end of data.
    return memory[position++];
}

int32_t ImageStream::Seek(int64_t offset, int32_t origin) {
    if (!attached) return 0;
    if (mode == kModeFile) {
        // Origins map to SEEK_SET, SEEK_CUR and SEEK_END; any other value fails with -1 before
        // reaching fseeko.
        const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
        if (whence < 0) return -1;
        return fseeko(file, static_cast<off_t>(offset), whence);
    }
    if (mode != kModeMemory) return -1;
    int64_t base = 0;
    if (origin == 0) {
        base = 0;
    } else if (origin == 1) {
        base = position;
    } else if (origin == 2) {
        base = size;
    } else {
        return -1;
    }
    // Rejects positions below 0 or above kMaxMemoryBytes; positions past size are allowed and read
    // as end of data. Example: with size 100, Seek(-200, 2) returns -1 and leaves position
    // unchanged.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > kMaxMemoryBytes - base)) {
        return -1;
    }
    position = base + offset;
    return 0;
}

int64_t ImageStream::Tell() const {
    if (!attached) return -1;
    if (mode == kModeFile) return ftello(file);
    if (mode == kModeMemory) return position;
    return -1;
}

int32_t ImageStream::GetPos(int64_t* out) const {
    if (!attached || out == nullptr) return -1;
    if (mode == kModeFile) {
        const off_t where = ftello(file);
        if (where < 0) return -1;
        *out = where;
        return 0;
    }
    if (mode == kModeMemory) {
        *out = position;
        return 0;
    }
    return -1;
}

int64_t ImageStream::GetSize() {
    if (!attached) return -1;
    if (mode == kModeFile) {
        const off_t where = ftello(file);
        // Finds the length by seeking to the end and reading the offset, then seeks back to the
        // saved position.
        if (where < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
        const off_t end = ftello(file);
        fseeko(file, where, SEEK_SET);
        return end;
    }
    if (mode == kModeMemory) return size;
    return -1;
}

int32_t ImageStream::Flush() {
    if (!attached) return -1;
    if (mode == kModeFile) return std::fflush(file);
    if (mode == kModeMemory) return 0;
    return -1;
}

int32_t ImageStream::IsEof() const {
    if (!attached) return -1;
    if (mode == kModeFile) return std::feof(file);
    // Memory mode reports end as soon as position reaches size, before any read has failed.
    if (mode == kModeMemory) return position >= size ? 1 : 0;
    return -1;
}

int32_t ImageStream::HasError() const {
    if (!attached) return -1;
    if (mode == kModeFile) return std::ferror(file);
    if (mode == kModeMemory) return 0;
    return -1;
}

void* ImageStream::Reserve(int64_t minimumCapacity) {
    if (mode == kModeFile) return file;
    if (mode != kModeMemory) return nullptr;
    if (minimumCapacity <= capacity) return memory;
    // A borrowed read-only block is never reallocated.
    if (readOnly || minimumCapacity > kMaxMemoryBytes) return nullptr;
    const int64_t shortfall = minimumCapacity - capacity;
    // Rounds the shortfall up to whole steps added to the current capacity. Example: capacity 4096
    // and minimum 4097 give a shortfall of 1 and a new capacity of 8192.
    const int64_t grown = capacity + (shortfall + kGrowStep - 1) / kGrowStep * kGrowStep;
    auto* block = static_cast<uint8_t*>(std::realloc(memory, static_cast<size_t>(grown)));
    if (block == nullptr) return nullptr;
    memory = block;
    capacity = grown;
    // With memory null, realloc allocates a fresh block, so Reserve can also give an unopened,
    // writable memory stream a handle.
    attached = true;
    return memory;
}
