#pragma once
// The field forms of the level-file records: little-endian 32-bit numbers, and strings as a u32
// byte count followed by the bytes without terminator (count 0 for none). Writes go to a C
// stream; reads go through a bounded FileReader.

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/file_reader.h"

// Each returns false when the stream did not take every byte.
bool WriteRecordU32(FILE* file, uint32_t value);
bool WriteRecordI32(FILE* file, int32_t value);
bool WriteRecordF32(FILE* file, float value);
// An empty string is written as count 0.
bool WriteRecordString(FILE* file, const std::string& text);

// A counted string; false (and the reader failed) when the count passes the bytes left. The
// text ends at its first zero byte, as the game's terminated copy does.
bool ReadRecordString(FileReader& reader, std::string& out);
