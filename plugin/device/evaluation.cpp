#include "evaluation.h"

#include "destruction.h"
#include "device_reports.h"
#include "element_links.h"
#include "error_numbers.h"
#include "host_array.h"
#include "host_channel.h"
#include "parameter_block.h"
#include "plugin_state.h"
#include "regions.h"
#include "screening.h"
#include "thermal_state.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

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

template <typename T> HostArray<T> array(T* const* variable) {
    return HostArray<T>::fromRef(variable);
}

// Found once at load: state() is a call and a guard test, and every
// evaluation records the language.
PluginState& evaluationState = state();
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

// Guarded: the evaluation under the boundary guard, which reports every
// bad call and failure. InPlace: under the caller's control word, which
// reports nothing and declines (for the guarded way to redo and report)
// whatever is missing, fails, or does not pass the screens (screening.h).
enum class Mode { Guarded, InPlace };

template <Mode M> bool badCall(const wchar_t* what, long long index) {
    if constexpr (M == Mode::Guarded) {
        reportBadCall(kExport, what, index);
    }
    return false;
}

// The element, its transistor's block and device temperature, and whether
// it is the drain-current element.
template <Mode M>
bool resolveDevice(const CalCompoArguments& c, const LinkArrays& links, Target& t) {
    if (static_cast<std::uint32_t>(c.i) >= links.rCount) {
        return badCall<M>(L"element", c.i);
    }
    t.element = links.r + c.i;
    std::int32_t k = t.element->AffiCompo;
    t.component = array(c.A).at(k);
    if (t.component == nullptr) {
        return badCall<M>(L"component", k);
    }
    t.p = parameterBlock(*t.component);
    if (t.p == nullptr) {
        if constexpr (M == Mode::Guarded) {
            reportNoBlock(kExport, k);
        }
        return false;
    }
    t.temperature = array(c.Par2).at(k);
    if (t.temperature == nullptr) {
        return badCall<M>(L"Par2", k);
    }
    // By its bits: +0 and -0 are the drain-current kind, a NaN is not.
    t.drainCurrent = !screening::isNonzero(t.element->RDonne[0]);
    return true;
}

// The element's own entries and the place of the result.
template <Mode M>
bool resolveOwnEntries(const CalCompoArguments& c, const LinkArrays& links, Target& t) {
    t.own = static_cast<std::uint32_t>(c.i1) < links.vmCount ? links.vm + c.i1 : nullptr;
    t.current = array(c.Ai).at(c.i1);
    std::uint16_t op = c.operation();
    // In place only operations 1 and 2 are evaluated.
    bool needsVoltage = M == Mode::InPlace || op == kOpVoltage || op == kOpCurrent;
    // Looked up only where used: only those operations and elements read them.
    t.voltage = needsVoltage ? array(c.Vi).at(c.i1) : nullptr;
    t.previous = t.drainCurrent ? nullptr : array(c.Par).at(c.i1);
    if (t.own == nullptr || t.current == nullptr || (needsVoltage && t.voltage == nullptr) ||
        (!t.drainCurrent && t.previous == nullptr)) {
        return badCall<M>(L"own entry", c.i1);
    }
    if (c.iq == nullptr || (M == Mode::Guarded && op == kOpCommit && c.Ok == nullptr)) {
        return badCall<M>(L"missing result", c.i1);
    }
    return true;
}

// The entry of link j, or kZeroVoltage for V4 of the drain-current element,
// which has no such link.
template <Mode M>
bool resolveLink(const CalCompoArguments& c, const LinkArrays& links, Target& t, int j) {
    constexpr const wchar_t* reportAs = M == Mode::Guarded ? kExport : nullptr;
    if (j == 4 && t.drainCurrent) {
        t.v[4] = &kZeroVoltage;
        return true;
    }
    return linkedEntry(reportAs, *t.element, links, c.i, j, t.v[j]);
}

