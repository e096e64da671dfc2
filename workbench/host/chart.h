// The drawing under every plot of the host: an off-screen GDI bitmap saved
// as a PNG, and panels of axes with ticks in engineering units onto which
// curves, bars, dashed lines and markers are drawn.
#pragma once

#include "win_handles.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace host::chart {

struct Range {
    double low = 0, high = 1;
};

// The finite values' range, widened to hold 0 (as a plot from the origin)
// when `fromZero`; {0, 1} when there is none.
Range rangeOf(const std::vector<const std::vector<double>*>& series, bool fromZero);

// A 32-bit bitmap, white, with the plot font selected.
class Canvas {
  public:
    Canvas(int width, int height);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    bool ok() const { return bitmap_ && bits_ != nullptr; }
    HDC dc() const { return dc_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    bool save(const std::wstring& path) const;

  private:
    int width_, height_;
    UniqueMemoryDc dc_;
    UniqueBitmap bitmap_;
    UniqueFont font_;
    void* bits_ = nullptr;
    std::optional<SelectGuard> bitmapSelected_, fontSelected_;
};

struct AxisNames {
    std::wstring xName, xUnit; // "Vds", "V"
    std::wstring yName, yUnit; // "Id", "A"
};

// A plot area in pixels with the data ranges it shows.
struct Axes {
    RECT area;
    Range x, y;
    int px(double v) const;
    int py(double v) const;
};

using UniquePen = UniqueHandle<HPEN, deleteGdiObject>;
using UniqueBrush = UniqueHandle<HBRUSH, deleteGdiObject>;

// Grid, ticks with their values, the two axes and their names.
void drawAxes(HDC dc, const Axes& axes, const AxisNames& names);
void drawText(HDC dc, int x, int y, const std::wstring& s, UINT align,
              COLORREF colour = RGB(0, 0, 0));
// Text on a white ground, to stand out over curves.
void drawLabel(HDC dc, int x, int y, const std::wstring& s, UINT align);
void drawLine(HDC dc, int x0, int y0, int x1, int y1);
// A polyline through the points, skipping values that are not finite.
void drawSeries(HDC dc, const Axes& axes, const std::vector<double>& x,
                const std::vector<double>& y, COLORREF colour, int width, int style = PS_SOLID);

// The n-th colour of the curves.
COLORREF seriesColour(std::size_t n);

} // namespace host::chart
