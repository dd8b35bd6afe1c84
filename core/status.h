#pragma once
#include <cstdint>

// Status results of the game's operations: 0 for success, the program's own failure value otherwise.
constexpr int32_t kStatusOk = 0;
constexpr int32_t kStatusFail = static_cast<int32_t>(0x80004005u);

constexpr bool Succeeded(int32_t status) { return status >= 0; }
constexpr bool Failed(int32_t status) { return status < 0; }
