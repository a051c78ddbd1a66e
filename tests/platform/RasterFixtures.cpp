// Text-grid surfaces for the raster tests.
#include "RasterFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbolo::test {

namespace {

// The grid is split on '/' into rows. "ab/cd" gives {"ab", "cd"}, a trailing '/' adds an empty
// last row, and an empty grid gives one empty row.
std::vector<std::string> Rows(std::string_view grid) {
    std::vector<std::string> rows;
    std::string current;
    for (char c : grid) {
        if (c == '/') {
            rows.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    rows.push_back(current);
    return rows;
}

} // namespace

TestSurface::TestSurface(PixelFormat format, int width, int height) {
    surface = CreateCompatibleDC(Surface{});
    // Mono1 gets a one-plane, one-bit bitmap; every other format gets a bitmap matching the
    // surface it was created from.
    bitmap = format == PixelFormat::Mono1 ? CreateBitmap(width, height, 1, 1)
                                          : CreateCompatibleBitmap(surface, width, height);
    // The bitmap this replaces is kept so the destructor can select it back before deleting ours.
    previous = SelectObject(surface, bitmap);
}

TestSurface::~TestSurface() {
    // Teardown is skipped when no surface is held. Otherwise the old bitmap is reselected first,
    // so ours is no longer selected when it is deleted.
    if (surface) {
        SelectObject(surface, previous);
        DeleteObject(bitmap);
        DeleteDC(surface);
    }
}

const Palette& DefaultPalette() {
    // The palette is built once on first use. 'g' is grey, so the run of sixteen near-black reds
    // skips from 'f' to 'h'.
    static const Palette palette{
        {'0', RGB(0, 0, 0)},
        {'1', RGB(255, 255, 255)},
        {'R', RGB(255, 0, 0)},
        {'G', RGB(0, 255, 0)},
        {'B', RGB(0, 0, 255)},
        {'Y', RGB(255, 255, 0)},
        {'K', RGB(0x12, 0x34, 0x56)},
        {'C', RGB(0, 255, 255)},
        {'M', RGB(255, 0, 255)},
        {'g', RGB(0x80, 0x80, 0x80)},
        {'.', RGB(0x11, 0x22, 0x33)},
        // Sixteen distinct colours for position checks.
        {'a', RGB(1, 0, 0)},
        {'b', RGB(2, 0, 0)},
        {'c', RGB(3, 0, 0)},
        {'d', RGB(4, 0, 0)},
        {'e', RGB(5, 0, 0)},
        {'f', RGB(6, 0, 0)},
        {'h', RGB(7, 0, 0)},
        {'i', RGB(8, 0, 0)},
        {'j', RGB(9, 0, 0)},
        {'k', RGB(10, 0, 0)},
        {'l', RGB(11, 0, 0)},
        {'m', RGB(12, 0, 0)},
        {'n', RGB(13, 0, 0)},
        {'o', RGB(14, 0, 0)},
        {'p', RGB(15, 0, 0)},
        {'q', RGB(16, 0, 0)},
    };
    return palette;
}

TestSurface ColourGrid(std::string_view grid, const Palette& palette) {
    std::vector<std::string> rows = Rows(grid);
    // The width is taken from the first row and the height from the number of rows, so "RG/BY"
    // makes a 2 by 2 surface.
    TestSurface result(PixelFormat::Xrgb32, static_cast<int>(rows.front().size()),
                       static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            auto colour = palette.find(rows[y][x]);
            // An unknown character fails the test but is skipped, leaving that pixel as the new
            // bitmap left it.
            EXPECT_NE(colour, palette.end()) << "no colour for '" << rows[y][x] << "'";
            if (colour != palette.end()) {
                SetPixelV(result.surface, static_cast<int>(x), static_cast<int>(y), colour->second);
            }
        }
    }
    return result;
}

TestSurface MonoGrid(std::string_view grid) {
    std::vector<std::string> rows = Rows(grid);
    TestSurface result(PixelFormat::Mono1, static_cast<int>(rows.front().size()),
                       static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            SetPixelV(result.surface, static_cast<int>(x), static_cast<int>(y),
                      rows[y][x] == '1' ? RGB(255, 255, 255) : RGB(0, 0, 0));
        }
    }
    return result;
}

std::string ReadGrid(const Surface& surface, const Palette& palette) {
    const PixelBuffer& pixels = surface.Pixels();
    std::string grid;
    for (int y = 0; y < pixels.height; ++y) {
        if (y > 0) {
            grid.push_back('/');
        }
        for (int x = 0; x < pixels.width; ++x) {
            ColorRef colour = GetPixel(surface, x, y);
            // A colour with no palette entry reads back as '?', so the returned grid still has one
            // character per pixel.
            char shown = '?';
            for (const auto& [key, value] : palette) {
                if (value == colour) {
                    shown = key;
                    break;
                }
            }
            grid.push_back(shown);
        }
    }
    return grid;
}

std::vector<Xrgb> ColourOf(const Surface& surface) {
    const PixelBuffer& pixels = surface.Pixels();
    std::vector<Xrgb> values;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            // Values are collected row by row, left to right. XrgbMask keeps only its bits, so
            // stray bits outside it do not affect comparisons.
            values.push_back(pixels.ColourRow(y)[x] & XrgbMask);
        }
    }
    return values;
}

} // namespace nimbolo::test
