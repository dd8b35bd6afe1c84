#pragma once
// Records of the two text tables, read from "text_list.dat".

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class FileReader;

class TextListEntry {
  public:
    TextListEntry() { lines.reserve(2); }
    virtual ~TextListEntry() = default;

    // Reads one record; false (and the entry left empty) when the record is not complete.
    bool Read(FileReader& reader);
    // Writes the record as Read reads it; kStatusFail when the stream is null or a write fails.
    int32_t Write(FILE* stream) const;
    // Splits the text at every "|" into `lines`, an empty piece becoming " "; a null or empty
    // text changes nothing.
    int32_t SetText(const char* newText);

    int32_t number = -1;
    int32_t type = 0;
    bool hasLabel = false;  // false: the record has no label (length 0 or less)
    bool hasText = false;   // false: the record has no text; GetText then gives null
    std::string label;
    std::string text;
    std::vector<std::string> lines;
};

using TextTable = std::vector<std::unique_ptr<TextListEntry>>;

// Reads a whole "text_list.dat": the record count, then the records, each appended to
// `textTable` when its type is 0 and to `lineTable` otherwise. Stops at the first incomplete
// record, keeping the complete ones before it. Returns the number of records kept.
int32_t ReadTextList(FileReader& reader, TextTable& textTable, TextTable& lineTable);
