/*
 * Builds the failure text under this library's name and sends it to the window.
 */
#include "report.h"

#include "host_protocol.h"

namespace qx41 {

void report(HWND window, const std::wstring& what, int error) {
    host_protocol::sendText(window, host_protocol::failureText(L"qx41.dll", what, error));
}

} // namespace qx41
