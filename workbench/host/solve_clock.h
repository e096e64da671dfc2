// The time spent in the solver, summed over many short intervals. Reading
// QueryPerformanceCounter costs more than a tenth of a solve under Wine, so
// the intervals are counted in time-stamp counter ticks (a few cycles to
// read) and converted by the counter's rate, measured against the
// performance counter from the first interval's start to the query.
#pragma once

#include <windows.h>

#include <cstdint>
#include <x86intrin.h>

namespace host {

class SolveClock {
  public:
    void start() {
        if (!started_) {
            started_ = true;
            QueryPerformanceCounter(&firstQpc_);
            firstTicks_ = __rdtsc();
        }
        intervalStart_ = __rdtsc();
    }
    void stop() { ticks_ += __rdtsc() - intervalStart_; }
    double seconds() const {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        std::uint64_t nowTicks = __rdtsc();
        QueryPerformanceFrequency(&frequency);
        if (!started_ || nowTicks <= firstTicks_ || now.QuadPart <= firstQpc_.QuadPart) {
            return 0;
        }
        double elapsed = static_cast<double>(now.QuadPart - firstQpc_.QuadPart) /
                         static_cast<double>(frequency.QuadPart);
        return static_cast<double>(ticks_) * elapsed / static_cast<double>(nowTicks - firstTicks_);
    }

  private:
    bool started_ = false;
    std::uint64_t firstTicks_ = 0, intervalStart_ = 0, ticks_ = 0;
    LARGE_INTEGER firstQpc_{};
};

} // namespace host
