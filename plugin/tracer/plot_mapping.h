// The plot's mapping between pixels of the 561 x 281 image and volts and
// amperes: V = 0, I = 0 at (30, 255), the voltage full scale at x = 547 and
// the current full scale at y = 3. 517 = 11 x 47 and 252 = 6 x 42 match the
// scale divisions of the background image.
#pragma once

namespace tarvex::tracer {

constexpr int kPlotWidth = 561;
constexpr int kPlotHeight = 281;
constexpr int kOriginX = 30;
constexpr int kOriginY = 255;
constexpr int kVoltageSpan = 517;
constexpr int kCurrentSpan = 252;
// The power-limit curve is searched up to this column only.
constexpr int kLastPowerColumn = 517;

inline long double voltageAtColumn(int x, long double fullScale) {
    return static_cast<long double>(x - kOriginX) * fullScale / kVoltageSpan;
}

inline long double currentAtRow(int y, long double fullScale) {
    return static_cast<long double>(kOriginY - y) * fullScale / kCurrentSpan;
}

} // namespace tarvex::tracer
