// Curves drawn into an off-screen bitmap and saved as a PNG: axes with ticks
// and labels in engineering units, one colour per curve, a device's limits
// as labelled dashed lines with the points beyond them marked.
#pragma once

#include <string>
#include <vector>

namespace host {

struct Curve {
    std::wstring label;
    std::vector<double> x, y;
    std::vector<bool> marked{}; // by point: beyond a limit; empty for none
};

struct PlotText {
    std::wstring title;
    std::wstring xName, xUnit; // "Vds", "V"
    std::wstring yName, yUnit; // "Id", "A"
};

// Limits drawn as dashed lines, 0 for none: the y quantity's (a horizontal
// line), the x quantity's (a vertical one) and a power, the hyperbola
// y = power / x. The axes then run to at least 120 % of the lines.
struct LimitLines {
    double y = 0, x = 0, power = 0;
};

// One plot of a picture: its axes, curves and limits.
struct Panel {
    std::wstring xName, xUnit, yName, yUnit;
    std::vector<Curve> curves;
    LimitLines limits;
};

bool writePlot(const std::wstring& path, const PlotText& text, const std::vector<Curve>& curves);
// Panels stacked from the top; the legend (of the first panel's curves) on the right.
bool writePanels(const std::wstring& path, const std::wstring& title,
                 const std::vector<Panel>& panels);

// A value with an SI prefix and unit, 3 significant digits: "1.5 mA", "0 V".
std::wstring engineering(double value, const std::wstring& unit);

} // namespace host
