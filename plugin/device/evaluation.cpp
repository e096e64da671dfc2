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
#include <optional>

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
constexpr int kLinkCount = 4;

// What one evaluation reads and writes, every entry checked to exist.
struct Target {
    const RComposant* element = nullptr;
    const AComposant* component = nullptr;
    const double* p = nullptr;
    Extended* temperature = nullptr;    // Par2[k]
    long double ownVoltage = 0;         // Vm[i1]
    Extended* current = nullptr;        // Ai[i1]
    Extended* voltage = nullptr;        // Vi[i1], operations 1 and 2
    long double previous = 0;           // Par[i1], capacitance elements
    long double v[kLinkCount + 1] = {}; // V1 to V4 at v[1] to v[4]
    bool drainCurrent = false;
};

// Finds every entry the operation needs; a bad call is reported.
bool resolve(const EvaluationCall& c, Target& t) {
    t.element = c.R.at(c.i);
    if (t.element == nullptr) {
        reportBadCall(kExport, L"element", c.i);
        return false;
    }
    std::int32_t k = t.element->AffiCompo;
    t.component = c.A.at(k);
    if (t.component == nullptr) {
        reportBadCall(kExport, L"component", k);
        return false;
    }
    t.p = parameterBlock(*t.component);
    if (t.p == nullptr) {
        reportNoBlock(kExport, k);
        return false;
    }
    t.temperature = c.Par2.at(k);
    if (t.temperature == nullptr) {
        reportBadCall(kExport, L"Par2", k);
        return false;
    }
    t.drainCurrent = t.element->RDonne[0] == kDrainCurrentKind;
    const Extended* own = c.Vm.at(c.i1);
    t.current = c.Ai.at(c.i1);
    t.voltage = c.Vi.at(c.i1);
    const Extended* previous = c.Par.at(c.i1);
    bool needsVoltage = c.Op == kOpVoltage || c.Op == kOpCurrent;
    if (own == nullptr || t.current == nullptr || (needsVoltage && t.voltage == nullptr) ||
        (!t.drainCurrent && previous == nullptr)) {
        reportBadCall(kExport, L"own entry", c.i1);
        return false;
    }
    if (c.iq == nullptr || (c.Op == kOpCommit && c.Ok == nullptr)) {
        reportBadCall(kExport, L"missing result", c.i1);
        return false;
    }
    t.ownVoltage = own->load();
    t.previous = t.drainCurrent ? 0 : previous->load();
    int links = t.drainCurrent ? 3 : kLinkCount;
    for (int j = 1; j <= links; ++j) {
        if (!linkedVoltage(kExport, c.R, c.Vm, c.i, j, t.v[j])) {
            return false;
        }
    }
    return true;
}

// The zero checks, in their order.
constexpr ZeroCheck kDrainCurrentChecks[] = {{slot::Cox, L"Dp[17]=0", 27},
                                             {slot::Ni, L"Dp[22]=0", 28},
                                             {slot::Length, L"Dp[5]=0", 29},
                                             {slot::Vx, L"Dp[23]=0", 30}};
constexpr ZeroCheck kCapacitanceChecks[] = {
    {slot::Ni, L"Dpt[22]=0", 21}, {slot::Length, L"Dpt[5]=0", 22}, {slot::Cox, L"Dp[17]=0", 23}};

// The temperature-dependent relations and the threshold at V3.
const ThermalState* relationsAt(const Target& t, long double& vt) {
    const ThermalState& s = thermalState(t.p, t.temperature->load());
    if (s.relations.failure != RelationFailure::None) {
        reportRelationFailure(kExport, s.relations.failure);
        return nullptr;
    }
    vt = threshold(s.relations, t.v[3], t.p[slot::Scatter]);
    if (!std::isfinite(vt)) {
        reportRelationFailure(kExport, RelationFailure::NotFinite);
        return nullptr;
    }
    return &s;
}

std::optional<long double> drainCurrent(const Target& t) {
    const double* p = t.p;
    if (!passesZeroChecks(p, kDrainCurrentChecks)) {
        return std::nullopt;
    }
    long double vt = 0;
    const ThermalState* s = relationsAt(t, vt);
    if (s == nullptr) {
        return std::nullopt;
    }
    long double v1 = t.v[1];
    long double v2 = t.v[2];
    if (vt > v2) {
        return 0.0L; // cut off; Vt = V2 conducts
    }
    long double vov = v2 - vt;
    long double beta = currentFactor(s->mobility, p[slot::Width], p[slot::Length], p[slot::Cox]);
    long double iq = conductingCurrent(beta, vov, v1, p[slot::Vx], true);
    // Every overflow or invalid operation of these steps ends in an infinity
    // or a NaN here (the operands are finite doubles or 80-bit voltages).
    if (!std::isfinite(iq)) {
        reportError(L"except", 35);
        return std::nullopt;
    }
    return iq;
}

std::optional<long double> capacitanceCurrent(const Target& t, long double timeStep) {
    const double* p = t.p;
    if (!passesZeroChecks(p, kCapacitanceChecks)) {
        return std::nullopt;
    }
    long double vt = 0;
    const ThermalState* s = relationsAt(t, vt);
    if (s == nullptr) {
        return std::nullopt;
    }
    long double c0 = p[slot::Cox] * static_cast<long double>(p[slot::Width]) / p[slot::Length];
    CapacitanceBias bias{t.v[2] - vt, t.v[1], t.v[3], t.v[4], s->relations.Ut};
    long double c = gateCapacitance(capacitanceKind(t.element->RDonne[0]), c0, bias, 0);
    if (timeStep == 0) {
        reportError(L"CalCompo: capacitance current with a time step T=0", errors::kZeroTimeStep);
        return std::nullopt;
    }
    long double iq = (t.ownVoltage - t.previous) * c / timeStep;
    if (!std::isfinite(iq)) {
        reportError(L"CalCompo: the capacitance current is not finite", errors::kNonFinite);
        return std::nullopt;
    }
    return iq;
}

bool evaluateAndCommit(const EvaluationCall& c) {
    Target t;
    if (!resolve(c, t)) {
        return true;
    }
    std::optional<long double> iq = t.drainCurrent ? drainCurrent(t) : capacitanceCurrent(t, c.T);
    if (!iq) {
        return true;
    }
    t.current->store(*iq);
    switch (c.Op) {
    case kOpVoltage:
        t.voltage->store(t.ownVoltage);
        c.iq->store(t.ownVoltage);
        break;
    case kOpCurrent:
        t.voltage->store(t.ownVoltage);
        c.iq->store(*iq);
        break;
    default: // kOpCommit
        c.iq->store(*iq);
        if (t.drainCurrent) {
            CommittedPoint point{t.ownVoltage, t.current->load(), t.v[2], c.Ta};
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
    state().langCode = c.NumLg;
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
