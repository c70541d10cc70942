// Turning coordinates worked out in double precision, or in wider integer
// arithmetic, into the 32-bit ints that drawing calls take, without overflow.
#pragma once

#include <climits>
#include <cmath>
#include <optional>

// Values beyond the int range stand at its nearest end.
inline int clampToInt(long long value) noexcept {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Truncates toward zero, as a drawing coordinate is formed. Finite or
// infinite values beyond the int range stand at its nearest end; NaN has no
// pixel at all, and the element that needs it is left out.
inline std::optional<int> truncateToPixel(double value) noexcept {
    if (std::isnan(value)) return std::nullopt;
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}
