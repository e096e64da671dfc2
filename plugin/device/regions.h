// The bias regions of the drain current and of the gate capacitances, shared
// by the evaluation and the operating-point report. Pure arithmetic; the
// callers decide what a result that is not finite means.
#pragma once

#include "device_relations.h"

namespace tarvex::device {

// beta = mu (l / L) Cox.
inline long double currentFactor(long double mu, double width, double length, double cox) {
    return mu * (width / static_cast<long double>(length)) * cox;
}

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

// C of kind m by region, C0 = Cox l / L; `initial` where no row applies or
// the kind is none of the three. A result that is not finite becomes the
// floor 1e-20.
template <typename Bias>
inline long double gateCapacitance(int m, long double c0, const Bias& b, long double initial) {
    const long double floor = kCapacitanceFloor;
    const long double vov = b.vov();
    long double c = initial;
    if (vov > 0 && vov <= b.v1()) {
        c = m == 2 ? 1.5L * c0 : (m == 1 || m == 3) ? floor : initial;
    } else if (vov > 0 && vov > b.v1()) {
        long double s = vov + b.v3();
        long double den = 2 * s - b.v4();
        if ((m == 1 || m == 2) && den == 0) {
            return floor; // the quotient below is not finite: the floor, without dividing
        }
        if (m == 1) {
            long double x = s / den;
            c = 1.5L * c0 * (1 - x * x);
        } else if (m == 2) {
            long double x = (s - b.v4()) / den;
            c = 1.5L * c0 * (1 - x * x);
        } else if (m == 3) {
            c = floor;
        }
    } else if (vov <= -2 * b.ut()) {
        c = m == 3 ? c0 : (m == 1 || m == 2) ? floor : initial;
    } else if (vov <= -b.ut()) {
        c = m == 3 ? -c0 * vov / (2 * b.ut()) : (m == 1 || m == 2) ? floor : initial;
    } else if (vov <= 0) {
        if (m == 1) {
            c = floor;
        } else if (m == 2) {
            c = 1.5L * c0 * (1 + vov / b.ut());
        } else if (m == 3) {
            c = -c0 * vov / (2 * b.ut());
        }
    }
    return isFinite80(c) ? c : floor;
}

} // namespace tarvex::device
