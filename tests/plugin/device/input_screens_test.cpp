// The bit tests that let an evaluation run under a host's control word, at
// the edges of what they pass.
#include "device/fast_path/input_screens.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using tarvex::device::screens::isSafeTimeStep;
using tarvex::device::screens::isSafeVoltage;

// An 80-bit value from its sign and exponent word and its 64-bit mantissa
// (the integer bit on top).
Extended bitsOf(std::uint16_t signExponent, std::uint64_t mantissa) {
    Extended e{};
    std::memcpy(e.bytes, &mantissa, 8);
    std::memcpy(e.bytes + 8, &signExponent, 2);
    return e;
}

constexpr std::uint64_t kIntegerBit = 0x8000000000000000ull;
constexpr std::uint16_t kBias = 0x3FFF;
constexpr std::uint16_t kNegative = 0x8000;

struct ScreenCase {
    const char* what;
    Extended value;
    bool voltage;  // a voltage below 2^64 of the unit's own encodings
    bool timeStep; // a time step of at least 2^-1000, finite
};

const ScreenCase kCases[] = {
    {"+0", bitsOf(0, 0), true, false},
    {"-0", bitsOf(kNegative, 0), true, false},
    {"a denormal", bitsOf(0, 0x123), true, false},
    {"a pseudo-denormal", bitsOf(0, kIntegerBit), false, false},
    {"the smallest normal", bitsOf(1, kIntegerBit), true, false},
    {"2^-1000", bitsOf(kBias - 1000, kIntegerBit), true, true},
    {"just below 2^-1000", bitsOf(kBias - 1001, ~0ull), true, false},
    {"1", bitsOf(kBias, kIntegerBit), true, true},
    {"-1", bitsOf(kNegative | kBias, kIntegerBit), true, true},
    {"an unnormal (1 without its integer bit)", bitsOf(kBias, kIntegerBit >> 1), false, false},
    {"just below 2^64", bitsOf(kBias + 63, ~0ull), true, true},
    {"2^64", bitsOf(kBias + 64, kIntegerBit), false, true},
    {"-2^64", bitsOf(kNegative | (kBias + 64), kIntegerBit), false, true},
    {"the largest finite", bitsOf(0x7FFE, ~0ull), false, true},
    {"infinity", bitsOf(0x7FFF, kIntegerBit), false, false},
    {"a quiet NaN", bitsOf(0x7FFF, 0xC000000000000000ull), false, false},
    {"a signalling NaN", bitsOf(0xFFFF, kIntegerBit | 1), false, false},
};

TEST(Screens, PassWhatTheEvaluationCanComputeWithAndNothingElse) {
    for (const ScreenCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isSafeVoltage(c.value), c.voltage);
        EXPECT_EQ(isSafeTimeStep(c.value), c.timeStep);
    }
}

} // namespace
