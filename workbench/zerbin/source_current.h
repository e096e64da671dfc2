// The current of an ideal voltage source at a solution. A source holds its
// voltage whatever flows through it, so its current is no function of its
// voltage: it follows from Kirchhoff's law. The nodes on the source's side
// away from the ground (sources joined to it included, each a branch of the
// tree that the sources form) give their other branches' currents, and the
// source carries their sum.
#pragma once

#include "host_records.h"

#include <cstdint>

namespace zerbin {

// Whether the element is an ideal voltage source (basic kind, type 8).
bool isSourceElement(const RComposant& element);

// The current through the source of branch `branch` from its terminal 0 to
// terminal 1, with every other branch evaluated (operation 2) at the block's
// voltages; false when the block does not describe the circuit (newton.h) or
// an evaluator fails.
bool sourceCurrent(TBlockPar& block, std::int32_t branch, long double& current);

} // namespace zerbin
