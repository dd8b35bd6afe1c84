#pragma once
// Records of the two text tables, read from "text_list.dat".

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class FileReader;

class TextListEntry {
public:
    TextListEntry() { lines.reserve(2); }
    virtual ~TextListEntry() = default;

    // Reads one record; false (and nothing kept) when the record is not complete.
    bool Read(FileReader& reader);
    int32_t Write(FILE* stream) const;
    int32_t SetText(const char* newText);

    int32_t number = -1;
    int32_t type = 0;
    bool hasLabel = false;
    bool hasText = false;
    std::string label;
    std::string text;
    std::vector<std::string> lines;
};
