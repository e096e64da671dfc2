// The curve tracer's private test circuit: the drain source and the gate
// source of the host's basic-element plugin, the transistor being edited
// (this plugin's own creation and expansion, with the editor's values) and a
// ground, wired so that the measurement thread can number the nodes.
#pragma once

#include "host_records.h"

#include <cstdint>

namespace tarvex::tracer {

// Element indices in TestRc.
constexpr int kDrainSource = 0;     // the drain source; element 1 is its series resistance
constexpr int kGateSource = 2;      // the gate source; element 3 is its series resistance
constexpr int kFirstTransistor = 4; // the transistor's nine elements, 4 to 12
constexpr int kGround = 13;

enum class Construction {
    Stopped,    // a step failed (its text, if any, went to the host)
    Incomplete, // wired, but a library was missing from the table: not traceable
    Complete,   // all four components built and wired
};

// Rebuilds TestAc, TestRc and ParTest from empty counters (run by every
// activation of the tracer window while no trace runs).
Construction buildTestCircuit();

// The wiring of the sources, the ground and the transistor's pins; the
// N-channel table when slot 0 of the block is exactly 1. Exposed for tests.
void wireTestCircuit(RComposant* elements, const double* parTest, std::uint32_t transistorKind);

} // namespace tarvex::tracer
