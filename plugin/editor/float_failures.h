// Detecting the floating-point failures of a computation (division by zero,
// invalid operation, overflow) from the status flags, with exceptions masked.
// The compiler does not treat the flags as side effects, so values enter and
// leave a watched computation through a barrier that keeps the arithmetic
// between the clearing and the testing of the flags.
#pragma once

#include <cfenv>
#include <cmath>

namespace tarvex {

// A value the compiler must take as unknown here: computations that use it
// cannot move before this point, and the value is in memory after it.
inline long double fenced(long double value) {
    asm volatile("" : "+m"(value) : : "memory");
    return value;
}

class FloatFailureWatch {
  public:
    FloatFailureWatch() { std::feclearexcept(FE_ALL_EXCEPT); }
    bool failed() const { return std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW) != 0; }
};

// The library's logarithm and square root answer a bad argument without
// raising a flag, so their domains are checked by hand. A NaN argument is
// not a failure: it passes through and comes out as NaN (hence the quiet
// comparisons; <= and < on a NaN raise the invalid-operation flag).
inline bool logarithmFails(long double x) {
    return std::islessequal(x, 0.0L);
}
inline bool squareRootFails(long double x) {
    return std::isless(x, 0.0L);
}

} // namespace tarvex
