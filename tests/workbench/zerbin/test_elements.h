// Evaluators of the tests' own elements (kind kTestKind), with the
// TCalCompo signature. Each reads its own voltage from Vm at i1 and its data
// from RDonne, and answers operation 2 with its current.
#pragma once

#include "host_records.h"

#include <cstdint>

namespace zerbin_tests {

#define ZERBIN_TEST_EVALUATOR(name)                                                                \
    std::uint8_t __stdcall name(                                                                   \
        std::uint32_t, PTAcRef, PTRcRef, std::uint32_t, TabDllRef, std::int32_t, TIRef, TIRef,     \
        Extended*, TIRef, std::int32_t, TIRef, TIRef, long double, long double, long double,       \
        std::uint32_t, wchar_t*, std::int32_t, TARef, std::int16_t*, PTPaRef, std::int32_t)

// i = RDonne[0] * (exp(V / RDonne[1]) - 1)
ZERBIN_TEST_EVALUATOR(diode);
// A square-law device: V is its drain-source voltage, the gate-source voltage
// is the voltage of the element at position i + RDonne[2]; RDonne[0] is the
// current factor K, RDonne[1] the threshold. Cut off below the threshold,
// K (Vov V - V^2 / 2) below saturation, K Vov^2 / 2 in saturation.
ZERBIN_TEST_EVALUATOR(squareLaw);
// The calls of squareLaw so far, for tests that count iterations.
extern int squareLawCalls;
// Fails at every call.
ZERBIN_TEST_EVALUATOR(failing);
// A current that is not a number.
ZERBIN_TEST_EVALUATOR(notANumber);
// +RDonne[1] amperes above RDonne[0] volts, -RDonne[1] at or below.
ZERBIN_TEST_EVALUATOR(relay);

// i = RDonne[0] * V, a conductance, unless RDonne[1] asks for a misdeed
// (Misdeed); each call records the control word it was called under.
enum class Misdeed : int {
    none = 0,
    signallingNaN,   // a current that is a signalling NaN
    beyondDouble,    // a current of 2^2000, finite in 80 bits only
    plusInfinity,    // +inf
    minusInfinity,   // -inf
    pendingInvalid,  // returns with an invalid operation pending under the caller's word
    doublePrecision, // returns with 53-bit precision selected
};
ZERBIN_TEST_EVALUATOR(scripted);
extern std::uint16_t scriptedCallerControl;

// Everything the last call of `recorder` received; it returns `result`.
struct Received {
    int calls = 0;
    std::uint32_t op, numLg, def;
    PTAcRef a;
    PTRcRef r;
    TabDllRef tbDll;
    std::int32_t i, i1, n, iB;
    TIRef ai, vi, vm, par, par2;
    Extended* iq;
    long double dxt, ta, t;
    wchar_t* ano;
    TARef ty;
    std::int16_t* ok;
    PTPaRef parm;
    // What the references pointed to during the call.
    Extended* viArray;
    Extended* vmArray;
    Extended* parArray;
    Extended* par2Array;
    std::uint8_t result = 0;
};
extern Received received;
ZERBIN_TEST_EVALUATOR(recorder);

} // namespace zerbin_tests
