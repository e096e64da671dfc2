// Registration with the host and the constant queries.
#pragma once

#include "host_records.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace tarvex {

// Stores the windows and language and finds zerbin.dll and kolvar.dll in the
// host's library table (entry 0 first, up to the first zero handle).
void registerWithHost(HWND owner, HWND host, std::uint16_t langCode, TabDllRef table);

// The library name of a table entry: at most 17 characters, lower case.
std::wstring lowerCaseName(const TabLibDll& entry);

struct IdentityTexts {
    static constexpr const char* description = "Composant MOS";
    static constexpr const char* author = "TVX";
    static constexpr const char* version = "V16.0";
    static constexpr const char* web = "www.tarvex.net";
    static constexpr const char* module = "Tarvex";
};

// Writes a length-prefixed 8-bit text cut to the low byte of the capacity.
void writeShortString(std::uint8_t* buffer, std::uint32_t capacity, const char* text);

} // namespace tarvex
