#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Both count real time in their units: at least the time slept, at most the time the standard
// clock saw around them (however long a busy machine makes that).
TEST(Clock, TickCountAndPerformanceCounterAdvance) {
    const auto outerStart = std::chrono::steady_clock::now();
    const uint32_t ticks = platform::TickCount();
    const int64_t counter = platform::PerformanceCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint32_t elapsedTicks = platform::TickCount() - ticks;
    const int64_t elapsedCounts = platform::PerformanceCounter() - counter;
    const auto outer = std::chrono::steady_clock::now() - outerStart;
    EXPECT_EQ(platform::PerformanceFrequency(), 1000000000);
    EXPECT_GE(elapsedTicks, 19u);
    EXPECT_LE(elapsedTicks, std::chrono::duration_cast<std::chrono::milliseconds>(outer).count() + 1);
    EXPECT_GE(elapsedCounts, platform::PerformanceFrequency() / 1000 * 19);
    EXPECT_LE(elapsedCounts, std::chrono::duration_cast<std::chrono::nanoseconds>(outer).count());
}

TEST(Clock, TestsCanDriveTheTickCountAcrossItsWrap) {
    uint32_t now = 0xFFFFFFF0u;
    platform::SetTickSourceForTesting([&now] { return now; });
    const uint32_t start = platform::TickCount();
    now += 0x20;
    EXPECT_EQ(platform::TickCount() - start, 0x20u);
    platform::SetTickSourceForTesting({});
    EXPECT_NE(platform::TickCount(), now);
}

}  // namespace
