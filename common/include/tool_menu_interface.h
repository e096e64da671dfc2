// The tool-menu interface a device plugin hands its host through the export
// CreatePlugin: a reference-counted object behind an interface whose
// identifier is the null identifier. Its table of operations, slot by slot;
// every operation is stdcall and takes the interface reference first.
#pragma once

#include "host_records.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct ToolMenuEntry;

struct ToolMenuVtbl {
    HRESULT(__stdcall* QueryInterface)(ToolMenuEntry* self, const GUID* iid, void** out);
    ULONG(__stdcall* AddRef)(ToolMenuEntry* self);
    ULONG(__stdcall* Release)(ToolMenuEntry* self);
    // H: owner of the plugin's windows; i (16-bit), A and LPElNam are not read.
    void(__stdcall* DoClick)(ToolMenuEntry* self, HWND H, std::uint32_t i, PTAcRef A,
                             TabDllRef TBDll, PTPaRef Parm, const wchar_t* LPElNam);
    // Zero-terminated UTF-16, valid while the object lives.
    const wchar_t*(__stdcall* Caption)(ToolMenuEntry* self);
    // 16 x 16; the plugin's, never to be deleted by the host.
    HBITMAP(__stdcall* Bitmap)(ToolMenuEntry* self);
};
static_assert(offsetof(ToolMenuVtbl, QueryInterface) == 0);
static_assert(offsetof(ToolMenuVtbl, AddRef) == 4);
static_assert(offsetof(ToolMenuVtbl, Release) == 8);
static_assert(offsetof(ToolMenuVtbl, DoClick) == 12);
static_assert(offsetof(ToolMenuVtbl, Caption) == 16);
static_assert(offsetof(ToolMenuVtbl, Bitmap) == 20);

// What an interface reference points at: the address of the table.
struct ToolMenuEntry {
    const ToolMenuVtbl* vtbl;
};

// The interface's identifier: all 128 bits zero.
inline constexpr GUID kToolMenuInterfaceId = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// CreatePlugin returns the reference through a hidden reference argument.
using CreatePluginFn = void(__stdcall*)(ToolMenuEntry** result);
