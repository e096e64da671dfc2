// CalCompo: the host's solver evaluates one of a transistor's own calculation
// elements (the drain-current element, RDonne[0] = 0, or a gate-capacitance
// element) and commits the result by operation code. No lock, no look-up, no
// allocation unless a message is composed.
#pragma once

#include "host_array.h"
#include "host_records.h"

#include <cstdint>

namespace tarvex::device {

// The arguments of CalCompo that are read, as views of the host's arrays.
struct EvaluationCall {
    std::uint16_t Op = 0;
    HostArray<AComposant> A;
    HostArray<RComposant> R;
    std::uint16_t NumLg = 0;
    std::int32_t i = 0; // the element in R
    HostArray<Extended> Ai;
    HostArray<Extended> Vi;
    Extended* iq = nullptr;
    HostArray<Extended> Vm;
    std::int32_t i1 = 0; // the element's own entry in Ai, Vi, Vm and Par
    HostArray<Extended> Par;
    HostArray<Extended> Par2; // device temperatures, degrees C, by component
    // The two 80-bit arguments in place, loaded only by the operations that
    // use them (a host writes them as three words: an early load would stall).
    const long double* Ta = nullptr; // ambient temperature, degrees C
    const long double* T = nullptr;  // time step
    wchar_t* Ano = nullptr;          // destruction messages are appended here
    std::int32_t N = 0;              // the longest text Ano may hold
    std::int16_t* Ok = nullptr;
};

// Operations: 1 and 2 evaluate and store voltage and current (1 hands back
// the voltage in iq, 2 the current); 3 and 4 set iq to 0; 5 evaluates,
// stores the current and, for the drain-current element, runs the
// destruction checks and the self-heating (Ok := 4; 3 for a capacitance);
// 6 sets Ok to 4. True only when an evaluation failed (it is reported, and
// nothing is written then).
bool CalCompo(const EvaluationCall& call);

// The same call evaluated under the caller's control word, without the
// boundary guard, when that gives the same bits as the guarded way and can
// raise no exception the caller unmasks: operations 1 and 2 of a resolved
// element whose relations are kept and, when the caller's word lets
// failures trap, whose inputs pass the screens (screening.h); and the
// operations without arithmetic. True when it was done
// (CalCompo would then have returned false); false when nothing was
// touched and the call must go the guarded way.
bool CalCompoInPlace(const EvaluationCall& call, std::uint16_t callerControlWord) noexcept;

} // namespace tarvex::device
