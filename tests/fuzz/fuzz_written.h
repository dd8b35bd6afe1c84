#pragma once
// The bytes a save routine writes to a stream, caught in memory; `save` returns false on failure,
// which stops the fuzzer.

#include <cstdio>
#include <cstdlib>
#include <string>

template <typename Save>
std::string WrittenBytes(Save&& save) {
    char* buffer = nullptr;
    size_t length = 0;
    FILE* sink = open_memstream(&buffer, &length);
    if (sink == nullptr) return {};
    if (!save(sink)) __builtin_trap();
    std::fclose(sink);
    std::string bytes(buffer, length);
    std::free(buffer);
    return bytes;
}
