#include "plot.h"

#include "png_writer.h"
#include "win_handles.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

namespace {

constexpr int kWidth = 900, kHeight = 600;
constexpr int kLeft = 90, kRight = 170, kTop = 50, kBottom = 60;

struct Range {
    double low, high;
};

Range rangeOf(const std::vector<Curve>& curves, bool ofX) {
    Range r{INFINITY, -INFINITY};
    for (const Curve& c : curves) {
        for (double v : ofX ? c.x : c.y) {
            if (std::isfinite(v)) {
                r.low = std::min(r.low, v);
                r.high = std::max(r.high, v);
            }
        }
    }
    if (!(r.low <= r.high)) {
        r = {0, 1};
    }
    r.low = std::min(r.low, 0.0);
    if (r.high - r.low <= 0) {
        r.high = r.low + 1;
    }
    return r;
}

// A tick step of 1, 2 or 5 times a power of ten giving about five ticks.
double tickStep(const Range& r) {
    double raw = (r.high - r.low) / 5;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    return 10 * power;
}

const COLORREF kColours[] = {RGB(200, 30, 30),  RGB(30, 90, 200), RGB(20, 140, 60),
                             RGB(150, 60, 170), RGB(220, 120, 0), RGB(0, 140, 150),
                             RGB(120, 80, 40),  RGB(90, 90, 90)};

class Canvas {
  public:
    Canvas() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight; // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_.reset(CreateCompatibleDC(nullptr));
        bitmap_.reset(CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
        font_.reset(CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                ANTIALIASED_QUALITY, 0, L"Tahoma"));
    }
    bool ok() const { return bitmap_ && bits_ != nullptr; }
    HDC dc() const { return dc_.get(); }
    HBITMAP bitmap() const { return bitmap_.get(); }
    HFONT font() const { return font_.get(); }
    std::uint32_t* pixels() const { return static_cast<std::uint32_t*>(bits_); }

  private:
    UniqueMemoryDc dc_;
    UniqueBitmap bitmap_;
    UniqueFont font_;
    void* bits_ = nullptr;
};

void text(HDC dc, int x, int y, const std::wstring& s, UINT align) {
    SetTextAlign(dc, align);
    TextOutW(dc, x, y, s.c_str(), static_cast<int>(s.size()));
}

void line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

} // namespace

std::wstring engineering(double value, const std::wstring& unit) {
    if (value == 0 || !std::isfinite(value)) {
        return L"0 " + unit;
    }
    static const wchar_t* prefixes[] = {L"f", L"p", L"n", L"u", L"m", L"", L"k", L"M", L"G"};
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3));
    exponent = std::clamp(exponent, -5, 3);
    double scaled = value / std::pow(1000.0, exponent);
    wchar_t number[32];
    swprintf(number, 32, L"%.3g", scaled);
    return std::wstring(number) + L" " + prefixes[exponent + 5] + unit;
}

bool writePlot(const std::wstring& path, const PlotText& t, const std::vector<Curve>& curves) {
    Canvas canvas;
    if (!canvas.ok()) {
        return false;
    }
    HDC dc = canvas.dc();
    SelectGuard bitmapGuard(dc, canvas.bitmap());
    SelectGuard fontGuard(dc, canvas.font());
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);

    Range xr = rangeOf(curves, true), yr = rangeOf(curves, false);
    int plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    auto px = [&](double x) {
        return kLeft + static_cast<int>((x - xr.low) / (xr.high - xr.low) * plotW);
    };
    auto py = [&](double y) {
        return kTop + plotH - static_cast<int>((y - yr.low) / (yr.high - yr.low) * plotH);
    };

    UniqueHandle<HPEN, deleteGdiObject> grid(CreatePen(PS_DOT, 1, RGB(200, 200, 200)));
    UniqueHandle<HPEN, deleteGdiObject> axis(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    double xs = tickStep(xr), ys = tickStep(yr);
    {
        SelectGuard pen(dc, grid.get());
        for (double x = std::ceil(xr.low / xs) * xs; x <= xr.high + xs * 1e-9; x += xs) {
            line(dc, px(x), kTop, px(x), kTop + plotH);
            text(dc, px(x), kTop + plotH + 6, engineering(x, t.xUnit), TA_CENTER | TA_TOP);
        }
        for (double y = std::ceil(yr.low / ys) * ys; y <= yr.high + ys * 1e-9; y += ys) {
            line(dc, kLeft, py(y), kLeft + plotW, py(y));
            text(dc, kLeft - 6, py(y) - 7, engineering(y, t.yUnit), TA_RIGHT | TA_TOP);
        }
    }
    {
        SelectGuard pen(dc, axis.get());
        line(dc, kLeft, kTop, kLeft, kTop + plotH);
        line(dc, kLeft, kTop + plotH, kLeft + plotW, kTop + plotH);
    }
    text(dc, kWidth / 2, 14, t.title, TA_CENTER | TA_TOP);
    text(dc, kLeft + plotW / 2, kHeight - 24, t.xName + L" (" + t.xUnit + L")", TA_CENTER | TA_TOP);
    text(dc, 10, 14, t.yName + L" (" + t.yUnit + L")", TA_LEFT | TA_TOP);

    for (std::size_t k = 0; k < curves.size(); ++k) {
        COLORREF colour = kColours[k % std::size(kColours)];
        UniqueHandle<HPEN, deleteGdiObject> pen(CreatePen(PS_SOLID, 2, colour));
        SelectGuard selected(dc, pen.get());
        const Curve& c = curves[k];
        for (std::size_t n = 0; n < c.x.size() && n < c.y.size(); ++n) {
            if (n == 0) {
                MoveToEx(dc, px(c.x[n]), py(c.y[n]), nullptr);
            } else {
                LineTo(dc, px(c.x[n]), py(c.y[n]));
            }
        }
        int ly = kTop + 10 + static_cast<int>(k) * 18;
        if (ly < kTop + plotH) {
            line(dc, kLeft + plotW + 12, ly + 7, kLeft + plotW + 32, ly + 7);
            SetTextColor(dc, colour);
            text(dc, kLeft + plotW + 38, ly, c.label, TA_LEFT | TA_TOP);
            SetTextColor(dc, RGB(0, 0, 0));
        }
    }
    GdiFlush();
    std::vector<std::uint32_t> pixels(canvas.pixels(), canvas.pixels() + kWidth * kHeight);
    for (auto& p : pixels) {
        p |= 0xFF000000u; // GDI leaves alpha 0
    }
    return writePng(path.c_str(), kWidth, kHeight, pixels.data());
}

} // namespace host