// Finds every entry the operation needs; R and Vm with their counts read
// once, for the element, its own entry and its links. The links one after
// the other, each failing on its own.
bool resolve(const CalCompoArguments& c, Target& t) {
    constexpr Mode M = Mode::Guarded;
    const LinkArrays links(array(c.R), array(c.Vm));
    return resolveDevice<M>(c, links, t) && resolveOwnEntries<M>(c, links, t) &&
           resolveLink<M>(c, links, t, 1) && resolveLink<M>(c, links, t, 2) &&
           resolveLink<M>(c, links, t, 3) && resolveLink<M>(c, links, t, 4);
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
struct Status {
    Outcome outcome = Outcome::Done;
    RelationFailure failure = RelationFailure::None;
};
// A value with its status, as the guarded way takes it from the store.
struct Result {
    long double value;
    Status status;
};

// The state's relations as threshold() reads them, each loaded where it is
// used: loaded first, one would be spilled as 80 bits. View is a kept or a
// fresh view (thermal_state.h).
template <typename View> struct KeptRelations {
    const View& v;
    long double vt0() const { return v[thermal::Vt0]; }
    long double gamma() const { return v[thermal::Gamma]; }
    long double ut() const { return v[thermal::Ut]; }
    long double root2Ut() const { return v[thermal::Root2Ut]; }
};

// The threshold at V3 from the state; false when the relations failed or
// give no finite threshold. `testFinite` is false only where every result is
// finite: in place, with inputs that passed the screens.
template <typename View>
bool thresholdFrom(const View& v, const Target& t, long double& vt, Status& status,
                   bool testFinite = true) {
    if (v.failure() != RelationFailure::None) {
        status = {Outcome::Relations, v.failure()};
        return false;
    }
    vt = threshold(KeptRelations<View>{v}, t.v[3]->load(), t.p[slot::Scatter]);
    if (testFinite && !isFinite80(vt)) {
        status = {Outcome::Relations, RelationFailure::NotFinite};
        return false;
    }
    return true;
}

// Reports the failure of a result; false unless it is done.
bool reported(const Status& status, const wchar_t* noCurrent, int noCurrentError) {
    switch (status.outcome) {
    case Outcome::Done:
        return true;
    case Outcome::Relations:
        return failed(status.failure);
    case Outcome::NoCurrent:
        return failed(noCurrent, noCurrentError);
    }
    return false;
}

// The drain current at threshold vt by the state (0 unless `status` stays
// Done). Inline in each way that evaluates: called, it would take the
// target and return the status through memory, at every evaluation.
template <typename View>
[[gnu::always_inline]] inline long double drainCurrentAt(const View& v, const Target& t,
                                                         long double vt, Status& status,
                                                         bool testFinite = true) {
    long double v2 = t.v[2]->load();
    if (vt > v2) {
        return 0; // cut off (Vt = V2 conducts)
    }
    long double iq =
        conductingCurrent(v[thermal::Beta], v2 - vt, t.v[1]->load(), t.p[slot::Vx], true);
    // Every overflow or invalid operation of these steps ends in an
    // infinity or a NaN here (the operands are finite doubles or 80-bit
    // voltages).
    if (testFinite && !isFinite80(iq)) {
        status.outcome = Outcome::NoCurrent;
    }
    return iq;
}

// The bias read from the linked voltages and the kept state where the
// table uses each value: as values, five 80-bit numbers would not all fit
// the x87 stack and two would be spilled by the unit's slowest moves.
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

// The capacitance of the element's kind at threshold vt by the state;
// inline, as above.
template <typename View>
[[gnu::always_inline]] inline long double capacitanceAt(const View& v, const Target& t,
                                                        long double vt) {
    LinkedBias<View> bias{t.v[2]->load() - vt, t, v};
    return gateCapacitance(capacitanceKind(t.element->RDonne[0]), v[thermal::C0], bias, 0);
}

// The drain current or the capacitance through the store, for the guarded
// way: `at(view, vt, status)` computes it from the threshold.
template <typename At> Result throughStore(const Target& t, At at) {
    return withThermalState(t.p, *t.temperature, [&](const auto& v) {
        Result r{0, {}};
        long double vt;
        if (thresholdFrom(v, t, vt, r.status)) {
            r.value = at(v, vt, r.status);
        }
        return r;
    });
}

// The current through capacitance C over the time step.
long double currentThrough(const Target& t, long double c, long double timeStep) {
    return (t.own->load() - t.previous->load()) * c / timeStep;
}

bool drainCurrent(const Target& t, long double& iq) {
    if (!passesZeroChecks(t.p, kDrainCurrentChecks)) {
        return false;
    }
    Result r = throughStore(
        t, [&t](const auto& v, long double vt, Status& s) { return drainCurrentAt(v, t, vt, s); });
    iq = r.value;
    return reported(r.status, L"except", 35);
}

bool capacitanceCurrent(const Target& t, const Extended& T, long double& iq) {
    if (!passesZeroChecks(t.p, kCapacitanceChecks)) {
        return false;
    }
    Result r = throughStore(
        t, [&t](const auto& v, long double vt, Status&) { return capacitanceAt(v, t, vt); });
    if (!reported(r.status, nullptr, 0)) {
        return false;
    }
    long double timeStep = T.load();
    if (timeStep == 0) {
        return failed(L"CalCompo: capacitance current with a time step T=0", errors::kZeroTimeStep);
    }
    iq = currentThrough(t, r.value, timeStep);
    if (!isFinite80(iq)) {
        return failed(L"CalCompo: the capacitance current is not finite", errors::kNonFinite);
    }
    return true;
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

// Operations 1 and 2 hand back the voltage or the current.
// The voltage, and the current once stored, are copied by their bytes: an
// x87 load and store would give the same bits through the unit's slowest
// moves.
void commitVoltageOrCurrent(const CalCompoArguments& c, const Target& t, long double iq) {
    t.current->store(iq);
    copyBits(*t.voltage, *t.own);
    copyBits(*c.iq, c.operation() == kOpVoltage ? *t.own : *t.current);
}

bool evaluateAndCommit(const CalCompoArguments& c) {
    Target t; // filled by resolve
    if (!resolve(c, t)) {
        return true;
    }
    long double iq = 0;
    if (!(t.drainCurrent ? drainCurrent(t, iq) : capacitanceCurrent(t, c.T.value, iq))) {
        return true;
    }
    if (c.operation() != kOpCommit) {
        commitVoltageOrCurrent(c, t, iq);
        return false;
    }
    t.current->store(iq);
    c.iq->store(iq);
    if (t.drainCurrent) {
        CommittedPoint point{t.own->load(), t.current->load(), t.v[2]->load(), c.Ta.value.load()};
        checkDestruction(t.p, *t.component, point, *t.temperature, c.Ano, c.N);
        *c.Ok = kDeviceCommitted;
    } else {
        *c.Ok = kCapacitanceCommitted;
    }
    return false;
}

// ---- In place -------------------------------------------------------------------

// The zero checks of the guarded way by the bits of their slots (it reports
// a slot that is 0 even where the result would not show it), but for the
// slots a kept state vouches for (thermal::kNonzeroSlots): the evaluation in
// place reads only kept states.
constexpr bool isVouchedFor(int slotNumber) {
    for (int vouched : thermal::kNonzeroSlots) {
        if (vouched == slotNumber) {
            return true;
        }
    }
    return false;
}

// Folded at compile time to the tests of the slots not vouched for.
template <const auto& Checks> bool allNonzeroBeyondKept(const double* p) {
    return [p]<std::size_t... n>(std::index_sequence<n...>) {
        return ((isVouchedFor(Checks[n].slot) || screening::isNonzero(p[Checks[n].slot])) & ...);
    }
    (std::make_index_sequence<std::size(Checks)>{});
}

bool passesZeroChecksQuietly(const Target& t) {
    return t.drainCurrent ? allNonzeroBeyondKept<kDrainCurrentChecks>(t.p)
                          : allNonzeroBeyondKept<kCapacitanceChecks>(t.p);
}

// The slots of the block, the voltages and the time step the evaluation of
// this element loads, by their bits (screening.h): first what the threshold
// loads, then the rest.
bool passesThresholdScreens(const Target& t) {
    return screening::isFinite(t.p[slot::Scatter]) && screening::isModerate(*t.v[3]);
}

bool passesScreens(const CalCompoArguments& c, const Target& t) {
    using namespace screening;
    bool passes = isModerate(*t.v[1]) && isModerate(*t.v[2]);
    if (t.drainCurrent) {
        // Its own voltage is only copied, by its bytes.
        return passes && isFinite(t.p[slot::Vx]);
    }
    // The kind is compared as a double; the link offsets were screened by
    // their bits (element_links.h).
    return passes && isFinite(t.element->RDonne[0]) && isModerate(*t.own) && isModerate(*t.v[4]) &&
           isModerate(*t.previous) && isUsableDivisor(c.T.value);
}

// Only inputs that pass the screens, whatever the caller's control word
// masks: from those no operation fails, so none traps, and every result is
// finite without a test (screening.h).
//
// The threshold comes early: its square root takes longer than anything
// else of the evaluation, and is under way while the links are found and
// the inputs screened. The own entries are found before it, in the time the
// processor waits for the threshold's inputs anyway.
bool evaluatesInPlace(const CalCompoArguments& c) {
    constexpr Mode M = Mode::InPlace;
    constexpr bool kTestFinite = false;
    const LinkArrays links(array(c.R), array(c.Vm));
    Target t; // filled as resolved
    if (!resolveDevice<M>(c, links, t) || !resolveLink<M>(c, links, t, 3) ||
        !passesThresholdScreens(t) || !resolveOwnEntries<M>(c, links, t)) {
        return false;
    }
    // Only a kept state: computing one takes library functions, which run
    // under the guard. Every kept state is tame (thermal_state.h).
    thermal::Reading reading;
    thermal::View view;
    if (!thermal::cpuHasSse2 || !thermal::beginRead<true>(t.p, *t.temperature, reading, view)) {
        return false;
    }
    Status status;
    long double vt;
    if (!thresholdFrom(view, t, vt, status, kTestFinite)) {
        return false;
    }
    if (!resolveLink<M>(c, links, t, 1) || !resolveLink<M>(c, links, t, 2) ||
        !resolveLink<M>(c, links, t, 4) || !passesZeroChecksQuietly(t) || !passesScreens(c, t)) {
        return false;
    }
    long double iq = t.drainCurrent
                         ? drainCurrentAt(view, t, vt, status, kTestFinite)
                         : currentThrough(t, capacitanceAt(view, t, vt), c.T.value.load());
    if (!thermal::endRead(reading)) {
        return false;
    }
    commitVoltageOrCurrent(c, t, iq);
    return true;
}

// Operations 3, 4 and 6 (and codes without an operation): only 0 or a status
// is stored, no arithmetic that could raise an exception.
void evaluateWithoutArithmetic(const CalCompoArguments& c) {
    std::uint16_t op = c.operation();
    if ((op == kOpClear3 || op == kOpClear4) && c.iq != nullptr) {
        c.iq->store(0);
    } else if (op == kOpStatus && c.Ok != nullptr) {
        *c.Ok = kDeviceCommitted;
    }
}

} // namespace

bool CalCompo(const CalCompoArguments& c) {
    evaluationState.langCode = low16(c.NumLg);
    switch (c.operation()) {
    case kOpVoltage:
    case kOpCurrent:
    case kOpCommit:
        return evaluateAndCommit(c);
    default:
        evaluateWithoutArithmetic(c);
        return false;
    }
}

bool CalCompoInPlace(const CalCompoArguments& c, std::uint16_t callerControlWord) noexcept {
    switch (c.operation()) {
    case kOpVoltage:
    case kOpCurrent:
        if (!screening::controlWordSuits(callerControlWord) || !evaluatesInPlace(c)) {
            return false;
        }
        evaluationState.langCode = low16(c.NumLg);
        return true;
    case kOpCommit:
        return false;
    default:
        evaluationState.langCode = low16(c.NumLg);
        evaluateWithoutArithmetic(c);
        return true;
    }
}

} // namespace tarvex::device
