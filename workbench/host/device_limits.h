// A transistor's limits as its parameter block holds them (0 = none), and
// which of them a point of a characteristic goes beyond.
#pragma once

#include <string>

namespace host {

struct DeviceLimits {
    double current = 0; // A, of the drain current
    double voltage = 0; // V, of the drain-source voltage
    double power = 0;   // W, of Vds x Id
    double gate = 0;    // V, of the gate-source voltage

    static DeviceLimits ofBlock(const double* parameters);

    // The limits a point exceeds, joined by "+" in the order power,
    // current, voltage ("power+current"); empty when it exceeds none. The
    // voltages and current are magnitudes, as the device's own checks take them.
    std::wstring exceeded(double vds, double vgs, double id) const;
};

} // namespace host
