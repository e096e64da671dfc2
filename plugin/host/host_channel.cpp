#include "host_channel.h"

#include "plugin_state.h"

#include <windows.h>

namespace tarvex {

void ReportToHost(std::wstring_view text) {
    HWND host = state().hostWnd;
    if (host == nullptr) {
        return;
    }
    auto* buffer = reinterpret_cast<wchar_t*>(
        SendMessageW(host, kMsgGetBuffer, static_cast<WPARAM>(kHostBufferChars), 0));
    if (buffer == nullptr) {
        return;
    }
    std::size_t n = text.size() < kHostBufferChars - 1 ? text.size() : kHostBufferChars - 1;
    text.copy(buffer, n);
    buffer[n] = L'\0';
    SendMessageW(host, kMsgShowText, reinterpret_cast<WPARAM>(buffer), 0);
    SendMessageW(host, kMsgReleaseBuffer, reinterpret_cast<WPARAM>(buffer), 0);
}

void reportError(std::wstring_view what, int errorNumber) {
    std::wstring text(kReportPrefix);
    text += what;
    text += L", error = ";
    text += std::to_wstring(errorNumber);
    ReportToHost(text);
}

void sendConstantText(const wchar_t* text) {
    HWND host = state().hostWnd;
    if (host != nullptr) {
        SendMessageW(host, kMsgShowText, reinterpret_cast<WPARAM>(text), 3);
    }
}

} // namespace tarvex
