// Curves drawn with GDI into an off-screen bitmap and saved as a PNG: axes
// with ticks and labels in engineering units, one colour per curve.
#pragma once

#include <string>
#include <vector>

namespace host {

struct Curve {
    std::wstring label;
    std::vector<double> x, y;
};

struct PlotText {
    std::wstring title;
    std::wstring xName, xUnit; // "Vds", "V"
    std::wstring yName, yUnit; // "Id", "A"
};

bool writePlot(const std::wstring& path, const PlotText& text, const std::vector<Curve>& curves);

// A value with an SI prefix and unit, 3 significant digits: "1.5 mA", "0 V".
std::wstring engineering(double value, const std::wstring& unit);

} // namespace host
