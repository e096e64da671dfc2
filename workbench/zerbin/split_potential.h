// An 80-bit potential as two doubles, `high` (the value rounded to 53 bits)
// and `low` (the rest, at most 11 bits), whose sum at 64-bit precision is
// the value again, bit for bit. The x87 unit loads the two and adds them in
// about half the time of one 80-bit load, which the microcode runs: a
// sweep's solve forms every branch voltage from two potentials, twice.
#pragma once

#include "x87_bit_tests.h"

#include <cstdint>
#include <cstring>

namespace zerbin {

struct SplitPotential {
    double high = 0;
    double low = 0;

    // The value again (+0 for -0: every voltage adds it to an offset or to
    // +0, which gives +0 from either).
    long double join() const {
        long double x;
        asm("fldl %1\n\tfaddl %2" : "=&t"(x) : "m"(high), "m"(low));
        return x;
    }
};

// Whether x splits exactly, by its bits alone: 0, or a normal number from
// 2^-900 to 2^900, whose parts are normal doubles (so that the split raises
// nothing but the precision exception, under any control word a solve runs
// under). The split and the join need 64-bit precision and rounding to
// nearest, which every solve runs at (x87_masks.h).
inline bool splitsExactly(const long double& x) {
    constexpr std::uint32_t kRange = 900;
    const std::uint32_t bits = x87_bits::exponentAndIntegerBit(&x);
    if ((bits & 1u) != 0) { // the integer bit: a normal number, in range?
        return (bits >> 1) - (x87_bits::kExtendedBias - kRange) <= 2 * kRange;
    }
    std::uint64_t mantissa;
    std::memcpy(&mantissa, &x, sizeof mantissa);
    return bits == 0 && mantissa == 0; // not a denormal
}

// In place, through memory, in asm: the compiler might otherwise keep the
// rounded high part in a register at its full precision, or move the parts
// through general registers, which wait for the x87 stores.
inline void splitInto(const long double& x, SplitPotential& parts) {
    asm("fldt %2\n\t"
        "fstl %0\n\t"
        "fsubl %0\n\t"
        "fstpl %1"
        : "=m"(parts.high), "=m"(parts.low)
        : "m"(x));
}

} // namespace zerbin
