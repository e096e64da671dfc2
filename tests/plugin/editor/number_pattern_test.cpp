// The fixed patterns "0.00e+00" (editor value fields) and "0.00e-0", with
// either decimal separator, and the separator of the system locale.
#include "unit_environment.h"

#include "editor/number_pattern.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace texts_test {

std::wstring withSystemSeparator(std::wstring text) {
    for (wchar_t& c : text) {
        if (c == L'.') {
            c = tarvex::systemDecimalSeparator();
        }
    }
    return text;
}

namespace {

using tarvex::ExponentStyle;
using tarvex::formatScientific;

struct PatternCase {
    long double value;
    const wchar_t* signedTwoDigits; // "0.00e+00"
    const wchar_t* minusOneDigit;   // "0.00e-0"
};

TEST(NumberPattern, MantissaTwoDecimalsExponentByStyle) {
    const PatternCase cases[] = {
        {0, L"0.00e+00", L"0.00e0"},
        {-0.0L, L"0.00e+00", L"0.00e0"},
        {1, L"1.00e+00", L"1.00e0"},
        {5e-8, L"5.00e-08", L"5.00e-8"},
        {1.5e-4, L"1.50e-04", L"1.50e-4"}, // between 1e-4 and 1e-3: exponent -04
        {0.345, L"3.45e-01", L"3.45e-1"},  // between 0.1 and 1: exponent -1
        {1234, L"1.23e+03", L"1.23e3"},    // between 1000 and 10000: 3 without sign
        {-0.000345L, L"-3.45e-04", L"-3.45e-4"},
        {9.996e3L, L"1.00e+04", L"1.00e4"}, // the mantissa's carry moves the exponent
        {1.456e22L, L"1.46e+22", L"1.46e22"},
        {1e100L, L"1.00e+100", L"1.00e100"}, // more digits when needed
        {2.5e-300L, L"2.50e-300", L"2.50e-300"},
        {1e4000L, L"1.00e+4000", L"1.00e4000"}, // beyond the range of a double
    };
    for (const PatternCase& c : cases) {
        EXPECT_EQ(formatScientific(c.value, L'.', ExponentStyle::SignedTwoDigits),
                  c.signedTwoDigits);
        EXPECT_EQ(formatScientific(c.value, L'.', ExponentStyle::MinusOneDigit), c.minusOneDigit);
    }
}

TEST(NumberPattern, SeparatorIsTheGivenOne) {
    EXPECT_EQ(formatScientific(1.5e-4L, L',', ExponentStyle::SignedTwoDigits), L"1,50e-04");
    EXPECT_EQ(formatScientific(-2.25e7L, L',', ExponentStyle::MinusOneDigit), L"-2,25e7");
}

TEST(NumberPattern, NonFiniteValuesHaveWords) {
    EXPECT_EQ(formatScientific(NAN, L'.'), L"NAN");
    EXPECT_EQ(formatScientific(INFINITY, L'.'), L"INF");
    EXPECT_EQ(formatScientific(-INFINITY, L'.'), L"-INF");
}

// Run twice by ctest: with LC_ALL=en_US.UTF-8 and with LC_ALL=fr_FR.UTF-8.
TEST(NumberPattern, SeparatorFollowsTheLocale) {
    const char* locale = std::getenv("LC_ALL");
    std::string name = locale != nullptr ? locale : "";
    if (name.rfind("fr_FR", 0) == 0) {
        EXPECT_EQ(tarvex::systemDecimalSeparator(), L',');
        EXPECT_EQ(tarvex::formatEditorValue(5e-8L), L"5,00e-08");
    } else if (name.rfind("en_US", 0) == 0) {
        EXPECT_EQ(tarvex::systemDecimalSeparator(), L'.');
        EXPECT_EQ(tarvex::formatEditorValue(5e-8L), L"5.00e-08");
    } else {
        GTEST_SKIP() << "LC_ALL names neither fr_FR nor en_US";
    }
}

} // namespace
} // namespace texts_test
