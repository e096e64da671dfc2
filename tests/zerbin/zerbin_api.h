// The built zerbin.dll and qx41.dll, loaded as the host loads them, with
// their exports looked up by name.
#pragma once

#include "host_records.h"
#include "plugin_fixture.h"

#include <windows.h>

#include <cstdint>

namespace zerbin_tests {

using StrQorvToFloatFn = long double(__stdcall*)(const wchar_t*);
using FloatToStrQorvFn = void(__stdcall*)(long double, wchar_t*, std::int32_t);
using MathLockFn = HANDLE(__stdcall*)();
using CycMatFn = std::uint8_t(__stdcall*)(TARef, std::int32_t, std::int32_t, TARef, std::int32_t);
using NewtonFn = std::uint8_t(__stdcall*)(TBlockPar*);
using FuncCompoFn = std::uint8_t(__stdcall*)(TBlockPar, std::uint32_t, std::int32_t, TIRef,
                                             Extended*, std::int32_t, std::uint32_t, wchar_t*,
                                             std::int32_t, std::int16_t*);
using MakeCompoFn = std::uint8_t(__stdcall*)(HWND, std::uint32_t, PTAcRef, TabDllRef, PTPaRef,
                                             double*, std::uint32_t);
using InitParCompoFn = std::uint8_t(__stdcall*)(HWND, std::uint32_t, std::uint16_t*, PTAcRef,
                                                PTRcRef, TabDllRef, std::uint16_t*, PTPaRef,
                                                std::uint32_t, double*, std::uint32_t);

// Loads the DLL in the first member and fills the others from it, which works because members are
// initialised in declaration order. Moving library below a pointer would call get on an object not
// yet constructed. The string given to get is the exported name, while the member's own name is
// free to differ in case.
struct Zerbin {
    testing_support::Library library{L"zerbin.dll"};
    StrQorvToFloatFn strQorvToFloat = library.get<StrQorvToFloatFn>("StrQorvToFloat");
    FloatToStrQorvFn floatToStrQorv = library.get<FloatToStrQorvFn>("FloatToStrQorv");
    MathLockFn mathLock = library.get<MathLockFn>("MathLock");
    CycMatFn cycMat = library.get<CycMatFn>("CycMat");
    NewtonFn newton = library.get<NewtonFn>("Newton");
    FuncCompoFn funcCompo = library.get<FuncCompoFn>("FuncCompo");
};

// The same arrangement for the second DLL, with library first for the same reason. The two structs
// share nothing, so a test can create either alone. Any new export needs a function type that
// matches its parameters and __stdcall convention, since the compiler cannot compare the type with
// the DLL.
struct Qx41 {
    testing_support::Library library{L"qx41.dll"};
    MakeCompoFn makeCompo = library.get<MakeCompoFn>("MakeCompo");
    InitParCompoFn initParCompo = library.get<InitParCompoFn>("InitParCompo");
    TCalCompo calCompo = library.get<TCalCompo>("CalCompo");
};

} // namespace zerbin_tests
