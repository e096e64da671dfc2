/*
 * Derives the bulk potential, threshold and current factor from a set of physical values, taken
 * either from the editor's current values or from a database record. The bulk potential and the
 * oxide capacitance come first because the later results need them. Each step runs under its own
 * FloatFailureWatch, so a failure marks that one quantity and the others are still computed.
 */
#include "editor/physical_parameters.h"

#include "editor/float_failures.h"
#include "mos/device_relations.h"
#include "mos/model_slots.h"

#include <cmath>
#include <limits>

namespace tarvex {

namespace {

namespace slot = device::slot;
using device::Profile;
constexpr Profile kEditor = Profile::Editor;
constexpr long double kTemperature = device::kRoomTemperature; // 298.15 K

// A finished computation: 0 and failed after a failure, 0 for a NaN.
DerivedQuantity settle(long double value, bool failed) {
    if (failed) {
        return {0, true};
    }
    return {std::isnan(value) ? 0 : value, false};
}

// The relations are called step by step, each inside its own watch, so that
// the arguments of the logarithm and the roots are checked before the call:
// the library functions answer a bad argument without raising a flag.
DerivedQuantity bulkPotential(long double Na, long double Ni) {
    FloatFailureWatch watch;
    long double ratio = fenced(fenced(Na) / fenced(Ni));
    // With Na at 0 the ratio is 0 and has no logarithm, so the quantity is marked failed without
    // calling the relation.
    if (logarithmFails(ratio)) {
        return settle(0, true);
    }
    long double ut = fenced(device::bulkPotential(kEditor, kTemperature, Na, Ni));
    return settle(ut, watch.failed());
}

// Cox = Eox / d; 0 when the division fails.
long double oxideCapacitance(long double Eox, long double d) {
    FloatFailureWatch watch;
    long double cox = fenced(fenced(Eox) / fenced(d));
    // The failure is not passed on as a flag; the threshold and the current factor simply go on
    // with a capacitance of 0.
    return watch.failed() ? 0 : cox;
}

DerivedQuantity derivedThreshold(const PhysicalValues& v, long double ut, long double cox) {
    FloatFailureWatch watch;
    // ut is 0 when the bulk potential failed, so the threshold can still be computed; a negative
    // ut such as -0.3 gives -0.6 here and fails the root check below.
    long double twoUt = fenced(2 * fenced(ut));
    long double bodyArgument = fenced(device::bodyRootArgument(kEditor, v.EpsR, v.Na));
    if (squareRootFails(bodyArgument) || squareRootFails(twoUt)) {
        return settle(0, true);
    }
    long double ws = device::semiconductorWorkFunction(kEditor, v.Wi, v.Xs, ut);
    long double vfb = device::flatBandVoltage(kEditor, v.Wm, ws, v.Nox, cox);
    long double gamma = device::bodyCoefficient(kEditor, v.EpsR, v.Na, cox);
    long double root2Ut = fenced(std::sqrt(twoUt));
    long double vt0 = fenced(device::zeroBiasThreshold(gamma, root2Ut, ut, vfb));
    return settle(vt0, watch.failed());
}

DerivedQuantity derivedCurrentFactor(const PhysicalValues& v, long double cox) {
    // Only the value 1 selects the N channel; every other number counts as P.
    long double mu = device::mobility(kEditor, v.channel == 1, kTemperature);
    FloatFailureWatch watch;
    long double go =
        fenced(device::currentFactor(fenced(mu), fenced(v.l), fenced(v.L), fenced(cox)));
    return settle(go, watch.failed());
}

} // namespace
DerivedQuantities computeDerivedQuantities(const PhysicalValues& v) {
    DerivedQuantities r;
    r.channel = v.channel;
    r.Ut = bulkPotential(v.Na, v.Ni);
    long double cox = oxideCapacitance(v.Eox, v.d);
    // Takes the plain value of Ut, so a failure there does not by itself mark Vt0 as failed.
    r.Vt0 = derivedThreshold(v, r.Ut.value, cox);
    r.Go = derivedCurrentFactor(v, cox);
    return r;
}

PhysicalValues currentEditorValues(const EditorValueSet& set) {
    PhysicalValues v;
    v.d = set.d.current;
    v.L = set.L.current;
    v.l = set.l.current;
    v.Ni = set.Ni.current;
    v.Na = set.Na.current;
    v.Eox = set.Eox.current;
    v.Wm = set.Wm.current;
    v.Wi = set.Wi.current;
    v.Nox = set.Nox.current;
    v.Xs = set.Xs.current;
    v.EpsR = set.EpsR;
    v.channel = set.TypeCanal;
    return v;
}

PhysicalValues recordValues(const std::vector<double>& fields) {
    // A field beyond the end of a short record reads as 0 instead of throwing.
    auto field = [&](std::size_t k) -> long double { return k < fields.size() ? fields[k] : 0.0; };
    PhysicalValues v;
    v.channel = roundedChannel(static_cast<double>(field(slot::Channel)));
    v.Na = field(slot::Na);
    v.Wi = field(slot::Wi);
    v.l = field(slot::Width);
    v.d = field(slot::Thickness);
    v.L = field(slot::Length);
    v.EpsR = field(slot::EpsR);
    v.Eox = field(slot::Eox);
    v.Wm = field(slot::Wm);
    v.Xs = field(slot::Xs);
    v.Nox = field(slot::Nox);
    v.Ni = field(slot::Ni);
    return v;
}

std::int32_t roundedChannel(double field) {
    // In the default rounding mode ties go to the even neighbour: 0.5 gives 0 and 1.5 gives 2.
    double rounded = std::nearbyint(field);
    // The test is written as a negation so that NaN, for which both comparisons are false, also
    // ends in 0. It must precede the cast, which is undefined for a value outside the 32-bit
    // range: 3e9 gives 0.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    return static_cast<std::int32_t>(rounded);
}

} // namespace tarvex
