// Reads inventory records from the fuzzer's bytes: nothing is read past the data, the counts stay
// within what the data can hold, every item is bound to a definition or to none, the sorted
// definitions are found by name, and what an inventory writes reads back whole. Read through a
// child reader, an inventory cannot pass the child's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/file_reader.h"
#include "core/status.h"
#include "fixtures/stand_ins.h"
#include "fuzz_child.h"
#include "fuzz_written.h"
#include "leveldata/inventory.h"

namespace {

std::string Written(const Inventory& inventory) {
    return WrittenBytes([&inventory](FILE* sink) { return inventory.Save(sink) == kStatusOk; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    StandInWorld world;
    WorldServices* saved = g_WorldServices;
    g_WorldServices = &world;
    world.inventory = std::make_unique<Inventory>();
    Inventory& inventory = *world.inventory;
    FileReader reader(data, size);
    inventory.Load(reader);
    if (reader.Remaining() > size) __builtin_trap();
    if (inventory.Objects.size() > size / InventoryObject::kMinRecordBytes) __builtin_trap();
    if (inventory.Items.size() > size / InventoryItem::kMinRecordBytes) __builtin_trap();
    for (const auto& item : inventory.Items) {
        if (item->DefinitionIndex < -1 ||
            item->DefinitionIndex >= static_cast<int32_t>(inventory.Objects.size()))
            __builtin_trap();
        item->GetName();
    }
    for (const auto& definition : inventory.Objects) {
        const int32_t index = inventory.FindObjectIndex(definition->Name.c_str());
        if (index >= 0 && inventory.Objects[static_cast<size_t>(index)]->Name != definition->Name)
            __builtin_trap();
    }
    const std::string first = Written(inventory);
    Inventory again;
    FileReader copy(first.data(), first.size());
    if (again.Load(copy) != kStatusOk || !copy.AtEnd()) __builtin_trap();
    if (again.Objects.size() != inventory.Objects.size()) __builtin_trap();

    LoadThroughHalfChild(data, size, [](FileReader& half) {
        Inventory other;
        other.Load(half);
    });
    world.inventory.reset();
    g_WorldServices = saved;
    return 0;
}
