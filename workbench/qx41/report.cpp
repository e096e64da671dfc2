#include "report.h"

#include <cwchar>

namespace qx41 {

namespace {
constexpr UINT kShowText = WM_USER + 4;
constexpr UINT kGetBuffer = WM_USER + 5;
constexpr UINT kReleaseBuffer = WM_USER + 6;
constexpr int kBufferChars = 10000;
} // namespace

void report(HWND window, const std::wstring& what, int error) {
    if (window == nullptr || !IsWindow(window)) {
        return;
    }
    std::wstring text = L"0101;qx41.dll; " + what + L", error = " + std::to_wstring(error);
    auto* buffer = reinterpret_cast<wchar_t*>(SendMessageW(window, kGetBuffer, kBufferChars, 0));
    if (buffer == nullptr) {
        return;
    }
    std::size_t n = text.size() < kBufferChars - 1 ? text.size() : kBufferChars - 1;
    text.copy(buffer, n);
    buffer[n] = L'\0';
    SendMessageW(window, kShowText, reinterpret_cast<WPARAM>(buffer), 0);
    SendMessageW(window, kReleaseBuffer, reinterpret_cast<WPARAM>(buffer), 0);
}

} // namespace qx41
