#include "core/allocator.h"

#include <cstddef>
#include <cstdlib>

namespace {

// Space in front of the caller's block: alignment padding, then the release flag as its last byte.
constexpr size_t kHeaderSize = alignof(std::max_align_t);
static_assert(kHeaderSize >= 1);

void* Allocate(uint32_t size) {
    // calloc zero-fills the whole allocation, header and release flag included.
    auto* base = static_cast<uint8_t*>(std::calloc(1, kHeaderSize + static_cast<size_t>(size)));
    if (base == nullptr) {
        return nullptr;
    }
    return base + kHeaderSize;
}

void Release(void* block) {
    if (block == nullptr) {
        return;
    }
    uint8_t* flag = BlockReleaseFlag(block);
    if (*flag != 0) {
        return;
    }
    *flag = 1;
    std::free(static_cast<uint8_t*>(block) - kHeaderSize);
}

}  // namespace

void* AllocateBlock(uint32_t size) {
    return Allocate(size);
}
void FreeBlock(void* block) {
    Release(block);
}
void* AllocateArray(uint32_t size) {
    return Allocate(size);
}
void FreeArray(void* block) {
    Release(block);
}
