/*
 * Turns a bitmap resource into plain colour values in two GDI passes over one DIB section: first
 * the colour table, then the pixels converted to 32 bits. The order of selection matters, because
 * the colour table can be read only while the bitmap is selected into the device context and the
 * pixels only while it is not. A failure in loading or in reading the pixels gives an empty
 * optional, never a partly filled result.
 */
#include "bitmap_pixels.h"

#include "support/plugin_fixture.h"

#include "win_handles.h"

namespace bitmaps_test {

namespace {

std::uint32_t rgbOf(const RGBQUAD& q) {
    return (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
}

std::vector<std::uint32_t> colourTableOf(HDC dc, HBITMAP bitmap) {
    // The selection lasts only for this function, which leaves the bitmap free for readPixels.
    SelectGuard select(dc, bitmap);
    RGBQUAD table[256];
    // Returns the number of entries: 16 for a 4-bit bitmap, 0 for one without a colour table.
    const UINT count = ::GetDIBColorTable(dc, 0, 256, table);
    std::vector<std::uint32_t> colours;
    for (UINT k = 0; k < count; ++k) {
        colours.push_back(rgbOf(table[k]));
    }
    return colours;
}

// GetDIBits wants the bitmap not selected into any device context.
bool readPixels(HDC dc, HBITMAP bitmap, BitmapPixels& result) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = result.width;
    info.bmiHeader.biHeight = -result.height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // At 32 bits per pixel the rows need no padding, so width * height elements are exactly what
    // GetDIBits fills.
    result.pixels.assign(static_cast<std::size_t>(result.width) * result.height, 0);
    const int rows = ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(result.height),
                                 result.pixels.data(), &info, DIB_RGB_COLORS);
    for (auto& pixel : result.pixels) {
        // GDI leaves the top byte unspecified; clearing it lets pixels compare equal to constants
        // such as kWhite.
        pixel &= 0xFFFFFF;
    }
    return rows == result.height;
}

} // namespace

HMODULE pluginModule() {
    static const testing_support::Library plugin(L"Tarvex.dll");
    return plugin.module();
}

std::optional<BitmapPixels> loadBitmapPixels(HMODULE module, const wchar_t* name) {
    // LR_CREATEDIBSECTION keeps the resource's own bit depth and colours. Without it the bitmap
    // would take the display's format, and GetObjectW would fill only a BITMAP, failing the size
    // check below.
    UniqueBitmap bitmap(
        static_cast<HBITMAP>(::LoadImageW(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    DIBSECTION dib{};
    if (!bitmap || ::GetObjectW(bitmap.get(), sizeof dib, &dib) != sizeof dib) {
        return std::nullopt;
    }
    BitmapPixels result;
    result.width = dib.dsBm.bmWidth;
    result.height = dib.dsBm.bmHeight;
    result.bitsPerPixel = dib.dsBmih.biBitCount;
    UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc || result.width <= 0 || result.height <= 0) {
        return std::nullopt;
    }
    result.colourTable = colourTableOf(dc.get(), bitmap.get());
    if (!readPixels(dc.get(), bitmap.get(), result)) {
        return std::nullopt;
    }
    return result;
}

} // namespace bitmaps_test
