#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(Clock, TickCountAndPerformanceCounterAdvance) {
    const uint32_t ticks = platform::TickCount();
    const int64_t counter = platform::PerformanceCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint32_t elapsedTicks = platform::TickCount() - ticks;
    const int64_t elapsedCounts = platform::PerformanceCounter() - counter;
    EXPECT_GE(elapsedTicks, 19u);
    EXPECT_LT(elapsedTicks, 10000u);
    EXPECT_EQ(platform::PerformanceFrequency(), 1000000000);
    EXPECT_GE(elapsedCounts, platform::PerformanceFrequency() / 1000 * 19);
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
