// The derived quantities of a transistor model, as the parameter editor and
// the info text show them: bulk potential Ut, zero-bias threshold Vt0 and
// current factor Go, from the device relations in their editor profile
// (298.15 K, 80-bit constants, nothing rounded), with no body effect and no
// scatter. A quantity whose computation fails (division by zero, logarithm of
// a number <= 0, square root of a negative number, overflow, invalid
// operation) is 0 and marked failed; one that comes out as NaN without a
// failure is 0 and not marked.
#pragma once

#include "editor/par_mos.h"

#include <cstdint>
#include <vector>

namespace tarvex {

// The inputs, under the names of the editor value set.
struct PhysicalValues {
    long double d = 0, L = 0, l = 0, Ni = 0, Na = 0, Eox = 0, Wm = 0, Wi = 0, Nox = 0, Xs = 0;
    long double EpsR = 0;
    std::int32_t channel = 0; // 1 = N channel, anything else P channel
};

struct DerivedQuantity {
    long double value = 0;
    bool failed = false;
};

struct DerivedQuantities {
    DerivedQuantity Ut;
    DerivedQuantity Vt0; // before any sign change
    DerivedQuantity Go;
    std::int32_t channel = 0;

    // The threshold as shown: Vt0 for an N channel, -Vt0 otherwise (a zero
    // stays 0, not -0).
    long double shownThreshold() const { return channel == 1 ? Vt0.value : 0 - Vt0.value; }
    // The caption's mode: enhancement when Vt0 >= 0 (before the sign change).
    bool enhancement() const { return Vt0.value >= 0; }
};

DerivedQuantities computeDerivedQuantities(const PhysicalValues& v);

// The current values of the editor value set.
PhysicalValues currentEditorValues(const EditorValueSet& set);

// The fields of a model record (TabV as read, field 17 still Eox); the
// channel is field 0 rounded to the nearest integer, ties to even.
PhysicalValues recordValues(const std::vector<double>& fields);

// Field 0 rounded to the nearest integer (ties to even); 0 when it is not
// a number or lies outside the 32-bit range.
std::int32_t roundedChannel(double field);

} // namespace tarvex
