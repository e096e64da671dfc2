// The voltage links of a transistor's own elements: RDonne[1] to RDonne[4]
// are position offsets in R to the elements whose voltages control it.
#pragma once

#include "host_array.h"
#include "host_records.h"

#include <cstdint>

namespace tarvex::device {

// V of link j (1 to 4) of the element at position i: the entry of Vm at the
// Indice of the element at i + RDonne[j] (rounded, ties to even), or 0 when
// that Indice is negative. A link outside R or Vm is reported as a bad call
// of `exportName` and gives false.
bool linkedVoltage(const wchar_t* exportName, HostArray<RComposant> r, HostArray<Extended> vm,
                   std::int32_t i, int j, long double& v);

} // namespace tarvex::device
