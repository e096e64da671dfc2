/*
 * Turns one seeded splitmix64 stream into integers, floating-point values and texts for the
 * arguments of a call. Every function takes the generator by reference and advances it, and how
 * many draws it makes can depend on what it drew, so a value depends on the seed, the stream and
 * all draws before it. Adding, removing or reordering a draw therefore changes the later values of
 * the same call. The floating-point functions build on one another: hostileExtended draws from
 * hostileDouble and hostileVoltage, and valueText takes its odd characters from oddText. Apart
 * from constant menus, the generator is the only state.
 */
#include "hostile_values.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace campaign {

// The multiplications bind tighter than the exclusive-or, so seed and stream are spread by
// different odd constants before they meet. Without the `+ 1`, stream 0 would add nothing to the
// state. The first output is thrown away.
Rng::Rng(std::uint64_t seed, std::uint64_t stream)
    : state_(seed * 0x9E3779B97F4A7C15ull ^ (stream + 1) * 0xD1B54A32D192ED03ull) {
    next();
}

// splitmix64: small, fast, and every seed gives a good stream.
std::uint64_t Rng::next() {
    // Only the addition is kept in the state; the mixing below works on a copy. Since the added
    // constant is odd and the sum wraps at 64 bits, the state passes through all 2^64 values
    // before it repeats.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The low 16 bits are the value in both cases. A 9 may go out as 0x00000009 or as 0x5A3C0009, so a
// callee that compares the full 32 bits sees another number.
std::uint32_t narrow(Rng& rng, std::uint16_t value) {
    const std::uint32_t high = rng.chance(50) ? rng.bits32() & 0xFFFF0000u : 0;
    return high | value;
}

// Only the low byte holds the truth value. False can go out as 0xABCDEF00, which is non-zero to a
// callee that tests the whole slot.
std::uint32_t boolean(Rng& rng, bool value) {
    const std::uint32_t high = rng.chance(50) ? rng.bits32() & 0xFFFFFF00u : 0;
    return high | (value ? 1u : 0u);
}

std::uint16_t languageCode(Rng& rng) {
    // Repeated entries are weights: of the 27, 9 stands three times and 12 twice, so they are
    // drawn more often than the rest.
    static const std::uint16_t menu[] = {1,   4,    7,    9,     10,    12,    13, 16, 17,
                                         22,  25,   33,   57,    0,     2,     3,  11, 255,
                                         256, 1024, 9999, 32767, 32768, 65535, 9,  9,  12};
    return rng.pick(menu);
}

// Half of the draws take the default and stay inside the array. With a count of 3 the others give
// 3, 4 to 103, -1 to -3, or a limit of the type. For an empty array even the default's 0 is past
// the end, and the test on count keeps below() from dividing by zero.
std::int32_t index32(Rng& rng, std::int32_t count) {
    switch (rng.below(8)) {
    case 0:
        return count;
    case 1:
        return count + 1 + static_cast<std::int32_t>(rng.below(100));
    case 2:
        return -1 - static_cast<std::int32_t>(rng.below(3));
    case 3:
        return rng.chance(50) ? std::numeric_limits<std::int32_t>::max()
                              : std::numeric_limits<std::int32_t>::min();
    default:
        return count > 0 ? static_cast<std::int32_t>(rng.below(static_cast<std::uint32_t>(count)))
                         : 0;
    }
}

// Three draws in six stay inside. 0xFFFF and 0x8000 are the largest value and the middle of the
// unsigned range, but read as signed they are -1 and the lowest number.
std::uint16_t index16(Rng& rng, std::int32_t count) {
    switch (rng.below(6)) {
    case 0:
        return static_cast<std::uint16_t>(count);
    case 1:
        return static_cast<std::uint16_t>(count + 1 + static_cast<std::int32_t>(rng.below(50)));
    case 2:
        return rng.chance(50) ? 0xFFFF : 0x8000;
    default:
        return count > 0 ? static_cast<std::uint16_t>(rng.below(static_cast<std::uint32_t>(count)))
                         : 0;
    }
}

// The default covers 1 to whole + 2, so with a whole of 10 it gives 1 to 12: mostly too short,
// sometimes exact or roomy. whole must be at least -1, as below() divides by whole + 2.
std::int32_t capacity(Rng& rng, std::int32_t whole) {
    switch (rng.below(9)) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return -1 - static_cast<std::int32_t>(rng.below(1000));
    case 3:
        return std::numeric_limits<std::int32_t>::min();
    case 4:
        return whole + 1; // exact: the text and its zero
    case 5:
        return whole; // one short
    case 6:
        return whole + 2 + static_cast<std::int32_t>(rng.below(64));
    default:
        return 1 + static_cast<std::int32_t>(rng.below(static_cast<std::uint32_t>(whole + 2)));
    }
}

