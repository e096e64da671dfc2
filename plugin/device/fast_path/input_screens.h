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

#include <bit>
#include <cstdint>
#include <cstring>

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

constexpr std::uint32_t kExtendedBias = 0x3FFF;
constexpr std::uint32_t kVoltageExponentLimit = kExtendedBias + 64;    // |x| < 2^64
constexpr std::uint32_t kTimeStepExponentFloor = kExtendedBias - 1000; // |T| >= 2^-1000

// The 15 exponent bits of an 80-bit value and its integer bit below them.
inline std::uint32_t exponentAndIntegerBit(const Extended& e) {
    std::uint32_t top; // bytes 6 to 9: sign, exponent, then the top 16 mantissa bits
    std::memcpy(&top, e.bytes + 6, sizeof top);
    return (top >> 15) & 0xFFFFu;
}

// A finite voltage of the x87 unit's own encodings (zero, a denormal, or a
// normal number with its integer bit) below 2^64. Pseudo-denormals and
// unnormals, which an x87 unit refuses as operands, do not pass.
inline bool isSafeVoltage(const Extended& e) {
    std::uint32_t bits = exponentAndIntegerBit(e);
    // 0: exponent 0 without the integer bit; otherwise odd (the integer bit)
    // with an exponent from 1 (bits 3) up to the limit. Rotated right by one
    // bit, bits - 3 is below the limit less 1 exactly for those odd ones
    // (an even one turns into a number above 2^31).
    return bits == 0 || std::rotr(bits - 3u, 1) < kVoltageExponentLimit - 1u;
}

// A time step that may divide: finite, a normal number with its integer
// bit, at least 2^-1000 in magnitude. Any larger one only makes the
// quotient smaller (a DC solve passes 1e40).
inline bool isSafeTimeStep(const Extended& e) {
    constexpr std::uint32_t kInfinityExponent = 0x7FFF;
    std::uint32_t bits = exponentAndIntegerBit(e);
    return (bits & 1u) != 0 &&
           bits - 2u * kTimeStepExponentFloor < 2u * (kInfinityExponent - kTimeStepExponentFloor);
}

inline std::uint32_t highWord(const double& x) {
    std::uint32_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&x) + 4, sizeof word);
    return word;
}

inline std::uint32_t lowWord(const double& x) {
    std::uint32_t word;
    std::memcpy(&word, &x, sizeof word);
    return word;
}

// Finite: neither an infinity nor a NaN (a signalling NaN traps when loaded).
inline bool isFinite(const double& x) {
    return (highWord(x) & 0x7FF00000u) != 0x7FF00000u;
}

// Neither +0 nor -0, by its bits.
inline bool isNonzero(const double& x) {
    return (lowWord(x) | (highWord(x) & 0x7FFFFFFFu)) != 0;
}

} // namespace tarvex::device::screens
