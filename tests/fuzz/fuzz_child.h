#pragma once
// Runs a record loader on a child reader over the first half of the fuzzer's bytes: the loader
// must not pass the child, and the parent must go on right after the child whatever it read.

#include <cstddef>
#include <cstdint>

#include "core/file_reader.h"

template <typename Load>
void LoadThroughHalfChild(const uint8_t* data, size_t size, Load&& load) {
    FileReader parent(data, size);
    {
        FileReader half = parent.Child(size / 2);
        load(half);
        if (half.Remaining() > size / 2) __builtin_trap();
    }
    if (parent.Remaining() != size - size / 2) __builtin_trap();
}
