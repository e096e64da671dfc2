// Destruction checks and self-heating of a drain-current element when the
// solver commits a time point (operation 5 of CalCompo). Exceeded limits are
// no failure: a message is appended to the caller's text Ano.
#pragma once

#include "host_records.h"

#include <cstdint>
#include <string>

namespace tarvex::device {

struct CommittedPoint {
    long double voltage; // Vm[i1], the element's own voltage
    long double current; // Ai[i1], just stored
    long double gate;    // V2
    long double ambient; // Ta
};

// Power, current, own voltage and gate voltage against their limits (a limit
// of 0 checks nothing), then temperature := power x thermal resistance +
// ambient, then the temperature limit. Messages go to Ano, at most N
// characters in all (a negative N counts as 0).
void checkDestruction(const double* p, const AComposant& component, const CommittedPoint& point,
                      Extended& temperature, wchar_t* ano, std::int32_t n);

// Appends to the zero-terminated text at `ano` what fits of `message` so that
// the text stays within `n` characters; a text already that long (or with no
// terminator within them) is left alone.
void appendCut(wchar_t* ano, std::int32_t n, const std::wstring& message);

} // namespace tarvex::device
