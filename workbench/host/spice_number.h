// Numbers as SPICE decks write them: a decimal mantissa with an optional
// exponent, then an optional scale factor (f p n u m k meg g t, a = 1e-18,
// mil = 25.4e-6; case ignored) and letters for a unit ("10kOhm", "5V").
// Nothing else is a number: no hexadecimal, no "inf" or "nan".
#pragma once

#include <string>

namespace host {

struct SpiceNumber {
    enum class Status { Ok, NotANumber, OutOfRange } status = Status::NotANumber;
    double value = 0;
};

// Never traps, whatever the floating-point state: a value that does not fit
// a double, before or after its scale factor, is OutOfRange.
SpiceNumber readSpiceNumber(const std::wstring& text);

} // namespace host
