// MakeCompo for the basic components: symbol box, pins and type text.
//
// Box 16 x 16. Resistor and leakage: pin 0 at (0, 8), pin 1 at (16, 8);
// source: pin 0 (+) at (8, 0), pin 1 (-) at (8, 16); ground: pin 0 at
// (8, 0). Package pin numbers 1 and 2. Type text "R", "V", "G" or "Gnd" in
// the first ten characters (zero-filled; the eleventh is left alone).
#pragma once

#include "host_records.h"

namespace qx41 {

// False for a type this library does not have.
bool describeComponent(AComposant& component);

} // namespace qx41
