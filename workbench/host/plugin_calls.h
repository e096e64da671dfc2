// The plugin's exports as the host calls them, and small host-side helpers
// around them.
#pragma once

#include "host_records.h"
#include "session.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

using MakeCompoFn = std::uint8_t(__stdcall*)(HWND, std::uint32_t, AComposant* const*,
                                             TabLibDll* const*, double* const*, double*,
                                             std::uint32_t);
using InitParCompoFn = std::uint8_t(__stdcall*)(HWND, std::uint32_t, std::uint16_t*,
                                                AComposant* const*, RComposant* const*,
                                                TabLibDll* const*, std::uint16_t*, double* const*,
                                                std::uint32_t, double*, std::uint32_t);
using CtlValCompoFn = void(__stdcall*)(wchar_t*, std::int32_t, std::uint32_t, std::uint32_t,
                                       std::uint32_t, std::uint32_t, std::uint32_t);
using GetCompoFn = void(__stdcall*)(wchar_t*, std::int32_t, std::uint32_t, std::uint32_t);
using AreaCompoFn = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t,
                                             std::uint32_t);
using DonneCompoFn = void(__stdcall*)(HBITMAP*, AComposant*, std::uint32_t);
using SupImageFn = void(__stdcall*)(HBITMAP*);
using InfoCompoFn = void(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t,
                                     AComposant* const*, std::uint32_t, std::uint32_t, wchar_t*,
                                     std::int32_t, std::uint32_t);
using PrintCompoFn = std::uint8_t(__stdcall*)(std::uint32_t, wchar_t*, std::int32_t, std::int32_t,
                                              std::uint32_t, std::uint32_t, Extended*, Extended*,
                                              std::uint8_t*, std::uint32_t);

// The model names of the plugin's catalogue, in record order (record k + 1).
std::vector<std::wstring> catalogueNames(Session& session);

// The 1-based record of a model name (case ignored), or 0.
std::int32_t modelRecord(Session& session, const std::wstring& model);

// The data text corrected by CtlValCompo and stored into ADonne[0..5].
void enterData(Session& session, AComposant& component, const std::wstring& data);

// Size in doubles of a parameter block of AreaCompo bytes (at least 67).
std::size_t parameterSlots(Session& session);

} // namespace host
