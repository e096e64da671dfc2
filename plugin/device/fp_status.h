// Floating-point failures detected from the status flags. The exports run
// with every exception masked (FpuGuard), so a failing operation only sets
// a flag. Computations whose flags are tested are kept out of line
// (noinline, noipa) so that the compiler cannot move them across the tests.
#pragma once

#include <cfenv>

namespace tarvex::device {

constexpr int kFpFailures = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

inline void clearFpFailures() {
    std::feclearexcept(FE_ALL_EXCEPT);
}

inline bool fpFailed() {
    return std::fetestexcept(kFpFailures) != 0;
}

} // namespace tarvex::device
