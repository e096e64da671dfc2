// The built zerbin.dll and qx41.dll, loaded as the host loads them, with
// their exports looked up by name.
#pragma once

#include "export_signatures.h"
#include "host_records.h"
#include "support/plugin_fixture.h"

#include <windows.h>

#include <cstdint>

namespace zerbin_tests {

// The order of the members is a rule here: C++ initialises them as declared, and the later ones
// call library.get, so library has to stay first.
struct Zerbin {
    testing_support::Library library{L"zerbin.dll"};
    StrQorvToFloatFn strQorvToFloat = library.get<StrQorvToFloatFn>("StrQorvToFloat");
    FloatToStrQorvFn floatToStrQorv = library.get<FloatToStrQorvFn>("FloatToStrQorv");
    MathLockFn mathLock = library.get<MathLockFn>("MathLock");
    CycMatFn cycMat = library.get<CycMatFn>("CycMat");
    NewtonFn newton = library.get<NewtonFn>("Newton");
    NewtonFailureFn newtonFailure = library.get<NewtonFailureFn>("NewtonFailure");
    FuncCompoFn funcCompo = library.get<FuncCompoFn>("FuncCompo");
};

// As in Zerbin, library comes before the pointers taken from it. The type given to get decides the
// signature used for the call, so a changed export needs its alias changed too; calling through a
// mismatched type is undefined behaviour.
struct Qx41 {
    testing_support::Library library{L"qx41.dll"};
    MakeCompoFn makeCompo = library.get<MakeCompoFn>("MakeCompo");
    InitParCompoFn initParCompo = library.get<InitParCompoFn>("InitParCompo");
    TCalCompo calCompo = library.get<TCalCompo>("CalCompo");
};

} // namespace zerbin_tests
