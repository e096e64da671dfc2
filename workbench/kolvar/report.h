// Failure reports. kolvar has no window of its own: the host registers a
// function that shows a text (SetDBReport), and every report goes there.
#pragma once

#include <string>

namespace kolvar {

using ReportFunction = void(__stdcall*)(const wchar_t* text);

// nullptr stops the reports.
void setReporter(ReportFunction function);

// Hands "kolvar.dll: " + the text to the registered function, if any.
void report(const std::wstring& text);

} // namespace kolvar
