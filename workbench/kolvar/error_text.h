// Short English texts for the failures the database meets: file system
// errors and XmlLite's parse errors.
#pragma once

#include <windows.h>

#include <string>

namespace kolvar {

// "file not found", "access denied", ...; other codes give the system's text.
std::wstring describeWin32Error(DWORD code);

// A failure result of a stream or XmlLite call, e.g. "malformed XML: an end
// tag does not match its start tag (0xC00CEE3B)".
std::wstring describeResult(HRESULT result);

} // namespace kolvar
