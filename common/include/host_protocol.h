// The host window's message protocol, as the host answers it and every
// library it loads speaks it: the message numbers, the size of the host's
// text buffer, the codes a report begins with, and the one sender of a text.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace host_protocol {

constexpr UINT kMsgModalPermission = WM_USER;   // nonzero answer: a modal window may open
constexpr UINT kMsgShowText = WM_USER + 4;      // wParam: the text; lParam: kConstantText or 0
constexpr UINT kMsgGetBuffer = WM_USER + 5;     // wParam: characters wanted; returns the buffer
constexpr UINT kMsgReleaseBuffer = WM_USER + 6; // wParam: the buffer, given back
constexpr UINT kMsgHelp = WM_USER + 10;         // wParam: help context; lParam: library entry
constexpr UINT kFirstMessage = kMsgModalPermission;
constexpr UINT kLastMessage = kMsgHelp;

// lParam of kMsgShowText for a text in the sender's constant storage,
// shown in place rather than copied into the host's buffer.
constexpr LPARAM kConstantText = 3;

// The host's text buffer, in characters with the terminating zero.
constexpr int kHostBufferChars = 10000;

// A report begins with its code and the library's name: "0101;qx41.dll; ".
constexpr std::wstring_view kFailureCode = L"0101;";  // a failure
constexpr std::wstring_view kProgressCode = L"0132;"; // progress of a long computation

// code + library + "; " + what + ", error = " + number.
inline std::wstring failureText(std::wstring_view library, std::wstring_view what, int error) {
    std::wstring text(kFailureCode);
    text += library;
    text += L"; ";
    text += what;
    text += L", error = ";
    text += std::to_wstring(error);
    return text;
}

// The text in a host buffer: requested, filled (cut to fit with its zero),
// shown, given back. Nothing happens when `window` is not a window or gives
// no buffer.
inline void sendText(HWND window, std::wstring_view text) {
    if (window == nullptr || !IsWindow(window)) {
        return;
    }
    auto* buffer = reinterpret_cast<wchar_t*>(
        SendMessageW(window, kMsgGetBuffer, static_cast<WPARAM>(kHostBufferChars), 0));
    if (buffer == nullptr) {
        return;
    }
    std::size_t n = text.size() < kHostBufferChars - 1 ? text.size() : kHostBufferChars - 1;
    text.copy(buffer, n);
    buffer[n] = L'\0';
    SendMessageW(window, kMsgShowText, reinterpret_cast<WPARAM>(buffer), 0);
    SendMessageW(window, kMsgReleaseBuffer, reinterpret_cast<WPARAM>(buffer), 0);
}

// A text of the sender's constant storage, shown in place.
inline void sendConstantText(HWND window, const wchar_t* text) {
    if (window != nullptr) {
        SendMessageW(window, kMsgShowText, reinterpret_cast<WPARAM>(text), kConstantText);
    }
}

} // namespace host_protocol
