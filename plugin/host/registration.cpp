/*
 * Copies the host's windows, language and library handles into the plugin state, and writes 8-bit
 * texts into host buffers as length-prefixed strings.
 */
#include "host/registration.h"

#include "host/plugin_lock.h"
#include "host/plugin_state.h"
#include "host_array.h"
#include "text_buffer.h"

#include <cwctype>

namespace tarvex {

std::wstring lowerCaseName(const TabLibDll& entry) {
    std::wstring name = readField(entry.Name, kLibraryNameWidth);
    for (wchar_t& c : name) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return name;
}

void registerWithHost(HWND owner, HWND host, std::uint16_t langCode, TabDllRef table) {
    PluginLockGuard lock;
    auto libraries = HostArray<TabLibDll>::fromRef(table);
    for (std::int32_t k = 0; k < libraries.count(); ++k) {
        const TabLibDll& entry = *libraries.at(k);
        if (entry.Handle == 0) {
            break;
        }
        std::wstring name = lowerCaseName(entry);
        auto module = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(entry.Handle));
        // A later entry of the same name replaces an earlier one; when none matches, the handle
        // from a previous registration stays.
        if (name == L"zerbin.dll") {
            state().mathLib = module;
        } else if (name == L"kolvar.dll") {
            state().dbLib = module;
        }
    }
    state().ownerWnd = owner;
    state().hostWnd = host;
    state().langCode = langCode;
}

void writeShortString(std::uint8_t* buffer, std::uint32_t capacity, const char* text) {
    if (buffer == nullptr) {
        return;
    }
    // The prefix is one byte, so a capacity of 300 gives a limit of 44, and 256 gives 0, an empty
    // text. The buffer needs limit + 1 bytes, and no terminating zero is written.
    std::size_t limit = capacity & 0xFFu;
    std::size_t n = 0;
    while (n < limit && text[n] != '\0') {
        buffer[1 + n] = static_cast<std::uint8_t>(text[n]);
        ++n;
    }
    buffer[0] = static_cast<std::uint8_t>(n);
}

} // namespace tarvex
