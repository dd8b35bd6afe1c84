/*
 * Implements the record field forms. Each number is stored little-endian into a four-byte buffer
 * and written with fwrite; a string is its count, then its bytes. Reading is handed to FileReader,
 * which is bounded by the bytes left.
 */
#include "leveldata/record_io.h"

#include <cstring>

#include "core/file_reader.h"
#include "platform/little_endian.h"

namespace {
// The fewest bytes a string takes: its count.
constexpr uint64_t kMinStringBytes = 4;
}  // namespace

bool WriteRecordU32(FILE* file, uint32_t value) {
    uint8_t bytes[4];
    StoreU32Le(bytes, value);
    // A null file writes nothing and reports failure, so the writers built on this fail too.
    return file != nullptr && std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

bool WriteRecordI32(FILE* file, int32_t value) {
    return WriteRecordU32(file, static_cast<uint32_t>(value));
}

bool WriteRecordF32(FILE* file, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return WriteRecordU32(file, bits);
}

bool WriteRecordString(FILE* file, const std::string& text) {
    const size_t length = std::strlen(text.c_str());
    if (!WriteRecordU32(file, static_cast<uint32_t>(length))) return false;
    return length == 0 || std::fwrite(text.data(), 1, length, file) == length;
}

bool RecordWriter::Write(const Vector3& v) {
    return (*this)(v.x, v.y, v.z);
}

bool RecordWriter::Write(const std::vector<std::string>& list) {
    if (!Write(static_cast<uint32_t>(list.size()))) return false;
    for (const std::string& text : list) {
        if (!Write(text)) return false;
    }
    return true;
}

bool RecordReader::Read(uint32_t& value) {
    return reader.ReadU32(value);
}

bool RecordReader::Read(int32_t& value) {
    return reader.ReadI32(value);
}

bool RecordReader::Read(float& value) {
    return reader.ReadF32(value);
}

bool RecordReader::Read(std::string& text) {
    return reader.ReadU32CountedString(text);
}

bool RecordReader::Read(Vector3& v) {
    return (*this)(v.x, v.y, v.z);
}

bool RecordReader::Read(std::vector<std::string>& list) {
    uint32_t count = 0;
    if (!reader.ReadU32(count)) return false;
    // Each string needs at least four bytes, so 40 bytes left allow at most 10; skipping past the
    // end leaves later reads failing too.
    if (count > reader.Remaining() / kMinStringBytes) {
        reader.Skip(reader.Remaining() + 1);  // leaves the reader failed
        return false;
    }
    // The reserve is bounded by the check above, so a huge count read from a file cannot request
    // huge memory.
    list.reserve(list.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string text;
        if (!Read(text)) return false;
        list.push_back(std::move(text));
    }
    return true;
}
