// The pacing of presents to the display's refresh interval, on a stand-in clock: a present that
// returns early asks to wait out the rest of the interval, one that returns late asks for none.

#include "platform/present_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int64_t kMs = 1000000;  // nanoseconds

// A clock that moves only when told to, and by the waits the pacer asks for.
struct StandInClock {
    int64_t now = 5000 * kMs;
    std::vector<int64_t> waits;
    platform::PresentPacer Pacer() {
        return platform::PresentPacer([this] { return now; },
                                      [this](int64_t wait) {
                                          waits.push_back(wait);
                                          now += wait;
                                      });
    }
};

struct PacingCase {
    const char* name;
    int32_t hertz;
    int64_t sincePrevious;  // from the previous present's return (its wait included) to this one's
    int64_t expectedWait;
};

const int64_t k60 = 1000000000 / 60;
const int64_t k144 = 1000000000 / 144;

const PacingCase kCases[] = {
    {"at once after the previous", 60, 0, k60},
    {"early: the rest of the interval", 60, 5 * kMs, k60 - 5 * kMs},
    {"just past the early limit", 60, k60 - k60 / 8 - 1, k60 / 8 + 1},
    {"within the last eighth: a synced swap", 60, k60 - k60 / 8, 0},
    {"on time", 60, k60, 0},
    {"late", 60, 40 * kMs, 0},
    {"unknown rate counts as 60 Hz", 0, 5 * kMs, k60 - 5 * kMs},
    {"144 Hz", 144, 2 * kMs, k144 - 2 * kMs},
    {"144 Hz, late", 144, 10 * kMs, 0},
};

TEST(PresentPacer, AnEarlyPresentWaitsOutTheIntervalALateOneDoesNot) {
    for (const PacingCase& c : kCases) {
        StandInClock clock;
        platform::PresentPacer pacer = clock.Pacer();
        pacer.SetRefreshRate(c.hertz);
        EXPECT_EQ(pacer.PresentReturned(), 0) << c.name << ": the first present has nothing to wait for";
        clock.now += c.sincePrevious;
        EXPECT_EQ(pacer.PresentReturned(), c.expectedWait) << c.name;
        EXPECT_EQ(pacer.LastWaitNanoseconds(), c.expectedWait) << c.name;
        const std::vector<int64_t> asked = c.expectedWait > 0 ? std::vector<int64_t>{c.expectedWait} : std::vector<int64_t>{};
        EXPECT_EQ(clock.waits, asked) << c.name;
    }
}

// Presents rendered back to back settle at one per interval, counted from the end of each wait;
// a slow frame in between asks for no wait and the next interval counts from it.
TEST(PresentPacer, BackToBackPresentsSettleAtOnePerInterval) {
    StandInClock clock;
    platform::PresentPacer pacer = clock.Pacer();
    pacer.SetRefreshRate(50);  // 20 ms
    pacer.PresentReturned();
    const int64_t start = clock.now;
    for (int i = 0; i < 5; ++i) {
        clock.now += 3 * kMs;  // the frame's own work
        pacer.PresentReturned();
    }
    EXPECT_EQ(clock.now - start, 5 * 20 * kMs);
    EXPECT_EQ(clock.waits, (std::vector<int64_t>(5, 17 * kMs)));

    clock.waits.clear();
    clock.now += 35 * kMs;  // a slow frame
    EXPECT_EQ(pacer.PresentReturned(), 0);
    clock.now += 4 * kMs;
    EXPECT_EQ(pacer.PresentReturned(), 16 * kMs);
}

TEST(PresentPacer, AClockThatWentBackAsksForNoWait) {
    StandInClock clock;
    platform::PresentPacer pacer = clock.Pacer();
    pacer.PresentReturned();
    clock.now -= 3 * kMs;
    EXPECT_EQ(pacer.PresentReturned(), 0);
    clock.now += 1 * kMs;
    EXPECT_EQ(pacer.PresentReturned(), k60 - 1 * kMs) << "counted from the present after the jump";
}

}  // namespace
