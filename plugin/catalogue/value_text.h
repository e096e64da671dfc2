// The six data fields of a placed transistor: their description for the
// host's entry form, and the check that corrects entered values.
#pragma once

#include "text_buffer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex {

// The largest tolerance, in percent, a data field may hold: the value check
// corrects a larger one, the set-up reads a larger one as 0.
constexpr int kMaxTolerancePercent = 100;

// Label, type item and unit of each field, in the current language.
void GetValCompo(TextBuffer& out, std::uint16_t langCode);

// The corrected value text: the pin order (four distinct letters of DGSB,
// either case) or "DGSB", then five whole percentages from 0 to 100 or "0",
// then any further items unchanged; every item ends with ";". Missing items
// take their defaults; text after the last ";" is dropped.
std::wstring correctValueText(std::wstring_view input);

// Reads the zero-terminated input within the capacity (a text without a zero
// there is read up to capacity - 1 characters) and writes the corrected text
// back into the same buffer, cut at the capacity.
void CtlValCompo(wchar_t* buffer, std::int32_t capacity, std::uint16_t langCode);

} // namespace tarvex
