// A window of the plugin as a C++ object: the window procedure keeps the
// object from WM_NCCREATE to WM_NCDESTROY and hands it every message. The
// window classes are the library's own: registered with its instance on
// first use, unregistered when it is detached.
#pragma once

#include <windows.h>

namespace tarvex {

struct WindowClass {
    const wchar_t* name;
    int background; // a system colour index (COLOR_...)
    UINT style = 0;
};

class PluginWindow {
  public:
    PluginWindow() = default;
    virtual ~PluginWindow(); // destroys the window
    PluginWindow(const PluginWindow&) = delete;
    PluginWindow& operator=(const PluginWindow&) = delete;

    HWND handle() const { return hwnd_; }

  protected:
    // False when the window could not be created.
    bool createWindow(const WindowClass& cls, DWORD exStyle, DWORD style, const wchar_t* title,
                      RECT bounds, HWND parent, int id = 0);
    // Everything not answered here goes to DefWindowProc. A top-level
    // window keeps the keyboard focus of its controls as a dialog does: the
    // control that had it gets it back when the window is activated again
    // (at first, the first tab stop).
    virtual LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp);

  private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    bool onActivate(WPARAM wp);
    HWND hwnd_ = nullptr;
    HWND focus_ = nullptr;
};

// The window rectangle, in screen coordinates, of a window with that client
// area at (left, top).
RECT windowBoundsForClient(int left, int top, int clientWidth, int clientHeight, DWORD style,
                           DWORD exStyle);

// The window rectangle of that size centred on the primary screen's work area.
RECT centredOnScreen(int width, int height);

} // namespace tarvex
