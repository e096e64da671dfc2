// The current of a basic element (kind kBasicElementKind) at the voltage V
// across it (terminal 0 minus terminal 1), flowing from terminal 0 to
// terminal 1, as the basic-element library's CalCompo gives it:
//   resistor  i = V / value           (value > 0, else none)
//   leakage   i = value * V           (value >= 0, else none)
//   source    i = (V - value) / 1e-6  (a stiff source of `value` volts)
//   ground    i = 0
// with `value` the element's RDonne[0]. One relation for the library and
// for the solver, which works the linear ones out itself where the library's
// own evaluator would be called: the same arithmetic gives the same bits.
#pragma once

#include "basic_elements.h"

#include <cstdint>

namespace basic_elements {

// Internal resistance of the source element, so that an evaluation at any
// voltage gives a current: i = (V - E) / r. zerbin's Newton holds a source
// ideal (its voltage is E, its current comes from Kirchhoff's law), so this
// resistance never shows in a solution.
constexpr long double kSourceOhms = 1e-6L;

// False for an unknown type, an unusable value or a current that is not finite.
inline bool elementCurrent(std::uint16_t type, double data, long double v, long double& current) {
    const long double value = data;
    switch (static_cast<Type>(type)) {
    case Type::resistor:
        if (!(value > 0)) {
            return false;
        }
        current = v / value;
        break;
    case Type::leakage:
        if (!(value >= 0)) {
            return false;
        }
        current = value * v;
        break;
    case Type::source:
        current = (v - value) / kSourceOhms;
        break;
    case Type::ground:
        current = 0;
        break;
    default:
        return false;
    }
    // Finite exactly when x - x is 0 (an infinity or a NaN gives a NaN):
    // no 80-bit constant to load, as isfinite compares with the largest.
    return current - current == 0;
}

// The types whose current is linear in V: the solver works them out itself.
constexpr bool isLinear(std::uint16_t type) {
    return type == code(Type::resistor) || type == code(Type::leakage);
}

} // namespace basic_elements
