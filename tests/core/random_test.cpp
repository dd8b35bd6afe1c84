/*
 * Tests the seeded pseudo-random generator: SeedRandom sets its state, NextRandom steps a linear
 * congruential rule and returns 15-bit values, and RandomInt and RandomFloat scale those values to
 * a range. SeedRandomFromTime seeds from the clock. The generator has one shared state that each
 * call advances, so every test reseeds before it draws and does not depend on the tests run before
 * it.
 */
#include "core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

TEST(Random, SeededSequenceFollowsTheLinearCongruentialRule) {
    // x = x * 214013 + 2531011, output (x >> 16) & 0x7FFF.
    SeedRandom(1);
    // For seed 1 the first step gives x = 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41,
    // which is the first expected value.
    const std::vector<int32_t> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(NextRandom(), expected[i]) << i;
    }
}

TEST(Random, SameSeedRepeatsTheSequence) {
    SeedRandom(12345);
    std::vector<int32_t> first;
    for (int i = 0; i < 16; ++i) {
        first.push_back(NextRandom());
    }
    SeedRandom(12345);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(NextRandom(), first[static_cast<size_t>(i)]);
    }
}

TEST(Random, OutputStaysWithinFifteenBits) {
    SeedRandom(7);
    // lowest starts at the maximum and highest at 0, so the first draw moves both; 200000 draws
    // are enough for the extremes 0 and kRandomMax to appear.
    int32_t lowest = kRandomMax;
    int32_t highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const int32_t value = NextRandom();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, kRandomMax);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, kRandomMax);
}

TEST(Random, RandomIntOfOneIsAlwaysZero) {
    SeedRandom(99);
    for (int i = 0; i < 100000; ++i) {
        // RandomInt(n) lies in [0, n), so n = 1 leaves 0 as the only possible result.
        ASSERT_EQ(RandomInt(1), 0);
    }
}

TEST(Random, RandomIntStaysBelowNAndReachesBothEnds) {
    SeedRandom(3);
    std::vector<int> counts(5, 0);
    for (int i = 0; i < 100000; ++i) {
        const int32_t value = RandomInt(5);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 5);
        ++counts[static_cast<size_t>(value)];
    }
    for (int count : counts) {
        // 100000 draws over 5 values give about 20000 per value, so 15000 leaves room for uneven
        // spread while still proving that both ends, 0 and 4, are reached.
        EXPECT_GT(count, 15000);
    }
}

TEST(Random, RandomIntOfZeroGivesMinusOne) {
    SeedRandom(5);
    // No result can lie in [0, 0), and the function answers -1 in that case.
    EXPECT_EQ(RandomInt(0), -1);
}

TEST(Random, RandomFloatCoversZeroToBound) {
    SeedRandom(11);
    float lowest = 10.0f;
    float highest = 0.0f;
    for (int i = 0; i < 400000; ++i) {
        const float value = RandomFloat(10.0f);
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 10.0f);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    // Both ends are reachable: an output of 0 gives 0 and one of 32767 gives the bound.
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_EQ(highest, 10.0f);
}

TEST(Random, SeedingFromTheTimeUsesTheTimeInSeconds) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The clock counts whole seconds, so if the second changes between the two readings the
        // seed is unknown and the attempt is repeated, up to three times.
        const auto before = static_cast<uint32_t>(std::time(nullptr));
        SeedRandomFromTime();
        const int32_t seeded = NextRandom();
        if (static_cast<uint32_t>(std::time(nullptr)) != before) {
            continue;  // The second turned over in between; try again.
        }
        // Reseeding with the same seconds value must reproduce the first output the clock seed
        // gave.
        SeedRandom(before);
        EXPECT_EQ(seeded, NextRandom());
        return;
    }
    FAIL() << "the clock kept turning over";
}

}  // namespace
