// Reads ".tsf" book files from the fuzzer's bytes into a game world: nothing is read past the
// data, only safe level paths make levels, the two indices name a level or none, every item is
// bound to a definition or to none, and the book the world writes reads back to the same bytes.
// The levels' files are looked up in an empty per-user folder of the target's own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "core/file_reader.h"
#include "core/status.h"
#include "fuzz_written.h"
#include "leveldata/inventory.h"
#include "scene/game_world.h"
#include "scene/level.h"

namespace {

std::string Written(const GameWorld& world) {
    return WrittenBytes([&world](FILE* sink) { return world.WriteBook(sink); });
}

void CheckWorld(const GameWorld& world, size_t size) {
    if (world.levels.size() > size / 4) __builtin_trap();
    for (const auto& level : world.levels) {
        if (!IsSafeLevelPath(level->FilePath)) __builtin_trap();
    }
    const auto count = static_cast<int32_t>(world.levels.size());
    for (const int32_t index : {world.requestedLevel, world.currentLevel}) {
        if (index < -1 || index >= count) __builtin_trap();
    }
    if (world.inventory == nullptr) return;
    const auto definitions = static_cast<int32_t>(world.inventory->Objects.size());
    for (const auto& item : world.inventory->Items) {
        if (item->DefinitionIndex < -1 || item->DefinitionIndex >= definitions) __builtin_trap();
    }
}

}  // namespace

namespace {
char g_Folder[] = "/tmp/fuzz_book_XXXXXX";
void RemoveFolder() {
    rmdir(g_Folder);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    if (mkdtemp(g_Folder) != nullptr) {
        setenv("XDG_DATA_HOME", g_Folder, 1);
        std::atexit(RemoveFolder);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    {
        FileReader reader(data, size);
        BookRecord record;
        ReadBookRecord(reader, &record);
        if (reader.Remaining() > size || record.paths.size() > size / 4) __builtin_trap();
    }
    GameWorld world;
    if (world.LoadBookFrom(data, size, nullptr) != kStatusOk) __builtin_trap();
    CheckWorld(world, size);
    const std::string written = Written(world);
    GameWorld again;
    again.LoadBookFrom(reinterpret_cast<const uint8_t*>(written.data()), written.size(), nullptr);
    CheckWorld(again, written.size());
    if (Written(again) != written) __builtin_trap();
    return 0;
}
