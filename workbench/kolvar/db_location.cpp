/*
 * Builds the full path of the database file from a name, the environment variable and the
 * program's own location. The Windows calls that need a buffer of unknown size are asked for the
 * size first, or retried with a larger buffer.
 */
#include "db_location.h"

#include <windows.h>

#include <shlwapi.h>

#include <vector>

namespace kolvar {

namespace {

std::wstring environmentValue(const wchar_t* name) {
    DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::vector<wchar_t> value(size);
    DWORD n = ::GetEnvironmentVariableW(name, value.data(), size);
    // The first call's size includes the terminating zero, the second's length does not, so
    // success means n < size. A value that grew in between reads as unset.
    return n > 0 && n < size ? std::wstring(value.data(), n) : std::wstring{};
}

std::wstring programPath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            return std::wstring(path.data(), n);
        }
        path.resize(path.size() * 2); // cut off: try a larger buffer
    }
}

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Drops the separator too: "C:\App\host.exe" gives "C:\App". resolveDatabasePath() puts one back.
std::wstring folderOf(const std::wstring& path) {
    std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring(L".") : path.substr(0, cut);
}

std::wstring fullPath(const std::wstring& path) {
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::vector<wchar_t> full(size);
    DWORD n = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    return n > 0 && n < size ? std::wstring(full.data(), n) : path;
}

} // namespace

std::wstring databaseFolder() {
    std::wstring folder = environmentValue(kFolderVariable);
    return folder.empty() ? folderOf(programPath()) : folder;
}

std::wstring resolveDatabasePath(std::wstring_view fileName) {
    std::wstring name(fileName);
    // A name starting with a backslash is not relative either; it skips the folder and fullPath()
    // completes it with the current drive.
    if (!::PathIsRelativeW(name.c_str())) {
        return fullPath(name);
    }
    std::wstring path = databaseFolder();
    if (!path.empty() && !isSeparator(path.back())) {
        path += L'\\';
    }
    return fullPath(path + name);
}

} // namespace kolvar
