/*
 * Binds the host_protocol senders to the window in PluginState::hostWnd, read at each call and
 * null until registerWithHost has stored it.
 */
#include "host/host_channel.h"

#include "host/plugin_state.h"

namespace tarvex {

void ReportToHost(std::wstring_view text) {
    host_protocol::sendText(state().hostWnd, text);
}

void reportError(std::wstring_view what, int errorNumber) {
    ReportToHost(host_protocol::failureText(kLibraryName, what, errorNumber));
}

void sendConstantText(const wchar_t* text) {
    host_protocol::sendConstantText(state().hostWnd, text);
}

} // namespace tarvex
