/*
 * Operates the tracer window through Win32 messages and reads the outcome from its controls, its
 * pixels and the texts recorded by the host. A click returns before the trace has ended, so the
 * waiting functions pump messages until the stop text shows up. Stops are counted over all the
 * host's texts: take stops() before starting, wait for a higher number, and do not clear the host
 * in between.
 */
#include "tracer_window_driver.h"

#include "host/strings.h"
#include "png_writer.h"
#include "tracer/plot_mapping.h"
#include "tracer/tracer_window_modeless.h"

#include <stdexcept>
#include <string>

namespace tracer_test {

TracerWindow::TracerWindow(TracerEnvironment& env) : env_(env) {
    hwnd_ = tarvex::tracer::createTracerWindow(nullptr);
    if (hwnd_ == nullptr) {
        throw std::runtime_error("no tracer window, error " + std::to_string(GetLastError()));
    }
    pumpFor(20, hwnd_);
    // Without a window manager the window may not become active on its own.
    if (caption() == L"Transistor ") {
        SendMessageW(hwnd_, WM_ACTIVATE, WA_ACTIVE, 0);
    }
}

// A running trace is stopped and its stop text awaited for up to 60 s before WM_CLOSE is sent; the
// last pump gives the window up to 10 s to disappear. A window that the test has already closed is
// left alone.
TracerWindow::~TracerWindow() {
    if (!exists()) {
        return;
    }
    if (afficherDown()) {
        int before = stops();
        clickAfficher();
        pumpUntil([&] { return stops() > before; }, 60000, hwnd_);
    }
    close();
    pumpUntil([&] { return !exists(); }, 10000, hwnd_);
}

std::wstring TracerWindow::text(ControlId id) const {
    // Longer texts are cut to 511 characters plus the terminator.
    wchar_t buffer[512] = L"";
    GetWindowTextW(control(id), buffer, 512);
    return buffer;
}

std::wstring TracerWindow::caption() const {
    wchar_t buffer[512] = L"";
    GetWindowTextW(hwnd_, buffer, 512);
    return buffer;
}

void TracerWindow::setText(ControlId id, const std::wstring& text) {
    SetWindowTextW(control(id), text.c_str());
}

RECT TracerWindow::bounds(ControlId id) const {
    RECT r{};
    GetWindowRect(control(id), &r);
    // GetWindowRect answers in screen coordinates; the RECT is converted as its two corner points.
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void TracerWindow::clickAfficher() {
    // Sends the parent the notification that a button click produces, so no mouse position or
    // focus is involved.
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(tarvex::tracer::Afficher, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control(tarvex::tracer::Afficher)));
}

bool TracerWindow::afficherDown() const {
    // The owner-drawn face: a sunk bevel has its dark edge at the top left.
    RECT r = bounds(tarvex::tracer::Afficher);
    HDC screen = GetDC(hwnd_);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the window's DC: a new memory DC holds a monochrome bitmap, and one
    // compatible with that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(control(tarvex::tracer::Afficher), WM_PRINTCLIENT,
                 reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    COLORREF topLeft = GetPixel(memory, 0, 0);
    // The bitmap has to be deselected before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd_, screen);
    // Any colour other than the highlight at the top left corner counts as down.
    return topLeft != GetSysColor(COLOR_BTNHIGHLIGHT);
}

void TracerWindow::mouseAt(int x, int y) {
    SendMessageW(control(tarvex::tracer::HautTra), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

int TracerWindow::stops() const {
    // The stop text in the window's language.
    return env_.count(L"0132;Tarvex.dll; ", tarvex::LoadLangStr(tarvex::text::ProgramStop));
}

bool TracerWindow::waitForStops(int count, DWORD timeoutMs) {
    return pumpUntil([&] { return stops() >= count; }, timeoutMs, hwnd_);
}

bool TracerWindow::traceToEnd(DWORD timeoutMs) {
    // Read before the click, so that a stop arriving quickly is still counted as new.
    int before = stops();
    clickAfficher();
    return waitForStops(before + 1, timeoutMs);
}

void TracerWindow::close() {
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

std::vector<std::uint32_t> TracerWindow::plotPixels() const {
    const unsigned* p = tarvex::tracer::tracerPlotPixels(hwnd_);
    if (p == nullptr) {
        return {};
    }
    std::vector<std::uint32_t> pixels(p,
                                      p + tarvex::tracer::kPlotWidth * tarvex::tracer::kPlotHeight);
    for (auto& v : pixels) {
        // Clears the top byte, so that pixels compare by colour alone.
        v &= 0xFFFFFFu;
    }
    return pixels;
}

bool TracerWindow::saveScreenshot(const std::wstring& fileName) const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    int w = client.right, h = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run top down, the order in which writePng is handed them.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The window as painted: read back from its own surface.
    RedrawWindow(hwnd_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(30, hwnd_);
    HDC window = GetDC(hwnd_);
    BitBlt(memory, 0, 0, w, h, window, 0, 0, SRCCOPY);
    ReleaseDC(hwnd_, window);
    // GDI may batch drawing calls; the copy must be finished before the bits are read directly.
    GdiFlush();
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int k = 0; k < w * h; ++k) {
        // The copy from the window does not supply a usable alpha, so each pixel is made opaque.
        pixels[k] |= 0xFF000000u;
    }
    bool ok = writePng(fileName.c_str(), w, h, pixels);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return ok;
}

bool TracerWindow::savePlot(const std::wstring& fileName) const {
    std::vector<std::uint32_t> pixels = plotPixels();
    for (auto& p : pixels) {
        // plotPixels cleared the top byte; it is set again here as opaque alpha.
        p |= 0xFF000000u;
    }
    // An empty result means there was no plot to read, and no file is written.
    return !pixels.empty() && writePng(fileName.c_str(), tarvex::tracer::kPlotWidth,
                                       tarvex::tracer::kPlotHeight, pixels.data());
}

} // namespace tracer_test
