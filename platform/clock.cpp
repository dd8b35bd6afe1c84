/*
 * Serves a tick count, tick-clock nanoseconds and a performance counter, all read from
 * CLOCK_MONOTONIC unless a test installs a tick source, which then drives only the two tick
 * functions.
 */
#include "platform/clock.h"

#include <ctime>
#include <utility>

namespace platform {

namespace {

std::function<uint32_t()>& TickSource() {
    static std::function<uint32_t()> source;
    return source;
}

int64_t MonotonicNanoseconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

uint32_t TickCount() {
    if (TickSource()) return TickSource()();
    // Nanoseconds become milliseconds, then are cut to 32 bits: 2^32 + 5 ms reads as 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(MonotonicNanoseconds() / 1000000));
}

int64_t TickClockNanoseconds() {
    if (TickSource()) return static_cast<int64_t>(TickSource()()) * 1000000;
    return MonotonicNanoseconds();
}

int64_t PerformanceCounter() {
    return MonotonicNanoseconds();
}

int64_t PerformanceFrequency() {
    return 1000000000;
}

void SetTickSourceForTesting(std::function<uint32_t()> source) {
    TickSource() = std::move(source);
}

}  // namespace platform
