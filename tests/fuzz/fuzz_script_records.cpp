// Reads trigger, condition and action records from the fuzzer's bytes: nothing is read past the
// data, a trigger read whole or in part fires without a world, and what it writes reads back to
// the same bytes. Read through a child reader, a trigger cannot pass the child's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/file_reader.h"
#include "core/status.h"
#include "fuzz_child.h"
#include "fuzz_written.h"
#include "leveldata/screen_queries.h"
#include "leveldata/trigger.h"
#include "leveldata/world_services.h"

namespace {

template <typename Record>
std::string Written(Record& record) {
    return WrittenBytes([&record](FILE* sink) { return record.Save(sink) == kStatusOk; });
}

// A record read from `reader`, written, read again and written again: both writes agree.
template <typename Record>
void RoundTrip(FileReader& reader) {
    const uint64_t before = reader.Remaining();
    Record record;
    record.Load(reader);
    if (reader.Remaining() > before) __builtin_trap();
    const std::string first = Written(record);
    Record again;
    FileReader copy(first.data(), first.size());
    if (again.Load(copy) != kStatusOk || !copy.AtEnd()) __builtin_trap();
    if (Written(again) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WorldServices* savedWorld = g_WorldServices;
    ScreenQueries* savedScreens = g_ScreenQueries;
    g_WorldServices = nullptr;
    g_ScreenQueries = nullptr;
    if (size > 0) {
        FileReader reader(data + 1, size - 1);
        switch (data[0] % 3) {
            case 0: {
                for (int triggers = 0; triggers < 8 && !reader.AtEnd(); ++triggers) {
                    const uint64_t before = reader.Remaining();
                    Trigger trigger;
                    const bool whole = trigger.Load(reader) == kStatusOk;
                    if (reader.Remaining() > before) __builtin_trap();
                    trigger.Enabled = 1;
                    trigger.Fire(nullptr);
                    const std::string first = Written(trigger);
                    Trigger again;
                    FileReader copy(first.data(), first.size());
                    if (again.Load(copy) != kStatusOk || !copy.AtEnd()) __builtin_trap();
                    if (Written(again) != first) __builtin_trap();
                    if (!whole) break;
                }
                break;
            }
            case 1:
                RoundTrip<Condition>(reader);
                break;
            default:
                RoundTrip<Action>(reader);
                break;
        }
    }
    LoadThroughHalfChild(data, size, [](FileReader& half) {
        Trigger trigger;
        trigger.Load(half);
    });
    g_WorldServices = savedWorld;
    g_ScreenQueries = savedScreens;
    return 0;
}
