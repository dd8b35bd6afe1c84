#pragma once
// Time sources of the desktop: a millisecond tick count that wraps at 2^32 and a high-resolution
// performance counter with its frequency.

#include <cstdint>
#include <functional>

namespace platform {

// Milliseconds of a monotonic clock, wrapping at 2^32.
uint32_t TickCount();
// Counts of a monotonic clock at PerformanceFrequency() counts per second.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();
// Nanoseconds of the clock the tick count runs from: the monotonic clock at full resolution, or
// the tick source tests drive, in whole milliseconds.
int64_t TickClockNanoseconds();

// Tests drive the tick count from their own source; an empty function goes back to the clock.
void SetTickSourceForTesting(std::function<uint32_t()> source);

}  // namespace platform
