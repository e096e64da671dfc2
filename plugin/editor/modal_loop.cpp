/*
 * Runs a nested message loop for one window. The thread's other usable windows are disabled and
 * remembered, messages are pumped until the window closes, and then exactly the remembered windows
 * are enabled again before this one is hidden.
 */
#include "editor/modal_loop.h"

#include <vector>

namespace tarvex {

namespace {

struct DisabledWindows {
    HWND modal;
    std::vector<HWND> windows;
};

BOOL CALLBACK disableOne(HWND hwnd, LPARAM lp) {
    auto* set = reinterpret_cast<DisabledWindows*>(lp);
    // A window that was already disabled is not recorded, so it stays disabled afterwards, as
    // nested modal windows need.
    if (hwnd != set->modal && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
        EnableWindow(hwnd, FALSE);
        set->windows.push_back(hwnd);
    }
    return TRUE;
}

bool isHelpKey(const MSG& msg, HWND window) {
    return msg.message == WM_KEYDOWN && msg.wParam == VK_F1 &&
           (msg.hwnd == window || IsChild(window, msg.hwnd));
}

void sendHelp(HWND window, HWND control) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(control);
    info.hItemHandle = control;
    GetCursorPos(&info.MousePos);
    SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

} // namespace

void runModal(HWND window, const bool& closed) {
    if (window == nullptr || !IsWindow(window)) {
        return;
    }
    DisabledWindows disabled{window, {}};
    EnumThreadWindows(GetCurrentThreadId(), &disableOne, reinterpret_cast<LPARAM>(&disabled));
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetActiveWindow(window);

    MSG msg;
    // The flag is read again only after a message has been retrieved and handled.
    while (!closed && IsWindow(window)) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // GetMessageW has already consumed the quit message, so it is posted again for the
            // loop outside this one.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) {
            break;
        }
        // Caught before IsDialogMessageW because the key arrives at the focused child, not at the
        // window itself.
        if (isHelpKey(msg, window)) {
            sendHelp(window, msg.hwnd);
            continue;
        }
        if (!IsDialogMessageW(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // The other windows come back before this one hides, so that the
    // activation returns to them.
    for (HWND hwnd : disabled.windows) {
        // A remembered window may have been destroyed while the loop ran.
        if (IsWindow(hwnd)) {
            EnableWindow(hwnd, TRUE);
        }
    }
    if (IsWindow(window)) {
        ShowWindow(window, SW_HIDE);
    }
}

} // namespace tarvex
