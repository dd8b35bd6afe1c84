#include "core/random.h"

#include <ctime>

namespace {
uint32_t g_RandomState = 1;
}  // namespace

void SeedRandom(uint32_t seed) {
    g_RandomState = seed;
}

void SeedRandomFromTime() {
    SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
}

int32_t NextRandom() {
    g_RandomState = g_RandomState * 214013u + 2531011u;
    return static_cast<int32_t>((g_RandomState >> 16) & 0x7FFFu);
}

float RandomFloat(float x) {
    return static_cast<float>(NextRandom() / static_cast<double>(kRandomMax) * x);
}

int32_t RandomInt(int32_t n) {
    auto result = static_cast<int32_t>(NextRandom() / static_cast<double>(kRandomMax) * n);
    if (result == n) {
        // Wraps like the 32-bit arithmetic it stands for when n is the lowest int32.
        result = static_cast<int32_t>(static_cast<uint32_t>(n) - 1u);
    }
    return result;
}
