// The steps the two ways of CalCompo share: the guarded way (evaluation.cpp)
// and the fast path (fast_path/unguarded_evaluation.cpp). Finding what an
// element reads, the drain current and the capacitance from a temperature
// state, and storing the result. No step tests a result for being finite
// or reports a failure of arithmetic: the guarded way does that, and the
// fast path needs none (fast_path/unguarded_evaluation.h).
#pragma once

#include "device/device_reports.h"
#include "device/element_links.h"
#include "device/fast_path/input_screens.h"
#include "device/parameter_block.h"
#include "device/regions.h"
#include "device/thermal_state.h"
#include "host/error_numbers.h"
#include "host/plugin_state.h"
#include "host_array.h"
#include "host_records.h"
#include "mos/device_relations.h"

#include <cstdint>
#include <cstring>

namespace tarvex::device::evaluation {

constexpr const wchar_t* kExport = L"CalCompo";

constexpr std::uint16_t kOpVoltage = 1;
constexpr std::uint16_t kOpCurrent = 2;
constexpr std::uint16_t kOpClear3 = 3;
constexpr std::uint16_t kOpClear4 = 4;
constexpr std::uint16_t kOpCommit = 5;
constexpr std::uint16_t kOpStatus = 6;
constexpr std::int16_t kDeviceCommitted = 4;
constexpr std::int16_t kCapacitanceCommitted = 3;

// Found once at load: state() is a call and a guard test, and every
// evaluation records the language.
extern PluginState& evaluationState;

template <typename T> HostArray<T> array(T* const* variable) {
    return HostArray<T>::fromRef(variable);
}

constexpr int kLinkCount = 4;

// What one evaluation reads and writes, every entry checked to exist.
// Filled as it is resolved at every call, so no default values.
struct Target {
    const RComposant* element;
    const AComposant* component;
    const double* p;
    Extended* temperature;             // Par2[k]
    const Extended* own;               // Vm[i1]
    Extended* current;                 // Ai[i1]
    Extended* voltage;                 // Vi[i1], operations 1 and 2
    const Extended* previous;          // Par[i1], capacitance elements
    const Extended* v[kLinkCount + 1]; // V1 to V4 at v[1] to v[4], loaded where used
    bool drainCurrent;
};

// The resolution steps report a bad call as one of the export `reportAs`,
// or nothing when it is nullptr (the fast path: the guarded way redoes the
// call and reports it).
inline bool badCall(const wchar_t* reportAs, const wchar_t* what, long long index) {
    if (reportAs != nullptr) {
        reportBadCall(reportAs, what, index);
    }
    return false;
}

// The element, its transistor's block and device temperature, and whether
// it is the drain-current element.
inline bool resolveDevice(const wchar_t* reportAs, const CalCompoArguments& c,
                          const LinkArrays& links, Target& t) {
    if (static_cast<std::uint32_t>(c.i) >= links.rCount) {
        return badCall(reportAs, L"element", c.i);
    }
    t.element = links.r + c.i;
    std::int32_t k = t.element->AffiCompo;
    t.component = array(c.A).at(k);
    if (t.component == nullptr) {
        return badCall(reportAs, L"component", k);
    }
    t.p = parameterBlock(*t.component);
    if (t.p == nullptr) {
        if (reportAs != nullptr) {
            reportNoBlock(reportAs, k);
        }
        return false;
    }
    t.temperature = array(c.Par2).at(k);
    if (t.temperature == nullptr) {
        return badCall(reportAs, L"Par2", k);
    }
    // By its bits: +0 and -0 are the drain-current kind, a NaN is not.
    t.drainCurrent = !screens::isNonzero(t.element->RDonne[0]);
    return true;
}

// The element's own entries and the place of the result; Vi only when the
// operation stores a voltage (1 and 2), Par only for a capacitance element.
inline bool resolveOwnEntries(const wchar_t* reportAs, const CalCompoArguments& c,
                              const LinkArrays& links, Target& t, bool storesVoltage) {
    t.own = static_cast<std::uint32_t>(c.i1) < links.vmCount ? links.vm + c.i1 : nullptr;
    t.current = array(c.Ai).at(c.i1);
    t.voltage = storesVoltage ? array(c.Vi).at(c.i1) : nullptr;
    t.previous = t.drainCurrent ? nullptr : array(c.Par).at(c.i1);
    if (t.own == nullptr || t.current == nullptr || (storesVoltage && t.voltage == nullptr) ||
        (!t.drainCurrent && t.previous == nullptr)) {
        return badCall(reportAs, L"own entry", c.i1);
    }
    if (c.iq == nullptr || (c.operation() == kOpCommit && c.Ok == nullptr)) {
        return badCall(reportAs, L"missing result", c.i1);
    }
    return true;
}

// The entry of link j, or kZeroVoltage for V4 of the drain-current element,
// which has no such link.
inline bool resolveLink(const wchar_t* reportAs, const CalCompoArguments& c,
                        const LinkArrays& links, Target& t, int j) {
    if (j == 4 && t.drainCurrent) {
        t.v[4] = &kZeroVoltage;
        return true;
    }
    return linkedEntry(reportAs, *t.element, links, c.i, j, t.v[j]);
}

// The zero checks, in their order.
inline constexpr ZeroCheck kDrainCurrentChecks[] = {
    {slot::Cox, L"Dp[17]=0", errors::kDrainCurrentCox},
    {slot::Ni, L"Dp[22]=0", errors::kDrainCurrentNi},
    {slot::Length, L"Dp[5]=0", errors::kDrainCurrentLength},
    {slot::Vx, L"Dp[23]=0", errors::kDrainCurrentVx}};
inline constexpr ZeroCheck kCapacitanceChecks[] = {
    {slot::Ni, L"Dpt[22]=0", errors::kCapacitanceNi},
    {slot::Length, L"Dpt[5]=0", errors::kCapacitanceLength},
    {slot::Cox, L"Dp[17]=0", errors::kCapacitanceCox}};

// A temperature state's relations as threshold() reads them, each loaded
// where it is used: loaded first, one would be spilled as 80 bits. View is
// a cached or a fresh view (fast_path/temperature_cache.h).
template <typename View> struct RelationsOf {
    const View& v;
    long double vt0() const { return v[thermal::Vt0]; }
    long double gamma() const { return v[thermal::Gamma]; }
    long double ut() const { return v[thermal::Ut]; }
    long double root2Ut() const { return v[thermal::Root2Ut]; }
};

// The threshold at V3 (relation 8).
template <typename View> inline long double thresholdOf(const View& v, const Target& t) {
    return threshold(RelationsOf<View>{v}, t.v[3]->load(), t.p[slot::Scatter]);
}

// The drain current at threshold vt: 0 when cut off (Vt = V2 conducts).
// Inline in each way: called, it would take the target through memory at
// every evaluation.
template <typename View>
[[gnu::always_inline]] inline long double drainCurrentAt(const View& v, const Target& t,
                                                         long double vt) {
    long double v2 = t.v[2]->load();
    if (vt > v2) {
        return 0;
    }
    return conductingCurrent(v[thermal::Beta], v2 - vt, t.v[1]->load(), t.p[slot::Vx], true);
}

// The bias read from the linked voltages and the state where the region
// uses each value: as values, five 80-bit numbers would not all fit the x87
// stack and two would be spilled by the unit's slowest moves.
template <typename View> struct LinkedBias {
    long double overdrive; // V2 - Vt
    const Target& t;
    const View& state;
    long double vov() const { return overdrive; }
    long double v1() const { return t.v[1]->load(); }
    long double v3() const { return t.v[3]->load(); }
    long double v4() const { return t.v[4]->load(); }
    long double ut() const { return state[thermal::Ut]; }
};

// The capacitance of the element's kind at threshold vt; inline, as above.
template <typename View>
[[gnu::always_inline]] inline long double capacitanceAt(const View& v, const Target& t,
                                                        long double vt) {
    LinkedBias<View> bias{t.v[2]->load() - vt, t, v};
    return gateCapacitance(capacitanceKind(t.element->RDonne[0]), v[thermal::C0], bias, 0);
}

// The current through capacitance c over the time step.
inline long double currentThrough(const Target& t, long double c, long double timeStep) {
    return (t.own->load() - t.previous->load()) * c / timeStep;
}

// The ten bytes by two 4-byte moves and a 2-byte one, where the compiler
// might otherwise take a string move, which is slow to start.
inline void copyBits(Extended& to, const Extended& from) {
    std::uint32_t low;
    std::uint32_t middle;
    std::uint16_t top;
    std::memcpy(&low, from.bytes, sizeof low);
    std::memcpy(&middle, from.bytes + 4, sizeof middle);
    std::memcpy(&top, from.bytes + 8, sizeof top);
    std::memcpy(to.bytes, &low, sizeof low);
    std::memcpy(to.bytes + 4, &middle, sizeof middle);
    std::memcpy(to.bytes + 8, &top, sizeof top);
}

// Operations 1 and 2 hand back the voltage or the current. The voltage is
// copied by its bytes: an x87 load and store would give the same bits
// through the unit's slowest moves. The current, still in a register, is
// stored a second time rather than read back from its first store (which
// the processor cannot forward to narrower loads).
inline void commitVoltageOrCurrent(const CalCompoArguments& c, const Target& t, long double iq) {
    if (c.operation() == kOpVoltage) {
        t.current->store(iq);
        copyBits(*t.voltage, *t.own);
        copyBits(*c.iq, *t.own);
        return;
    }
    long double kept;
    asm("fld %%st(0)\n\tfstpt %1" : "=t"(kept), "=m"(*t.current) : "0"(iq));
    copyBits(*t.voltage, *t.own);
    c.iq->store(kept);
}

// Operations 3, 4 and 6 (and codes without an operation): only 0 or a status
// is stored, no arithmetic that could raise an exception.
inline void evaluateWithoutArithmetic(const CalCompoArguments& c) {
    std::uint16_t op = c.operation();
    if ((op == kOpClear3 || op == kOpClear4) && c.iq != nullptr) {
        c.iq->store(0);
    } else if (op == kOpStatus && c.Ok != nullptr) {
        *c.Ok = kDeviceCommitted;
    }
}

} // namespace tarvex::device::evaluation
