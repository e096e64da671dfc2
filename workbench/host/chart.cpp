/*
 * Draws plots into an off-screen bitmap and saves it as a PNG. A caller creates a Canvas, checks
 * ok(), takes ranges from rangeOf, puts them in an Axes with a pixel rectangle, and draws on the
 * canvas's device context before calling save. Curves and ticks line up because both go through
 * the same px and py. The drawing functions share the context's state: text is black on a
 * transparent ground between calls, and functions that change this put it back.
 */
#include "chart.h"

#include "plot.h"
#include "png_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace host::chart {

namespace {

// A tick step of 1, 2 or 5 times a power of ten giving about five ticks.
double tickStep(const Range& r) {
    // Needs high above low, since the logarithm of 0 or less gives no step. For 0 to 7, raw is 1.4
    // and power is 1, so the step is 2 with ticks at 0, 2, 4 and 6.
    double raw = (r.high - r.low) / 5;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    return 10 * power;
}

// Far outside any bitmap, still well inside GDI's coordinate space.
int clampedPixel(double p) {
    // NaN is the one value unequal to itself. It is caught first because clamp would let it
    // through and its conversion to int is undefined.
    if (!(p == p)) {
        return 0;
    }
    return static_cast<int>(std::clamp(p, -1e6, 1e6));
}

const COLORREF kColours[] = {RGB(200, 30, 30),  RGB(30, 90, 200), RGB(20, 140, 60),
                             RGB(150, 60, 170), RGB(220, 120, 0), RGB(0, 140, 150),
                             RGB(120, 80, 40),  RGB(90, 90, 90)};

} // namespace

Range rangeOf(const std::vector<const std::vector<double>*>& series, bool fromZero) {
    // An inverted range, so that the first finite value replaces both ends. If none comes it stays
    // inverted, and the test after the loops replaces it with 0 to 1.
    Range r{INFINITY, -INFINITY};
    for (const std::vector<double>* s : series) {
        for (double v : *s) {
            if (std::isfinite(v)) {
                r.low = std::min(r.low, v);
                r.high = std::max(r.high, v);
            }
        }
    }
    if (!(r.low <= r.high)) {
        r = {0, 1};
    }
    if (fromZero) {
        r.low = std::min(r.low, 0.0);
    }
    // Equal ends would make px and py divide by zero. A series of 5s becomes 4.75 to 5.25; one of
    // zeros becomes -0.5 to 0.5, or 0 to 0.5 when the plot starts from zero.
    if (r.high - r.low <= 0) {
        double half = r.low == 0 ? 0.5 : std::fabs(r.low) * 0.05;
        r = {r.low - (fromZero && r.low == 0 ? 0 : half), r.high + half};
    }
    return r;
}

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_.reset(CreateCompatibleDC(nullptr));
    // The pixel memory belongs to the bitmap and is freed with it, so bits_ is never freed by
    // itself.
    bitmap_.reset(CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
    font_.reset(CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                            ANTIALIASED_QUALITY, 0, L"Tahoma"));
    if (!ok()) {
        return;
    }
    // GDI does not delete a bitmap that is still selected. The guards are declared after the
    // handles in the class and so are destroyed before them; keep that order.
    bitmapSelected_.emplace(dc_.get(), bitmap_.get());
    fontSelected_.emplace(dc_.get(), font_.get());
    RECT all{0, 0, width, height};
    FillRect(dc_.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc_.get(), TRANSPARENT);
}

bool Canvas::save(const std::wstring& path) const {
    if (!ok()) {
        return false;
    }
    // GDI may hold drawing calls back in a batch, so they are flushed before the memory is read
    // directly.
    GdiFlush();
    const auto* bits = static_cast<const std::uint32_t*>(bits_);
    // Rows of 32-bit pixels have no padding, so width times height covers the bitmap. The alpha is
    // set in this copy, leaving the canvas as drawn.
    std::vector<std::uint32_t> pixels(bits, bits + static_cast<std::size_t>(width_) * height_);
    for (auto& p : pixels) {
        p |= 0xFF000000u; // GDI leaves alpha 0
    }
    return writePng(path.c_str(), width_, height_, pixels.data());
}

// With an area from 100 to 500 and a range of 0 to 10, the value 2.5 lands on pixel 200. Values
// outside the range fall outside the area; nothing here clips them to it.
int Axes::px(double v) const {
    return clampedPixel(area.left + (v - x.low) / (x.high - x.low) * (area.right - area.left));
}

