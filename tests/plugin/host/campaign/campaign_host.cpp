/*
 * Plays the host for the plugin: a message-only window answers its messages and records the texts,
 * permission requests and buffer loans they carry. The window finds its object through a pointer
 * stored at creation. Records build up until reset(), so that must run before a call for
 * problems() to speak of that call alone.
 */
#include "campaign_host.h"

namespace campaign {

namespace {
constexpr int kBufferChars = 10000;
constexpr wchar_t kClassName[] = L"TarvexCampaignHost";
} // namespace

CampaignHost::CampaignHost() : buffer_(kBufferChars, L'\x7F') {
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, kClassName, L"host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, this);
}

CampaignHost::~CampaignHost() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

// The modal answer is a setting and not a record, so it survives.
void CampaignHost::reset() {
    texts_.clear();
    modal_.clear();
    outstanding_ = 0;
    unterminated_ = false;
    foreignBuffer_ = false;
}

std::string CampaignHost::problems() const {
    std::string what;
    // Below zero when more buffers came back than were lent, which is reported under the same
    // words.
    if (outstanding_ != 0) {
        what += "a host buffer not given back; ";
    }
    if (unterminated_) {
        what += "a text not terminated inside its buffer; ";
    }
    if (foreignBuffer_) {
        what += "a buffered text not in the host's buffer; ";
    }
    return what;
}

LRESULT CALLBACK CampaignHost::procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The object pointer arrives with this message. Anything sent earlier finds no object and gets
    // the default treatment, as does this message itself, so that creation can go on.
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CampaignHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && msg >= WM_USER && msg <= WM_USER + 10) {
        return self->handle(msg, wp, lp);
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CampaignHost::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_USER:
        if (wp == 4) {
            modal_.push_back(lp);
        }
        return modalAnswer_;
    case WM_USER + 4: {
        const auto* text = reinterpret_cast<const wchar_t*>(wp);
        // A text sent with lParam 0 must be in the lent buffer. One from elsewhere is noted but
        // not read, since its extent is unknown.
        if (lp == 0 && text != buffer_.data()) {
            foreignBuffer_ = true;
            return 0;
        }
        // A buffered text must end inside the buffer; a constant one is read
        // as the host would, up to its zero.
        const std::size_t limit = lp == 0 ? kBufferChars : 100000;
        // wcsnlen returns the limit itself when it finds no zero, which the next test relies on.
        const std::size_t n = text == nullptr ? 0 : wcsnlen(text, limit);
        if (n == limit) {
            unterminated_ = true;
        }
        texts_.emplace_back(text == nullptr ? L"" : std::wstring(text, n));
        return 0;
    }
    case WM_USER + 5:
        ++outstanding_;
        // The same buffer is lent each time, so it is refilled; otherwise a zero left by an
        // earlier text could pass for the new one's terminator.
        std::fill(buffer_.begin(), buffer_.end(), L'\x7F');
        return reinterpret_cast<LRESULT>(buffer_.data());
    case WM_USER + 6:
        --outstanding_;
        return 0;
    default:
        return 0;
    }
}

} // namespace campaign
