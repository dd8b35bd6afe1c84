// Reads find-list records from the fuzzer's bytes: nothing is read past the data, every list
// read writes again, what it writes reads back to the same bytes, and the searches over its
// entries end. Read through a child reader, a list cannot pass the child's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file_reader.h"
#include "core/status.h"
#include "fuzz_child.h"
#include "fuzz_written.h"
#include "leveldata/target_object.h"
#include "leveldata/world_services.h"

namespace {

std::string Written(const TargetObject& list) {
    return WrittenBytes([&list](FILE* sink) { return list.Save(sink) == kStatusOk; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The level data alone: the entries' sounds go nowhere.
    WorldServices* savedWorld = g_WorldServices;
    g_WorldServices = nullptr;
    FileReader reader(data, size);
    for (int lists = 0; lists < 8 && !reader.AtEnd(); ++lists) {
        const uint64_t before = reader.Remaining();
        TargetObject list;
        const bool whole = list.Load(reader) == kStatusOk;
        if (reader.Remaining() > before) __builtin_trap();
        if (list.Entries.size() > before / ObjectToFind::kMinRecordBytes) __builtin_trap();
        for (const auto& entry : list.Entries) {
            if (entry->InstanceCount() > ObjectToFind::kMaxInstances) __builtin_trap();
            const int32_t shown = entry->RemainingShown();
            if (shown < 0 || shown > 99) __builtin_trap();
        }
        list.IsAllFound();
        list.IsDone();
        const std::string first = Written(list);
        TargetObject again;
        FileReader copy(first.data(), first.size());
        if (again.Load(copy) != kStatusOk || !copy.AtEnd()) __builtin_trap();
        if (Written(again) != first) __builtin_trap();
        if (!whole) break;
    }

    LoadThroughHalfChild(data, size, [](FileReader& half) {
        TargetObject list;
        list.Load(half);
    });
    g_WorldServices = savedWorld;
    return 0;
}
