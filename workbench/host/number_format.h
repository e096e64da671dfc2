// Numbers as the host shows them: engineering notation with SI prefixes on
// the terminal, the shortest text that reads back to the same double in
// every CSV file.
#pragma once

#include <string>

namespace host {

// Nine significant digits, trailing zeros dropped, the exponent a multiple of
// three written as a prefix: "-9.9n", "4.99999996", "1.5k", "0"; scientific
// ("1.5e-21") outside the prefixes a to T. With a unit the prefix joins it:
// "-9.9 nA", "5 V".
std::wstring engineeringText(double value, const std::wstring& unit = L"");

// The shortest decimal text that reads back to exactly this double.
std::wstring shortestText(double value);

} // namespace host
