// The tracer window without the modal loop, for callers that run their own
// message loop (the modal showTracerWindow, and tests that drive the window
// with messages). The window frees itself when it is destroyed.
#pragma once

#include <windows.h>

namespace tarvex::tracer {

// Creates and shows the window over `owner`; nullptr when it cannot be made.
HWND createTracerWindow(HWND owner);

// The window's off-screen plot as 561 x 281 pixels 0x00RRGGBB (rows top
// down), or nullptr for a window that is not a tracer window.
const unsigned* tracerPlotPixels(HWND window);

} // namespace tarvex::tracer
