// Repertoire, the open-file dialog of the editor's Import and Export: it
// only confirms the action (the database is always addressed by name).
#pragma once

#include <windows.h>

namespace tarvex {

// True when the user chose a file with a non-empty name; false when the
// dialog was cancelled.
bool confirmDatabaseFile(HWND owner);

} // namespace tarvex
