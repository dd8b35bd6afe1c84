/*
 * Implements FileReader's bounded reads and the byte-count helpers it uses. Each read first checks
 * the failed flag and the remaining limit, then advances a memory pointer or the stream and
 * subtracts what it took. Any shortfall leaves the reader failed, and no method here clears that
 * flag. Large stream reads go through the global application's file layer, and BytesLeft asks that
 * layer how far a stream may be read, falling back to the file's size.
 */
#include "core/file_reader.h"

#include <sys/stat.h>

#include <bit>
#include <cstring>

#include "core/application.h"

// Reads copy file bytes straight into integers and floats, so the values are right only on a
// little-endian host.
static_assert(std::endian::native == std::endian::little, "file formats are read as little-endian");

namespace {

// Reads from this size on go through the file layer, which reads a pack entry's bytes straight
// from the pack; smaller ones are served from the stream's buffer.
constexpr size_t kFileLayerReadSize = 1024;

size_t ReadFromStream(FILE* stream, void* out, size_t count) {
    // A 4-byte ReadU32 goes to fread, while a 4096-byte block goes to the application when there
    // is one.
    if (count >= kFileLayerReadSize && g_Application != nullptr) return g_Application->ReadStream(stream, out, count);
    return std::fread(out, 1, count, stream);
}

}  // namespace

FileReader::FileReader(FILE* stream, uint64_t limit)
    : stream(stream), remaining(stream ? limit : 0), ok(stream != nullptr) {}

FileReader::FileReader(FILE* stream) : FileReader(stream, ::BytesLeft(stream)) {}

FileReader::FileReader(const void* data, size_t size)
    : memory(static_cast<const uint8_t*>(data)),
      remaining(data ? size : 0),
      ok(data != nullptr || size == 0) {}

bool FileReader::ReadBytes(void* out, size_t count) {
    // A refused read copies nothing, so `out` keeps its old contents.
    if (!ok || count > remaining) {
        ok = false;
        return false;
    }
    // A zero-byte read succeeds without touching the stream or memory.
    if (count == 0) return true;
    if (memory != nullptr) {
        std::memcpy(out, memory, count);
        memory += count;
    } else if (ReadFromStream(stream, out, count) != count) {
        ok = false;
        // After a short stream read the position is uncertain, so the reader gives up all of its
        // remaining bytes.
        remaining = 0;
        return false;
    }
    remaining -= count;
    return true;
}

bool FileReader::Skip(uint64_t count) {
    if (!ok || count > remaining) {
        ok = false;
        return false;
    }
    if (count == 0) return true;
    if (memory != nullptr) {
        memory += count;
    } else if (::fseeko(stream, static_cast<off_t>(count), SEEK_CUR) != 0) {
        ok = false;
        remaining = 0;
        return false;
    }
    remaining -= count;
    return true;
}

FileReader FileReader::Child(uint64_t count) {
    FileReader child;
    if (!ok) {
        child.ok = false;
        return child;
    }
    // Clamped to what remains: a count of 100 with 40 bytes left gives a 40-byte child, and this
    // reader then fails below.
    const uint64_t taken = count < remaining ? count : remaining;
    if (memory != nullptr || taken == 0) {
        // A memory child points into the parent's block, so that block must outlive the child.
        child.memory = memory;
        child.remaining = taken;
        if (memory != nullptr) memory += taken;
        remaining -= taken;
    } else {
        child.owned.resize(static_cast<size_t>(taken));
        // ReadBytes advances the stream and lowers this reader's remaining count by `taken`.
        if (!ReadBytes(child.owned.data(), child.owned.size())) {
            child.owned.clear();
            child.ok = false;
            return child;
        }
        // Moving a vector keeps its buffer, so this pointer stays valid when the child is returned
        // by value.
        child.memory = child.owned.data();
        child.remaining = taken;
    }
    if (taken < count) ok = false;
    return child;
}

bool FileReader::ReadU8(uint8_t& v) {
    return ReadBytes(&v, 1);
}

bool FileReader::ReadU16(uint16_t& v) {
    return ReadBytes(&v, sizeof v);
}

bool FileReader::ReadU32(uint32_t& v) {
    return ReadBytes(&v, sizeof v);
}

bool FileReader::ReadI32(int32_t& v) {
    return ReadBytes(&v, sizeof v);
}

bool FileReader::ReadF32(float& v) {
    return ReadBytes(&v, sizeof v);
}

bool FileReader::ReadCountedString(std::string& out) {
    out.clear();
    int32_t count = 0;
    if (!ReadI32(count)) return false;
    // A non-positive count consumes only the 4 count bytes.
    if (count <= 0) return true;
    // Checked before allocating, so a huge count from bad data fails without a large allocation.
    if (static_cast<uint64_t>(count) > remaining) {
        ok = false;
        return false;
    }
    std::string bytes(static_cast<size_t>(count), '\0');
    if (!ReadBytes(bytes.data(), bytes.size())) return false;
    // The text stops at the first zero byte: stored bytes "ab\0c" give "ab".
    bytes.resize(std::strlen(bytes.c_str()));
    out = std::move(bytes);
    return true;
}

uint64_t BytesLeft(FILE* stream) {
    if (stream == nullptr) return 0;
    if (g_Application != nullptr) return g_Application->BytesLeft(stream);
    return BytesLeftInFile(stream);
}

uint64_t BytesLeftInFile(FILE* stream) {
    if (stream == nullptr) return 0;
    struct stat st {};
    // Pipes and other non-regular files give 0, so a reader built on them reads nothing.
    if (::fstat(::fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    off_t pos = ::ftello(stream);
    // A position at or past the end gives 0.
    if (pos < 0 || pos >= st.st_size) return 0;
    return static_cast<uint64_t>(st.st_size - pos);
}
