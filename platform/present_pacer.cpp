/*
 * Paces presents by measuring, on an injected clock, the time between returns of present and
 * passing any rest of the refresh interval to an injected wait.
 */
#include "platform/present_pacer.h"

#include <chrono>
#include <thread>
#include <utility>

#include "platform/clock.h"

namespace platform {

namespace {

constexpr int32_t kUnknownRefreshHertz = 60;
constexpr int64_t kNanosecondsPerSecond = 1000000000;

}  // namespace

PresentPacer::PresentPacer()
    : PresentPacer(TickClockNanoseconds,
                   [](int64_t nanoseconds) { std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds)); }) {}

PresentPacer::PresentPacer(Clock clockSource, Wait waiter) : clock(std::move(clockSource)), wait(std::move(waiter)) {
    SetRefreshRate(0);
}

void PresentPacer::SetRefreshRate(int32_t hertz) {
    // Truncating: 60 Hz gives 16666666 ns.
    interval = kNanosecondsPerSecond / (hertz > 0 ? hertz : kUnknownRefreshHertz);
}

int64_t PresentPacer::PresentReturned() {
    const int64_t now = clock();
    const int64_t elapsed = now - previous;
    lastWait = 0;
    // A clock that went back counts as a first present.
    if (started && elapsed >= 0 && elapsed < interval - interval / 8) lastWait = interval - elapsed;
    started = true;
    // Counting the next interval from the wait's end keeps the spacing one interval.
    previous = now + lastWait;
    if (lastWait > 0) wait(lastWait);
    return lastWait;
}

}  // namespace platform
