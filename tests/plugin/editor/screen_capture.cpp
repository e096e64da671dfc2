/*
 * Copies a rectangle of the screen into memory so that tests can check colours and save
 * screenshots. Window and control captures go through captureScreen, which raises and repaints the
 * window, waits for the display to settle and then copies the pixels. Points looked up in a
 * capture are screen coordinates, as are its bounds.
 */
#include "screen_capture.h"

#include "png_writer.h"

#include <thread>

namespace editor_test {

namespace {
constexpr auto kSettle = std::chrono::milliseconds(300);
}

COLORREF Capture::at(POINT screen) const {
    int x = screen.x - bounds.left;
    int y = screen.y - bounds.top;
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        // RGB leaves the top byte 0, so CLR_INVALID cannot be mistaken for a colour.
        return CLR_INVALID;
    }
    std::uint32_t p = bgra[static_cast<std::size_t>(y) * width() + x];
    // Pixels are 0x00RRGGBB but a COLORREF is 0x00BBGGRR: 0x112233 becomes 0x332211.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool Capture::savePng(const std::wstring& path) const {
    std::vector<std::uint32_t> opaque(bgra);
    for (std::uint32_t& p : opaque) {
        // Pixels copied from the screen carry no meaningful alpha; without this the picture could
        // come out transparent.
        p |= 0xFF000000u;
    }
    return writePng(path.c_str(), width(), height(), opaque.data());
}

Capture captureScreen(RECT bounds, HWND repaint) {
    if (repaint != nullptr) {
        // Above the windows of the tests beside this one while it is read.
        SetWindowPos(repaint, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        RedrawWindow(repaint, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    std::this_thread::sleep_for(kSettle);
    Capture c;
    c.bounds = bounds;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = c.width();
    // A negative height puts the top row first in memory, which Capture::at relies on.
    info.bmiHeader.biHeight = -c.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, c.width(), c.height(), screen, bounds.left, bounds.top, SRCCOPY);
    // GDI may still hold the copy in its queue, and the bits are read directly below.
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    c.bgra.assign(pixels, pixels + static_cast<std::size_t>(c.width()) * c.height());
    // A bitmap must not be deleted while it is selected into a device context.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (repaint != nullptr) {
        SetWindowPos(repaint, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return c;
}

Capture captureWindow(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return captureScreen(r, window);
}

COLORREF backgroundOf(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    RECT client;
    GetClientRect(control, &client);
    POINT inner{client.right - 2, client.bottom - 2};
    ClientToScreen(control, &inner);
    return captureScreen(r, GetAncestor(control, GA_ROOT)).at(inner);
}

COLORREF settledBackgroundOf(HWND control, COLORREF expected) {
    COLORREF seen = backgroundOf(control);
    // Up to eleven captures in all, each with its wait, so a colour that never comes costs over
    // 3.3 seconds.
    for (int attempt = 0; attempt < 10 && seen != expected; ++attempt) {
        seen = backgroundOf(control);
    }
    return seen;
}

std::wstring screenshotPath(const wchar_t* name) {
    CreateDirectoryW(L"screenshots", nullptr);
    return std::wstring(L"screenshots\\") + name;
}

} // namespace editor_test
