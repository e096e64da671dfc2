/*
 * Hidden window that answers the message protocol sent to it by plugin code. The constructor
 * registers the class and creates the window, handing over this object as its creation parameter;
 * onMessage then serves each request from one shared text buffer and keeps a copy of every text it
 * prints. The destructor destroys the window.
 */
#include "host_window.h"

#include "host_message_window.h"
#include "host_protocol.h"

#include "console.h"

namespace host {

namespace {
constexpr wchar_t kClassName[] = L"TarvexHostWindow";
} // namespace

HostWindow::HostWindow() : buffer_(host_protocol::kHostBufferChars, L'\0') {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &hostMessageProcedure<HostWindow, &HostWindow::onMessage>;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
    // A real (hidden) window can own the plugin's windows; without a display
    // a message-only window still answers the messages.
    window_ = CreateWindowExW(0, kClassName, L"Tarvex workbench", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                              nullptr, nullptr, wc.hInstance, this);
    if (window_ == nullptr) {
        window_ = CreateWindowExW(0, kClassName, L"Tarvex workbench", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, wc.hInstance, this);
    }
}

HostWindow::~HostWindow() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

LRESULT HostWindow::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case host_protocol::kMsgModalPermission:
        return 1; // modal plugin windows are welcome
    case host_protocol::kMsgShowText: {
        const auto* text = reinterpret_cast<const wchar_t*>(wp);
        if (text == nullptr) {
            return 0;
        }
        // Reads at most kHostBufferChars characters, so a text without a terminator inside that
        // length is cut there rather than read on.
        std::wstring shown(text, wcsnlen(text, host_protocol::kHostBufferChars));
        shown_.push_back(shown);
        printErrorLine(
            (lp == host_protocol::kConstantText ? L"plugin check: " : L"plugin message: ") + shown);
        return 0;
    }
    case host_protocol::kMsgGetBuffer:
        // One buffer serves every request: clearing it wipes what an earlier request left. The
        // vector keeps its constructed size, so the returned pointer stays valid while this object
        // lives.
        std::fill(buffer_.begin(), buffer_.end(), L'\0');
        return reinterpret_cast<LRESULT>(buffer_.data());
    case host_protocol::kMsgReleaseBuffer:
        return 0;
    case host_protocol::kMsgHelp:
        printErrorLine(L"help requested: context " + std::to_wstring(wp) + L", library entry " +
                       std::to_wstring(lp));
        return 0;
    default:
        return 0;
    }
}

} // namespace host
