// Drives one tracer window with messages, as a user would through it: opens
// it (activation builds the circuit and fills the defaults), reads its
// controls, clicks Afficher, moves the mouse over the plot, waits for the
// measurement's stop message and saves screenshots.
#pragma once

#include "tracer/tracer_controls.h"
#include "tracer_fixture.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tracer_test {

using tarvex::tracer::ControlId;

class TracerWindow {
  public:
    explicit TracerWindow(TracerEnvironment& env);
    ~TracerWindow(); // closes the window, stopping a trace first

    HWND handle() const { return hwnd_; }
    bool exists() const { return IsWindow(hwnd_) != 0; }
    HWND control(ControlId id) const { return GetDlgItem(hwnd_, id); }
    std::wstring text(ControlId id) const;
    std::wstring caption() const;
    void setText(ControlId id, const std::wstring& text);
    RECT bounds(ControlId id) const; // in client coordinates

    void clickAfficher();
    bool afficherDown() const; // from the button's face: the bevel is sunk
    void mouseAt(int x, int y);
    // Starts a trace and waits for its stop message; false on time-out.
    bool traceToEnd(DWORD timeoutMs = 120000);
    bool waitForStops(int stops, DWORD timeoutMs = 120000);
    int stops() const;
    void close(); // WM_CLOSE, as the window's close box sends it

    // The plot's pixels 0x00RRGGBB, 561 x 281, rows top down.
    std::vector<std::uint32_t> plotPixels() const;
    // The whole window as drawn (client area), written to a PNG in the bin folder.
    bool saveScreenshot(const std::wstring& fileName) const;
    bool savePlot(const std::wstring& fileName) const; // the plot image alone

  private:
    TracerEnvironment& env_;
    HWND hwnd_ = nullptr;
};

} // namespace tracer_test
