#pragma once
// The program's block allocator over the process heap.
//
// Every block is zero-filled when it is handed out and carries a one-byte release flag directly in
// front of it (0 while live, 1 once released). Blocks are paired with their release operation:
// AllocateBlock/FreeBlock for object and array storage, AllocateArray/FreeArray for strings and byte
// buffers. Whoever receives a block owns it and releases it exactly once.

#include <cstdint>

// n zero bytes aligned for any object type (a 0-byte request gives a valid, distinct block), or
// null when the heap cannot supply them.
void* AllocateBlock(uint32_t size);
// Releases a block; null does nothing, and a block whose release flag is already set is left alone.
void FreeBlock(void* block);

void* AllocateArray(uint32_t size);
void FreeArray(void* block);

// The release flag of a live block (the byte directly before it).
inline uint8_t* BlockReleaseFlag(void* block) {
    return static_cast<uint8_t*>(block) - 1;
}