// Measured up from the bottom because pixel rows count downwards: between top 50 and bottom 250, a
// quarter of the range lands on 200.
int Axes::py(double v) const {
    return clampedPixel(area.bottom - (v - y.low) / (y.high - y.low) * (area.bottom - area.top));
}

// The colour is put back to black, but the alignment stays as set, so text drawn directly
// afterwards must choose its own.
void drawText(HDC dc, int x, int y, const std::wstring& s, UINT align, COLORREF colour) {
    SetTextAlign(dc, align);
    SetTextColor(dc, colour);
    TextOutW(dc, x, y, s.c_str(), static_cast<int>(s.size()));
    SetTextColor(dc, RGB(0, 0, 0));
}

void drawLabel(HDC dc, int x, int y, const std::wstring& s, UINT align) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    drawText(dc, x, y, s, align);
    SetBkMode(dc, TRANSPARENT);
}

void drawLine(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void drawAxes(HDC dc, const Axes& a, const AxisNames& names) {
    UniquePen grid(CreatePen(PS_DOT, 1, RGB(200, 200, 200)));
    UniquePen axis(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    const RECT& r = a.area;
    double xs = tickStep(a.x), ys = tickStep(a.y);
    {
        SelectGuard pen(dc, grid.get());
        // Starts at the first multiple of the step not below the range. The small tolerance keeps
        // the last tick when repeated addition ends slightly above the high end.
        for (double x = std::ceil(a.x.low / xs) * xs; x <= a.x.high + xs * 1e-9; x += xs) {
            // Addition can leave a tiny remainder where 0 is meant; without this the label would
            // show that remainder.
            double shown = std::fabs(x) < xs * 1e-9 ? 0 : x;
            drawLine(dc, a.px(shown), r.top, a.px(shown), r.bottom);
            drawText(dc, a.px(shown), r.bottom + 6, engineering(shown, names.xUnit),
                     TA_CENTER | TA_TOP);
        }
        for (double y = std::ceil(a.y.low / ys) * ys; y <= a.y.high + ys * 1e-9; y += ys) {
            double shown = std::fabs(y) < ys * 1e-9 ? 0 : y;
            drawLine(dc, r.left, a.py(shown), r.right, a.py(shown));
            drawText(dc, r.left - 6, a.py(shown) - 7, engineering(shown, names.yUnit),
                     TA_RIGHT | TA_TOP);
        }
    }
    // The grid pen's guard ended with the block above, so this one is selected after it. Both pens
    // are declared before their guards and therefore outlive them.
    SelectGuard pen(dc, axis.get());
    drawLine(dc, r.left, r.top, r.left, r.bottom);
    drawLine(dc, r.left, r.bottom, r.right, r.bottom);
    std::wstring xName = names.xName + (names.xUnit.empty() ? L"" : L" (" + names.xUnit + L")");
    std::wstring yName = names.yName + (names.yUnit.empty() ? L"" : L" (" + names.yUnit + L")");
    drawText(dc, (r.left + r.right) / 2, r.bottom + 36, xName, TA_CENTER | TA_TOP);
    drawText(dc, r.left - 80, r.top - 36, yName, TA_LEFT | TA_TOP);
}

// Each stretch of finite points as one polyline, so that a dash pattern
// runs on along it.
void drawSeries(HDC dc, const Axes& axes, const std::vector<double>& x,
                const std::vector<double>& y, COLORREF colour, int width, int style) {
    // GDI draws dashed and dotted pens from CreatePen as such only at width 1, so a broken line
    // style needs that width.
    UniquePen pen(CreatePen(style, width, colour));
    SelectGuard selected(dc, pen.get());
    std::vector<POINT> stretch;
    auto flush = [&] {
        // A lone point draws nothing. The values 1, 2, NaN, 4, 5 give two lines, while 1, NaN, 3
        // gives none.
        if (stretch.size() > 1) {
            Polyline(dc, stretch.data(), static_cast<int>(stretch.size()));
        }
        stretch.clear();
    };
    for (std::size_t n = 0; n < x.size() && n < y.size(); ++n) {
        if (!std::isfinite(x[n]) || !std::isfinite(y[n])) {
            flush();
            continue;
        }
        stretch.push_back({axes.px(x[n]), axes.py(y[n])});
    }
    flush();
}

// Colours repeat after the table's end: with eight entries, series 8 has the colour of series 0.
COLORREF seriesColour(std::size_t n) {
    return kColours[n % std::size(kColours)];
}

} // namespace host::chart
