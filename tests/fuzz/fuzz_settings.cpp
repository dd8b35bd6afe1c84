// Reads the records of "settings.dat" from the fuzzer's bytes: only complete records are kept,
// every name stays within the data, and every record read can be written again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/file_reader.h"
#include "flow/player_profile.h"

namespace {

// Every record read writes again.
template <typename Record>
void WriteAll(const std::vector<OpaquePtr<Record>>& records) {
    FILE* sink = std::fopen("/dev/null", "wb");
    if (sink == nullptr) return;
    for (const auto& record : records) {
        if (record->Write(sink) != 0) __builtin_trap();
    }
    std::fclose(sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FileReader reader(data, size);
    std::vector<OpaquePtr<PlayerProfile>> profiles;
    std::vector<OpaquePtr<LevelBestRecord>> best;
    std::vector<OpaquePtr<ScoreRecord>> scores;
    int32_t current = -1;
    const bool complete = ReadSettingsRecords(reader, profiles, &current, best, scores);
    // Each record takes at least its fixed bytes: 148 per profile, 24 per best record, 8 per score.
    const size_t least = 148 * profiles.size() + 24 * best.size() + 8 * scores.size();
    if (least > size) __builtin_trap();
    size_t names = 0;
    for (const auto& p : profiles) {
        names += p->Name.size();
        if (p->ChapterComplete != 0) __builtin_trap();
    }
    for (const auto& b : best) names += b->name1.size() + b->name2.size() + b->name3.size();
    for (const auto& s : scores) names += s->name.size();
    if (least + names > size) __builtin_trap();
    if (complete && size - reader.Remaining() < 16) __builtin_trap();
    WriteAll(profiles);
    WriteAll(best);
    WriteAll(scores);
    return 0;
}
