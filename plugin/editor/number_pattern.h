// Numbers in the fixed scientific patterns of the editor's value fields
// ("0.00e+00") and of the destruction messages ("0.00e-0"): a mantissa with
// two decimals and the decimal separator of the system locale.
#pragma once

#include <string>

namespace tarvex {

enum class ExponentStyle {
    SignedTwoDigits, // "0.00e+00": sign always, at least two digits (1.50e-04, 2.00e+03)
    MinusOneDigit,   // "0.00e-0": sign only when negative, at least one digit (1.50e-4, 2.00e3)
};

// The value in the pattern, with `separator` between the mantissa's digits.
// Zero is "0.00e+00" (or "0.00e0"); non-finite values are "NAN", "INF", "-INF".
std::wstring formatScientific(long double value, wchar_t separator,
                              ExponentStyle style = ExponentStyle::SignedTwoDigits);

// The decimal separator of the user's locale ("." when it cannot be read).
wchar_t systemDecimalSeparator();

// An editor value field: "0.00e+00" with the system's separator.
std::wstring formatEditorValue(long double value);

} // namespace tarvex
