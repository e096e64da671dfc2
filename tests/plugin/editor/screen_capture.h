// What a window looks like on the screen: its pixels read back from the
// display, for the colours a test checks and the screenshots a person looks at.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace editor_test {

struct Capture {
    RECT bounds{};                   // screen coordinates
    std::vector<std::uint32_t> bgra; // 0x00RRGGBB, rows top-down
    int width() const { return bounds.right - bounds.left; }
    int height() const { return bounds.bottom - bounds.top; }
    // The colour at a screen point inside the capture, as a COLORREF.
    COLORREF at(POINT screen) const;
    bool savePng(const std::wstring& path) const;
};

// Repaints the window and its children, lets the display catch up and reads
// the rectangle (by default the window's own) from the screen.
Capture captureWindow(HWND window);
Capture captureScreen(RECT bounds, HWND repaint = nullptr);

// The colour of a control's background: its bottom-right inner pixel, which
// a label's or a field's text does not reach.
COLORREF backgroundOf(HWND control);
// The same, read again for a few seconds until it is `expected`: a window
// of a program running beside the test may cover the control for a moment.
// The colour last read.
COLORREF settledBackgroundOf(HWND control, COLORREF expected);

// The screenshots folder beside the test programs.
std::wstring screenshotPath(const wchar_t* name);

} // namespace editor_test
