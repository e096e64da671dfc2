// Tests of floating-point values by their bits alone, for code that runs
// under a caller's control word with invalid operation, division by zero
// and overflow unmasked: a value that passes is known, before any x87
// instruction loads it, not to be a NaN (a signalling one traps as it is
// loaded), an infinity, an encoding the unit refuses, or large enough for
// the arithmetic that follows to overflow.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace x87_bits {

constexpr std::uint32_t kExtendedBias = 0x3FFF;
constexpr std::uint32_t kDoubleBias = 0x3FF;

// The 15 exponent bits of an 80-bit value in memory (its first ten bytes,
// as Extended and long double lie) and the integer bit below them.
inline std::uint32_t exponentAndIntegerBit(const void* tenBytes) {
    std::uint32_t top; // bytes 6 to 9: sign, exponent, then the top 16 mantissa bits
    std::memcpy(&top, static_cast<const unsigned char*>(tenBytes) + 6, sizeof top);
    return (top >> 15) & 0xFFFFu;
}

// The 15 exponent bits of an 80-bit value in memory, biased (0x7FFF for an
// infinity or a NaN).
inline std::uint32_t extendedExponentOf(const void* tenBytes) {
    std::uint16_t top; // bytes 8 and 9: sign and exponent
    std::memcpy(&top, static_cast<const unsigned char*>(tenBytes) + 8, sizeof top);
    return top & 0x7FFFu;
}

// An 80-bit value of the x87 unit's own encodings (zero, a denormal, or a
// normal number with its integer bit) below 2^Log2Bound in magnitude.
// Pseudo-denormals and unnormals, which the unit refuses as operands, and
// infinities and NaNs do not pass.
template <std::uint32_t Log2Bound> inline bool isOrdinaryBelow(const void* tenBytes) {
    static_assert(Log2Bound >= 1 && Log2Bound < 0x4000);
    constexpr std::uint32_t kExponentLimit = kExtendedBias + Log2Bound;
    const std::uint32_t bits = exponentAndIntegerBit(tenBytes);
    // 0: exponent 0 without the integer bit; otherwise odd (the integer bit)
    // with an exponent from 1 (bits 3) up to the limit. Rotated right by one
    // bit, bits - 3 is below the limit less 1 exactly for those odd ones
    // (an even one turns into a number above 2^31).
    return bits == 0 || std::rotr(bits - 3u, 1) < kExponentLimit - 1u;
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

// Finite: neither an infinity nor a NaN.
inline bool isFinite(const double& x) {
    return (highWord(x) & 0x7FF00000u) != 0x7FF00000u;
}

// Neither +0 nor -0.
inline bool isNonzero(const double& x) {
    return (lowWord(x) | (highWord(x) & 0x7FFFFFFFu)) != 0;
}

// The 11 exponent bits of a double, biased.
inline std::uint32_t exponentOf(const double& x) {
    return (highWord(x) >> 20) & 0x7FFu;
}

// A finite double below 2^Log2Bound in magnitude.
template <std::uint32_t Log2Bound> inline bool isBelow(const double& x) {
    static_assert(Log2Bound >= 1 && Log2Bound <= 1024);
    return exponentOf(x) < kDoubleBias + Log2Bound;
}

} // namespace x87_bits
