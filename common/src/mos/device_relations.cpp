/*
 * Computes the quantities of a MOS transistor that do not depend on its bias, and the mobility at
 * a given temperature. biasFreeRelations chains the small functions, each result feeding the next,
 * and stops at the first value that cannot be used. The Profile argument goes down to the
 * constants, so one set of formulas serves both solver and editor.
 */
#include "mos/device_relations.h"

#include "mos/model_slots.h"

namespace tarvex::device {

long double bulkPotential(Profile p, long double tk, long double na, long double ni) {
    // Zero when na equals ni and negative when na is smaller, which biasFreeRelations reports as
    // NegativeRoot.
    long double ut = logl(na / ni) * ((boltzmann(p) * tk) / charge(p));
    return p == Profile::Solver ? roundTo32(ut) : ut;
}

long double semiconductorWorkFunction(Profile p, long double wi, long double xs, long double ut) {
    return wi / 2 + xs + charge(p) * ut;
}

long double flatBandVoltage(Profile p, long double wm, long double ws, long double nox,
                            long double cox) {
    long double q = charge(p);
    return (wm - ws) * kWorkFunctionUnit / q - q * nox / cox;
}

// Kept apart from the root so that biasFreeRelations can test the sign first.
long double bodyRootArgument(Profile p, long double epsR, long double na) {
    long double epsS = kEpsilon0 * epsR;
    return epsS * 2 * charge(p) * na;
}

long double bodyCoefficient(Profile p, long double epsR, long double na, long double cox) {
    return sqrtl(bodyRootArgument(p, epsR, na)) / cox;
}

long double mobility(Profile, bool nChannel, long double tk) {
    // The profiles differ only in tk (32-bit in the solver's); the quotient is 80-bit.
    long double ratio = static_cast<long double>(kMobilityReference) / tk;
    // At tk equal to kMobilityReference the power is 1, leaving kMobilityN or kMobilityP itself.
    return nChannel ? kMobilityN * powl(ratio, kMobilityExponentN)
                    : kMobilityP * powl(ratio, kMobilityExponentP);
}

DeviceModel modelOfSlots(const double* p) {
    DeviceModel m;
    m.Na = p[slot::Na];
    m.Wi = p[slot::Wi];
    m.EpsR = p[slot::EpsR];
    // Slot 17 must already hold the capacitance per area, not the record's permittivity.
    m.Cox = p[slot::Cox];
    m.Wm = p[slot::Wm];
    m.Xs = p[slot::Xs];
    m.Nox = p[slot::Nox];
    m.Ni = p[slot::Ni];
    return m;
}

BiasFree biasFreeRelations(Profile p, const DeviceModel& m, long double tk) {
    BiasFree r{0, 0, 0, 0, RelationFailure::None};
    // The negated comparison also rejects a NaN quotient, such as 0 / 0.
    if (!(m.Na / m.Ni > 0)) {
        r.failure = RelationFailure::DopingRatio;
        return r;
    }
    r.Ut = bulkPotential(p, tk, m.Na, m.Ni);
    if (!std::isfinite(r.Ut)) {
        r.failure = RelationFailure::NotFinite;
        return r;
    }
    long double bodyArgument = bodyRootArgument(p, m.EpsR, m.Na);
    if (r.Ut < 0 || !(bodyArgument >= 0)) {
        r.failure = RelationFailure::NegativeRoot;
        return r;
    }
    r.root2Ut = sqrtl(2 * r.Ut);
    r.gamma = sqrtl(bodyArgument) / m.Cox;
    long double ws = semiconductorWorkFunction(p, m.Wi, m.Xs, r.Ut);
    long double vfb = flatBandVoltage(p, m.Wm, ws, m.Nox, m.Cox);
    r.Vt0 = zeroBiasThreshold(r.gamma, r.root2Ut, r.Ut, vfb);
    // A Cox of 0 shows up only here, as both values divide by it.
    if (!std::isfinite(r.gamma) || !std::isfinite(r.Vt0)) {
        r.failure = RelationFailure::NotFinite;
    }
    return r;
}

BiasFree roomTemperatureRelations(const double* fields) {
    return biasFreeRelations(Profile::Editor, modelOfSlots(fields), kRoomTemperature);
}

} // namespace tarvex::device
