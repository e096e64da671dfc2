/*
 * Sends the host a help request that names this plugin by its index in the host's library table,
 * searched anew for each request.
 */
#include "host/help_request.h"

#include "host/error_numbers.h"
#include "host/host_channel.h"
#include "host/plugin_state.h"
#include "host/registration.h"
#include "host_array.h"

#include <windows.h>

namespace tarvex {

std::int32_t ownLibraryIndex() {
    auto libraries = HostArray<TabLibDll>::fromRef(state().hostDlls);
    for (std::int32_t k = 1; k < libraries.count(); ++k) {
        if (lowerCaseName(*libraries.at(k)) == L"tarvex.dll") {
            return k;
        }
    }
    return -1;
}

void requestHostHelp(std::uint32_t context) {
    std::int32_t index = ownLibraryIndex();
    if (index < 0) {
        reportError(L"help: tarvex.dll not in the library table", errors::kHelpNoOwnEntry);
        return;
    }
    // SendMessageW returns only once the host window has processed the request, so the caller
    // waits here.
    SendMessageW(state().hostWnd, kMsgHelp, context, index);
}

} // namespace tarvex
