// Failure reports to the window the caller names (the host window): the
// host's text-buffer message sequence, "0101;qx41.dll; " + what + ", error = n".
#pragma once

#include <windows.h>

#include <string>

namespace qx41 {

namespace errors {
constexpr int kBadComponent = 1;
constexpr int kUnknownType = 2;
constexpr int kNoRoom = 3;
constexpr int kNumbersExhausted = 4;
constexpr int kBadValue = 5;
constexpr int kNoCounter = 6;
} // namespace errors

// Nothing happens when `window` is not a window or gives no buffer.
void report(HWND window, const std::wstring& what, int error);

} // namespace qx41
