// The process's kernel handles and GDI objects, counted. Where the system
// calls for them answer 0 (Wine's GetProcessHandleCount and GetGuiResources
// are stubs), the handles are counted in the system's handle list and the GDI
// objects in the process's GDI handle table.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace leaks {

inline long handleCount() {
    DWORD n = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &n) && n != 0) {
        return static_cast<long>(n);
    }
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) {
        return -1;
    }
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
    struct Entry {
        ULONG process;
        UCHAR type;
        UCHAR flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        ULONG length = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &length);
        if (status == kLengthMismatch) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0) {
            return -1;
        }
        break;
    }
    ULONG count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG));
    long mine = 0;
    for (ULONG k = 0; k < count; ++k) {
        mine += entries[k].process == GetCurrentProcessId() ? 1 : 0;
    }
    return mine;
}

inline long gdiObjectCount() {
    const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (n != 0) {
        return static_cast<long>(n);
    }
    // The 32-bit PEB's GdiSharedHandleTable: 65536 entries of 24 bytes, a
    // used one with its object type.
    struct Entry {
        std::uint64_t object;
        std::uint32_t owner;
        std::uint16_t unique;
        std::uint8_t type;
        std::uint8_t flags;
        std::uint64_t user;
    };
    static_assert(sizeof(Entry) == 24);
    const std::uint8_t* peb = nullptr;
    asm("movl %%fs:0x30, %0" : "=r"(peb)); // the thread's PEB
    const Entry* table = nullptr;
    std::memcpy(&table, peb + 0x94, sizeof table);
    if (table == nullptr) {
        return -1;
    }
    long used = 0;
    for (int k = 0; k < 0x10000; ++k) {
        used += table[k].type != 0 ? 1 : 0;
    }
    return used;
}

} // namespace leaks
