// Driving the plugin's modal windows from a test: the modal display runs on
// the test's own thread (the user-interface thread), the script on a second
// thread that finds the windows, sends them messages as a user's input
// would, and reads their controls.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

namespace editor_test {

class GuiScript {
  public:
    // Runs `modal` here and `steps` beside it. When the steps end, whether
    // they finished or failed, every window still open on this thread is
    // closed, so that `modal` returns.
    static void run(const std::function<void()>& modal,
                    const std::function<void(GuiScript&)>& steps);

    // A visible top-level window of the user-interface thread of that class
    // (other than `besides`), waited for; nullptr after the timeout or when
    // the modal display has ended.
    HWND waitForWindow(const wchar_t* className, HWND besides = nullptr);
    // Waits until the window is hidden or gone.
    bool waitUntilClosed(HWND window);
    // Waits until the condition holds.
    static bool waitFor(const std::function<bool()>& condition);
    // Whether the modal display has ended.
    bool modalEnded() const;
    // The control with the keyboard focus on the user-interface thread.
    HWND focus() const;
    // A key as the user types it, to the control with the focus: posted, so
    // that the modal loop sees it (Tab, mnemonics, F1).
    void type(UINT virtualKey) const;
    // Alt with a letter: a mnemonic.
    void typeAlt(wchar_t letter) const;
    // Keys reach the active window only, and the tests beside this one may
    // activate windows of their own: the window is activated again (its
    // focus comes back where it was) until `done` holds, and `keys` are
    // typed only when it does not hold yet.
    bool typeUntil(HWND window, const std::function<void()>& keys,
                   const std::function<bool()>& done) const;

    // A click on a child button, handled before this returns.
    static void click(HWND parent, int id);
    // A click whose handler opens a modal window: posted, not waited for.
    static void clickLater(HWND parent, int id);
    // A key pressed and released on the control, handled before this returns.
    static void press(HWND control, UINT virtualKey);
    // The OK button of a file dialog (its file name field is left as it is).
    static void acceptFileDialog(HWND dialog);
    static void cancelFileDialog(HWND dialog);

    static std::wstring text(HWND window);
    static std::wstring itemText(HWND parent, int id) { return text(GetDlgItem(parent, id)); }
    static bool enabled(HWND parent, int id) { return IsWindowEnabled(GetDlgItem(parent, id)); }

  private:
    GuiScript(DWORD uiThread, const std::atomic<bool>* modalEnded)
        : uiThread_(uiThread), ended_(modalEnded) {}
    void closeEverything();

    DWORD uiThread_;
    const std::atomic<bool>* ended_;
    static constexpr std::chrono::milliseconds kTimeout{15000};
};

} // namespace editor_test
