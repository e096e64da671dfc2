// The texts the host shows for a placed transistor (InfoCompo: the model
// name with Ut, the threshold and Go) and prints for the plugin (PrintCompo:
// a heading, the model names and the identity line, one line per call).
#pragma once

#include "host_records.h"
#include "text_buffer.h"

#include <cstdint>
#include <string>

namespace tarvex {

// The info text of component `c`: "name;Ut=...V;Vt=...V;Go=...;". Stores Ut,
// Vt0 and Go into ParMos. A missing library operation is reported and ends
// the text where it stands.
void InfoCompo(const AComposant& c, TextBuffer& out, std::uint16_t langCode);

// The catalogue part of the print-out, line 0 the heading and lines 1 to N
// the model names: line `line` into `text` (left alone past the end), and
// the number of those lines.
std::int32_t catalogueLine(std::uint16_t langCode, std::int32_t line, std::wstring& text);

// The identity line: module name, author's mark, version, web address and
// description, joined by blanks.
std::wstring identityLine();

struct PrintLine {
    long double first = 0;
    long double second = 0;
    bool end = false;
    bool hasText = false; // the line's text went into the buffer
};

// Line `line` (from 0) of the print-out; past the identity line only the end
// flag is set. A negative line number is past the end as well.
PrintLine PrintCompo(std::int32_t line, TextBuffer& out, std::uint16_t langCode);

} // namespace tarvex
