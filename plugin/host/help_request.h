// The help request of the plugin's windows: WM_USER+10 to the host with the
// window's help context and the plugin's own index in the host's library
// table (HostDlls, recorded by the tool menu's DoClick).
#pragma once

#include <cstdint>

namespace tarvex {

namespace help {
constexpr std::uint32_t kParameterEditor = 2;
constexpr std::uint32_t kModelPicker = 3;
constexpr std::uint32_t kCurveTracer = 4;
} // namespace help

// The first entry from 1 on whose name is "tarvex.dll" (case ignored), or -1
// when the table holds none (entry 0 is never compared).
std::int32_t ownLibraryIndex();

// Sends the request; without an own entry in the table nothing is sent and
// the failure is reported instead.
void requestHostHelp(std::uint32_t context);

} // namespace tarvex
