// Texts for the host window: the buffered report sequence and the constant
// parameter-check message (the protocol itself: host_protocol.h).
#pragma once

#include "host_protocol.h"

#include <string>
#include <string_view>

namespace tarvex {

using host_protocol::kHostBufferChars;
using host_protocol::kMsgGetBuffer;
using host_protocol::kMsgHelp;
using host_protocol::kMsgModalPermission;
using host_protocol::kMsgReleaseBuffer;
using host_protocol::kMsgShowText;

constexpr std::wstring_view kLibraryName = L"Tarvex.dll";
constexpr std::wstring_view kReportPrefix = L"0101;Tarvex.dll; ";
constexpr std::wstring_view kProgressPrefix = L"0132;Tarvex.dll; ";
static_assert(kReportPrefix.starts_with(host_protocol::kFailureCode) &&
              kProgressPrefix.starts_with(host_protocol::kProgressCode));

// Requests a host buffer, copies the text into it, shows it, gives it back.
void ReportToHost(std::wstring_view text);

// "0101;Tarvex.dll; " + what + ", error = " + number.
void reportError(std::wstring_view what, int errorNumber);

// A parameter-check text from the plugin's constant storage (lParam 3).
void sendConstantText(const wchar_t* text);

} // namespace tarvex
