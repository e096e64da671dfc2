#include "notation.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <limits>

namespace zerbin {

namespace {

constexpr int kSignificantDigits = 6;
constexpr int kLowestPrefixExponent = -15;
constexpr int kHighestPrefixExponent = 12;

struct Prefix {
    wchar_t letter;
    int exponent;
};
// Letters written, in exponent order (index = (exponent + 15) / 3).
constexpr wchar_t kPrefixLetters[] = {L'f', L'p', L'n', L'u', L'm', L'\0', L'k', L'M', L'G', L'T'};
// Letters read.
constexpr Prefix kReadPrefixes[] = {{L'f', -15},     {L'p', -12},     {L'n', -9}, {L'u', -6},
                                    {L'\u00B5', -6}, {L'\u03BC', -6}, {L'm', -3}, {L'k', 3},
                                    {L'K', 3},       {L'M', 6},       {L'G', 9},  {L'T', 12}};

int floorDiv3(int e) {
    return e >= 0 ? e / 3 : -((-e + 2) / 3);
}

// The value rounded to 6 significant digits: its digits (trailing zeros
// removed, at least one) and the decimal exponent of the first digit.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

Decimal roundToDigits(long double value) {
    // The C library's conversion rounds correctly; its decimal point may be
    // the locale's, so only digits and the exponent are taken from it.
    char text[64];
    __mingw_snprintf(text, sizeof text, "%.*Le", kSignificantDigits - 1, value);
    Decimal d;
    const char* p = text;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p) {
        if (*p >= '0' && *p <= '9') {
            d.digits += *p;
        }
    }
    if (*p != '\0') {
        d.exponent = std::atoi(p + 1);
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
    }
    return d;
}

std::wstring widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Digits with the decimal point after `integerDigits` of them (zero-padded).
std::string placePoint(std::string digits, std::size_t integerDigits) {
    if (digits.size() < integerDigits) {
        digits.append(integerDigits - digits.size(), '0');
    }
    if (digits.size() == integerDigits) {
        return digits;
    }
    return digits.substr(0, integerDigits) + '.' + digits.substr(integerDigits);
}

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\u00A0';
}

bool matchesInf(const wchar_t*& p) {
    const wchar_t* q = p;
    for (char c : {'i', 'n', 'f'}) {
        if (std::towlower(*q) != static_cast<wchar_t>(c)) {
            return false;
        }
        ++q;
    }
    p = q;
    return true;
}

// Powers of ten up to 1e27 are exact in 80 bits (5^27 < 2^64).
long double powerOfTen(int k) {
    long double p = 1;
    for (int n = 0; n < k; ++n) {
        p *= 10;
    }
    return p;
}

long double scale(long double mantissa, int exponent) {
    // Steps by exact powers keep the rounding to one or two for common cases.
    constexpr int kStep = 27;
    while (exponent < -kStep && mantissa != 0) {
        mantissa /= powerOfTen(kStep);
        exponent += kStep;
    }
    while (exponent > kStep && !std::isinf(mantissa)) {
        mantissa *= powerOfTen(kStep);
        exponent -= kStep;
    }
    return exponent >= 0 ? mantissa * powerOfTen(exponent) : mantissa / powerOfTen(-exponent);
}

// The digits of a decimal number at p, with one separator (. or ,) at
// most. Up to 19 significant digits are kept exactly; later ones only move
// the exponent (their weight is below the precision of the result). False
// when there is no digit.
bool readDigits(const wchar_t*& p, std::uint64_t& mantissa, int& exponent) {
    int keptDigits = 0;
    bool sawDigit = false, sawSeparator = false;
    for (;; ++p) {
        if (*p >= L'0' && *p <= L'9') {
            sawDigit = true;
            if (keptDigits < 19) {
                if (mantissa != 0 || *p != L'0') {
                    ++keptDigits;
                }
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - L'0');
                exponent -= sawSeparator ? 1 : 0;
            } else {
                exponent += sawSeparator ? 0 : 1;
            }
        } else if ((*p == L'.' || *p == L',') && !sawSeparator) {
            sawSeparator = true;
        } else {
            return sawDigit;
        }
    }
}

// After the digits: a written exponent (e or E, a sign, digits) or a
// prefix letter, added to `exponent`; false on an e without digits.
bool readScale(const wchar_t*& p, int& exponent) {
    if (*p == L'e' || *p == L'E') {
        ++p;
        bool negativeExponent = false;
        if (*p == L'+' || *p == L'-') {
            negativeExponent = *p == L'-';
            ++p;
        }
        if (*p < L'0' || *p > L'9') {
            return false;
        }
        int written = 0;
        for (; *p >= L'0' && *p <= L'9'; ++p) {
            written = written > 100000 ? written : written * 10 + (*p - L'0');
        }
        exponent += negativeExponent ? -written : written;
        return true;
    }
    for (const Prefix& prefix : kReadPrefixes) {
        if (*p == prefix.letter) {
            exponent += prefix.exponent;
            ++p;
            break;
        }
    }
    return true;
}

} // namespace

std::wstring formatQorv(long double value) {
    if (std::isnan(value)) {
        return L"NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? L"-Inf" : L"Inf";
    }
    if (value == 0) {
        return L"0";
    }
    Decimal d = roundToDigits(value);
    std::wstring text = d.negative ? L"-" : L"";
    int engineering = floorDiv3(d.exponent) * 3;
    if (engineering >= kLowestPrefixExponent && engineering <= kHighestPrefixExponent) {
        std::size_t integerDigits = static_cast<std::size_t>(d.exponent - engineering + 1);
        text += widen(placePoint(d.digits, integerDigits));
        wchar_t letter = kPrefixLetters[(engineering - kLowestPrefixExponent) / 3];
        if (letter != L'\0') {
            text += letter;
        }
        return text;
    }
    text += widen(placePoint(d.digits, 1));
    text += d.exponent < 0 ? L"e-" : L"e+";
    text += std::to_wstring(d.exponent < 0 ? -d.exponent : d.exponent);
    return text;
}

long double parseQorv(const wchar_t* text) {
    constexpr long double kNoNumber = std::numeric_limits<long double>::quiet_NaN();
    if (text == nullptr) {
        return kNoNumber;
    }
    const wchar_t* p = text;
    while (isBlank(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == L'+' || *p == L'-') {
        negative = *p == L'-';
        ++p;
    }
    long double magnitude = 0;
    if (matchesInf(p)) {
        magnitude = std::numeric_limits<long double>::infinity();
    } else {
        std::uint64_t mantissa = 0;
        int exponent = 0;
        if (!readDigits(p, mantissa, exponent) || !readScale(p, exponent)) {
            return kNoNumber;
        }
        magnitude = scale(static_cast<long double>(mantissa), exponent);
    }
    while (isBlank(*p)) {
        ++p;
    }
    if (*p != L'\0') {
        return kNoNumber;
    }
    return negative ? -magnitude : magnitude;
}

} // namespace zerbin
