// Move-only owners for Win32 handles, each with its close function.
#pragma once

#include <windows.h>

#include <utility>

// Holds one handle and passes it to Close when the owner is destroyed or when reset replaces it.
// The Invalid value, by default the zero handle, marks the empty state and is not passed to Close,
// so a released or moved-from owner ends without effect. Both moves go through release, which
// empties the source, so ownership passes on instead of being shared. The aliases bind handle
// types to the function that frees them; SelectGuard covers the other case, an object selected
// into a device context.
template <typename Handle, auto Close, Handle Invalid = Handle{}> class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle h) : handle_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Invalid; }
    Handle release() { return std::exchange(handle_, Invalid); }
    void reset(Handle h = Invalid) {
        if (handle_ != Invalid) {
            Close(handle_);
        }
        handle_ = h;
    }

  private:
    Handle handle_ = Invalid;
};

inline void closeKernelHandle(HANDLE h) {
    ::CloseHandle(h);
}
inline void freeModule(HMODULE h) {
    ::FreeLibrary(h);
}
inline void destroyWindow(HWND h) {
    ::DestroyWindow(h);
}
inline void deleteGdiObject(HGDIOBJ h) {
    ::DeleteObject(h);
}
inline void deleteMemoryDc(HDC h) {
    ::DeleteDC(h);
}

using UniqueHandleKernel = UniqueHandle<HANDLE, closeKernelHandle>;
using UniqueModule = UniqueHandle<HMODULE, freeModule>;
using UniqueWindow = UniqueHandle<HWND, destroyWindow>;
using UniqueBitmap = UniqueHandle<HBITMAP, deleteGdiObject>;
using UniqueFont = UniqueHandle<HFONT, deleteGdiObject>;
using UniqueMemoryDc = UniqueHandle<HDC, deleteMemoryDc>;

// Selects a GDI object into a device context and puts the old one back.
class SelectGuard {
  public:
    // The guard must end before the object or the device context is deleted, so declare it after
    // the owners of both.
    SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), old_(::SelectObject(dc, object)) {}
    ~SelectGuard() { ::SelectObject(dc_, old_); }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};
