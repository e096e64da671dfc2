// Bit tests that tell, before any x87 instruction touches a value, that the
// evaluation cannot raise an invalid-operation, division-by-zero or overflow
// exception with it. An evaluation whose inputs all pass may run under the
// caller's control word even when that word unmasks those three (a
// Pascal-family host's does): changing the exception masks with fldcw costs
// far more than the whole evaluation. Inputs that fail a test go the guarded
// way, which computes the same bits.
//
// The bounds are generous for any circuit and leave every product, quotient
// and root of the evaluation far inside the 80-bit range (about 2^16383):
// voltages below 2^64, kept relations below 2^1000, the bulk potential
// above 2^-1000, doubles finite.
#pragma once

#include "host_records.h"

#include <cstdint>
#include <cstring>

namespace tarvex::device::screening {

// The caller's control word suits an evaluation in place when it selects
// 64-bit precision and rounding to nearest, as the guard does, and masks
// the denormal, underflow and precision exceptions, which ordinary
// arithmetic raises. Bits 8-11: precision and rounding; 1, 4, 5: masks.
constexpr std::uint16_t kInPlaceControlMask = 0x0F32;
constexpr std::uint16_t kInPlaceControl = 0x0332;

inline bool controlWordSuits(std::uint16_t controlWord) {
    return (controlWord & kInPlaceControlMask) == kInPlaceControl;
}

constexpr unsigned kExtendedBias = 0x3FFF;
constexpr unsigned kVoltageExponentLimit = kExtendedBias + 64;    // |x| < 2^64
constexpr unsigned kTimeStepExponentFloor = kExtendedBias - 1000; // |T| >= 2^-1000

inline unsigned exponentOf(const Extended& e) {
    std::uint16_t top;
    std::memcpy(&top, e.bytes + 8, sizeof top);
    return top & 0x7FFFu;
}

// A finite voltage of the x87 unit's own encodings (zero, a denormal, or a
// normal number with its integer bit) below 2^64. Pseudo-denormals and
// unnormals, which an x87 unit refuses as operands, do not pass.
inline bool isModerate(const Extended& e) {
    unsigned exponent = exponentOf(e);
    bool integerBit = (e.bytes[7] & 0x80u) != 0;
    return exponent < kVoltageExponentLimit && integerBit == (exponent != 0);
}

// A time step that may divide: moderate and at least 2^-1000 in magnitude.
inline bool isUsableDivisor(const Extended& e) {
    return isModerate(e) && exponentOf(e) >= kTimeStepExponentFloor;
}

inline std::uint32_t highWord(const double& x) {
    std::uint32_t words[2];
    std::memcpy(words, &x, sizeof words);
    return words[1];
}

// Finite: neither an infinity nor a NaN (a signalling NaN traps when loaded).
inline bool isFinite(const double& x) {
    return (highWord(x) & 0x7FF00000u) != 0x7FF00000u;
}

// Neither +0 nor -0, by its bits.
inline bool isNonzero(const double& x) {
    std::uint32_t words[2];
    std::memcpy(words, &x, sizeof words);
    return (words[0] | (words[1] & 0x7FFFFFFFu)) != 0;
}

} // namespace tarvex::device::screening
