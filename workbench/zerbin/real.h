// The solver's own arithmetic: currents, residuals and the Jacobian in 64
// bits, as a SPICE solver keeps them; they move at the speed of the x87
// unit's 64-bit loads and stores, several times that of its 80-bit ones.
// The node potentials stay 80-bit, as the host's Vm: a stiff source's
// current is the difference of two potentials over a micro-ohm.
#pragma once

namespace zerbin {

using Real = double;

} // namespace zerbin
