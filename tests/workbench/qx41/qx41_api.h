// The built qx41.dll, loaded as a host loads it, exports looked up by name.
#pragma once

#include "export_signatures.h"
#include "host_records.h"
#include "support/plugin_fixture.h"

#include <windows.h>

#include <cstdint>

namespace qx41_tests {

struct Qx41 {
    testing_support::Library library{L"qx41.dll"};
    MakeCompoFn makeCompo = library.get<MakeCompoFn>("MakeCompo");
    InitParCompoFn initParCompo = library.get<InitParCompoFn>("InitParCompo");
    TCalCompo calCompo = library.get<TCalCompo>("CalCompo");
};

} // namespace qx41_tests
