// Writes an image to a PNG file with the Windows Imaging Component.
#pragma once

#include <cstdint>

// `bgra` holds width * height pixels, rows top-down, each pixel one 32-bit
// value 0xAARRGGBB (bytes B, G, R, A in memory); alpha 0xFF is opaque.
// Returns false when any step fails; a partly written file may remain then.
bool writePng(const wchar_t* path, int width, int height, const std::uint32_t* bgra);
