/*
 * Reads and writes text-table records in a counted binary layout: label, text, a line count with
 * its counted lines, then number and type. Read stages fields in locals and commits them only
 * after the last integer is read; Write emits the same layout; ReadTextList reads a leading record
 * count and routes each record to a table by type.
 */
#include "core/text_list.h"

#include <algorithm>
#include <cstring>

#include "core/file_reader.h"
#include "core/status.h"

bool TextListEntry::Read(FileReader& reader) {
    number = -1;
    type = 0;
    hasLabel = false;
    hasText = false;
    label.clear();
    text.clear();
    lines.clear();

    std::string newLabel;
    std::string newText;
    std::vector<std::string> newLines;
    int32_t lineCount = 0;
    int32_t newNumber = 0;
    int32_t newType = 0;
    if (!reader.ReadCountedString(newLabel) || !reader.ReadCountedString(newText) ||
        !reader.ReadI32(lineCount)) {
        return false;
    }
    // A zero or negative count reads no lines, and number and type follow at once.
    if (lineCount > 0) {
        // Each line takes at least its 4-byte count: a count the data cannot hold is a damaged record.
        if (static_cast<uint64_t>(lineCount) * 4 > reader.Remaining()) return false;
        for (int32_t i = 0; i < lineCount; ++i) {
            std::string line;
            if (!reader.ReadCountedString(line)) return false;
            // Empty lines are dropped, so a record of three lines with one empty reads as two, and
            // Write then stores a count of 2.
            if (!line.empty()) newLines.push_back(std::move(line));
        }
    }
    if (!reader.ReadI32(newNumber) || !reader.ReadI32(newType)) return false;

    number = newNumber;
    type = newType;
    // A stored length of zero reads back as absent.
    hasLabel = !newLabel.empty();
    hasText = !newText.empty();
    label = std::move(newLabel);
    text = std::move(newText);
    lines = std::move(newLines);
    return true;
}

namespace {

bool WriteI32(FILE* stream, int32_t value) {
    return std::fwrite(&value, sizeof value, 1, stream) == 1;
}

// An absent field is written as count 0 with no bytes, whatever the string holds; the count == 0
// test also skips the fwrite for an empty string.
bool WriteCounted(FILE* stream, bool present, const std::string& bytes) {
    const int32_t count = present ? static_cast<int32_t>(bytes.size()) : 0;
    return WriteI32(stream, count) &&
           (count == 0 || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size());
}

}  // namespace

int32_t TextListEntry::Write(FILE* stream) const {
    if (stream == nullptr) return kStatusFail;
    bool ok = WriteCounted(stream, hasLabel, label) && WriteCounted(stream, hasText, text) &&
              WriteI32(stream, static_cast<int32_t>(lines.size()));
    for (const std::string& line : lines) ok = ok && WriteCounted(stream, true, line);
    ok = ok && WriteI32(stream, number) && WriteI32(stream, type);
    return ok ? kStatusOk : kStatusFail;
}

int32_t TextListEntry::SetText(const char* newText) {
    if (newText == nullptr || newText[0] == '\0') return kStatusOk;
    lines.clear();
    const char* piece = newText;
    for (;;) {
        const char* bar = std::strchr(piece, '|');
        std::string part = bar ? std::string(piece, bar) : std::string(piece);
        // "a||b|" gives "a", " ", "b", " ".
        lines.push_back(part.empty() ? std::string(" ") : std::move(part));
        if (bar == nullptr) break;
        piece = bar + 1;
    }
    return kStatusOk;
}

int32_t ReadTextList(FileReader& reader, TextTable& textTable, TextTable& lineTable) {
    int32_t count = 0;
    if (!reader.ReadI32(count)) return 0;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<TextListEntry>();
        // A failed record leaves the reader partway into it.
        if (!entry->Read(reader)) break;
        (entry->type == 0 ? textTable : lineTable).push_back(std::move(entry));
        ++kept;
    }
    return kept;
}
