// CalCompo: the host's solver evaluates one of a transistor's own calculation
// elements (the drain-current element, RDonne[0] = 0, or a gate-capacitance
// element) and commits the result by operation code. No lock, no look-up, no
// allocation unless a message is composed.
#pragma once

#include "host_records.h"

#include <cstdint>

namespace tarvex::device {

// Operations: 1 and 2 evaluate and store voltage and current (1 hands back
// the voltage in iq, 2 the current); 3 and 4 set iq to 0; 5 evaluates,
// stores the current and, for the drain-current element, runs the
// destruction checks and the self-heating (Ok := 4; 3 for a capacitance);
// 6 sets Ok to 4. True only when an evaluation failed (it is reported, and
// nothing is written then).
bool CalCompo(const CalCompoArguments& call);

// The same call evaluated under the caller's control word, without the
// boundary guard, when that gives the same bits as the guarded way and can
// raise no exception the caller unmasks: operations 1 and 2 of a resolved
// element whose relations are kept (found by SSE2, so only on processors
// that have it) and whose inputs pass the screens (screening.h); and the
// operations without arithmetic. True when it was done
// (CalCompo would then have returned false); false when nothing was
// touched and the call must go the guarded way.
bool CalCompoInPlace(const CalCompoArguments& call, std::uint16_t callerControlWord) noexcept;

} // namespace tarvex::device
