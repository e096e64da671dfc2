// Refresh of a placed transistor from its model (after a data edit, when a
// circuit is opened, after another model was picked). The results follow the
// host's convention for these exports: true means the refresh failed.
#pragma once

#include "host_array.h"
#include "host_records.h"

#include <cstdint>

namespace tarvex {

// Re-reads the model, checks it and rewrites the type text, the package
// numbers and the parameter block. `exportName` names the caller in reports.
bool ChangeCompo(AComposant& c, std::uint16_t langCode, const wchar_t* exportName);

// The model change to number `newModel` (counted from 0) for a component
// whose plugin is entry `libraryIndex` of the library table, then the
// refresh. A model of another channel or bulk arrangement, or a number the
// database or RNumCompo cannot hold, is refused silently.
bool NumChgCompo(AComposant& c, HostArray<TabLibDll> libraries, bool changeRequested,
                 std::int32_t libraryIndex, std::int32_t newModel);

} // namespace tarvex
