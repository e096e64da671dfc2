// The library's exports: thin stdcall entries. Floating-point exceptions
// are masked inside (the host runs with them unmasked), Newton's only where
// its bit tests cannot rule them out (x87_masks.h); no C++ exception gets
// back to the caller; a failure is the export's failure result.
#include "cycmat.h"
#include "fpu_guard.h"
#include "func_compo.h"
#include "math_lock.h"
#include "newton.h"
#include "notation.h"
#include "text_buffer.h"
#include "x87_masks.h"

#include <windows.h>

#include <cstdint>
#include <limits>

using namespace zerbin;

namespace {

// Guard is FpuGuard, or X87Guard for FuncCompo: its own arithmetic is x87
// only, and the evaluators it calls guard themselves; leaving MXCSR alone
// saves two of its loads at every call.
template <typename Guard = FpuGuard, typename Result, typename Body>
Result guarded(Result failure, Body&& body) noexcept {
    Guard fpu;
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

std::uint8_t boolean(bool failed) {
    return failed ? 1 : 0;
}

} // namespace

extern "C" {

__stdcall long double StrQorvToFloat(const wchar_t* text) {
    return guarded(std::numeric_limits<long double>::quiet_NaN(), [&] { return parseQorv(text); });
}

__stdcall void FloatToStrQorv(long double value, wchar_t* buffer, std::int32_t capacity) {
    guarded(0, [&] {
        TextBuffer out(buffer, capacity);
        if (out.usable()) {
            out.assign(formatQorv(value));
        }
        return 0;
    });
}

__stdcall HANDLE MathLock() {
    return guarded(HANDLE{}, [] { return mathLock(); });
}

__stdcall std::uint8_t CycMat(TARef incidence, std::int32_t lastBranch, std::int32_t nodesMinusOne,
                              TARef loops, std::int32_t lastLoop) {
    return guarded(std::uint8_t{1}, [&] {
        return boolean(cycMat(incidence, lastBranch, nodesMinusOne, loops, lastLoop));
    });
}

__stdcall std::uint8_t Newton(TBlockPar* block) noexcept {
    // The solve puts the masks on where it needs them (x87_masks.h).
    DeferredX87Masks masks;
    try {
        return block == nullptr ? std::uint8_t{1} : boolean(newton(*block, masks));
    } catch (...) {
        return 1;
    }
}

// Why the calling thread's last Newton failed: 0 none, 1 a block that breaks
// the contract, 2 a node with no path to ground, 3 a loop of voltage sources,
// 4 no unique solution, 5 an evaluator's failure, 6 values that are not
// finite, 7 no convergence. For hosts that name the failure to their user.
__stdcall std::int32_t NewtonFailure() {
    return guarded(std::int32_t{1}, [] { return static_cast<std::int32_t>(lastNewtonFailure()); });
}

__stdcall std::uint8_t FuncCompo(TBlockPar block, std::uint32_t op, std::int32_t element, TIRef ai,
                                 Extended* iq, std::int32_t branch, std::uint32_t flag,
                                 wchar_t* ano, std::int32_t capacity, std::int16_t* ok) {
    return guarded<X87Guard>(std::uint8_t{1}, [&] {
        return boolean(funcCompo(block, op & 0xFFFFu, element, ai, iq, branch, flag & 0xFFu, ano,
                                 capacity, ok));
    });
}

} // extern "C"
