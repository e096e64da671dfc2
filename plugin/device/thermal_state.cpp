/*
 * Gathers the parts of the solver's device relations that no bias enters, each worked out from the
 * block's slots and one temperature.
 */
#include "device/thermal_state.h"

#include "device/parameter_block.h"
#include "device/regions.h"

namespace tarvex::device {

ThermalState computeThermalState(const double* p, long double celsius) {
    ThermalState s{};
    s.tk = absoluteTemperature(celsius);
    DeviceModel m = modelOfSlots(p);
    s.relations = biasFreeRelations(Profile::Solver, m, s.tk);
    s.mobility = mobility(Profile::Solver, p[slot::Channel] == kNChannel, s.tk);
    // Temperature reaches beta only through the mobility, while c0 does not depend on it.
    s.beta = currentFactor(s.mobility, p[slot::Width], p[slot::Length], p[slot::Cox]);
    s.c0 = capacitanceScale(p[slot::Cox], p[slot::Width], p[slot::Length]);
    return s;
}

} // namespace tarvex::device
