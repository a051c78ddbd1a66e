// Small surfaces for raster tests, written and read as text grids: one
// character per pixel, rows separated by '/'.
#pragma once

#include "platform/raster/Gdi.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nimbolo::test {

// A surface with its own bitmap selected, released in the usual order.
struct TestSurface {
    Surface surface;
    Bitmap bitmap;
    Bitmap previous;

    TestSurface() = default;
    TestSurface(PixelFormat format, int width, int height);
    TestSurface(TestSurface&&) = default;
    TestSurface& operator=(TestSurface&&) = default;
    ~TestSurface();
};

// The colour each grid character stands for; '0' and '1' are black and white.
using Palette = std::map<char, ColorRef>;
const Palette& DefaultPalette();

// A colour surface from a grid such as "AB/CD".
TestSurface ColourGrid(std::string_view grid, const Palette& palette = DefaultPalette());
// A monochrome surface from a grid of '0' and '1'.
TestSurface MonoGrid(std::string_view grid);
// The colour of every pixel, row by row, low 24 bits only (the top byte of a
// colour pixel is never read).
std::vector<Xrgb> ColourOf(const Surface& surface);
// The surface as a grid; a colour not in the palette shows as '?'.
std::string ReadGrid(const Surface& surface, const Palette& palette = DefaultPalette());

} // namespace nimbolo::test
