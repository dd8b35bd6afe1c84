// The application clock and its pause, the frame statistics and the processor clock.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/application.h"
#include "platform/clock.h"

namespace {

// The oldest ticks are erased from the front until at most this many remain.
constexpr size_t kStoredFrameTicks = 41;

}  // namespace

// Pauses nest, and only the first call records the start tick. Returns the new depth.
int32_t Application::PauseClock() {
    if (pauseCount == 0) pauseStart = platform::TickCount();
    return ++pauseCount;
}

void Application::ResumeClock() {
    // Unmatched resumes are ignored. Only the resume that brings the depth back to zero adds the
    // paused span to pausedTotal.
    if (pauseCount == 0) return;
    if (--pauseCount == 0) pausedTotal += platform::TickCount() - pauseStart;
}

void Application::UpdateFrameStatistics() {
    const uint32_t now = platform::TickCount();
    // Gaps of 1000 ticks or more stay out of the average, but the tick is still recorded.
    if (!frameTicks.empty() && now - frameTicks.back() < 1000) {
        frameTimeTotal += static_cast<int32_t>(now - frameTicks.back());
        ++frameCount;
        // Halving both keeps the average: 5000 frames over 80000 ticks become 2500 over 40000,
        // still 16 per frame.
        if (frameCount >= 5000) {
            frameCount = 2500;
            frameTimeTotal /= 2;
        }
    }
    frameTicks.push_back(now);
    while (frameTicks.size() > kStoredFrameTicks) frameTicks.erase(frameTicks.begin());
}

float Application::GetFrameRate() const {
    if (frameCount < 1) return 1000.0f;
    const float average = static_cast<float>(frameTimeTotal) / static_cast<float>(frameCount);
    return average > 0.00001f ? 1000.0f / average : 1000.0f;
}

// Only the first cpu MHz line is read, and its fraction is truncated, so 2399.99 gives 2399. A
// result of 0 means no file, no such line or a value out of range.
uint32_t Application::MeasureCpuClock() {
    // The kernel's figure; no busy waiting, no priority change.
    FILE* info = std::fopen("/proc/cpuinfo", "r");
    if (info == nullptr) return 0;
    char line[256];
    uint32_t mhz = 0;
    while (std::fgets(line, sizeof line, info) != nullptr) {
        if (std::strncmp(line, "cpu MHz", 7) != 0) continue;
        if (const char* colon = std::strchr(line, ':')) {
            const double value = std::strtod(colon + 1, nullptr);
            if (value > 0.0 && value < 1.0e6) mhz = static_cast<uint32_t>(value);
        }
        break;
    }
    std::fclose(info);
    return mhz;
}
