// Arithmetic in the widths the show stores its values in. A result that does
// not fit its target raises the run time's overflow (6) or division-by-zero
// (11) failure, so that a step run under SkipOnFailure leaves the value it
// would have written unchanged and no infinity or NaN reaches the scene.
#pragma once

#include "common/RuntimeError.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace nimbolo {

// Nearest integer with halves to the even neighbour (the default rounding
// mode), still as a double.
inline double RoundHalfEven(double value) {
    return std::nearbyint(value);
}

// Floating-point division: 11 for a zero divisor, 6 for 0 / 0, as the run
// time reports them.
inline double CheckedDivide(double dividend, double divisor) {
    if (divisor == 0.0) [[unlikely]] {
        Raise(dividend == 0.0 || std::isnan(dividend) ? ErrorNumber::Overflow : ErrorNumber::DivisionByZero);
    }
    return dividend / divisor;
}

// A 32-bit float; 6 when the value is not finite or beyond the float range.
inline float CheckedSingle(double value) {
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) [[unlikely]] {
        Raise(ErrorNumber::Overflow);
    }
    return static_cast<float>(value);
}

// An integer of the given width from an exact integer value; 6 outside it.
template <typename Integer> inline Integer CheckedInteger(std::int64_t value) {
    if (value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max())
        [[unlikely]] {
        Raise(ErrorNumber::Overflow);
    }
    return static_cast<Integer>(value);
}

// The nearest integer of the given width, halves to even; 6 outside it or for
// NaN.
template <typename Integer> inline Integer CheckedRound(double value) {
    const double rounded = RoundHalfEven(value);
    if (!(rounded >= static_cast<double>(std::numeric_limits<Integer>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<Integer>::max()))) [[unlikely]] {
        Raise(ErrorNumber::Overflow);
    }
    return static_cast<Integer>(rounded);
}

// CheckedRound for steps whose failure is an everyday case on the per-frame
// path (a saturated star, a picture hovering at a huge depth): stores the
// result and returns true when it fits, else leaves the target and returns
// false, without raising.
template <typename Integer> inline bool TryRound(double value, Integer& target) {
    const double rounded = RoundHalfEven(value);
    if (!(rounded >= static_cast<double>(std::numeric_limits<Integer>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<Integer>::max()))) {
        return false;
    }
    target = static_cast<Integer>(rounded);
    return true;
}

// a \ b: integer division truncating toward zero; 11 for a zero divisor. The
// caller narrows the quotient with CheckedInteger.
inline std::int64_t CheckedQuotient(std::int64_t dividend, std::int64_t divisor) {
    if (divisor == 0) [[unlikely]] {
        Raise(ErrorNumber::DivisionByZero);
    }
    return dividend / divisor;
}

} // namespace nimbolo
