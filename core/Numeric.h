#pragma once
// Range-checked conversions from double: a double outside the target range makes a plain
// static_cast undefined behaviour, and stored files can hold any number.
#include <cmath>
#include <cstdint>
#include <optional>

namespace mirvo {

// The integer part of v (rounded toward zero), or absent when v is NaN or outside int64.
inline std::optional<std::int64_t> toInt64(double v) noexcept {
    // 2^63 is exactly representable; every double below it truncates into range.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(v >= -kLimit && v < kLimit)) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

// The integer part of v clamped into [lo, hi]; NaN gives lo.
inline std::int64_t clampToInt64(double v, std::int64_t lo, std::int64_t hi) noexcept {
    if (!(v >= static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<std::int64_t>(std::trunc(v));
}

// v clamped into [lo, hi]; NaN gives `ifNaN`.
inline double clampOr(double v, double lo, double hi, double ifNaN) noexcept {
    if (std::isnan(v)) return ifNaN;
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace mirvo
