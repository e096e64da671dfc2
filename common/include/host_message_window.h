// The window procedure of a window that answers the host messages
// (WM_USER to WM_USER+10) through a member of its owner object: the object
// is handed over at creation (lpParam) and kept in the window's user data.
#pragma once

#include "host_protocol.h"

#include <windows.h>

template <typename Owner, LRESULT (Owner::*OnHostMessage)(UINT, WPARAM, LPARAM)>
LRESULT CALLBACK hostMessageProcedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (owner != nullptr && msg >= host_protocol::kFirstMessage &&
        msg <= host_protocol::kLastMessage) {
        return (owner->*OnHostMessage)(msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}
