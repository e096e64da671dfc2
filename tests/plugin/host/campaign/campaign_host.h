// The campaign's host window: answers the host messages as a host would and
// checks, call by call, what the plugin sent (every buffer given back, every
// text terminated inside the host's buffer or its own storage).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace campaign {

class CampaignHost {
  public:
    CampaignHost();
    ~CampaignHost();
    CampaignHost(const CampaignHost&) = delete;
    CampaignHost& operator=(const CampaignHost&) = delete;

    HWND handle() const { return window_; }
    void setModalAnswer(LRESULT answer) { modalAnswer_ = answer; }
    // Forgets the last call.
    void reset();
    // What went wrong at the host channel since the last reset; empty when nothing.
    std::string problems() const;
    const std::vector<std::wstring>& texts() const { return texts_; }
    // WM_USER messages with wParam 4, their lParam in order.
    const std::vector<LPARAM>& modalMessages() const { return modal_; }

  private:
    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handle(UINT, WPARAM, LPARAM);

    HWND window_ = nullptr;
    std::vector<wchar_t> buffer_;
    std::vector<std::wstring> texts_;
    std::vector<LPARAM> modal_;
    int outstanding_ = 0;
    bool unterminated_ = false;
    bool foreignBuffer_ = false;
    LRESULT modalAnswer_ = 0;
};

} // namespace campaign
