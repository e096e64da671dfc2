#include "atomic_file.h"

#include "error_text.h"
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

} // namespace

bool replaceFileAtomically(const std::wstring& target, std::string_view bytes,
                           std::wstring& problem) {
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
    if (!::MoveFileExW(temporary.path().c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        problem = describeWin32Error(::GetLastError());
        return false;
    }
    temporary.keep();
    return true;
}

} // namespace kolvar
