/*
 * Writes the status as a line of text to the file named by the environment and hands it back
 * unchanged, whether or not the write succeeded.
 */
#include "exit_status.h"

#include <windows.h>

#include <string>

namespace host {

int recordExitStatus(int status) {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"TARVEX_STATUS_FILE", path, MAX_PATH);
    // Zero means unset or empty; MAX_PATH or more means the path did not fit.
    if (n == 0 || n >= MAX_PATH) {
        return status;
    }
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        const std::string text = std::to_string(status) + "\n";
        DWORD written = 0;
        ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        ::CloseHandle(file);
    }
    return status;
}

} // namespace host
