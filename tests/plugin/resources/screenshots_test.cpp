// Writes the bitmaps as PNG files into screenshots/ beside the programs, the
// symbols enlarged eight times, for a person to look at.
#include "bitmap_pixels.h"
#include "png_writer.h"

#include <gtest/gtest.h>

#include <string>

using namespace bitmaps_test;

namespace {

constexpr int kZoom = 8;
// The pixels from BitmapPixels have a zero top byte, which would make them fully transparent in
// the PNG.
constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr std::uint32_t kSheetBackground = 0xFFC0C0C0;

const wchar_t* const kSymbolNames[] = {L"MOS1", L"MOS2", L"MOS3", L"MOS4",
                                       L"MOS5", L"MOS6", L"MOS7", L"MOS8"};

// A row-major image of 0xAARRGGBB values, which lie in memory as blue, green, red, alpha.
struct Canvas {
    int width;
    int height;
    std::vector<std::uint32_t> bgra;

    Canvas(int w, int h, std::uint32_t fill)
        : width(w), height(h), bgra(static_cast<std::size_t>(w) * h, fill) {}

    // Nearest-neighbour enlargement of `image` with its top-left corner at (left, top).
    void paste(const BitmapPixels& image, int left, int top, int zoom) {
        for (int y = 0; y < image.height * zoom; ++y) {
            for (int x = 0; x < image.width * zoom; ++x) {
                // Integer division repeats each source pixel: at zoom 8, x from 0 to 7 reads
                // column 0 and x = 8 reads column 1. The caller must keep the image within the
                // canvas width, since a column too far right lands in the next row; at() throws
                // only past the end of the whole buffer.
                bgra.at((top + y) * width + left + x) = kOpaque | image.at(x / zoom, y / zoom);
            }
        }
    }
    bool write(const std::wstring& path) const {
        return writePng(path.c_str(), width, height, bgra.data());
    }
};

class Screenshots : public ::testing::Test {
  protected:
    // The result of creating the directory is ignored, because the call also fails when an earlier
    // run left it there. If it is really missing, the writes fail and the tests report that.
    void SetUp() override {
        ASSERT_NE(pluginModule(), nullptr);
        ::CreateDirectoryW(L"screenshots", nullptr);
    }
    // A failed load becomes an image of width 0, which each test's width assertion catches. The
    // assertion cannot stand here, as ASSERT macros need a function returning void.
    static BitmapPixels load(const wchar_t* name) {
        auto bitmap = loadBitmapPixels(pluginModule(), name);
        return bitmap ? *bitmap : BitmapPixels{};
    }
};

TEST_F(Screenshots, EachSymbolEnlarged) {
    for (const wchar_t* name :
         {L"MOS1", L"MOS2", L"MOS3", L"MOS4", L"MOS5", L"MOS6", L"MOS7", L"MOS8", L"PLUGIN"}) {
        const BitmapPixels image = load(name);
        ASSERT_EQ(image.width, 16);
        Canvas canvas(16 * kZoom, 16 * kZoom, kSheetBackground);
        canvas.paste(image, 0, 0, kZoom);
        EXPECT_TRUE(canvas.write(std::wstring(L"screenshots\\") + name + L"_8x.png"));
    }
}

TEST_F(Screenshots, AllSymbolsSideBySide) {
    const int cell = 16 * kZoom;
    const int gap = kZoom;
    // Eight cells of 128 pixels with nine gaps of 8 make 1096 across; one cell and two gaps make
    // 144 down.
    Canvas sheet(8 * cell + 9 * gap, cell + 2 * gap, kSheetBackground);
    for (int k = 0; k < 8; ++k) {
        const BitmapPixels image = load(kSymbolNames[k]);
        ASSERT_EQ(image.width, 16);
        // Symbol k starts at 8 + k * 136, so the last one spans 960 to 1087 and leaves the closing
        // gap of 8.
        sheet.paste(image, gap + k * (cell + gap), gap, kZoom);
    }
    EXPECT_TRUE(sheet.write(L"screenshots\\symbols_8x.png"));
}

TEST_F(Screenshots, PlotBackground) {
    const BitmapPixels image = load(L"MOSHAUT");
    ASSERT_GT(image.width, 0);
    Canvas canvas(image.width, image.height, kSheetBackground);
    canvas.paste(image, 0, 0, 1);
    EXPECT_TRUE(canvas.write(L"screenshots\\MOSHAUT.png"));
}

} // namespace
