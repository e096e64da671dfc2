#include "device/evaluation.h"

#include "device/destruction.h"
#include "device/evaluation_steps.h"
#include "device/fast_path/temperature_cache.h"
#include "host/error_numbers.h"
#include "host/host_channel.h"

namespace tarvex::device {

namespace evaluation {
PluginState& evaluationState = state();
} // namespace evaluation

namespace {

using namespace evaluation;

// Finds every entry the operation needs; R and Vm with their counts read
// once, for the element, its own entry and its links. The links one after
// the other, each failing on its own.
bool resolve(const CalCompoArguments& c, Target& t) {
    const LinkArrays links(array(c.R), array(c.Vm));
    bool storesVoltage = c.operation() != kOpCommit;
    return resolveDevice(kExport, c, links, t) &&
           resolveOwnEntries(kExport, c, links, t, storesVoltage) &&
           resolveLink(kExport, c, links, t, 1) && resolveLink(kExport, c, links, t, 2) &&
           resolveLink(kExport, c, links, t, 3) && resolveLink(kExport, c, links, t, 4);
}

[[gnu::cold]] bool failed(RelationFailure failure) {
    reportRelationFailure(kExport, failure);
    return false;
}

[[gnu::cold]] bool failed(const wchar_t* what, int error) {
    reportError(what, error);
    return false;
}

// A value computed from the temperature state and the threshold, or the
// failure of the relations that kept it from being computed. Reported by
// the caller: the computation may run twice (temperature_cache.h).
struct Result {
    long double value = 0;
    RelationFailure failure = RelationFailure::None;
};

// at(view, vt) through the cache, at the threshold vt.
template <typename At> Result throughCache(const Target& t, At at) {
    return withThermalState(t.p, *t.temperature, [&](const auto& v) {
        Result r;
        if (v.failure() != RelationFailure::None) {
            r.failure = v.failure();
            return r;
        }
        long double vt = thresholdOf(v, t);
        if (!isFinite80(vt)) {
            r.failure = RelationFailure::NotFinite;
            return r;
        }
        r.value = at(v, vt);
        return r;
    });
}

bool drainCurrent(const Target& t, long double& iq) {
    if (!passesZeroChecks(t.p, kDrainCurrentChecks)) {
        return false;
    }
    Result r =
        throughCache(t, [&t](const auto& v, long double vt) { return drainCurrentAt(v, t, vt); });
    if (r.failure != RelationFailure::None) {
        return failed(r.failure);
    }
    // Every overflow or invalid operation of the region step ends in an
    // infinity or a NaN here (the operands are finite doubles or 80-bit
    // voltages).
    if (!isFinite80(r.value)) {
        return failed(L"except", errors::kDrainCurrentFailed);
    }
    iq = r.value;
    return true;
}

bool capacitanceCurrent(const Target& t, const Extended& T, long double& iq) {
    if (!passesZeroChecks(t.p, kCapacitanceChecks)) {
        return false;
    }
    Result r =
        throughCache(t, [&t](const auto& v, long double vt) { return capacitanceAt(v, t, vt); });
    if (r.failure != RelationFailure::None) {
        return failed(r.failure);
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

} // namespace tarvex::device
