#include "spice_number.h"

#include "lower_case.h"
#include "masked_arithmetic.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

namespace host {

namespace {

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The length of the decimal mantissa and exponent at the start of t, or 0.
std::size_t mantissaLength(const std::wstring& t) {
    std::size_t at = 0;
    if (at < t.size() && (t[at] == L'+' || t[at] == L'-')) {
        ++at;
    }
    std::size_t digits = 0;
    for (; at < t.size() && isDigit(t[at]); ++at) {
        ++digits;
    }
    if (at < t.size() && t[at] == L'.') {
        ++at;
        for (; at < t.size() && isDigit(t[at]); ++at) {
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    // An exponent only when digits follow; "1e" is 1 with the unit "e".
    if (at < t.size() && t[at] == L'e') {
        std::size_t e = at + 1;
        if (e < t.size() && (t[e] == L'+' || t[e] == L'-')) {
            ++e;
        }
        if (e < t.size() && isDigit(t[e])) {
            for (at = e; at < t.size() && isDigit(t[at]); ++at) {
            }
        }
    }
    return at;
}

double scaleOf(const std::wstring& suffix) {
    if (suffix.rfind(L"meg", 0) == 0) {
        return 1e6;
    }
    if (suffix.rfind(L"mil", 0) == 0) {
        return 25.4e-6;
    }
    switch (suffix.empty() ? L'\0' : suffix[0]) {
    case L'a':
        return 1e-18;
    case L'f':
        return 1e-15;
    case L'p':
        return 1e-12;
    case L'n':
        return 1e-9;
    case L'u':
        return 1e-6;
    case L'm':
        return 1e-3;
    case L'k':
        return 1e3;
    case L'g':
        return 1e9;
    case L't':
        return 1e12;
    default:
        return 1;
    }
}

} // namespace

SpiceNumber readSpiceNumber(const std::wstring& text) {
    const std::wstring t = lower(text);
    const std::size_t length = mantissaLength(t);
    if (length == 0) {
        return {};
    }
    const std::wstring suffix = t.substr(length);
    for (wchar_t c : suffix) {
        if (!(c >= L'a' && c <= L'z')) {
            return {}; // "1.2.3", "5k!", "0x10": not a number
        }
    }
    // The host runs with overflow trapping on: the arithmetic on a value
    // from outside runs masked and is judged by its result.
    volatile double mantissa = 0, value = 0;
    {
        MaskedArithmetic guard;
        mantissa = std::wcstod(t.substr(0, length).c_str(), nullptr);
        value = mantissa * scaleOf(suffix);
    }
    if (!std::isfinite(mantissa) || !std::isfinite(value)) {
        return {SpiceNumber::Status::OutOfRange, 0};
    }
    return {SpiceNumber::Status::Ok, value};
}

} // namespace host
