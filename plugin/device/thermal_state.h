// The part of the solver's device relations that depends only on the device
// temperature and the model slots (the logarithm, the power and the roots),
// kept per thread for the blocks evaluated last. A cached state is used only
// when every input it was computed from is bit for bit the same, so a hit
// gives exactly what a fresh computation gives, whatever the host rewrote.
#pragma once

#include "device_relations.h"

namespace tarvex::device {

struct ThermalState {
    long double tk = 0;       // absolute temperature, rounded to 32 bits
    BiasFree relations;       // Ut, gamma, sqrt(2 Ut), Vt0 and their failure
    long double mobility = 0; // at tk, by the channel of slot 0
};

// The state of parameter block `p` at `celsius`; computed afresh when the
// thread has no state for exactly these inputs. The reference stays valid
// until the thread's next call.
const ThermalState& thermalState(const double* p, long double celsius);

// The same without the cache, for comparison.
ThermalState computeThermalState(const double* p, long double celsius);

} // namespace tarvex::device
