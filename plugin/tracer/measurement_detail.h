// What the measurement thread's parts share: the error numbers of its
// reports, the host's settings it reads and the small helpers of its arrays.
#pragma once

#include "host_array.h"
#include "host_records.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace tarvex::tracer::measurement {

constexpr std::int32_t kAnoCapacity = 5000;

// The current date and time in the user's short date and long time formats.
std::wstring localDate();
std::wstring localTime();

// Entries 3 (solve passes per point) and 5 (the solver's tolerance) of the
// host's numeric settings.
struct HostSettings {
    double passes = 0, tolerance = 0;
    bool present = false;
};
HostSettings hostSettings(PTPaRef hostParm);

// Passes per point: the host's setting rounded up; none for NaN or <= 0.
std::int32_t passesOf(double setting);

void fill(OwnedHostArray<Extended>& v, long double value);

} // namespace tarvex::tracer::measurement
