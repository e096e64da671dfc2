// Plugin-wide state: one instance per loaded library.
#pragma once

#include "host_records.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace tarvex {

struct PluginState {
    HMODULE module = nullptr;     // this library, for resources and window classes
    HWND hostWnd = nullptr;       // receives every host message
    HWND ownerWnd = nullptr;      // owner of the plugin's windows
    std::uint16_t langCode = 0;   // string-table block
    HMODULE mathLib = nullptr;    // zerbin.dll
    HMODULE dbLib = nullptr;      // kolvar.dll
    TabDllRef hostDlls = nullptr; // the host's library table, recorded by DoClick
    PTPaRef hostParm = nullptr;   // the host's numeric settings, recorded by DoClick
    std::vector<double> tabV;     // the model record read last
    std::int32_t tabVFieldCount = 0;
};

PluginState& state();

} // namespace tarvex
