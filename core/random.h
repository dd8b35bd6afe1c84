#pragma once
// The program's one random generator: a linear congruential generator with 15-bit output.

#include <cstdint>

constexpr int32_t kRandomMax = 32767;

void SeedRandom(uint32_t seed);
// Seeds the generator from the current time in seconds.
void SeedRandomFromTime();
// The next value of the generator, 0..32767.
int32_t NextRandom();

// NextRandom() / 32767 times x: a value in [0, x], both ends reachable.
float RandomFloat(float x);
// NextRandom() / 32767 times n, truncated toward zero, with n itself turned into n - 1: 0..n-1 for
// n of 1 or more (n - 1 slightly more likely than the others); n = 0 gives -1.
int32_t RandomInt(int32_t n);
