// Error numbers of the plugin's own boundary reports (the working exports'
// numbers stand at their call sites, beside their texts).
#pragma once

namespace tarvex::errors {
constexpr int kException = 100;        // an exception reached an export
constexpr int kBadIndex = 101;         // an index beyond its array, or an empty array
constexpr int kBadCapacity = 102;      // a text buffer of capacity 0 or less, or none
constexpr int kNoParameterBlock = 103; // a component whose RPtr is 0
constexpr int kNoElementRoom = 104;    // fewer than nine elements from the cursor
constexpr int kCounterFull = 105;      // the element-number counter would pass 65535
constexpr int kBadModelNumber = 106;   // a model number outside the database
constexpr int kBadDopingRatio = 107;  // Na/Ni not positive: no bulk potential
constexpr int kNegativeRoot = 108;    // a square root of a negative number in the relations
constexpr int kZeroTimeStep = 109;    // a capacitance current with a time step of 0
constexpr int kNonFinite = 110;       // a relation gave no finite number
constexpr int kNoSymbolForChannel = 111; // a channel type other than 1 or 2 has no symbol
} // namespace tarvex::errors
