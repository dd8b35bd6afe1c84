// Reads whole ".lvl" level files from the fuzzer's bytes (the first byte picks the profile copy's
// or the shipped file's status rule): nothing crashes or reads past the data, the hierarchy has
// no cycle, and every level read writes again. A written file is read as a profile copy, whose
// status rule may change the status once; from then on writing and reading give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/status.h"
#include "fixtures/stand_ins.h"
#include "fuzz_written.h"
#include "leveldata/scene_object.h"
#include "leveldata/world_services.h"
#include "scene/level.h"

namespace {

std::string Written(Level& level) {
    return WrittenBytes([&level](FILE* sink) { return level.SaveTo(sink); });
}

// Every parent chain ends within the object count.
void CheckNoCycle(const Level& level) {
    for (const auto& object : level.Objects) {
        const SceneObject* at = object.get();
        for (size_t steps = 0; at != nullptr; ++steps) {
            if (steps > level.Objects.size()) __builtin_trap();
            at = at->Parent;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The level data alone: the states' events, texts and effects go nowhere; the mini-games the
    // scripts name are made with the base record only.
    WorldServices* savedWorld = g_WorldServices;
    g_WorldServices = nullptr;
    {
        RecordingLevelServices services;
        const bool fromCopy = (data[0] & 1) != 0;
        Level level("fuzz");
        if (level.LoadFrom(data + 1, size - 1, fromCopy) != kStatusOk) __builtin_trap();
        CheckNoCycle(level);
        std::string written = Written(level);
        std::string previous;
        for (int round = 0; round < 2; ++round) {
            Level again("fuzz");
            if (again.LoadFrom(reinterpret_cast<const uint8_t*>(written.data()), written.size(), true) != kStatusOk) {
                __builtin_trap();
            }
            CheckNoCycle(again);
            previous = written;
            written = Written(again);
        }
        if (written != previous) __builtin_trap();
    }
    g_WorldServices = savedWorld;
    return 0;
}
