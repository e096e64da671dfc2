// Operations of the maker's libraries are looked up by name at every use.
// A missing one is reported as "<name>=nil, error = <n>" and its step skipped.
#pragma once

#include "host/host_channel.h"

#include <windows.h>

#include <string>

namespace tarvex {

template <typename Fn> Fn findOperation(HMODULE library, const char* name) {
    if (library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

inline void reportMissing(const char* name, int errorNumber) {
    std::wstring what(name, name + std::char_traits<char>::length(name));
    what += L"=nil";
    reportError(what, errorNumber);
}

template <typename Fn> Fn findOrReport(HMODULE library, const char* name, int errorNumber) {
    Fn fn = findOperation<Fn>(library, name);
    if (fn == nullptr) {
        reportMissing(name, errorNumber);
    }
    return fn;
}

} // namespace tarvex
