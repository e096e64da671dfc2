/*
 * Creates a message-only window that plays the host: it receives each message, answers the ones
 * that need a result and appends all of them to a list. Text and buffer requests share one buffer
 * of fixed size, so its address stays valid for the object's life. The text queries filter the
 * recorded list and keep its order.
 */
#include "support/host_window.h"

#include "host_message_window.h"
#include "host_protocol.h"

namespace testing_support {

namespace {
constexpr wchar_t kClassName[] = L"TarvexTestHostWindow";
} // namespace

HostWindow::HostWindow() : buffer_(host_protocol::kHostBufferChars, L'\0') {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &hostMessageProcedure<HostWindow, &HostWindow::handle>;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc); // fails harmlessly when already registered
    window_ = CreateWindowExW(0, kClassName, L"host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, this);
}

HostWindow::~HostWindow() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

LRESULT HostWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
    HostMessage m{msg, wp, lp, {}};
    LRESULT result = 0;
    switch (msg) {
    case host_protocol::kMsgModalPermission:
        result = modalAnswer_;
        break;
    case host_protocol::kMsgShowText: {
        const auto* text = reinterpret_cast<const wchar_t*>(wp);
        // With lParam 0 the text must start exactly at the shared buffer; any other pointer, null
        // included, is recorded as the marker and not read.
        if (lp == 0 && text != buffer_.data()) {
            m.text = L"<text outside the host buffer>";
        } else if (text != nullptr) {
            // Copied now, because the next buffer request overwrites the text; the length cap
            // stops the read when no terminator was written.
            m.text.assign(text, wcsnlen(text, host_protocol::kHostBufferChars));
        }
        break;
    }
    case host_protocol::kMsgGetBuffer:
        ++outstanding_;
        // Non-zero filler replaces old text and terminators, so a writer that forgets its own
        // terminator shows up as trailing filler.
        std::fill(buffer_.begin(), buffer_.end(), L'\x7F');
        result = reinterpret_cast<LRESULT>(buffer_.data());
        break;
    case host_protocol::kMsgReleaseBuffer:
        --outstanding_;
        break;
    default:
        break;
    }
    messages_.push_back(std::move(m));
    return result;
}

std::vector<std::wstring> HostWindow::texts() const {
    std::vector<std::wstring> list;
    for (const auto& m : messages_) {
        if (m.message == host_protocol::kMsgShowText) {
            list.push_back(m.text);
        }
    }
    return list;
}

std::vector<std::wstring> HostWindow::constantTexts() const {
    std::vector<std::wstring> list;
    for (const auto& m : messages_) {
        if (m.message == host_protocol::kMsgShowText && m.lParam == host_protocol::kConstantText) {
            list.push_back(m.text);
        }
    }
    return list;
}

} // namespace testing_support
