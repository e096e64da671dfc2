// A window that answers the host messages as a host would and records every
// one of them, in order, for the test to inspect.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

struct HostMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::wstring text; // the text shown (WM_USER+4)
};

class HostWindow {
  public:
    HostWindow();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return window_; }
    // Texts shown with WM_USER+4, in order ("0101;..." reports and constant texts).
    std::vector<std::wstring> texts() const;
    // Texts shown from the plugin's own storage (lParam 3).
    std::vector<std::wstring> constantTexts() const;
    const std::vector<HostMessage>& messages() const { return messages_; }
    void clear() { messages_.clear(); }
    // Answer to WM_USER (modal-window permission); 1 grants.
    void setModalAnswer(LRESULT answer) { modalAnswer_ = answer; }
    // Whether every buffer handed out with WM_USER+5 came back with WM_USER+6.
    bool buffersBalanced() const { return outstanding_ == 0; }

  private:
    LRESULT handle(UINT, WPARAM, LPARAM);

    HWND window_ = nullptr;
    std::vector<HostMessage> messages_;
    std::vector<wchar_t> buffer_;
    int outstanding_ = 0;
    LRESULT modalAnswer_ = 1;
};

} // namespace testing_support
