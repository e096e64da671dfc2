#include "evaluation.h"

#include "destruction.h"
#include "device_reports.h"
#include "element_links.h"
#include "error_numbers.h"
#include "host_channel.h"
#include "parameter_block.h"
#include "plugin_state.h"
#include "regions.h"
#include "thermal_state.h"

#include <cmath>

namespace tarvex::device {

namespace {

constexpr const wchar_t* kExport = L"CalCompo";

constexpr std::uint16_t kOpVoltage = 1;
constexpr std::uint16_t kOpCurrent = 2;
constexpr std::uint16_t kOpClear3 = 3;
constexpr std::uint16_t kOpClear4 = 4;
constexpr std::uint16_t kOpCommit = 5;
constexpr std::uint16_t kOpStatus = 6;
constexpr std::int16_t kDeviceCommitted = 4;
constexpr std::int16_t kCapacitanceCommitted = 3;

constexpr int kDrainCurrentKind = 0;

// Found once at load: state() is a call and a guard test, and every
// evaluation records the language.
PluginState& evaluationState = state();
constexpr int kLinkCount = 4;

// What one evaluation reads and writes, every entry checked to exist.
// Filled by resolve() at every call, so no default values.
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

[[gnu::cold]] bool badCall(const wchar_t* what, long long index) {
    reportBadCall(kExport, what, index);
    return false;
}

// HostArray::at for a 32-bit index: one unsigned comparison (a negative
// index wraps beyond every count) instead of two 64-bit ones.
template <typename T> T* entryAt(HostArray<T> array, std::int32_t index) {
    return static_cast<std::uint32_t>(index) < static_cast<std::uint32_t>(array.count())
               ? array.data() + index
               : nullptr;
}

// Finds every entry the operation needs; a bad call is reported.
bool resolve(const EvaluationCall& c, Target& t) {
    t.element = entryAt(c.R, c.i);
    if (t.element == nullptr) {
        return badCall(L"element", c.i);
    }
    std::int32_t k = t.element->AffiCompo;
    t.component = entryAt(c.A, k);
    if (t.component == nullptr) {
        return badCall(L"component", k);
    }
    t.p = parameterBlock(*t.component);
    if (t.p == nullptr) {
        reportNoBlock(kExport, k);
        return false;
    }
    t.temperature = entryAt(c.Par2, k);
    if (t.temperature == nullptr) {
        return badCall(L"Par2", k);
    }
    t.drainCurrent = t.element->RDonne[0] == kDrainCurrentKind;
    t.own = entryAt(c.Vm, c.i1);
    t.current = entryAt(c.Ai, c.i1);
    bool needsVoltage = c.Op == kOpVoltage || c.Op == kOpCurrent;
    // Looked up only where used: only those operations and elements read them.
    t.voltage = needsVoltage ? entryAt(c.Vi, c.i1) : nullptr;
    t.previous = t.drainCurrent ? nullptr : entryAt(c.Par, c.i1);
    if (t.own == nullptr || t.current == nullptr || (needsVoltage && t.voltage == nullptr) ||
        (!t.drainCurrent && t.previous == nullptr)) {
        return badCall(L"own entry", c.i1);
    }
    if (c.iq == nullptr || (c.Op == kOpCommit && c.Ok == nullptr)) {
        return badCall(L"missing result", c.i1);
    }
    for (int j = 1; j <= 3; ++j) {
        t.v[j] = linkedEntry(kExport, *t.element, c.R, c.Vm, c.i, j);
        if (t.v[j] == nullptr) {
            return false;
        }
    }
    t.v[4] = t.drainCurrent ? &kZeroVoltage : linkedEntry(kExport, *t.element, c.R, c.Vm, c.i, 4);
    return t.v[4] != nullptr;
}

// The zero checks, in their order.
constexpr ZeroCheck kDrainCurrentChecks[] = {{slot::Cox, L"Dp[17]=0", 27},
                                             {slot::Ni, L"Dp[22]=0", 28},
                                             {slot::Length, L"Dp[5]=0", 29},
                                             {slot::Vx, L"Dp[23]=0", 30}};
constexpr ZeroCheck kCapacitanceChecks[] = {
    {slot::Ni, L"Dpt[22]=0", 21}, {slot::Length, L"Dpt[5]=0", 22}, {slot::Cox, L"Dp[17]=0", 23}};

[[gnu::cold]] bool failed(RelationFailure failure) {
    reportRelationFailure(kExport, failure);
    return false;
}

[[gnu::cold]] bool failed(const wchar_t* what, int error) {
    reportError(what, error);
    return false;
}

// What a computation over the kept state gives; it reports nothing itself,
// as it may run twice (thermal_state.h).
enum class Outcome : std::uint8_t { Done, Relations, NoCurrent };
struct Result {
    long double value;
    Outcome outcome;
    RelationFailure failure;
};

// The root of x >= 0 by the x87 unit, as sqrtl gives it there (without its
// test for a negative operand, which sets errno).
inline long double squareRoot(long double x) {
    asm("fsqrt" : "+t"(x));
    return x;
}

// The threshold at V3 from the state; false when the relations failed or
// give no finite threshold.
bool thresholdFrom(const thermal::View& v, const Target& t, long double& vt, Result& r) {
    if (v.failure() != RelationFailure::None) {
        r = {0, Outcome::Relations, v.failure()};
        return false;
    }
    // threshold() with each kept value loaded where it is used: as arguments
    // they would all be loaded first and one spilled as 80 bits.
    long double v3 = t.v[3]->load();
    vt = v[thermal::Vt0];
    if (v3 > 0) {
        vt = v[thermal::Vt0] +
             v[thermal::Gamma] * (squareRoot(2 * v[thermal::Ut] + v3) - v[thermal::Root2Ut]);
    }
    vt = vt * t.p[slot::Scatter];
    if (!isFinite80(vt)) {
        r = {0, Outcome::Relations, RelationFailure::NotFinite};
        return false;
    }
    return true;
}

// Reports the failure of a result; false unless it is done.
bool reported(const Result& r, const wchar_t* noCurrent, int noCurrentError) {
    switch (r.outcome) {
    case Outcome::Done:
        return true;
    case Outcome::Relations:
        return failed(r.failure);
    case Outcome::NoCurrent:
        return failed(noCurrent, noCurrentError);
    }
    return false;
}

bool drainCurrent(const Target& t, long double& iq) {
    if (!passesZeroChecks(t.p, kDrainCurrentChecks)) {
        return false;
    }
    Result r = withThermalState(t.p, *t.temperature, [&](const thermal::View& v) {
        Result out{0, Outcome::Done, RelationFailure::None};
        long double vt;
        if (!thresholdFrom(v, t, vt, out) || vt > t.v[2]->load()) {
            return out; // failed, or cut off (Vt = V2 conducts)
        }
        out.value = conductingCurrent(v[thermal::Beta], t.v[2]->load() - vt, t.v[1]->load(),
                                      t.p[slot::Vx], true);
        // Every overflow or invalid operation of these steps ends in an
        // infinity or a NaN here (the operands are finite doubles or 80-bit
        // voltages).
        if (!isFinite80(out.value)) {
            out.outcome = Outcome::NoCurrent;
        }
        return out;
    });
    iq = r.value;
    return reported(r, L"except", 35);
}

bool capacitanceCurrent(const Target& t, const long double& T, long double& iq) {
    if (!passesZeroChecks(t.p, kCapacitanceChecks)) {
        return false;
    }
    Result r = withThermalState(t.p, *t.temperature, [&](const thermal::View& v) {
        Result out{0, Outcome::Done, RelationFailure::None};
        long double vt;
        if (thresholdFrom(v, t, vt, out)) {
            CapacitanceBias bias{t.v[2]->load() - vt, t.v[1]->load(), t.v[3]->load(),
                                 t.v[4]->load(), v[thermal::Ut]};
            out.value =
                gateCapacitance(capacitanceKind(t.element->RDonne[0]), v[thermal::C0], bias, 0);
        }
        return out;
    });
    if (!reported(r, nullptr, 0)) {
        return false;
    }
    long double timeStep = T;
    if (timeStep == 0) {
        return failed(L"CalCompo: capacitance current with a time step T=0", errors::kZeroTimeStep);
    }
    iq = (t.own->load() - t.previous->load()) * r.value / timeStep;
    if (!isFinite80(iq)) {
        return failed(L"CalCompo: the capacitance current is not finite", errors::kNonFinite);
    }
    return true;
}

bool evaluateAndCommit(const EvaluationCall& c) {
    Target t; // filled by resolve
    if (!resolve(c, t)) {
        return true;
    }
    long double iq = 0;
    if (!(t.drainCurrent ? drainCurrent(t, iq) : capacitanceCurrent(t, *c.T, iq))) {
        return true;
    }
    t.current->store(iq);
    switch (c.Op) {
    case kOpVoltage:
        t.voltage->store(t.own->load());
        c.iq->store(t.own->load());
        break;
    case kOpCurrent:
        t.voltage->store(t.own->load());
        c.iq->store(iq);
        break;
    default: // kOpCommit
        c.iq->store(iq);
        if (t.drainCurrent) {
            CommittedPoint point{t.own->load(), t.current->load(), t.v[2]->load(), *c.Ta};
            checkDestruction(t.p, *t.component, point, *t.temperature, c.Ano, c.N);
            *c.Ok = kDeviceCommitted;
        } else {
            *c.Ok = kCapacitanceCommitted;
        }
        break;
    }
    return false;
}

} // namespace

bool CalCompo(const EvaluationCall& c) {
    evaluationState.langCode = c.NumLg;
    switch (c.Op) {
    case kOpVoltage:
    case kOpCurrent:
    case kOpCommit:
        return evaluateAndCommit(c);
    case kOpClear3:
    case kOpClear4:
        if (c.iq != nullptr) {
            c.iq->store(0);
        }
        return false;
    case kOpStatus:
        if (c.Ok != nullptr) {
            *c.Ok = kDeviceCommitted;
        }
        return false;
    default:
        return false;
    }
}

} // namespace tarvex::device
