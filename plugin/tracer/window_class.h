// Window classes of the tracer, registered with this library's own instance
// on first use and unregistered when the library is unloaded.
#pragma once

#include <windows.h>

namespace tarvex::tracer {

// Registers the class once (cursor, background and procedure as given) and
// gives its atom name back; nullptr when registration failed.
const wchar_t* registeredClass(const wchar_t* name, WNDPROC procedure, HBRUSH background);

HINSTANCE ownInstance();

} // namespace tarvex::tracer
