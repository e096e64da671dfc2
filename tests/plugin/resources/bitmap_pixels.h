// Reads a bitmap resource of the built plugin back through GDI, as 24-bit
// colours, so that tests look at what a caller of LoadImage gets.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace bitmaps_test {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kMagenta = 0xFF00FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;

struct BitmapPixels {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<std::uint32_t> colourTable; // 0xRRGGBB by colour index
    std::vector<std::uint32_t> pixels;      // 0xRRGGBB, rows top-down

    std::uint32_t at(int x, int y) const { return pixels.at(y * width + x); }
};

// Tarvex.dll from the working directory, loaded once for the whole test run.
HMODULE pluginModule();

// The bitmap resource `name` as a DIB section in its own colours; nothing when
// the resource is missing or cannot be read.
std::optional<BitmapPixels> loadBitmapPixels(HMODULE module, const wchar_t* name);

} // namespace bitmaps_test
