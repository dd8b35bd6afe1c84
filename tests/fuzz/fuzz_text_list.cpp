// Reads "text_list.dat" data from the fuzzer's bytes: only complete records are kept, and
// every string stays within the data.
#include <cstddef>
#include <cstdint>

#include "core/file_reader.h"
#include "core/text_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FileReader reader(data, size);
    TextTable textTable;
    TextTable lineTable;
    const int32_t kept = ReadTextList(reader, textTable, lineTable);
    // The kept count must equal the number of entries in both tables together.
    if (kept < 0 || static_cast<size_t>(kept) != textTable.size() + lineTable.size()) __builtin_trap();
    size_t bytes = 0;
    for (const TextTable* table : {&textTable, &lineTable}) {
        for (const auto& entry : *table) {
            // Entries of type 0 must sit in textTable and all other types in lineTable.
            if ((entry->type == 0) != (table == &textTable)) __builtin_trap();
            bytes += entry->label.size() + entry->text.size();
            for (const auto& line : entry->lines) {
                if (line.empty()) __builtin_trap();
                bytes += line.size();
            }
            // SetText gets the entry's own text as a C string, which ends at its first zero byte.
            entry->SetText(entry->text.c_str());
        }
    }
    // The labels, texts and lines together can't be longer than the input.
    if (bytes > size) __builtin_trap();
    return 0;
}
