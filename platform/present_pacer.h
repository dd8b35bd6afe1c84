#pragma once
// Keeps presents to one per display refresh. Where the swap waits for the display's vertical
// blank it returns about one refresh interval after the previous one, and nothing is added;
// where it returns at once (a software renderer, a virtual or remote display, a window without
// sync), the rest of the interval is waited out, so that a screen with little to draw is not
// drawn back to back. What the game computes does not change: it scales every movement by the
// time a frame took.

#include <cstdint>
#include <functional>

namespace platform {

class PresentPacer {
public:
    // Nanoseconds of a monotonic clock, and a wait of that many nanoseconds.
    using Clock = std::function<int64_t()>;
    using Wait = std::function<void(int64_t)>;

    // The tick count's clock (TickClockNanoseconds) and a sleep of the thread.
    PresentPacer();
    PresentPacer(Clock clock, Wait wait);

    // The display's refresh rate in hertz; unknown (0 or less) counts as 60.
    void SetRefreshRate(int32_t hertz);
    int64_t IntervalNanoseconds() const { return interval; }

    // Called when a present returned. When that is well before one refresh interval after the
    // previous present (more than an eighth of it early), waits out the rest of the interval.
    // Returns the wait asked for in nanoseconds, 0 for none.
    int64_t PresentReturned();
    int64_t LastWaitNanoseconds() const { return lastWait; }

private:
    Clock clock;
    Wait wait;
    int64_t interval = 0;
    int64_t previous = 0;  // when the previous present was done, its wait included
    bool started = false;
    int64_t lastWait = 0;
};

}  // namespace platform
