#pragma once
// The field forms of the level-file and book-file records: little-endian 32-bit numbers, and
// strings as a u32 byte count followed by the bytes without terminator (count 0 for none).
//
// Each record is described once, as the list of its fields in file order handed to a field
// visitor: `io(a, b, c)` visits the fields in turn and stops at the first that fails. A
// RecordWriter writes them to a C stream, a RecordReader reads them from a bounded FileReader,
// so the save and the load of a record cannot disagree on a field.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/vector3.h"

class FileReader;

// Each returns false when the stream did not take every byte.
bool WriteRecordU32(FILE* file, uint32_t value);
bool WriteRecordI32(FILE* file, int32_t value);
bool WriteRecordF32(FILE* file, float value);
// An empty string is written as count 0; the text ends at its first zero byte.
bool WriteRecordString(FILE* file, const std::string& text);

// Writes the fields of a record description; false once the stream fails.
class RecordWriter {
  public:
    explicit RecordWriter(FILE* file) : file(file) {}

    template <typename... Fields>
    bool operator()(const Fields&... fields) {
        return (Write(fields) && ...);
    }

  private:
    bool Write(uint32_t value) { return WriteRecordU32(file, value); }
    bool Write(int32_t value) { return WriteRecordI32(file, value); }
    bool Write(float value) { return WriteRecordF32(file, value); }
    bool Write(const std::string& text) { return WriteRecordString(file, text); }
    // x, y, z.
    bool Write(const Vector3& v);
    // The count, then each string.
    bool Write(const std::vector<std::string>& list);

    FILE* file = nullptr;
};

// Reads the fields of a record description; false once a field is missing or does not fit the
// bytes left, the fields read before it keeping their values.
class RecordReader {
  public:
    explicit RecordReader(FileReader& reader) : reader(reader) {}

    template <typename... Fields>
    bool operator()(Fields&... fields) {
        return (Read(fields) && ...);
    }

  private:
    bool Read(uint32_t& value);
    bool Read(int32_t& value);
    bool Read(float& value);
    bool Read(std::string& text);
    bool Read(Vector3& v);
    // The count, then each string appended; a count the bytes left cannot hold (every string
    // takes at least its count) fails before any string is read.
    bool Read(std::vector<std::string>& list);

    FileReader& reader;
};
