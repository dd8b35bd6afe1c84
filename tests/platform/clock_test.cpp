#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Both count the monotonic clock in their units: what they measure lies between what the
// standard steady clock measures inside and around the same interval (the tick count rounds to
// whole milliseconds).
TEST(Clock, TickCountAndPerformanceCounterCountTheMonotonicClock) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    const auto outerStart = std::chrono::steady_clock::now();
    const uint32_t ticks = platform::TickCount();
    const int64_t counter = platform::PerformanceCounter();
    const auto innerStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(milliseconds(5));
    const auto inner = std::chrono::steady_clock::now() - innerStart;
    const int64_t elapsedCounts = platform::PerformanceCounter() - counter;
    const uint32_t elapsedTicks = platform::TickCount() - ticks;
    const auto outer = std::chrono::steady_clock::now() - outerStart;
    EXPECT_EQ(platform::PerformanceFrequency(), 1000000000);
    EXPECT_GE(elapsedCounts, duration_cast<nanoseconds>(inner).count());
    EXPECT_LE(elapsedCounts, duration_cast<nanoseconds>(outer).count());
    EXPECT_GE(static_cast<int64_t>(elapsedTicks), duration_cast<milliseconds>(inner).count() - 1);
    EXPECT_LE(static_cast<int64_t>(elapsedTicks), duration_cast<milliseconds>(outer).count() + 1);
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
