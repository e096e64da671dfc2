/*
 * Ties a Win32 window to a C++ object. createWindow registers the class if needed and passes
 * `this` to CreateWindowExW; the static procedure stores that pointer in the window's user data at
 * WM_NCCREATE and routes later messages through it to the virtual onMessage. hwnd_ is therefore
 * already valid while CreateWindowExW is still running, and it goes back to null at WM_NCDESTROY,
 * whoever destroyed the window. Two free functions at the end compute window rectangles.
 */
#include "editor/plugin_window.h"

#include "host/plugin_state.h"
#include "host/unload_hooks.h"

#include <set>
#include <string>

namespace tarvex {

namespace {

std::set<std::wstring>& registeredClasses() {
    static std::set<std::wstring> names;
    return names;
}

void unregisterClasses() {
    for (const std::wstring& name : registeredClasses()) {
        UnregisterClassW(name.c_str(), state().module);
    }
    registeredClasses().clear();
}

bool ensureRegistered(const WindowClass& cls, WNDPROC procedure) {
    auto& names = registeredClasses();
    // A name already in the set keeps the style, background and procedure of its first
    // registration; later values are ignored.
    if (names.count(cls.name) != 0) {
        return true;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = cls.style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = state().module;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(cls.background);
    wc.lpszClassName = cls.name;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return false;
    }
    // The hook is added only while the set is empty, so one hook serves all names;
    // unregisterClasses empties the set, and a later registration would add it again.
    if (names.empty()) {
        addUnloadHook(&unregisterClasses);
    }
    names.insert(cls.name);
    return true;
}

} // namespace

PluginWindow::~PluginWindow() {
    if (hwnd_ != nullptr) {
        // The derived object is gone: its handler must not see the last messages.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

bool PluginWindow::createWindow(const WindowClass& cls, DWORD exStyle, DWORD style,
                                const wchar_t* title, RECT bounds, HWND parent, int id) {
    if (!ensureRegistered(cls, &PluginWindow::procedure)) {
        return false;
    }
    // For a child window the menu argument of CreateWindowExW carries the control id; for other
    // windows it would be a real menu, so null is passed.
    HMENU menu =
        (style & WS_CHILD) != 0 ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)) : nullptr;
    HWND created = CreateWindowExW(exStyle, cls.name, title, style, bounds.left, bounds.top,
                                   bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                                   menu, state().module, this);
    return created != nullptr;
}

LRESULT PluginWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Returning 0 keeps DefWindowProc from giving the focus to the window itself, which would take
    // it from the control just focused.
    if (msg == WM_ACTIVATE && onActivate(wp)) {
        return 0;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

bool PluginWindow::onActivate(WPARAM wp) {
    if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd_, focus)) {
            focus_ = focus;
        }
        return false;
    }
    if (HIWORD(wp) != 0) {
        return false; // minimised
    }
    // The remembered control may have been destroyed, or its handle reused elsewhere, while the
    // window was inactive, so it must still be a child of this window.
    if (focus_ == nullptr || !IsWindow(focus_) || !IsChild(hwnd_, focus_)) {
        focus_ = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    }
    if (focus_ == nullptr) {
        return false;
    }
    SetFocus(focus_);
    return true;
}

LRESULT CALLBACK PluginWindow::procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* window =
            static_cast<PluginWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        window->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<PluginWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, and those after the pointer is
    // cleared find no object.
    if (window == nullptr) {
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    return window->onMessage(msg, wp, lp);
}

RECT windowBoundsForClient(int left, int top, int clientWidth, int clientHeight, DWORD style,
                           DWORD exStyle) {
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    // AdjustWindowRectEx can give negative left and top, so only the size is used: {-8, -31, 408,
    // 308} makes a window 416 by 339 at (left, top).
    return RECT{left, top, left + (r.right - r.left), top + (r.bottom - r.top)};
}

RECT centredOnScreen(int width, int height) {
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // If this call fails, the full screen size set above stays in use. A work area of 1920 by 1040
    // puts an 800 by 600 window at (560, 220).
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int left = work.left + (work.right - work.left - width) / 2;
    int top = work.top + (work.bottom - work.top - height) / 2;
    return RECT{left, top, left + width, top + height};
}

} // namespace tarvex
