#include "leveldata/record_io.h"

#include <cstring>

bool WriteRecordU32(FILE* file, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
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

bool ReadRecordString(FileReader& reader, std::string& out) {
    out.clear();
    uint32_t count = 0;
    if (!reader.ReadU32(count)) return false;
    if (count > reader.Remaining()) {
        reader.Skip(reader.Remaining() + 1);  // leaves the reader failed
        return false;
    }
    std::string bytes(count, '\0');
    if (!reader.ReadBytes(bytes.data(), count)) return false;
    bytes.resize(std::strlen(bytes.c_str()));
    out = std::move(bytes);
    return true;
}
