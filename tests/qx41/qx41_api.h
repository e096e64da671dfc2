// The built qx41.dll, loaded as a host loads it, exports looked up by name.
#pragma once

#include "host_records.h"
#include "plugin_fixture.h"

#include <windows.h>

#include <cstdint>

namespace qx41_tests {

using MakeCompoFn = std::uint8_t(__stdcall*)(HWND, std::uint32_t, PTAcRef, TabDllRef, PTPaRef,
                                             double*, std::uint32_t);
using InitParCompoFn = std::uint8_t(__stdcall*)(HWND, std::uint32_t, std::uint16_t*, PTAcRef,
                                                PTRcRef, TabDllRef, std::uint16_t*, PTPaRef,
                                                std::uint32_t, double*, std::uint32_t);

// Members are initialised in declaration order, so `library` must stay first: the three lookups
// after it use it. The compiler cannot check the function types against the DLL, so a changed
// export needs its type changed here too, including the calling convention.
struct Qx41 {
    testing_support::Library library{L"qx41.dll"};
    MakeCompoFn makeCompo = library.get<MakeCompoFn>("MakeCompo");
    InitParCompoFn initParCompo = library.get<InitParCompoFn>("InitParCompo");
    TCalCompo calCompo = library.get<TCalCompo>("CalCompo");
};

} // namespace qx41_tests
