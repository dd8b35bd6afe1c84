/*
 * Runs the same parameterised tests on two allocate and free pairs, block and array. New blocks
 * must be zeroed, aligned to max_align_t and have a clear release flag. Zero-byte requests must
 * give distinct blocks, and releasing null must be harmless. A block whose release flag is set
 * must survive release. A separate death test, run only under AddressSanitizer, expects a second
 * release of the same block to be reported.
 */
#include "core/allocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using AllocateFn = void* (*)(uint32_t);
using FreeFn = void (*)(void*);

struct AllocatorPair {
    const char* name;
    AllocateFn allocate;
    FreeFn release;
};

class AllocatorTest : public ::testing::TestWithParam<AllocatorPair> {};

bool AllZero(const void* block, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST_P(AllocatorTest, NewBlockIsZeroFilledUpToItsLastByteAndAligned) {
    // Sizes range from 1 byte to 100000, including sizes that are not multiples of the alignment.
    for (uint32_t size : {1u, 7u, 16u, 33u, 4096u, 100000u}) {
        void* block = GetParam().allocate(size);
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
        EXPECT_EQ(*BlockReleaseFlag(block), 0) << size;
        EXPECT_TRUE(AllZero(block, size)) << size;
        GetParam().release(block);
    }
}

TEST_P(AllocatorTest, ZeroByteRequestGivesDistinctLiveBlocks) {
    void* first = GetParam().allocate(0);
    void* second = GetParam().allocate(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(*BlockReleaseFlag(first), 0);
    EXPECT_EQ(*BlockReleaseFlag(second), 0);
    GetParam().release(first);
    GetParam().release(second);
}

TEST_P(AllocatorTest, ReleasingNullDoesNothing) {
    GetParam().release(nullptr);
}

TEST_P(AllocatorTest, BlockRequestedAgainAfterReleaseReadsZero) {
    constexpr uint32_t kSize = 256;
    for (int round = 0; round < 4; ++round) {
        void* block = GetParam().allocate(kSize);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AllZero(block, kSize)) << "round " << round;
        // The block is dirtied before release, so zeros in the next round show that reused memory
        // is cleared on allocation.
        std::memset(block, 0xAB, kSize);
        GetParam().release(block);
    }
}

TEST_P(AllocatorTest, BlockWithReleaseFlagSetIsNotReleasedAgain) {
    auto* block = static_cast<uint8_t*>(GetParam().allocate(32));
    ASSERT_NE(block, nullptr);
    *BlockReleaseFlag(block) = 1;
    GetParam().release(block);
    // Still ours: the heap did not take it back (the sanitizer build would report these accesses).
    block[0] = 1;
    block[31] = 2;
    EXPECT_EQ(*BlockReleaseFlag(block), 1);
    *BlockReleaseFlag(block) = 0;
    // With the flag cleared, this second release frees the block for real.
    GetParam().release(block);
}

INSTANTIATE_TEST_SUITE_P(Pairs, AllocatorTest,
                         ::testing::Values(AllocatorPair{"Block", &AllocateBlock, &FreeBlock},
                                           AllocatorPair{"Array", &AllocateArray, &FreeArray}),
                         [](const auto& info) { return std::string(info.param.name); });

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__; Clang answers through __has_feature instead.
#define VELLUMORA_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLUMORA_HAS_ASAN 1
#endif
#endif

TEST(AllocatorDeathTest, SecondReleaseAfterMemoryWentBackIsReportedBySanitizer) {
#if defined(VELLUMORA_HAS_ASAN)
    // Runs in a child process. The expected report is a use-after-free because the second release
    // reads the block that the first one freed.
    EXPECT_DEATH(
        {
            void* block = AllocateBlock(24);
            FreeBlock(block);
            FreeBlock(block);
        },
        "heap-use-after-free");
#else
    GTEST_SKIP() << "only the address-sanitizer build can observe a second release";
#endif
}

}  // namespace
