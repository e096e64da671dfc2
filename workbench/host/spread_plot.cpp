/*
 * Lays out panels in a grid on one canvas and saves it as a picture. Both public writers go
 * through withCanvas, which sizes the canvas, draws the title and calls back once for each panel
 * with its index and plot rectangle. The panels share one device context, so clipping set for one
 * must be lifted before the next is drawn. A canvas that cannot be made gives false before any
 * drawing; otherwise the result is that of the save.
 */
#include "spread_plot.h"

#include "chart.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace host {

namespace {

using namespace chart;

// Pixels. The margins hold axis labels and captions: a 460 by 330 cell leaves 360 by 230 for the
// plot itself.
constexpr int kCellWidth = 460, kCellHeight = 330, kTitleHeight = 30;
constexpr int kLeft = 80, kRight = 20, kTop = 40, kBottom = 60;
constexpr int kMinBins = 5, kMaxBins = 30;
const COLORREF kNominal = RGB(0, 0, 0), kMean = RGB(200, 30, 30);
const COLORREF kBar = RGB(120, 160, 220), kBand = RGB(190, 190, 190);

int columnsFor(std::size_t panels) {
    return panels > 1 ? 2 : 1;
}

// Panels fill the grid row by row. With four panels, k = 3 is column 1, row 1: the cell starts at
// (460, 360) and the plot area is {540, 400, 900, 630}.
RECT cellArea(std::size_t k, std::size_t panels) {
    int columns = columnsFor(panels);
    int col = static_cast<int>(k) % columns, row = static_cast<int>(k) / columns;
    int left = col * kCellWidth, top = kTitleHeight + row * kCellHeight;
    return {left + kLeft, top + kTop, left + kCellWidth - kRight, top + kCellHeight - kBottom};
}

bool withCanvas(const std::wstring& path, const std::wstring& title, std::size_t panels,
                const std::function<void(HDC, std::size_t, const RECT&)>& draw) {
    int columns = columnsFor(panels);
    // Rounds up, so three panels in two columns take (3 + 2 - 1) / 2 = 2 rows. No panels count as
    // one, which keeps the canvas from having only the title's height.
    int rows = static_cast<int>((std::max<std::size_t>(panels, 1) + columns - 1) / columns);
    Canvas canvas(columns * kCellWidth, kTitleHeight + rows * kCellHeight);
    if (!canvas.ok()) {
        return false;
    }
    drawText(canvas.dc(), canvas.width() / 2, 10, title, TA_CENTER | TA_TOP);
    for (std::size_t k = 0; k < panels; ++k) {
        draw(canvas.dc(), k, cellArea(k, panels));
    }
    return canvas.save(path);
}

void drawHistogram(HDC dc, const Histogram& h, const RECT& area) {
    std::vector<const std::vector<double>*> values{&h.values};
    Range x = rangeOf(values, false);
    // The nominal value may lie outside everything the runs gave; the axis is widened so that its
    // line still falls inside the plot.
    if (h.nominal < x.low || h.nominal > x.high) {
        x.low = std::min(x.low, h.nominal);
        x.high = std::max(x.high, h.nominal);
    }
    // About the square root of the number of runs: 100 runs give 10 bins, 10 runs are raised to 5
    // and 2000 are held at 30.
    int bins =
        std::clamp(static_cast<int>(std::lround(std::sqrt(h.values.size()))), kMinBins, kMaxBins);
    std::vector<double> counts(static_cast<std::size_t>(bins), 0);
    double width = (x.high - x.low) / bins;
    double sum = 0;
    for (double v : h.values) {
        int b = static_cast<int>((v - x.low) / width);
        // A value equal to x.high lands one past the end: over 0 to 10 in 5 bins, 10 / 2 = 5. The
        // clamp counts it in the last bin, 4.
        counts[static_cast<std::size_t>(std::clamp(b, 0, bins - 1))] += 1;
        sum += v;
    }
    double highest = *std::max_element(counts.begin(), counts.end());
    // A tenth of headroom above the tallest bar; the floor of 1 keeps the axis from collapsing
    // when there are no values.
    Axes axes{area, x, {0, std::max(1.0, highest * 1.1)}};
    drawAxes(dc, axes, {h.name, h.unit, L"runs", L""});
    UniqueBrush fill(CreateSolidBrush(kBar));
    UniquePen rim(CreatePen(PS_SOLID, 1, RGB(60, 90, 150)));
    SelectGuard brush(dc, fill.get());
    SelectGuard pen(dc, rim.get());
    for (int b = 0; b < bins; ++b) {
        if (counts[static_cast<std::size_t>(b)] > 0) {
            // GDI leaves out the right and bottom edges of a rectangle. The extra pixel makes
            // neighbouring bars share a border and sets their feet on the axis.
            Rectangle(dc, axes.px(x.low + b * width), axes.py(counts[static_cast<std::size_t>(b)]),
                      axes.px(x.low + (b + 1) * width) + 1, axes.py(0) + 1);
        }
    }
    // Without runs the nominal value stands in for the mean, which avoids dividing zero by zero.
    double mean = h.values.empty() ? h.nominal : sum / static_cast<double>(h.values.size());
    drawSeries(dc, axes, {h.nominal, h.nominal}, {0, axes.y.high}, kNominal, 2, PS_SOLID);
    drawSeries(dc, axes, {mean, mean}, {0, axes.y.high}, kMean, 1, PS_DASH);
    drawLabel(dc, area.right - 4, area.top + 2, L"nominal " + engineering(h.nominal, h.unit),
              TA_RIGHT | TA_TOP);
    drawText(dc, area.right - 4, area.top + 18, L"mean " + engineering(mean, h.unit),
             TA_RIGHT | TA_TOP, kMean);
}

void drawCurves(HDC dc, const Axes& axes, const std::vector<Curve>& curves, COLORREF colour,
                int width) {
    for (const Curve& c : curves) {
        drawSeries(dc, axes, c.x, c.y, colour, width);
    }
}

void drawEnvelope(HDC dc, const Envelope& e, const RECT& area) {
    std::vector<const std::vector<double>*> xs, ys;
    // The limits come from the band and the nominal curve alone; the single runs do not widen the
    // axes.
    for (const auto* group : {&e.lower, &e.upper, &e.nominal}) {
        for (const Curve& c : *group) {
            xs.push_back(&c.x);
            ys.push_back(&c.y);
        }
    }
    Axes axes{area, rangeOf(xs, false), rangeOf(ys, false)};
    drawAxes(dc, axes, {e.xName, e.xUnit, e.name, e.unit});
    // A region excludes its right and bottom edges, hence the added pixel to keep the frame's last
    // column and row drawable.
    UniqueHandle<HRGN, deleteGdiObject> clip(
        CreateRectRgn(area.left, area.top, area.right + 1, area.bottom + 1));
    SelectClipRgn(dc, clip.get());
    // The band between the lowest and the highest run, point by point.
    for (std::size_t k = 0; k < e.lower.size() && k < e.upper.size(); ++k) {
        std::vector<POINT> band;
        for (std::size_t n = 0; n < e.lower[k].x.size(); ++n) {
            band.push_back({axes.px(e.lower[k].x[n]), axes.py(e.lower[k].y[n])});
        }
        // The outline goes out along the lower curve and back along the upper one. Walking both in
        // the same direction would make the polygon cross itself.
        for (std::size_t n = e.upper[k].x.size(); n-- > 0;) {
            band.push_back({axes.px(e.upper[k].x[n]), axes.py(e.upper[k].y[n])});
        }
        UniqueBrush fill(CreateSolidBrush(kBand));
        UniquePen none(CreatePen(PS_NULL, 0, 0));
        SelectGuard brush(dc, fill.get());
        SelectGuard pen(dc, none.get());
        if (band.size() > 2) {
            Polygon(dc, band.data(), static_cast<int>(band.size()));
        }
    }
    // Painting order matters: the runs go over the filled bands, and the nominal curve last so
    // that nothing hides it.
    for (std::size_t r = 0; r < e.runs.size(); ++r) {
        drawCurves(dc, axes, e.runs[r], seriesColour(r + 1), 1);
    }
    drawCurves(dc, axes, e.nominal, kNominal, 2);
    // Without this the clip would also cut off the titles and axes of the panels that follow.
    SelectClipRgn(dc, nullptr);
    drawLabel(dc, area.left + 6, area.top + 2, L"grey: every run, black: nominal",
              TA_LEFT | TA_TOP);
}

} // namespace

bool writeHistograms(const std::wstring& path, const std::wstring& title,
                     const std::vector<Histogram>& panels) {
    return withCanvas(path, title, panels.size(), [&](HDC dc, std::size_t k, const RECT& area) {
        drawHistogram(dc, panels[k], area);
    });
}

bool writeEnvelopes(const std::wstring& path, const std::wstring& title,
                    const std::vector<Envelope>& panels) {
    return withCanvas(path, title, panels.size(), [&](HDC dc, std::size_t k, const RECT& area) {
        drawEnvelope(dc, panels[k], area);
    });
}

} // namespace host
