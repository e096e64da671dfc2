// The physical slots of the transistor the device tests share (an N-channel
// enhancement model whose relations reference_values.py works out): doping,
// work functions, geometry, permittivity, series resistances, oxide charge
// and Vx. Slot 17 (Eox or Cox), the element values 7 to 9 and the limits 12
// to 16, 24 and 25 are 0: each suite fills in what it needs.
#pragma once

#include <vector>

namespace testing_support {

inline std::vector<double> referenceModel() {
    std::vector<double> v(26, 0.0);
    v[0] = 1;        // N channel
    v[1] = 1e22;     // Na
    v[2] = 1.792;    // Wi
    v[3] = 1e-5;     // l
    v[4] = 5e-8;     // d
    v[5] = 2e-6;     // L
    v[6] = 11.7;     // EpsR
    v[10] = 5;       // Rs
    v[11] = 7;       // Rd
    v[19] = 6.56;    // Wm
    v[20] = 6.48;    // Xs
    v[21] = 1e14;    // Nox
    v[22] = 1.45e16; // Ni
    v[23] = 50;      // Vx
    return v;
}

} // namespace testing_support
