// Reads scene-object records and their second-pass entries from the fuzzer's bytes: nothing is
// read past the data, every object read writes again, and what it writes reads back to the same
// bytes. Read through a child reader, an object cannot pass the child's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file_reader.h"
#include "core/status.h"
#include "fuzz_child.h"
#include "fuzz_written.h"
#include "leveldata/scene_object.h"
#include "leveldata/world_services.h"

namespace {

std::string Written(const SceneObject& object) {
    return WrittenBytes([&object](FILE* sink) {
        return object.Save(sink) == kStatusOk && object.SaveScreenIndices(sink) == kStatusOk;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The level data alone: the states' events, texts and effects go nowhere.
    WorldServices* savedWorld = g_WorldServices;
    g_WorldServices = nullptr;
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

    LoadThroughHalfChild(data, size, [](FileReader& half) {
        SceneObject object;
        if (object.Load(half) == kStatusOk) object.LoadScreenIndices(half);
    });
    g_WorldServices = savedWorld;
    return 0;
}
