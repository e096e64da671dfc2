// Numbers as the database file holds them: the shortest text that reads
// back to the same double, independent of the locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kolvar {

// Shortest round-trip form: "0.1", "1e-300", "-0", "inf", "nan".
std::wstring formatNumber(double value);

// Reads a number written by formatNumber or by hand ("+2.5", " 1E3 ").
// Surrounding XML white space is allowed; anything else, or a value out of
// the range of double, gives nothing.
std::optional<double> parseNumber(std::wstring_view text);

} // namespace kolvar
