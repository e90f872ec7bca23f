#pragma once
// Rounding and integer division with the rules the program's numbers follow.

#include <cmath>
#include <cstdint>

#include "platform/exception.h"

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(EInvalidOp, Exception);

// A value that no 64-bit integer holds (NaN, infinite, beyond +-2^63) cannot be
// rounded or truncated: it raises EInvalidOp instead of giving an arbitrary number.
[[noreturn]] void RaiseInvalidOp();
inline void CheckIntegerRange(double value) {
    // -2^63 converts exactly; 2^63 is the first value out of range.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) RaiseInvalidOp();
}

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
inline int64_t Round(double value) {
    CheckIntegerRange(value);
    double r = std::nearbyint(value);  // the default rounding mode is to-nearest-even
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        // Guard against a changed floating-point environment.
        double t = std::trunc(value);
        r = (std::fmod(t, 2.0) == 0.0) ? t : t + (value > 0 ? 1.0 : -1.0);
    }
    return static_cast<int64_t>(r);
}

// Toward zero.
inline int64_t Trunc(double value) {
    CheckIntegerRange(value);
    return static_cast<int64_t>(std::trunc(value));
}

// Integer division and remainder toward zero, as C++ does them.
template <typename T> constexpr T Div(T a, T b) { return a / b; }
template <typename T> constexpr T Mod(T a, T b) { return a % b; }

} // namespace vellumite
