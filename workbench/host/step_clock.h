// Seconds since a command began and the peak memory of the process, for
// `run --timing`.
#pragma once

#include <psapi.h>
#include <windows.h>

namespace host {

class StepClock {
  public:
    StepClock() {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&start_);
    }
    double seconds() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - start_.QuadPart) /
               static_cast<double>(frequency_.QuadPart);
    }
    static double peakMegabytes() {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
            return 0;
        }
        return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
    }

  private:
    LARGE_INTEGER frequency_{}, start_{};
};

} // namespace host
