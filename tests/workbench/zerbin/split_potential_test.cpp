// The split potentials of a sweep's solve: which 80-bit values the solver
// may split, and that the two doubles give each one back to the last bit.
#include "zerbin/split_potential.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// An 80-bit value from its sign and biased exponent word and its 64 mantissa bits.
long double extended(std::uint16_t signAndExponent, std::uint64_t mantissa) {
    long double x = 0;
    std::memcpy(&x, &mantissa, sizeof mantissa);
    std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &signAndExponent, sizeof signAndExponent);
    return x;
}

bool sameBits(long double a, long double b) {
    return std::memcmp(&a, &b, 10) == 0;
}

constexpr std::uint16_t kBias = 0x3FFF;
constexpr std::uint64_t kIntegerBit = 0x8000000000000000ull;

// Each value with its full 64-bit mantissa (the low 11 bits set, which a
// double cannot hold), from 2^-900 to 2^900 and both signs, splits and
// joins back bit for bit.
TEST(SplitPotentialTest, JoinsBackEveryValueItSplitsToTheLastBit) {
    const std::uint64_t mantissas[] = {
        kIntegerBit,           kIntegerBit | 1,       kIntegerBit | 0x7FF,  kIntegerBit | 0x400,
        0xFFFFFFFFFFFFFFFFull, 0xAAAAAAAAAAAAAAABull, 0xC90FDAA22168C235ull};
    const int exponents[] = {-900, -899, -1, 0, 1, 63, 899, 900};
    for (std::uint16_t sign : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
        for (int e : exponents) {
            for (std::uint64_t m : mantissas) {
                const long double x = extended(static_cast<std::uint16_t>(sign | (kBias + e)), m);
                ASSERT_TRUE(zerbin::splitsExactly(x)) << e << " " << m;
                zerbin::SplitPotential parts;
                zerbin::splitInto(x, parts);
                EXPECT_TRUE(sameBits(parts.join(), x)) << e << " " << std::hex << m;
                volatile double rounded = static_cast<double>(x); // through memory
                EXPECT_EQ(parts.high, rounded);
            }
        }
    }
    zerbin::SplitPotential zero;
    zerbin::splitInto(0.0L, zero);
    EXPECT_TRUE(sameBits(zero.join(), 0.0L));
    // -0 comes back as +0, which every voltage formed from it gives anyway.
    zerbin::SplitPotential minusZero;
    zerbin::splitInto(-0.0L, minusZero);
    EXPECT_TRUE(sameBits(minusZero.join() + 0.0L, -0.0L + 0.0L));
}

// Outside the range, and encodings that are not ordinary numbers, stay
// whole: the solver forms their voltages in 80 bits.
TEST(SplitPotentialTest, LeavesWholeWhatWouldNotComeBackExactly) {
    const struct {
        const char* what;
        long double x;
    } whole[] = {
        {"2^-901", extended(kBias - 901, kIntegerBit)},
        {"-2^901", extended(0x8000 | (kBias + 901), kIntegerBit)},
        {"1e-4000", 1e-4000L},
        {"1e4000", 1e4000L},
        {"an 80-bit denormal", extended(0, 1)},
        {"a pseudo-denormal", extended(0, kIntegerBit)},
        {"an unnormal", extended(kBias, 0x4000000000000000ull)},
        {"infinity", std::numeric_limits<long double>::infinity()},
        {"a quiet NaN", std::numeric_limits<long double>::quiet_NaN()},
        {"a signalling NaN", std::numeric_limits<long double>::signaling_NaN()},
    };
    for (const auto& w : whole) {
        EXPECT_FALSE(zerbin::splitsExactly(w.x)) << w.what;
    }
    EXPECT_TRUE(zerbin::splitsExactly(0.0L));
    EXPECT_TRUE(zerbin::splitsExactly(-0.0L));
}

} // namespace
