// Texts for the host window: the buffered report sequence and the constant
// parameter-check message.
#pragma once

#include <string>
#include <string_view>

namespace tarvex {

constexpr std::wstring_view kReportPrefix = L"0101;Tarvex.dll; ";
constexpr std::wstring_view kProgressPrefix = L"0132;Tarvex.dll; ";

constexpr unsigned kMsgModalPermission = 0x400; // WM_USER
constexpr unsigned kMsgShowText = 0x404;        // WM_USER+4
constexpr unsigned kMsgGetBuffer = 0x405;       // WM_USER+5
constexpr unsigned kMsgReleaseBuffer = 0x406;   // WM_USER+6
constexpr unsigned kMsgHelp = 0x40A;            // WM_USER+10
constexpr int kHostBufferChars = 10000;

// Requests a host buffer, copies the text into it, shows it, gives it back.
void ReportToHost(std::wstring_view text);

// "0101;Tarvex.dll; " + what + ", error = " + number.
void reportError(std::wstring_view what, int errorNumber);

// A parameter-check text from the plugin's constant storage (lParam 3).
void sendConstantText(const wchar_t* text);

} // namespace tarvex
