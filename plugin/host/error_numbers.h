// Error numbers of the plugin's own boundary reports (the working exports'
// numbers stand at their call sites, beside their texts).
#pragma once

namespace tarvex::errors {
constexpr int kException = 100;          // an exception reached an export
constexpr int kBadIndex = 101;           // an index beyond its array, or an empty array
constexpr int kBadCapacity = 102;        // a text buffer of capacity 0 or less, or none
constexpr int kNoParameterBlock = 103;   // a component whose RPtr is 0
constexpr int kNoElementRoom = 104;      // fewer than nine elements from the cursor
constexpr int kCounterFull = 105;        // the element-number counter would pass 65535
constexpr int kBadModelNumber = 106;     // a model number outside the database
constexpr int kBadDopingRatio = 107;     // Na/Ni not positive: no bulk potential
constexpr int kNegativeRoot = 108;       // a square root of a negative number in the relations
constexpr int kZeroTimeStep = 109;       // a capacitance current with a time step of 0
constexpr int kNonFinite = 110;          // a relation gave no finite number
constexpr int kNoSymbolForChannel = 111; // a channel type other than 1 or 2 has no symbol
// The curve tracer.
constexpr int kNoOwnEntry = 120;        // tarvex.dll missing from the host's library table
constexpr int kNoTracedModel = 121;     // NumEnreg names no record
constexpr int kBadCurrentScale = 122;   // Id Max not a positive finite number
constexpr int kBadVoltageScale = 123;   // Vds Max not a positive finite number
constexpr int kBadGateStep = 124;       // the gate step is no number
constexpr int kIncompleteCircuit = 125; // a trace asked for without a complete test circuit
constexpr int kThreadNotStarted = 126;  // the measurement thread could not be created
constexpr int kNoHelpEntry = 127;       // help asked for without an own table entry
constexpr int kNoEvaluator = 128;       // a branch's library has no CalCompo
constexpr int kNoHostSettings = 129;    // the host's numeric settings lack entries 3 and 5
} // namespace tarvex::errors
