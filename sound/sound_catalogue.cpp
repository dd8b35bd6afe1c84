/*
 * Holds the helpers that turn the sound table into entries. PickVariant picks among an entry's
 * variants by key. IsMusicSoundName tells music names apart from sample names. ParseSoundCsv
 * splits the table's text into rows of fields without interpreting them.
 */
#include "sound/sound_catalogue.h"

#include <array>

#include "core/random.h"

SoundEntry::SoundEntry(std::string entryName) : name(std::move(entryName)) {
    variants.reserve(10);
}

int32_t SoundEntry::PickVariant(int32_t key) const {
    std::vector<int32_t> matching;
    for (size_t i = 0; i < variants.size(); ++i) {
        // Null variant slots are skipped, so they never match a key.
        if (variants[i] && variants[i]->key == key) matching.push_back(static_cast<int32_t>(i));
    }
    if (matching.empty()) return -1;
    // Returns a position in variants rather than a key.
    return matching[static_cast<size_t>(RandomInt(static_cast<int32_t>(matching.size())))];
}

bool IsMusicSoundName(const std::string& name) {
    static const std::array<const char*, 9> kMusic = {
        "main_theme", "gameplay_theme",   "nemo",           "romeo_and_juliet", "treasure_island", "hamlet",
        "ivanhoe",    "three_musketeers", "sherlock_holmes"};
    for (const char* m : kMusic) {
        if (name == m) return true;
    }
    return false;
}

std::vector<SoundCsvRow> ParseSoundCsv(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        size_t end = i;
        if (end > start && text[end - 1] == '\r') --end;
        // A line holding only a CR counts as empty and is dropped.
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = i + 1;
    }
    std::vector<SoundCsvRow> rows;
    for (size_t l = 2; l < lines.size(); ++l) {
        SoundCsvRow fields;
        size_t from = 0;
        const std::string& line = lines[l];
        for (;;) {
            const size_t sep = line.find(';', from);
            if (sep == std::string::npos) {
                fields.push_back(line.substr(from));
                break;
            }
            // Example: "a;;b;" gives "a", "", "b" and "".
            fields.push_back(line.substr(from, sep - from));
            from = sep + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}
