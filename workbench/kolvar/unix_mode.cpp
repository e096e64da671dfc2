/*
 * Copies the permission bits of one file to another with raw Linux system calls, which work
 * because a Wine process is a Linux process underneath. copyUnixMode first makes sure the host is
 * Linux, then has Wine translate both paths to Unix names, reads the status of the source and sets
 * its mode on the target.
 */
#include "unix_mode.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace kolvar {

namespace {

using HostVersionFn = void(__cdecl*)(const char** sysname, const char** release);
using UnixNameFn = char*(__cdecl*)(const wchar_t* dosName);

// The i386 Linux system calls used, with their numbers.
constexpr long kStat64 = 195;
constexpr long kChmod = 15;

// The i386 struct stat64 is 96 bytes, its st_mode the 32-bit word at 16.
constexpr std::size_t kStat64Bytes = 96;
constexpr std::size_t kModeOffset = 16;

// The kernel takes the number in eax and the arguments in ebx and ecx, and returns a negative
// error number on failure. The memory clobber is needed because stat64 writes through a pointer
// the compiler cannot follow.
long linuxCall(long number, const void* a, long b) {
    long result;
    asm volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b) : "memory");
    return result;
}

// On Windows ntdll lacks the export, so system stays null and the answer is false.
bool onWineLinux() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto version = reinterpret_cast<HostVersionFn>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "wine_get_host_version")));
    const char* system = nullptr;
    const char* release = nullptr;
    if (version != nullptr) {
        version(&system, &release);
    }
    return system != nullptr && std::strcmp(system, "Linux") == 0;
}

// Owns a name that Wine allocated on the process heap, hence HeapFree and not delete.
struct UnixName {
    char* text = nullptr;
    ~UnixName() {
        if (text != nullptr) {
            ::HeapFree(::GetProcessHeap(), 0, text);
        }
    }
};

bool unixName(const std::wstring& path, UnixName& name) {
    auto toUnix = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    name.text = toUnix != nullptr ? toUnix(path.c_str()) : nullptr;
    return name.text != nullptr;
}

} // namespace

bool copyUnixMode(const std::wstring& from, const std::wstring& to) {
    if (!onWineLinux()) {
        return true;
    }
    UnixName source, target;
    if (!unixName(from, source) || !unixName(to, target)) {
        return false;
    }
    alignas(8) unsigned char status[kStat64Bytes + 32] = {};
    if (linuxCall(kStat64, source.text, reinterpret_cast<long>(status)) != 0) {
        return false;
    }
    std::uint32_t mode = 0;
    std::memcpy(&mode, status + kModeOffset, sizeof mode);
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100600
    // becomes 0600.
    return linuxCall(kChmod, target.text, static_cast<long>(mode & 07777)) == 0;
}

} // namespace kolvar
