#pragma once
// Float-to-int truncation for the board mini-games that stays defined for values read from
// outside data.

#include <cmath>
#include <cstdint>
#include <limits>

// Truncation toward zero, saturated at the int32 limits (0 for NaN).
inline int32_t TruncToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<float>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
