// The MOS device relations, the one statement of the transistor physics in
// the plugin: bulk potential, flat-band voltage, body coefficient, threshold
// and mobility. Two precision profiles:
//   Profile::Solver - the device evaluation and the operating point: k and q
//     held as 32-bit floats, the absolute temperature and the bulk potential
//     rounded to 32 bits, everything else in 80-bit arithmetic;
//   Profile::Editor - the parameter editor, the info text and the symbol
//     choice: 80-bit constants throughout, nothing rounded, at 298.15 K.
//
// The editor's computations call the steps one by one, each with its own
// failure rule (editor/physical_parameters).
#pragma once

#include <cmath>
#include <cstdint>

namespace tarvex::device {

enum class Profile { Solver, Editor };

// Vacuum permittivity: the 80-bit value nearest 1e-9 / (36 pi), F/m.
constexpr long double kEpsilon0 = 8.84194128288307420904357e-12L;
// Boltzmann's constant, J/K, and the elementary charge, C.
constexpr float kBoltzmann32 = 1.38e-23f;
constexpr float kCharge32 = 1.6e-19f;
constexpr long double kBoltzmann80 = 1.38e-23L;
constexpr long double kCharge80 = 1.6e-19L;
constexpr long double kKelvinOffset = 273.15L;    // degrees C to K
constexpr long double kWorkFunctionUnit = 1e-19L; // work functions are in units of 1e-19 J
constexpr float kMobilityReference = 300.0f;      // K, reference temperature of the mobility
constexpr long double kMobilityN = 0.145L;        // m2/Vs at 300 K, N channel
constexpr long double kMobilityP = 0.045L;        // m2/Vs at 300 K, P channel
constexpr long double kMobilityExponentN = 2.6L;
constexpr long double kMobilityExponentP = 2.3L;
constexpr long double kRoomTemperature = 298.15L;           // K, the editor's fixed temperature
constexpr long double kCapacitanceFloor = 1.6e-19L / 16.0L; // 1e-20 F

// The long double through a 32-bit float and back (the store cannot be
// skipped: the compiler keeps excess precision otherwise).
inline long double roundTo32(long double x) {
    volatile float f = static_cast<float>(x);
    return f;
}

inline long double boltzmann(Profile p) {
    return p == Profile::Solver ? static_cast<long double>(kBoltzmann32) : kBoltzmann80;
}
inline long double charge(Profile p) {
    return p == Profile::Solver ? static_cast<long double>(kCharge32) : kCharge80;
}

// The solver's absolute temperature of a device at `celsius`, rounded to 32 bits.
inline long double absoluteTemperature(long double celsius) {
    return roundTo32(celsius + kKelvinOffset);
}

// Ut = ln(Na/Ni) * (k TK / q); rounded to 32 bits in the solver profile.
// The caller makes sure Na/Ni is positive.
long double bulkPotential(Profile p, long double tk, long double na, long double ni);

// Ws = Wi/2 + Xs + q Ut.
long double semiconductorWorkFunction(Profile p, long double wi, long double xs, long double ut);

// Vfb = (Wm - Ws) 1e-19 / q - q Nox / Cox.
long double flatBandVoltage(Profile p, long double wm, long double ws, long double nox,
                            long double cox);

// The argument of the body coefficient's root, eps0 EpsR 2 q Na.
long double bodyRootArgument(Profile p, long double epsR, long double na);

// gamma = sqrt(eps0 EpsR 2 q Na) / Cox; the caller makes sure the root exists.
long double bodyCoefficient(Profile p, long double epsR, long double na, long double cox);

// Vt0 = gamma sqrt(2 Ut) + (2 Ut + Vfb), with sqrt(2 Ut) given.
inline long double zeroBiasThreshold(long double gamma, long double root2Ut, long double ut,
                                     long double vfb) {
    return gamma * root2Ut + (2 * ut + vfb);
}

// mu = 0.145 (300/TK)^2.6 for an N channel, 0.045 (300/TK)^2.3 otherwise.
long double mobility(Profile p, bool nChannel, long double tk);

// Model quantities the relations read (slots of a parameter block, or the
// editor's values with Cox worked out).
struct DeviceModel {
    long double Na = 0;
    long double Wi = 0;
    long double EpsR = 0;
    long double Cox = 0;
    long double Wm = 0;
    long double Xs = 0;
    long double Nox = 0;
    long double Ni = 0;
};

// The model quantities of a parameter block or a model record (slots 1, 2, 6,
// 17 as Cox, 19 to 22).
DeviceModel modelOfSlots(const double* slots);

// Go = beta = (l / L) mu Cox, the current factor.
inline long double currentFactor(long double mu, long double width, long double length,
                                 long double cox) {
    return width / length * mu * cox;
}

enum class RelationFailure : std::uint8_t {
    None,
    DopingRatio,  // Na/Ni not positive (or not a number): no logarithm
    NegativeRoot, // a square root of a negative number (Na < Ni, or a negative EpsR Na)
    NotFinite,    // a result that is infinite or not a number
};

// Everything of the relations that depends on the temperature and the model
// only, not on the bias.
struct BiasFree {
    long double Ut;      // bulk potential
    long double gamma;   // body coefficient
    long double root2Ut; // sqrt(2 Ut)
    long double Vt0;     // zero-bias threshold
    RelationFailure failure;
};

// Relations 3 to 7 at the absolute temperature tk. On a failure the values
// are those reached so far and must not be used.
BiasFree biasFreeRelations(Profile p, const DeviceModel& m, long double tk);

// The relations of a model record whose field 17 already holds Cox, as the
// editor works them out (Profile::Editor at kRoomTemperature): the symbol
// choice and a host's trace defaults.
BiasFree roomTemperatureRelations(const double* fields);

// The root of x >= 0 by the x87 unit, as sqrtl gives it there (without its
// test for a negative operand, which sets errno).
inline long double squareRoot(long double x) {
    asm("fsqrt" : "+t"(x));
    return x;
}

// Vt = Vt0 + gamma (sqrt(2 Ut + V3) - sqrt(2 Ut)) when V3 > 0, else Vt0;
// then times the scatter factor. With Ut >= 0 the root always exists.
// `r` gives vt0(), gamma(), ut() and root2Ut(), each read where the
// formula uses it (a cached state loads them from memory only there).
template <typename Relations>
inline long double threshold(const Relations& r, long double v3, long double scatter) {
    long double vt = r.vt0();
    if (v3 > 0) {
        vt += r.gamma() * (squareRoot(2 * r.ut() + v3) - r.root2Ut());
    }
    return vt * scatter;
}

// The bias-free relations as threshold() reads them.
struct BiasFreeValues {
    const BiasFree& r;
    long double vt0() const { return r.Vt0; }
    long double gamma() const { return r.gamma; }
    long double ut() const { return r.Ut; }
    long double root2Ut() const { return r.root2Ut; }
};

inline long double threshold(const BiasFree& r, long double v3, long double scatter) {
    return threshold(BiasFreeValues{r}, v3, scatter);
}

// Finite: neither infinite nor NaN (x - x is 0 exactly then; the test
// needs no 80-bit constant from memory).
inline bool isFinite80(long double x) {
    return x - x == 0;
}

} // namespace tarvex::device
