// The part of the solver's device relations that depends only on the device
// temperature and the model slots (the logarithm, the power, the roots and
// the current factor): the same for every bias, so the evaluation finds it
// in a cache (fast_path/temperature_cache.h) rather than computing it at
// every call.
#pragma once

#include "mos/device_relations.h"

namespace tarvex::device {

// No default values: filled at every computation.
struct ThermalState {
    long double tk;       // absolute temperature, rounded to 32 bits
    BiasFree relations;   // Ut, gamma, sqrt(2 Ut), Vt0 and their failure
    long double mobility; // at tk, by the channel of slot 0
    long double beta;     // current factor mu (l / L) Cox
    long double c0;       // capacitance scale Cox l / L
};

// The state of block `p` at `celsius`, computed afresh.
ThermalState computeThermalState(const double* p, long double celsius);

namespace thermal {
// The state's values in the order a view of it (temperature_cache.h) is
// indexed by.
enum ValueIndex { Tk, Ut, Gamma, Root2Ut, Vt0, Mobility, Beta, C0, ValueCount };
} // namespace thermal

} // namespace tarvex::device
