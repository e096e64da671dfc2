// The bit tests of the fast path (unguarded_evaluation.h): each tells from
// a value's bits alone, before any x87 instruction touches it, that the
// evaluation cannot raise an invalid-operation, division-by-zero or overflow
// exception with it.
//
// The bounds are generous for any circuit and leave every product, quotient
// and root of the evaluation far inside the 80-bit range (about 2^16383):
// voltages below 2^64, cached relations below 2^1000, the bulk potential
// and the time step at least 2^-1000, doubles finite.
#pragma once

#include "host_records.h"
#include "x87_bit_tests.h"

#include <cstdint>

namespace tarvex::device::screens {

// The caller's control word allows an unguarded evaluation when it selects
// 64-bit precision and rounding to nearest, as the guard does, and masks
// the denormal, underflow and precision exceptions, which ordinary
// arithmetic raises. Bits 8-11: precision and rounding; 1, 4, 5: masks.
constexpr std::uint16_t kUnguardedControlMask = 0x0F32;
constexpr std::uint16_t kUnguardedControl = 0x0332;

inline bool allowsUnguarded(std::uint16_t controlWord) {
    return (controlWord & kUnguardedControlMask) == kUnguardedControl;
}

constexpr std::uint32_t kVoltageLog2Limit = 64;                                  // |x| < 2^64
constexpr std::uint32_t kTimeStepExponentFloor = x87_bits::kExtendedBias - 1000; // |T| >= 2^-1000

// A finite voltage of the x87 unit's own encodings below 2^64.
inline bool isSafeVoltage(const Extended& e) {
    return x87_bits::isOrdinaryBelow<kVoltageLog2Limit>(e.bytes);
}

// A time step that may divide: finite, a normal number with its integer
// bit, at least 2^-1000 in magnitude. Any larger one only makes the
// quotient smaller (a DC solve passes 1e40).
inline bool isSafeTimeStep(const Extended& e) {
    constexpr std::uint32_t kInfinityExponent = 0x7FFF;
    std::uint32_t bits = x87_bits::exponentAndIntegerBit(e.bytes);
    return (bits & 1u) != 0 &&
           bits - 2u * kTimeStepExponentFloor < 2u * (kInfinityExponent - kTimeStepExponentFloor);
}

using x87_bits::isFinite;
using x87_bits::isNonzero;

} // namespace tarvex::device::screens
