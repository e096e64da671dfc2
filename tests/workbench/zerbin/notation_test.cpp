// The host notation of FloatToStrQorv and StrQorvToFloat, at the boundary.
#include "support/guarded_memory.h"
#include "zerbin_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zerbin_tests {
namespace {

// Each test runs against its own Zerbin. The format helper hands it a buffer of exactly the
// capacity it announces, so an overrun falls outside the buffer.
class NotationTest : public ::testing::Test {
  protected:
    std::wstring format(long double v, int capacity = 5000) {
        testing_support::GuardedText text(capacity, L'#');
        zerbin.floatToStrQorv(v, text.data(), capacity);
        // The length is bounded by the capacity, so a text left without its terminator is still
        // read within the buffer.
        return std::wstring(text.data(), wcsnlen(text.data(), static_cast<std::size_t>(capacity)));
    }
    Zerbin zerbin;
};

struct Written {
    long double value;
    const wchar_t* text;
};

TEST_F(NotationTest, WritesEngineeringNotationWithPrefixes) {
    // Six significant digits are kept and the prefix is chosen after rounding: 999.9994 stays
    // 999.999, but 999.9996 rounds to 1000 and becomes 1k. Prefixes run from f to T; 9.99e-16 and
    // 2e15 fall outside them and take scientific notation. Negative zero loses its sign.
    const Written cases[] = {
        {0, L"0"},
        {-0.0L, L"0"},
        {1, L"1"},
        {100, L"100"},
        {4700, L"4.7k"},
        {-2.2e-6L, L"-2.2u"},
        {1.5e-3L, L"1.5m"},
        {0.1L, L"100m"},
        {999.9994L, L"999.999"},
        {999.9996L, L"1k"},
        {123456789, L"123.457M"},
        {1e-15L, L"1f"},
        {3.3e-12L, L"3.3p"},
        {47e-9L, L"47n"},
        {2.5e9L, L"2.5G"},
        {999.999e12L, L"999.999T"},
        {1.5e-18L, L"1.5e-18"},
        {9.99e-16L, L"9.99e-16"},
        {2e15L, L"2e+15"},
        {-1e30L, L"-1e+30"},
        {1e-20L, L"1e-20"},
        {1.234567e100L, L"1.23457e+100"},
        {std::numeric_limits<long double>::quiet_NaN(), L"NaN"},
        {std::numeric_limits<long double>::infinity(), L"Inf"},
        {-std::numeric_limits<long double>::infinity(), L"-Inf"},
    };
    for (const Written& c : cases) {
        EXPECT_EQ(format(c.value), c.text) << static_cast<double>(c.value);
    }
}

TEST_F(NotationTest, NeverWritesBeyondTheCapacity) {
    // A capacity counts the terminator: four characters hold "123" and the terminator out of
    // "123.457M", and one holds the terminator alone.
    EXPECT_EQ(format(123456789, 4), L"123");
    EXPECT_EQ(format(-2.2e-6L, 1), L"");
    // With a capacity of zero or less not even the terminator may be written, so the fill
    // character must survive. The null buffer with a positive capacity must simply be left alone.
    testing_support::GuardedText none(1, L'#');
    zerbin.floatToStrQorv(4700, none.data(), 0);
    EXPECT_EQ(none.data()[0], L'#');
    zerbin.floatToStrQorv(4700, none.data(), -3);
    EXPECT_EQ(none.data()[0], L'#');
    zerbin.floatToStrQorv(4700, nullptr, 100);
}

struct Read {
    const wchar_t* text;
    long double value;
};

TEST_F(NotationTest, ReadsPrefixesPlainAndScientificNumbers) {
    // A comma serves as the decimal separator too, and blanks or tabs may surround the number.
    // Case matters between m (1e-3) and M (1e6), while k and K mean the same.
    const Read cases[] = {
        {L"0", 0},
        {L"4.7k", 4700},
        {L"4,7k", 4700},
        {L"1.5m", 1.5e-3L},
        {L"1.5M", 1.5e6L},
        {L"-2.2u", -2.2e-6L},
        {L"2.2\u00B5", 2.2e-6L},
        {L"+100", 100},
        {L"3p", 3e-12L},
        {L"10n", 10e-9L},
        {L"1f", 1e-15L},
        {L"2G", 2e9L},
        {L"7T", 7e12L},
        {L"1K", 1000},
        {L" 12.5 ", 12.5L},
        {L"\t-3\t", -3},
        {L".5", 0.5L},
        {L"5.", 5},
        {L"1e-20", 1e-20L},
        {L"1E30", 1e30L},
        {L"2e+15", 2e15L},
        {L"-1.5e-18", -1.5e-18L},
        {L"0,001", 1e-3L},
        {L"123.457M", 123.457e6L},
        {L"Inf", std::numeric_limits<long double>::infinity()},
        {L"-inf", -std::numeric_limits<long double>::infinity()},
    };
    for (const Read& c : cases) {
        long double v = zerbin.strQorvToFloat(c.text);
        std::string text(c.text, c.text + wcslen(c.text));
        // For zero and the infinities the ratio below would be 0/0 or inf/inf, a NaN, so they are
        // compared directly.
        if (c.value == 0 || std::isinf(c.value)) {
            EXPECT_EQ(v, c.value) << text;
        } else {
            // The error is relative because the values span 1e-20 to 1e30, where no single
            // absolute tolerance would fit.
            EXPECT_NEAR(static_cast<double>(v / c.value), 1.0, 1e-15) << text;
        }
    }
    // These two must be exact. A parse of 0.1 that went through double would differ from 0.1L in
    // the low mantissa bits.
    EXPECT_EQ(zerbin.strQorvToFloat(L"4.7k"), 4700.0L);
    EXPECT_EQ(zerbin.strQorvToFloat(L"0.1"), 0.1L);
}

TEST_F(NotationTest, ReadsGarbageAsNaN) {
    // The whole text must be one number with at most one prefix: a prefix or sign alone, an
    // exponent without digits, a unit after the prefix and an exponent combined with a prefix are
    // all refused.
    const wchar_t* cases[] = {L"",      L"   ",  L"abc", L"1.2.3", L"1,2.3", L"1e",
                              L"1e+",   L"k",    L"-",   L".",     L"1 2",   L"4.7kOhm",
                              L"1.5mV", L"1e3k", L"--1", L"0x10",  L"NaN",   L"1kk"};
    for (const wchar_t* text : cases) {
        EXPECT_TRUE(std::isnan(zerbin.strQorvToFloat(text)))
            << std::string(text, text + wcslen(text));
    }
    EXPECT_TRUE(std::isnan(zerbin.strQorvToFloat(nullptr)));
}

TEST_F(NotationTest, RoundTripsWithinSixSignificantDigits) {
    // Some values round up into a new leading digit: 999999.6 becomes 1M and 4.99999949e-12
    // becomes 5p.
    const long double values[] = {1,
                                  -1,
                                  3.14159265358979L,
                                  2.718281828e-7L,
                                  6.02214076e23L,
                                  -1.602176634e-19L,
                                  999999.6L,
                                  1e-300L,
                                  1e300L,
                                  0.000123456789L,
                                  4.99999949e-12L,
                                  123456.5L};
    for (long double v : values) {
        std::wstring text = format(v);
        long double back = zerbin.strQorvToFloat(text.c_str());
        // Rounding to six digits errs by at most half a unit of the sixth digit, which weighs most
        // at a leading 1: 0.000005 / 1 = 5e-6. The small excess leaves room for the arithmetic of
        // the comparison.
        EXPECT_LE(std::fabs(static_cast<double>((back - v) / v)), 5.0000001e-6)
            << std::string(text.begin(), text.end());
        // Writing what was read gives the same text again.
        EXPECT_EQ(format(back), text);
    }
}

} // namespace
} // namespace zerbin_tests
