/*
 * Copies the limits out of a parameter block and names those that a point exceeds, skipping any
 * limit of zero.
 */
#include "device_limits.h"

#include "mos/model_slots.h"

#include <cmath>

namespace host {

namespace slot = tarvex::device::slot;

DeviceLimits DeviceLimits::ofBlock(const double* p) {
    return {p[slot::CurrentLimit], p[slot::VoltageLimit], p[slot::PowerLimit], p[slot::GateLimit]};
}

std::wstring DeviceLimits::exceeded(double vds, double vgs, double id) const {
    std::wstring which;
    auto add = [&](bool beyond, const wchar_t* name) {
        if (beyond) {
            which += (which.empty() ? L"" : L"+") + std::wstring(name);
        }
    };
    // Strictly beyond: 10 V at -2 A is 20 W, which a 20 W limit still allows.
    add(power != 0 && std::fabs(vds * id) > power, L"power");
    add(current != 0 && std::fabs(id) > current, L"current");
    // Drain and gate share one name, listed once even if both are exceeded.
    add((voltage != 0 && std::fabs(vds) > voltage) || (gate != 0 && std::fabs(vgs) > gate),
        L"voltage");
    return which;
}

} // namespace host
