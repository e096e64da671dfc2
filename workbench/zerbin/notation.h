// The host's number notation: engineering notation with SI prefixes.
//
// Writing: at most 6 significant digits, no trailing zeros, a mantissa from 1
// to 999.999 followed by one of the prefixes f p n u m k M G T (none for
// 1 to 999.999): "4.7k", "1.5m", "-2.2u", "100", "0". Values outside the
// prefix range (below 1f or from 1000T up) are written in scientific form
// with the same mantissa rules: "1.5e-18", "2e+15". Non-finite values are
// "NaN", "Inf" and "-Inf".
//
// Reading: blanks around the number are ignored; an optional sign; digits
// with at most one decimal separator, "." or ","; then either an exponent
// ("e" or "E", optional sign, digits) or one prefix letter (f p n u µ m k K
// M G T; "m" is milli, "M" mega). Nothing else may follow: a unit ("4.7kOhm",
// "1.5mV") makes the text no number. "Inf" (any case, with a sign) reads as
// infinity. A text that is no number reads as NaN.
#pragma once

#include <string>

namespace zerbin {

std::wstring formatQorv(long double value);

long double parseQorv(const wchar_t* text);

} // namespace zerbin
