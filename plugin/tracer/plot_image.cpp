/*
 * Keeps the plot in a 32-bit DIB section selected into a memory device context, so GDI draws into
 * the same memory that pixel() reads directly. bits_ is set only when both the context and the
 * bitmap exist, and drawing, painting and reading test it first, so a failed construction leaves
 * an object that draws nothing. GDI may batch its calls, hence the GdiFlush before the memory is
 * read or copied out.
 */
#include "tracer/plot_image.h"

#include "host/plugin_state.h"
#include "tracer/plot_mapping.h"

namespace tarvex::tracer {

PlotImage::PlotImage() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kPlotWidth;
    info.bmiHeader.biHeight = -kPlotHeight; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dc_.reset(CreateCompatibleDC(nullptr));
    bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (dc_ && bitmap_) {
        bits_ = static_cast<std::uint32_t*>(bits);
        original_ = SelectObject(dc_.get(), bitmap_.get());
    }
    showBackground();
}

// The body runs before the members are destroyed, so the bitmap is already out of the context when
// bitmap_ and dc_ are released.
PlotImage::~PlotImage() {
    if (original_ != nullptr) {
        SelectObject(dc_.get(), original_); // the bitmap can only go once deselected
    }
}

void PlotImage::showBackground() {
    if (bits_ == nullptr) {
        return;
    }
    RECT all{0, 0, kPlotWidth, kPlotHeight};
    // White goes in first, so that a failed load of MOSHAUT still wipes the earlier curves.
    FillRect(dc_.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    UniqueBitmap background(static_cast<HBITMAP>(
        LoadImageW(state().module, L"MOSHAUT", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    if (!background) {
        return;
    }
    UniqueMemoryDc source(CreateCompatibleDC(dc_.get()));
    SelectGuard select(source.get(), background.get());
    BitBlt(dc_.get(), 0, 0, kPlotWidth, kPlotHeight, source.get(), 0, 0, SRCCOPY);
    GdiFlush();
}

void PlotImage::moveTo(int x, int y) {
    if (bits_ != nullptr) {
        MoveToEx(dc_.get(), x, y, nullptr);
    }
}

void PlotImage::lineTo(int x, int y, COLORREF colour) {
    if (bits_ == nullptr) {
        return;
    }
    if (!pen_ || penColour_ != colour) {
        pen_.reset(CreatePen(PS_SOLID, 1, colour));
        penColour_ = colour;
    }
    SelectGuard select(dc_.get(), pen_.get());
    LineTo(dc_.get(), x, y);
}

void PlotImage::paint(HDC target, const RECT& area) const {
    if (bits_ != nullptr) {
        GdiFlush();
        BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top,
               dc_.get(), area.left, area.top, SRCCOPY);
    }
}

std::uint32_t PlotImage::pixel(int x, int y) const {
    if (bits_ == nullptr || x < 0 || y < 0 || x >= kPlotWidth || y >= kPlotHeight) {
        return 0xFFFFFFFFu;
    }
    GdiFlush();
    // Rows of 32-bit pixels need no padding, so the stride is the width: (30, 255) is at 255 * 561
    // + 30 = 143085. The mask clears the top byte, so no pixel inside can equal the 0xFFFFFFFF
    // returned for outside.
    return bits_[y * kPlotWidth + x] & 0xFFFFFFu;
}

} // namespace tarvex::tracer
