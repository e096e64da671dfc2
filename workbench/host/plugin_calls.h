// The plugin's exports as the host calls them, and small host-side helpers
// around them.
#pragma once

#include "export_signatures.h"
#include "host_records.h"
#include "session.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The model names of the plugin's catalogue, in record order (record k + 1).
std::vector<std::wstring> catalogueNames(Session& session);

// The 1-based record of a model name (case ignored), or 0.
std::int32_t modelRecord(Session& session, const std::wstring& model);

// The data text corrected by CtlValCompo and stored into ADonne[0..5].
void enterData(Session& session, AComposant& component, const std::wstring& data);

// Size in doubles of a parameter block of AreaCompo bytes (at least 67).
std::size_t parameterSlots(Session& session);

} // namespace host
