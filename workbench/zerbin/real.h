// The solver's own arithmetic: potentials, currents, residuals and the
// Jacobian in 64 bits, as a SPICE solver keeps them. The host's vectors stay
// 80-bit at the boundary (Vm, the evaluators' currents); 64 bits resolve a
// node potential to about 1e-15 of itself, far below any tolerance, and move
// at the speed of the x87 unit's 64-bit loads and stores, several times that
// of its 80-bit ones.
#pragma once

namespace zerbin {

using Real = double;

} // namespace zerbin
