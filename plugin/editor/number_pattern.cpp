/*
 * Writes a number as a two-decimal mantissa and an exponent, by letting printf round it and then
 * replacing the point and rebuilding the exponent in the requested style.
 */
#include "editor/number_pattern.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarvex {

namespace {

std::wstring exponentText(long exponent, ExponentStyle style) {
    std::wstring digits = std::to_wstring(exponent < 0 ? -exponent : exponent);
    if (style == ExponentStyle::SignedTwoDigits) {
        // 4 becomes "04", while a longer exponent such as 123 keeps all its digits.
        if (digits.size() < 2) {
            digits.insert(0, 1, L'0');
        }
        return (exponent < 0 ? L"-" : L"+") + digits;
    }
    return (exponent < 0 ? L"-" : L"") + digits;
}

} // namespace

std::wstring formatScientific(long double value, wchar_t separator, ExponentStyle style) {
    if (std::isnan(value)) {
        return L"NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? L"-INF" : L"INF";
    }
    if (value == 0) {
        value = 0; // no "-0.00"
    }
    // printf rounds the mantissa correctly, carries included (9.995e3 -> 1.00e4).
    char text[64];
    std::snprintf(text, sizeof text, "%.2Le", value);
    const char* e = text;
    // Splits "1.50e-04" at the 'e': the mantissa is copied up to there, the exponent is parsed
    // after it.
    while (*e != '\0' && *e != 'e') {
        ++e;
    }
    std::wstring result;
    for (const char* c = text; c != e; ++c) {
        result += *c == '.' ? separator : static_cast<wchar_t>(*c);
    }
    long exponent = *e == 'e' ? std::strtol(e + 1, nullptr, 10) : 0;
    return result + L"e" + exponentText(exponent, style);
}

wchar_t systemDecimalSeparator() {
    wchar_t text[8] = {};
    // The returned length includes the terminating null, so 1 means an empty separator and 0 a
    // failed call.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8) <= 1) {
        return L'.';
    }
    return text[0];
}

std::wstring formatEditorValue(long double value) {
    return formatScientific(value, systemDecimalSeparator(), ExponentStyle::SignedTwoDigits);
}

} // namespace tarvex
