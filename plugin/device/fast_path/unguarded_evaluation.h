// The fast path of CalCompo: operations 1 and 2 evaluated under the
// caller's own x87 control word, without the boundary guard.
//
// A Pascal-family host calls with invalid operation, division by zero and
// overflow unmasked, and loading a control word that changes the exception
// masks costs more than a whole evaluation. Every file of this folder keeps
// one invariant that makes skipping the guard safe:
//
//   An evaluation runs unguarded only when every value it loads has passed
//   a bit test (input_screens.h) before any x87 instruction touched it, and
//   its temperature state comes from the cache (temperature_cache.h), which
//   holds only states inside the same bounds. From such inputs no operation
//   overflows, divides by zero or is invalid: nothing can trap, every result
//   is finite without a test, and the bits are those the guarded way gives.
//
// Anything else (a missing entry, an input outside the bounds, a state not
// cached, a control word of another precision or rounding) leaves every
// vector untouched and sends the call the guarded way (evaluation.h), which
// computes the same bits and reports what fails.
#pragma once

#include "host_records.h"

#include <cstdint>

namespace tarvex::device {

// The call done under `callerControlWord`: operations 1 and 2 when the
// invariant above holds, and the operations without arithmetic (3, 4, 6 and
// codes without an operation). True when it was done (CalCompo would then
// have returned false); false when nothing was touched and the call must go
// the guarded way.
bool CalCompoUnguarded(const CalCompoArguments& call, std::uint16_t callerControlWord) noexcept;

} // namespace tarvex::device
