// CalCompo: the host's solver evaluates one of a transistor's own calculation
// elements (the drain-current element, RDonne[0] = 0, or a gate-capacitance
// element) and commits the result by operation code. No lock, no look-up, no
// allocation unless a message is composed.
//
// This is the guarded way, which runs under the boundary guard and reports
// every bad call and failure. Most calls of operations 1 and 2 take the
// fast path first (fast_path/unguarded_evaluation.h), which gives the same
// bits without the guard or declines, leaving the call to this one.
#pragma once

#include "host_records.h"

namespace tarvex::device {

// Operations: 1 and 2 evaluate and store voltage and current (1 hands back
// the voltage in iq, 2 the current); 3 and 4 set iq to 0; 5 evaluates,
// stores the current and, for the drain-current element, runs the
// destruction checks and the self-heating (Ok := 4; 3 for a capacitance);
// 6 sets Ok to 4. True only when an evaluation failed (it is reported, and
// nothing is written then).
bool CalCompo(const CalCompoArguments& call);

} // namespace tarvex::device
