/*
 * Writes doubles as text in two ways: engineeringText rounds to nine significant digits and picks
 * a scale prefix, shortestText gives the fewest digits that read back as the same value.
 */
#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {
constexpr int kDigits = 9;
constexpr const wchar_t* kPrefixes[] = {L"a", L"f", L"p", L"n", L"u", L"m",
                                        L"",  L"k", L"M", L"G", L"T"};
// Power of ten of the first prefix; each later entry stands for 1000 times more, so this and the
// table change together.
constexpr int kLowestExponent = -18;

std::wstring widen(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}
} // namespace

std::wstring engineeringText(double value, const std::wstring& unit) {
    const std::wstring space = unit.empty() ? L"" : L" ";
    if (value == 0) {
        return L"0" + space + unit;
    }
    if (!std::isfinite(value)) {
        return (std::isnan(value) ? L"nan" : value > 0 ? L"inf" : L"-inf") + space + unit;
    }
    // The decimal exponent as the rounded digits have it (999.9999999 is 1k).
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", kDigits - 1, value);
    const char* e = std::strchr(text, 'e');
    const int exponent = std::atoi(e + 1);
    // Rounds down to a multiple of 3, also below zero: for 4.7e-4 the exponent -4 gives group -6
    // and prefix index 4, so the text is "470 u" plus the unit.
    const int group = (exponent >= 0 ? exponent / 3 : -((-exponent + 2) / 3)) * 3;
    const int prefix = (group - kLowestExponent) / 3;
    if (prefix < 0 || prefix >= static_cast<int>(std::size(kPrefixes))) {
        std::snprintf(text, sizeof text, "%.*g", kDigits, value);
        return widen(text) + space + unit;
    }
    // The mantissa's digits with the point moved by exponent - group places.
    std::string digits;
    for (const char* c = text; c < e; ++c) {
        if (*c >= '0' && *c <= '9') {
            digits += *c;
        }
    }
    // exponent - group is 0 to 2, so one to three of the nine digits stand before the point.
    const std::size_t whole = static_cast<std::size_t>(exponent - group) + 1;
    std::string out = value < 0 ? "-" : "";
    out += digits.substr(0, whole);
    std::string fraction = digits.substr(whole);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        out += "." + fraction;
    }
    return widen(out.c_str()) + space + kPrefixes[prefix] + unit;
}

std::wstring shortestText(double value) {
    char text[40];
    // to_chars writes no terminator; the size passed leaves one place for it.
    auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    return widen(text);
}

} // namespace host
