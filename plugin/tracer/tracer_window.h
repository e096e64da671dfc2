// The curve tracer's window TFenTestMos, as the parameter editor opens it.
#pragma once

#include <windows.h>

namespace tarvex {

// Opens the tracer window modally over `owner` (which is disabled meanwhile)
// on the editor value set ParMos, with the host's library table and numeric
// settings recorded by the tool-menu object, and returns when it has closed.
// A trace still running keeps the window open; the measurement thread has
// ended before this returns.
void showTracerWindow(HWND owner);

} // namespace tarvex
