// The bias regions of the drain current and of the gate capacitances, shared
// by the evaluation and the operating-point report. Pure arithmetic; the
// callers decide what a result that is not finite means.
#pragma once

#include "mos/device_relations.h"

namespace tarvex::device {

// C0 = Cox l / L.
inline long double capacitanceScale(double cox, double width, double length) {
    return cox * static_cast<long double>(width) / length;
}

// The drain current of a conducting channel (Vov = V2 - Vt >= 0): linear
// when Vov > V1, saturated otherwise, with the channel-length modulation of
// Vx unless `modulate` is false.
inline long double conductingCurrent(long double beta, long double vov, long double v1,
                                     long double vx, bool modulate) {
    if (vov > v1) {
        return beta * (vov - v1 / 2) * v1;
    }
    long double iq = beta * (vov * vov) / 2;
    if (modulate) {
        iq = iq * (1 + (v1 - vov) / vx);
    }
    return iq;
}

// The gate-capacitance kind: RDonne[0] rounded to the nearest integer (ties
// to even) when that is 1 (gate-drain), 2 (gate-source) or 3 (gate-bulk);
// 0 for any other value.
inline int capacitanceKind(double data0) {
    if (data0 > 0.5 && data0 < 1.5) {
        return 1;
    }
    if (data0 >= 1.5 && data0 <= 2.5) {
        return 2;
    }
    if (data0 > 2.5 && data0 < 3.5) {
        return 3;
    }
    return 0;
}

// The bias of a gate capacitance as values. The table reads each through a
// call where it uses it, so that a bias may also load them only there.
struct CapacitanceBias {
    long double overdrive;     // V2 - Vt
    long double drain;         // V1
    long double bulk;          // V3
    long double gateBulk;      // V4
    long double bulkPotential; // Ut
    long double vov() const { return overdrive; }
    long double v1() const { return drain; }
    long double v3() const { return bulk; }
    long double v4() const { return gateBulk; }
    long double ut() const { return bulkPotential; }
};

// The gate capacitance of kind m (capacitanceKind) in each bias region,
// C0 = Cox l / L; `initial` for a kind that is none of the three. A region
// reads only the bias values its formulas use, each where it uses it.
namespace capacitance {

constexpr int kGateDrain = 1;
constexpr int kGateSource = 2;
constexpr int kGateBulk = 3;

inline long double floorOr(int m, long double initial) {
    return m == kGateDrain || m == kGateSource || m == kGateBulk ? kCapacitanceFloor : initial;
}

// 0 < Vov <= V1.
inline long double saturation(int m, long double c0, long double initial) {
    return m == kGateSource ? 1.5L * c0 : floorOr(m, initial);
}

// Vov > 0 and Vov > V1, with S = Vov + V3.
template <typename Bias>
inline long double linear(int m, long double c0, const Bias& b, long double vov,
                          long double initial) {
    if (m != kGateDrain && m != kGateSource) {
        return floorOr(m, initial);
    }
    long double s = vov + b.v3();
    long double den = 2 * s - b.v4();
    if (den == 0) {
        return kCapacitanceFloor; // the quotient is not finite: the floor, without dividing
    }
    long double x = (m == kGateDrain ? s : s - b.v4()) / den;
    return 1.5L * c0 * (1 - x * x);
}

// Vov <= -2 Ut.
inline long double accumulation(int m, long double c0, long double initial) {
    return m == kGateBulk ? c0 : floorOr(m, initial);
}

// -2 Ut < Vov <= -Ut.
template <typename Bias>
inline long double depletion(int m, long double c0, const Bias& b, long double vov,
                             long double initial) {
    return m == kGateBulk ? -c0 * vov / (2 * b.ut()) : floorOr(m, initial);
}

// -Ut < Vov <= 0.
template <typename Bias>
inline long double weakInversion(int m, long double c0, const Bias& b, long double vov,
                                 long double initial) {
    if (m == kGateSource) {
        return 1.5L * c0 * (1 + vov / b.ut());
    }
    return m == kGateBulk ? -c0 * vov / (2 * b.ut()) : floorOr(m, initial);
}

} // namespace capacitance

// C of kind m, the regions tested in their order; `initial` where none
// applies (a bias that is not a number). A result that is not finite
// becomes the floor 1e-20.
template <typename Bias>
inline long double gateCapacitance(int m, long double c0, const Bias& b, long double initial) {
    const long double vov = b.vov();
    long double c = initial;
    if (vov > 0 && vov <= b.v1()) {
        c = capacitance::saturation(m, c0, initial);
    } else if (vov > 0 && vov > b.v1()) {
        c = capacitance::linear(m, c0, b, vov, initial);
    } else if (vov <= -2 * b.ut()) {
        c = capacitance::accumulation(m, c0, initial);
    } else if (vov <= -b.ut()) {
        c = capacitance::depletion(m, c0, b, vov, initial);
    } else if (vov <= 0) {
        c = capacitance::weakInversion(m, c0, b, vov, initial);
    }
    return isFinite80(c) ? c : kCapacitanceFloor;
}

} // namespace tarvex::device
