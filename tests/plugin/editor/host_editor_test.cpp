// The workbench host's `editor` command as a person uses it: the host's
// window with the plugin's entry under Tools, the menu opened with its
// mnemonic and the entry chosen with Enter, the editor over the host's
// window, and the host ending when its window closes.
#include "gui_script.h"
#include "screen_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace editor_test {
namespace {

constexpr DWORD kWait = 20000;

struct Found {
    DWORD process;
    const wchar_t* className;
    HWND window;
};

BOOL CALLBACK findInProcess(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (pid == f->process && IsWindowVisible(hwnd) && std::wstring(name) == f->className) {
        f->window = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of the process of that class, waited for.
HWND waitForWindowOf(DWORD process, const wchar_t* className) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    while (std::chrono::steady_clock::now() < deadline) {
        Found f{process, className, nullptr};
        EnumWindows(&findInProcess, reinterpret_cast<LPARAM>(&f));
        if (f.window != nullptr) {
            return f.window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

// tarvexhost.exe COMMAND, its standard output and error in a file.
class HostProcess {
  public:
    HostProcess(const wchar_t* arguments, const wchar_t* outputFile) : output_(outputFile) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileW(outputFile, GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out;
        si.hStdError = out;
        std::wstring line = std::wstring(L"tarvexhost.exe ") + arguments;
        started_ = CreateProcessW(L"tarvexhost.exe", line.data(), nullptr, nullptr, TRUE, 0,
                                  nullptr, nullptr, &si, &info_) != FALSE;
        CloseHandle(out);
    }
    ~HostProcess() {
        if (started_) {
            if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(info_.hProcess, 99);
            }
            CloseHandle(info_.hThread);
            CloseHandle(info_.hProcess);
        }
    }
    bool started() const { return started_; }
    DWORD id() const { return info_.dwProcessId; }
    // The exit status, or -1 when it has not ended in time.
    long exitStatus() const {
        if (WaitForSingleObject(info_.hProcess, kWait) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD status = 0;
        GetExitCodeProcess(info_.hProcess, &status);
        return static_cast<long>(status);
    }
    std::string output() const {
        std::string text;
        HANDLE file = CreateFileW(output_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return text;
        }
        char chunk[4096];
        DWORD n = 0;
        while (ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0) {
            text.append(chunk, n);
        }
        CloseHandle(file);
        return text;
    }

  private:
    std::wstring output_;
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

TEST(HostEditorCommand, ToolMenuEntryOpensTheEditor) {
    HostProcess host(L"editor", L"host_editor_output.txt");
    ASSERT_TRUE(host.started());
    HWND main = waitForWindowOf(host.id(), L"TarvexWorkbenchMain");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GuiScript::text(main), L"Tarvex workbench");

    // Tools opened by its mnemonic, as Alt+T does.
    PostMessageW(main, WM_SYSCOMMAND, SC_KEYMENU, L't');
    HWND menu = waitForWindowOf(host.id(), L"#32768");
    ASSERT_NE(menu, nullptr);
    // From the menu bar down (no window manager draws the title bar here).
    RECT client, menuRect, both;
    GetClientRect(main, &client);
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&client), 2);
    client.top -= GetSystemMetrics(SM_CYMENU) + 1;
    GetWindowRect(menu, &menuRect);
    UnionRect(&both, &client, &menuRect);
    EXPECT_TRUE(captureScreen(both).savePng(screenshotPath(L"host_tool_menu.png")));

    // Enter chooses the entry: DoClick opens the editor over the host's window.
    PostMessageW(main, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(main, WM_KEYUP, VK_RETURN, 0xC0000001);
    HWND editor = waitForWindowOf(host.id(), L"TFenPMosU2");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GetWindow(editor, GW_OWNER), main);
    EXPECT_FALSE(IsWindowEnabled(main)) << "the host waits for its modal plugin window";
    EXPECT_EQ(GuiScript::text(editor), L"P channel MOSFET Enhancement");
    PostMessageW(GetDlgItem(editor, 246), BM_CLICK, 0, 0); // Quitter
    GuiScript::waitFor([&] { return !IsWindow(editor); });
    EXPECT_FALSE(IsWindow(editor));
    GuiScript::waitFor([&] { return IsWindowEnabled(main) != FALSE; });
    EXPECT_TRUE(IsWindowEnabled(main));

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(host.exitStatus(), 0);
    EXPECT_EQ(host.output(), "") << "no plugin message, no failure";
}

TEST(HostEditorCommand, RefusesArguments) {
    HostProcess host(L"editor --open", L"host_editor_arguments.txt");
    ASSERT_TRUE(host.started());
    EXPECT_EQ(host.exitStatus(), 2);
    EXPECT_NE(host.output().find("usage: tarvexhost editor"), std::string::npos) << host.output();
}

} // namespace
} // namespace editor_test
