// The gate-step field IncVg: a masked edit of nine positions, "9,9999e#9"
// (an optional digit, the decimal separator, four optional digits, a literal
// "e", an optional digit or sign, an optional digit). The field shows the
// separator of the user's locale; reading takes "," and "." alike and an
// empty position as "0", so that its text reads the same in every locale.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace tarvex::tracer {

constexpr int kGateStepPositions = 9;

// The value in the pattern "0.0000e+0" (one digit, four decimals, a signed
// exponent of at least one digit) with `separator`.
std::wstring formatGateStep(long double value, wchar_t separator);

// The text as the field shows it: with `separator`, and the blank mask for
// an empty text. A text that does not fit the mask's positions is shown as
// it stands, so that its value is kept.
std::wstring maskedGateStep(const std::wstring& text, wchar_t separator);

// The value of a field text; nothing when it is no finite number.
std::optional<long double> readGateStep(const std::wstring& text);

// Makes an edit control behave as the mask: typing overwrites positions and
// steps over the literals, deleting blanks a position.
void applyGateStepMask(HWND edit);

} // namespace tarvex::tracer
