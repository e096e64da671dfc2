// Showing a plugin window modally on the user-interface thread, as the
// window toolkit's modal display does: the thread's other top-level windows
// are disabled while it is up, the dialog keys (Tab, mnemonics, arrows) work
// in it, F1 asks it for help (WM_HELP), and the loop ends when the window
// says it has closed.
#pragma once

#include <windows.h>

namespace tarvex {

// Returns once `closed` is true, the window is gone, or the thread is asked
// to quit (the quit request is passed on). The window is hidden afterwards,
// not destroyed.
void runModal(HWND window, const bool& closed);

} // namespace tarvex
