// Reads scene-object records and their second-pass entries from the fuzzer's bytes: nothing is
// read past the data, every object read writes again, and what it writes reads back to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file_reader.h"
#include "core/status.h"
#include "fuzz_written.h"
#include "leveldata/scene_object.h"
#include "scene/game_world.h"

namespace {

std::string Written(const SceneObject& object) {
    return WrittenBytes([&object](FILE* sink) {
        return object.Save(sink) == kStatusOk && object.SaveScreenIndices(sink) == kStatusOk;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FileReader reader(data, size);
    for (int objects = 0; objects < 16 && !reader.AtEnd(); ++objects) {
        const uint64_t before = reader.Remaining();
        SceneObject object;
        const bool whole = object.Load(reader) == kStatusOk && object.LoadScreenIndices(reader) == kStatusOk;
        if (reader.Remaining() > before) __builtin_trap();
        if (object.CurrentIndex >= static_cast<int32_t>(object.States.size())) __builtin_trap();
        const std::string first = Written(object);
        SceneObject again;
        FileReader copy(first.data(), first.size());
        if (again.Load(copy) != kStatusOk || again.LoadScreenIndices(copy) != kStatusOk || !copy.AtEnd()) {
            __builtin_trap();
        }
        if (Written(again) != first) __builtin_trap();
        if (!whole) break;
    }
    // The balloons of the states' texts would otherwise pile up over the run.
    if (g_GameWorld != nullptr) g_GameWorld->balloons.clear();
    return 0;
}