double hostileDouble(Rng& rng) {
    const double inf = std::numeric_limits<double>::infinity();
    static const double menu[] = {0.0,
                                  -0.0,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::signaling_NaN(),
                                  inf,
                                  -inf,
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(),
                                  1e300,
                                  -1e300,
                                  1e-300,
                                  1.0,
                                  -1.0,
                                  2.0,
                                  0.5,
                                  3.0,
                                  65535.5,
                                  4294967296.0,
                                  1e23,
                                  1.45e16,
                                  3.448e-11,
                                  2e-8,
                                  1e-5,
                                  11.7,
                                  50,
                                  150,
                                  -273.15,
                                  -300};
    // One value in ten is 64 random bits, copied and not converted, so any sign, exponent and
    // fraction can turn up, not just those of the menu.
    if (rng.chance(10)) {
        double d;
        std::uint64_t bits = rng.next();
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    return rng.pick(menu);
}

// Two of the six draws reach the default, so a third of the values are voltages. The raw cases
// write the layout by hand: mantissa in bytes 0 to 7, sign and exponent in bytes 8 and 9.
Extended hostileExtended(Rng& rng) {
    Extended e{};
    switch (rng.below(6)) {
    case 0: {
        // A random 80-bit pattern: any exponent, any integer bit.
        std::uint64_t mantissa = rng.next();
        std::uint16_t exponent = static_cast<std::uint16_t>(rng.bits32());
        std::memcpy(e.bytes, &mantissa, 8);
        std::memcpy(e.bytes + 8, &exponent, 2);
        return e;
    }
    case 1: {
        // The encodings without a double: unnormal, pseudo-denormal,
        // pseudo-infinity, pseudo-NaN (integer bit clear).
        static const std::uint16_t exponents[] = {0x3FFF, 0x0000, 0x7FFF, 0xFFFF, 0x4005};
        std::uint64_t mantissa = rng.next() & 0x7FFFFFFFFFFFFFFFull;
        // A zero mantissa is all but impossible to draw at random, yet it separates the
        // pseudo-infinity from the pseudo-NaN when the exponent is 0x7FFF or 0xFFFF.
        if (rng.chance(30)) {
            mantissa = 0;
        }
        std::uint16_t exponent = rng.pick(exponents);
        std::memcpy(e.bytes, &mantissa, 8);
        std::memcpy(e.bytes + 8, &exponent, 2);
        return e;
    }
    case 2:
        e.store(static_cast<long double>(hostileDouble(rng)));
        return e;
    case 3: {
        // These are finite and non-zero in 80 bits but leave the range of a double: 1e4000 becomes
        // infinity there and -1e-4000 becomes zero.
        static const long double menu[] = {std::numeric_limits<long double>::max(),
                                           -std::numeric_limits<long double>::max(),
                                           std::numeric_limits<long double>::denorm_min(),
                                           std::numeric_limits<long double>::min(),
                                           1e4000L,
                                           -1e-4000L};
        e.store(rng.pick(menu));
        return e;
    }
    default:
        e.store(hostileVoltage(rng));
        return e;
    }
}

long double hostileVoltage(Rng& rng) {
    static const long double menu[] = {
        0,   1,   -1,   5,   -5,   0.7,   2,      10,      25,       27,   100,     -100,
        150, 1e3, -1e3, 1e6, 1e30, -1e30, 1e300L, 1e-300L, -273.15L, -300, 1e4000L, 1e-20L};
    if (rng.chance(5)) {
        return static_cast<long double>(hostileDouble(rng));
    }
    long double v = rng.pick(menu);
    // The factor runs from -1 to 1 in steps of 0.001, which gives values between the menu's round
    // ones. A 5 with a draw of 1500 becomes 5 * (1.5 - 1) = 2.5.
    if (rng.chance(40)) {
        v *= static_cast<long double>(rng.below(2001)) / 1000.0L - 1.0L;
    }
    return v;
}

// Each unit is drawn on its own, so a surrogate pair arises only when a high and a low half happen
// to follow each other.
std::wstring oddText(Rng& rng, std::size_t length) {
    static const wchar_t odd[] = {L'D',   L'G',   L'S',   L'B',   L'd',   L';',   L'0',    L'9',
                                  L'-',   L'.',   L',',   L'+',   L' ',   L'\t',  L'\x7F', L'\x01',
                                  0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFE, 0xFFFF, 0xFEFF,  0x200E,
                                  0x202E, 0x2028, 0x00A0, 0x0130, 0x03A3, 0xFF10, L'\xE9', L'e',
                                  L'E',   L'x',   L'%',   L'&'};
    std::wstring text;
    text.reserve(length);
    for (std::size_t k = 0; k < length; ++k) {
        text += rng.pick(odd);
    }
    return text;
}

std::wstring valueText(Rng& rng) {
    static const wchar_t* const menu[] = {L"DGSB;0;0;0;0;0;",
                                          L"dgsb;5;0;10;0;0;",
                                          L"GDBS;100;100;100;100;100;",
                                          L"DGSB;101;-1;5.5;0;0;",
                                          L"DGS;0;0;0;0;0;",
                                          L"DDSB;0;0;0;0;0;",
                                          L"DGSB;0;0;0;",
                                          L";;;;;;;;;;",
                                          L"",
                                          L";",
                                          L"DGSB",
                                          L"DGSB;0;0;0;0;0;extra;more;",
                                          L"DGSB;99999999999999999999;0;0;0;0;",
                                          L"DGSB; 5;+5;05;0x5;1e1;",
                                          L"DGSB;0;0;0;0;0;trailing"};
    std::wstring text = rng.pick(menu);
    if (rng.chance(40)) {
        // An empty text has no position to draw and below(0) would divide by zero. Otherwise the
        // insertion falls before an existing character, not after the last one.
        std::size_t at = text.empty() ? 0 : rng.below(static_cast<std::uint32_t>(text.size()));
        text.insert(at, oddText(rng, 1 + rng.below(12)));
    }
    // This replaces whatever was built above with 0 to 399 odd characters. The earlier draws have
    // still been made.
    if (rng.chance(10)) {
        text = oddText(rng, rng.below(400));
    }
    return text;
}

} // namespace campaign
