// CalCompo for the basic elements. Every element gives its current from its
// own voltage, by the relation of basic_element_current.h.
//
// Operations, as the device plugin's: 1 evaluates, Vi[i1] := Vm[i1],
// Ai[i1] := i, iq := Vm[i1]; 2 the same with iq := i; 3 and 4 iq := 0;
// 5 evaluates, Ai[i1] := i, iq := i, Ok := 4; 6 Ok := 4; others nothing.
// A failure (true) writes nothing: an element outside R or not of the basic
// kind, an unknown type, i1 outside Vm, Ai or Vi where they are used, an
// unusable value, a current that is not finite, or an out argument of 0.
#pragma once

#include "host_records.h"

#include <cstdint>

namespace qx41 {

// True on failure.
bool evaluateElement(const CalCompoArguments& args);

// The current of a basic element at voltage v; false when it has none.
bool elementCurrent(const RComposant& element, long double v, long double& current);

} // namespace qx41
