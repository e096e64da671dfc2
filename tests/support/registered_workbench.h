// The built plugin registered with a recording host window and the
// workbench's own libraries, as a host sets it up before it calls the other
// exports; and the number of models of the database it reads.
#pragma once

#include "export_signatures.h"
#include "support/host_window.h"
#include "support/plugin_fixture.h"

namespace testing_support {

struct RegisteredWorkbench {
    HostWindow host;
    Library plugin{L"Tarvex.dll"};
    Library kolvar{L"kolvar.dll"};
    Library zerbin{L"zerbin.dll"};

    RegisteredWorkbench() {
        LibraryTable table({{L"tarvex.dll", plugin.handle(), kTarvexKind},
                            {L"zerbin.dll", zerbin.handle(), 0x0C0C0C0C},
                            {L"kolvar.dll", kolvar.handle(), 0x0B0B0B0B}});
        plugin.get<PElectroFn>("PElectro")(host.handle(), host.handle(), 9, table.ref(), 0);
    }

    // The models of DBMos.xml, 0 or less when it cannot be read.
    int modelCount() const {
        std::int32_t fields = 0;
        const int models = kolvar.get<LoadDBFn>("LoadDB")(L"DBMos.xml", &fields);
        kolvar.get<CloseDBFn>("CloseDB")();
        return models;
    }
};

} // namespace testing_support
