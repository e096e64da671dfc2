/*
 * Runs a modal display on the calling thread while a second thread plays the user against it. The
 * script thread finds windows by enumerating those of the first thread, then posts or sends them
 * messages. The two sides share one atomic flag, set once the modal call returns, which ends the
 * window search and the final closing loop early. Waiting is done by polling with a deadline,
 * since nothing signals the script when a window appears or changes.
 */
#include "gui_script.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace editor_test {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);

std::wstring className(HWND hwnd) {
    wchar_t name[128] = {};
    GetClassNameW(hwnd, name, 128);
    return name;
}

struct Search {
    const wchar_t* className;
    HWND besides;
    HWND found;
};

// Returning FALSE stops the enumeration at the first match, so `found` keeps that window; TRUE
// moves on to the next one.
BOOL CALLBACK findOne(HWND hwnd, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    if (hwnd != s->besides && IsWindowVisible(hwnd) && className(hwnd) == s->className) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK collectVisible(HWND hwnd, LPARAM lp) {
    if (IsWindowVisible(hwnd)) {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    }
    return TRUE;
}

} // namespace

void GuiScript::run(const std::function<void()>& modal,
                    const std::function<void(GuiScript&)>& steps) {
    std::atomic<bool> ended = false;
    GuiScript script(GetCurrentThreadId(), &ended);
    std::thread driver([&] {
        steps(script);
        script.closeEverything();
    });
    modal();
    // Set before the join: closeEverything() loops on the driver thread until it sees this flag,
    // so joining first would never finish.
    ended = true;
    driver.join();
}

bool GuiScript::modalEnded() const {
    return *ended_;
}

HWND GuiScript::focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(uiThread_, &info) ? info.hwndFocus : nullptr;
}

void GuiScript::type(UINT virtualKey) const {
    HWND target = focus();
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1);
    // The value sets bits 31 and 30 (key being released, previously down) over a repeat count of
    // 1.
    PostMessageW(target, WM_KEYUP, virtualKey, 0xC0000001);
}

void GuiScript::typeAlt(wchar_t letter) const {
    // Bit 29 is the context code, which marks Alt as held while the letter arrives.
    constexpr LPARAM kAltDown = 1 << 29;
    HWND target = focus();
    PostMessageW(target, WM_SYSKEYDOWN, VK_MENU, kAltDown | 1);
    PostMessageW(target, WM_SYSCHAR, letter, kAltDown | 1);
}

bool GuiScript::typeUntil(HWND window, const std::function<void()>& keys,
                          const std::function<bool()>& done) const {
    for (int attempt = 0; attempt < 10; ++attempt) {
        SetForegroundWindow(window);
        waitFor([&] { return focus() != nullptr || modalEnded(); });
        // Tested before typing, so an effect that arrived after the previous attempt's two seconds
        // does not get the keys a second time.
        if (done()) {
            return true;
        }
        keys();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(kPoll);
        }
    }
    return done();
}

bool GuiScript::waitFor(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    // The condition is tested before the deadline, so it runs at least once and gets another look
    // after the last sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

HWND GuiScript::waitForWindow(const wchar_t* name, HWND besides) {
    Search s{name, besides, nullptr};
    waitFor([&] {
        EnumThreadWindows(uiThread_, &findOne, reinterpret_cast<LPARAM>(&s));
        return s.found != nullptr || modalEnded();
    });
    if (s.found == nullptr) {
        ADD_FAILURE() << "no window of class " << std::string(name, name + wcslen(name));
    }
    return s.found;
}

bool GuiScript::waitUntilClosed(HWND window) {
    return waitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); });
}

void GuiScript::closeEverything() {
    // Repeated because one pass may not end the display: a window can stay open behind another, or
    // appear after the enumeration.
    while (!modalEnded()) {
        std::vector<HWND> open;
        EnumThreadWindows(uiThread_, &collectVisible, reinterpret_cast<LPARAM>(&open));
        for (HWND hwnd : open) {
            if (className(hwnd) == L"#32770") {
                cancelFileDialog(hwnd);
            } else {
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void GuiScript::click(HWND parent, int id) {
    SendMessageW(GetDlgItem(parent, id), BM_CLICK, 0, 0);
}

void GuiScript::clickLater(HWND parent, int id) {
    PostMessageW(GetDlgItem(parent, id), BM_CLICK, 0, 0);
}

void GuiScript::press(HWND control, UINT virtualKey) {
    SendMessageW(control, WM_KEYDOWN, virtualKey, 1);
    SendMessageW(control, WM_KEYUP, virtualKey, 0xC0000001);
}

void GuiScript::acceptFileDialog(HWND dialog) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

void GuiScript::cancelFileDialog(HWND dialog) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

std::wstring GuiScript::text(HWND window) {
    wchar_t buffer[1024] = {};
    // The message, unlike GetWindowTextW, also reads controls of another process. At most 1023
    // characters fit before the terminator; longer text is cut.
    SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

} // namespace editor_test
