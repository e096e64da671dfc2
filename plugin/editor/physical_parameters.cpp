#include "physical_parameters.h"

#include "float_failures.h"

#include <cmath>
#include <limits>

namespace tarvex {

namespace {

// The editor's constants, all 80-bit.
constexpr long double kBoltzmann = 1.38e-23L;
constexpr long double kCharge = 1.6e-19L;
constexpr long double kTemperature = 298.15L;                  // K
constexpr long double kEpsilon0 = 8.84194128288307420904e-12L; // nearest to 1e-9 / (36 pi)
constexpr long double kWorkFunctionUnit = 1e-19L;
constexpr long double kMobilityN = 0.145L, kExponentN = 2.6L;
constexpr long double kMobilityP = 0.045L, kExponentP = 2.3L;
constexpr long double kReferenceTemperature = 300.0L;

// A finished computation: 0 and failed after a failure, 0 for a NaN.
DerivedQuantity settle(long double value, bool failed) {
    if (failed) {
        return {0, true};
    }
    return {std::isnan(value) ? 0 : value, false};
}

DerivedQuantity bulkPotential(long double Na, long double Ni) {
    FloatFailureWatch watch;
    long double ratio = fenced(Na) / fenced(Ni);
    if (logarithmFails(ratio)) {
        return settle(0, true);
    }
    long double thermal = kBoltzmann * kTemperature / kCharge;
    long double ut = fenced(std::log(ratio) * thermal);
    return settle(ut, watch.failed());
}

// Cox = Eox / d; 0 when the division fails.
long double oxideCapacitance(long double Eox, long double d) {
    FloatFailureWatch watch;
    long double cox = fenced(fenced(Eox) / fenced(d));
    return watch.failed() ? 0 : cox;
}

DerivedQuantity zeroBiasThreshold(const PhysicalValues& v, long double ut, long double cox) {
    FloatFailureWatch watch;
    long double q = kCharge;
    long double epsS = kEpsilon0 * fenced(v.EpsR);
    long double ws = fenced(v.Wi) / 2 + fenced(v.Xs) + q * fenced(ut);
    long double vfb = (fenced(v.Wm) - ws) * kWorkFunctionUnit / q - q * fenced(v.Nox) / fenced(cox);
    long double bodyArgument = epsS * 2 * q * fenced(v.Na);
    long double twoUt = 2 * ut;
    if (squareRootFails(bodyArgument) || squareRootFails(twoUt)) {
        return settle(0, true);
    }
    long double gamma = std::sqrt(bodyArgument) / cox;
    long double vt0 = fenced(gamma * std::sqrt(twoUt) + (twoUt + vfb));
    return settle(vt0, watch.failed());
}

long double mobility(std::int32_t channel) {
    long double ratio = kReferenceTemperature / kTemperature;
    return channel == 1 ? kMobilityN * std::pow(ratio, kExponentN)
                        : kMobilityP * std::pow(ratio, kExponentP);
}

DerivedQuantity currentFactor(const PhysicalValues& v, long double cox) {
    long double mu = mobility(v.channel);
    FloatFailureWatch watch;
    long double go = fenced(fenced(v.l) / fenced(v.L) * fenced(mu) * fenced(cox));
    return settle(go, watch.failed());
}

} // namespace

DerivedQuantities computeDerivedQuantities(const PhysicalValues& v) {
    DerivedQuantities r;
    r.channel = v.channel;
    r.Ut = bulkPotential(v.Na, v.Ni);
    long double cox = oxideCapacitance(v.Eox, v.d);
    r.Vt0 = zeroBiasThreshold(v, r.Ut.value, cox);
    r.Go = currentFactor(v, cox);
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
    auto field = [&](std::size_t k) -> long double { return k < fields.size() ? fields[k] : 0.0; };
    PhysicalValues v;
    v.channel = roundedChannel(static_cast<double>(field(0)));
    v.Na = field(1);
    v.Wi = field(2);
    v.l = field(3);
    v.d = field(4);
    v.L = field(5);
    v.EpsR = field(6);
    v.Eox = field(17);
    v.Wm = field(19);
    v.Xs = field(20);
    v.Nox = field(21);
    v.Ni = field(22);
    return v;
}

std::int32_t roundedChannel(double field) {
    double rounded = std::nearbyint(field);
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    return static_cast<std::int32_t>(rounded);
}

} // namespace tarvex
