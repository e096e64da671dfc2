// The tracer's plot HautTra: an off-screen 561 x 281 image that the
// background MOSHAUT clears and the measurement draws lines into, painted
// into its control on demand.
#pragma once

#include "win_handles.h"

#include <windows.h>

#include <cstdint>

namespace tarvex::tracer {

class PlotImage {
  public:
    PlotImage();
    ~PlotImage();
    PlotImage(const PlotImage&) = delete;
    PlotImage& operator=(const PlotImage&) = delete;

    // The background image again; earlier curves disappear.
    void showBackground();
    // Solid one-pixel pen lines, as a canvas draws them (end point excluded).
    void moveTo(int x, int y);
    void lineTo(int x, int y, COLORREF colour);

    // The part `area` of the image, to the same place of `target`.
    void paint(HDC target, const RECT& area) const;
    // 0x00RRGGBB of a pixel, or 0xFFFFFFFF outside.
    std::uint32_t pixel(int x, int y) const;
    const std::uint32_t* pixels() const { return bits_; }

  private:
    UniqueMemoryDc dc_;
    UniqueBitmap bitmap_;
    HGDIOBJ original_ = nullptr;
    UniqueHandle<HPEN, deleteGdiObject> pen_;
    COLORREF penColour_ = 0;
    std::uint32_t* bits_ = nullptr;
};

} // namespace tarvex::tracer
