/*
 * Lays panels out one below the other on a single canvas, draws them and saves the picture. Each
 * panel first gets axes that fit its curves and limits, and everything in it is then placed
 * through those axes. Within a panel the order of drawing decides what stays on top: axes, curves,
 * rings, limit lines. Colours follow a curve's index, so the one legend fits the lower panels only
 * if they list their curves in the same order.
 */
#include "plot.h"

#include "chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

namespace {

using namespace chart;

constexpr int kWidth = 900, kPanelHeight = 600, kStackedPanelHeight = 380;
// The right margin holds the legend. What is left for the plot is 640 pixels wide and 490 high, or
// 270 high when stacked.
constexpr int kLeft = 90, kRight = 170, kTop = 50, kBottom = 60;
constexpr double kLimitMargin = 1.2; // axes to 120 % of a limit
constexpr int kHyperbolaPoints = 400;
constexpr int kMarkSpacing = 12; // pixels between the rings marking points
const COLORREF kLimitColour = RGB(0, 0, 0);

// Only the high ends are widened, and only by the x and y limits: with a limit of 10 the axis
// reaches at least 12, while a range already beyond that stays. A power limit changes neither
// axis.
Axes axesOf(const Panel& p, const RECT& area) {
    std::vector<const std::vector<double>*> xs, ys;
    for (const Curve& c : p.curves) {
        xs.push_back(&c.x);
        ys.push_back(&c.y);
    }
    Axes axes{area, rangeOf(xs, true), rangeOf(ys, true)};
    if (p.limits.x > 0) {
        axes.x.high = std::max(axes.x.high, kLimitMargin * p.limits.x);
    }
    if (p.limits.y > 0) {
        axes.y.high = std::max(axes.y.high, kLimitMargin * p.limits.y);
    }
    return axes;
}

// Each label at the right end of its line, where the limits widened the
// axes and no curve runs.
void drawLimits(HDC dc, const Axes& a, const Panel& p) {
    const RECT& r = a.area;
    // Left of P / y.high the hyperbola lies above the plot; the second bound keeps the start off x
    // = 0, where P / x has no value. With P = 2, y.high = 0.5 and x.high = 60 it starts at x = 4
    // and ends at y = 0.033.
    if (p.limits.power > 0) {
        // y = P / x from where it enters the top of the plot to its right edge.
        double from = std::max(p.limits.power / a.y.high, a.x.high / kHyperbolaPoints);
        std::vector<double> x, y;
        for (int k = 0; k <= kHyperbolaPoints; ++k) {
            double v = from + (a.x.high - from) * k / kHyperbolaPoints;
            x.push_back(v);
            y.push_back(p.limits.power / v);
        }
        drawSeries(dc, a, x, y, kLimitColour, 1, PS_DASH);
        drawLabel(dc, r.right - 4, a.py(y.back()) - 20,
                  L"P max = " + engineering(p.limits.power, L"W"), TA_RIGHT | TA_TOP);
    }
    UniquePen dashed(CreatePen(PS_DASH, 1, kLimitColour));
    // Declared after the pen so that it is destroyed first: GDI must not delete a pen that is
    // still selected.
    SelectGuard pen(dc, dashed.get());
    if (p.limits.y > 0) {
        int y = a.py(p.limits.y);
        drawLine(dc, r.left, y, r.right, y);
        drawLabel(dc, r.right - 4, y + 3, p.yName + L" max = " + engineering(p.limits.y, p.yUnit),
                  TA_RIGHT | TA_TOP);
    }
    if (p.limits.x > 0) {
        int x = a.px(p.limits.x);
        drawLine(dc, x, r.top, x, r.bottom);
        drawLabel(dc, x + 4, r.top + 4, p.xName + L" max = " + engineering(p.limits.x, p.xUnit),
                  TA_LEFT | TA_TOP);
    }
}

// Points beyond a limit: rings in the curve's colour, one wherever the
// curve has moved a few pixels on since the last, so that a stretch beyond
// a limit reads as a chain of rings and the curve stays visible through it.
void drawMarks(HDC dc, const Axes& a, const Curve& c, COLORREF colour) {
    UniquePen rim(CreatePen(PS_SOLID, 1, colour));
    SelectGuard pen(dc, rim.get());
    SelectGuard brush(dc, GetStockObject(WHITE_BRUSH));
    bool first = true;
    int lastX = 0, lastY = 0;
    // The shortest of the three lists ends the loop, so an empty `marked` draws nothing.
    for (std::size_t n = 0; n < c.marked.size() && n < c.x.size() && n < c.y.size(); ++n) {
        if (!c.marked[n] || !std::isfinite(c.x[n]) || !std::isfinite(c.y[n])) {
            continue;
        }
        int x = a.px(c.x[n]), y = a.py(c.y[n]);
        // The distance is the sum of both offsets from the last ring drawn, not from the last
        // point: after a ring at (100, 200), (107, 204) gives 11 and is skipped, (108, 204) gives
        // 12 and gets one.
        if (first || std::abs(x - lastX) + std::abs(y - lastY) >= kMarkSpacing) {
            first = false;
            // GDI leaves out the right and bottom edges, so +4 against -3 centres a ring 7 pixels
            // wide on the point.
            Ellipse(dc, x - 3, y - 3, x + 4, y + 4);
            lastX = x;
            lastY = y;
        }
    }
}

void drawLegend(HDC dc, const Panel& p, int left, int top, int bottom) {
    int ly = top + 10;
    bool marks = false;
    // Rows are 18 pixels apart, and curves that would start at or below `bottom` are left out,
    // their marks not counted either.
    for (std::size_t k = 0; k < p.curves.size() && ly < bottom; ++k, ly += 18) {
        COLORREF colour = seriesColour(k);
        UniquePen pen(CreatePen(PS_SOLID, 2, colour));
        SelectGuard selected(dc, pen.get());
        drawLine(dc, left + 12, ly + 7, left + 32, ly + 7);
        drawText(dc, left + 38, ly, p.curves[k].label, TA_LEFT | TA_TOP, colour);
        for (bool m : p.curves[k].marked) {
            marks = marks || m;
        }
    }
    if (marks && ly + 10 < bottom) {
        ly += 10;
        UniquePen rim(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
        SelectGuard pen(dc, rim.get());
        SelectGuard brush(dc, GetStockObject(WHITE_BRUSH));
        // Centred on the line samples above it; black, because it stands for rings of every
        // curve's colour.
        Ellipse(dc, left + 19, ly + 4, left + 26, ly + 11);
        drawText(dc, left + 38, ly, L"beyond a limit", TA_LEFT | TA_TOP);
    }
}

void drawPanel(HDC dc, const Panel& p, const RECT& area, bool legend) {
    Axes axes = axesOf(p, area);
    // Curves stay inside the plot area even where a limit widened nothing.
    UniqueHandle<HRGN, deleteGdiObject> clip(
        CreateRectRgn(area.left, area.top - 1, area.right + 1, area.bottom + 1));
    // Drawn before the clip region is set, so that it can't cut off text outside the plot area.
    drawAxes(dc, axes, {p.xName, p.xUnit, p.yName, p.yUnit});
    SelectClipRgn(dc, clip.get());
    for (std::size_t k = 0; k < p.curves.size(); ++k) {
        drawSeries(dc, axes, p.curves[k].x, p.curves[k].y, seriesColour(k), 2);
    }
    // A second pass, so that no later curve covers the rings of an earlier one.
    for (std::size_t k = 0; k < p.curves.size(); ++k) {
        drawMarks(dc, axes, p.curves[k], seriesColour(k));
    }
    drawLimits(dc, axes, p);
    // The legend lies right of the clip region, and the next panel's axes need the whole canvas
    // again.
    SelectClipRgn(dc, nullptr);
    if (legend) {
        drawLegend(dc, p, area.right, area.top, area.bottom);
    }
}

} // namespace

std::wstring engineering(double value, const std::wstring& unit) {
    // log10 has no finite result for zero, so it is handled here; NaN and infinities come out as
    // "0" too.
    if (value == 0 || !std::isfinite(value)) {
        return L"0 " + unit;
    }
    static const wchar_t* prefixes[] = {L"f", L"p", L"n", L"u", L"m", L"", L"k", L"M", L"G"};
    // The power of 1000 below the value: 0.0015 has log10 -2.82, a third of it is -0.94, floor
    // gives -1, and so 1.5 with prefix "m". The clamp keeps the index into `prefixes` between 0
    // and 8.
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3));
    exponent = std::clamp(exponent, -5, 3);
    double scaled = value / std::pow(1000.0, exponent);
    wchar_t number[32];
    swprintf(number, 32, L"%.3g", scaled);
    return std::wstring(number) + L" " + prefixes[exponent + 5] + unit;
}

bool writePanels(const std::wstring& path, const std::wstring& title,
                 const std::vector<Panel>& panels) {
    const int panelHeight = panels.size() > 1 ? kStackedPanelHeight : kPanelHeight;
    // An empty list still gets the height of one panel, because the canvas needs a size; it then
    // holds just the title.
    Canvas canvas(kWidth, panelHeight * static_cast<int>(std::max<std::size_t>(panels.size(), 1)));
    if (!canvas.ok()) {
        return false;
    }
    HDC dc = canvas.dc();
    drawText(dc, kWidth / 2, 14, title, TA_CENTER | TA_TOP);
    for (std::size_t k = 0; k < panels.size(); ++k) {
        int top = static_cast<int>(k) * panelHeight;
        RECT area{kLeft, top + kTop, kWidth - kRight, top + panelHeight - kBottom};
        drawPanel(dc, panels[k], area, k == 0);
    }
    return canvas.save(path);
}

bool writePlot(const std::wstring& path, const PlotText& t, const std::vector<Curve>& curves) {
    return writePanels(path, t.title, {Panel{t.xName, t.xUnit, t.yName, t.yUnit, curves, {}}});
}

} // namespace host
