#include "atomic_file.h"

#include "error_text.h"
#include "unix_mode.h"
#include "win_handles.h"

#include <windows.h>

#include <atomic>

namespace kolvar {

namespace {

// A temporary file that is deleted unless it was moved into place.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    ~TemporaryFile() {
        if (!path_.empty()) {
            ::DeleteFileW(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates a new file with a name nobody uses, "<target>.<pid>-<n>.tmp".
    DWORD create(const std::wstring& target, UniqueHandleKernel& handle) {
        static std::atomic<unsigned> counter{0};
        DWORD error = ERROR_FILE_EXISTS;
        for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
            std::wstring path = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++counter) + L".tmp";
            HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                handle = UniqueHandleKernel(h);
                path_ = std::move(path);
                return ERROR_SUCCESS;
            }
            error = ::GetLastError();
        }
        return error;
    }

    const std::wstring& path() const { return path_; }
    void keep() { path_.clear(); }

  private:
    std::wstring path_;
};

// Writes everything from the start of the file and flushes it.
DWORD writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return ::GetLastError();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        bytes.remove_prefix(written);
    }
    // On disk before the move, so that the replacement is never an empty file.
    return ::FlushFileBuffers(file) ? ERROR_SUCCESS : ::GetLastError();
}

// The file a path finally leads to, through symbolic links; the path itself
// when it names no file yet or the system cannot say.
std::wstring finalPath(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return path;
    }
    UniqueHandleKernel file(h);
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(file.get(), final.data(),
                                          static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
    if (n >= final.size()) {
        final.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(file.get(), final.data(), static_cast<DWORD>(final.size()),
                                        VOLUME_NAME_DOS);
    }
    if (n == 0 || n >= final.size()) {
        return path;
    }
    final.resize(n);
    // "\\?\C:\..." to "C:\..."; a "\\?\UNC\" path keeps its prefix.
    if (final.rfind(L"\\\\?\\", 0) == 0 && final.rfind(L"\\\\?\\UNC\\", 0) != 0) {
        final.erase(0, 4);
    }
    return final;
}

} // namespace

bool replaceFileAtomically(const std::wstring& path, std::string_view bytes,
                           std::wstring& problem) {
    const std::wstring target = finalPath(path);
    // Windows refuses to move a file over a read-only one, Wine does not;
    // asked first, a read-only file is kept everywhere.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        problem = L"the file is read-only";
        return false;
    }
    TemporaryFile temporary;
    UniqueHandleKernel handle;
    DWORD error = temporary.create(target, handle);
    if (error != ERROR_SUCCESS) {
        problem = L"cannot create a temporary file beside it: " + describeWin32Error(error);
        return false;
    }
    error = writeAll(handle.get(), bytes);
    handle.reset();
    if (error != ERROR_SUCCESS) {
        problem = L"cannot write the temporary file " + temporary.path() + L": " +
                  describeWin32Error(error);
        return false;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && !copyUnixMode(target, temporary.path())) {
        problem = L"cannot give the new file the access rights of the old one";
        return false;
    }
    if (!::MoveFileExW(temporary.path().c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        problem = describeWin32Error(::GetLastError());
        return false;
    }
    temporary.keep();
    return true;
}

} // namespace kolvar
