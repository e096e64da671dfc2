// The host window: answers the plugin's messages as the simulator does. Texts
// are shown on standard error with their origin; modal windows are granted;
// help requests are printed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host {

class HostWindow {
  public:
    HostWindow();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return window_; }
    // Every text shown since the start, for commands that summarise them.
    const std::vector<std::wstring>& shownTexts() const { return shown_; }

  private:
    LRESULT onMessage(UINT, WPARAM, LPARAM);

    HWND window_ = nullptr;
    std::vector<wchar_t> buffer_;
    std::vector<std::wstring> shown_;
};

} // namespace host
