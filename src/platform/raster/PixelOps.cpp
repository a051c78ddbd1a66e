// Single pixels and ellipses.
#include "platform/raster/RasterOps.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace nimbolo {

namespace {

// Larger boxes are not drawn: no surface is that large, and the outline's
// arithmetic stays well inside 64 bits.
constexpr std::int64_t MaxEllipseSide = std::int64_t{1} << 16;

bool Inside(const PixelBuffer& pixels, int x, int y) {
    return !pixels.IsEmpty() && x >= 0 && y >= 0 && x < pixels.width && y < pixels.height;
}

// The outline of an ellipse in one row: a run of pixels on the left and one
// on the right (they meet at the top and bottom); the fill lies between them.
struct RowOutline {
    std::int64_t leftOuter = std::numeric_limits<std::int64_t>::max();
    std::int64_t leftInner = std::numeric_limits<std::int64_t>::min();
    std::int64_t rightInner = std::numeric_limits<std::int64_t>::max();
    std::int64_t rightOuter = std::numeric_limits<std::int64_t>::min();

    bool Empty() const { return leftOuter > leftInner && rightInner > rightOuter; }
};

// The outline of the ellipse inscribed in the inclusive pixel box
// [x0, x1] x [y0, y1], row by row: the integer midpoint algorithm for
// ellipses given by their bounding rectangle (A. Zingl, "A Rasterizing
// Algorithm for Drawing Curves", 2012). The outline touches all four sides
// of the box and is one pixel thin, 8-connected; a three-pixel box gives a
// diamond.
std::vector<RowOutline> EllipseOutline(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    std::int64_t top = y0;
    std::vector<RowOutline> rows(static_cast<std::size_t>(y1 - y0 + 1));
    auto left = [&](std::int64_t x, std::int64_t y) {
        if (y >= top && y - top < static_cast<std::int64_t>(rows.size())) {
            RowOutline& row = rows[static_cast<std::size_t>(y - top)];
            row.leftOuter = std::min(row.leftOuter, x);
            row.leftInner = std::max(row.leftInner, x);
        }
    };
    auto right = [&](std::int64_t x, std::int64_t y) {
        if (y >= top && y - top < static_cast<std::int64_t>(rows.size())) {
            RowOutline& row = rows[static_cast<std::size_t>(y - top)];
            row.rightInner = std::min(row.rightInner, x);
            row.rightOuter = std::max(row.rightOuter, x);
        }
    };
    std::int64_t a = x1 - x0;
    std::int64_t b = y1 - y0;
    std::int64_t b1 = b & 1;
    std::int64_t dx = 4 * (1 - a) * b * b;
    std::int64_t dy = 4 * (b1 + 1) * a * a;
    std::int64_t err = dx + dy + b1 * a * a;
    y0 += (b + 1) / 2;
    y1 = y0 - b1;
    a *= 8 * a;
    b1 = 8 * b * b;
    do {
        right(x1, y0);
        left(x0, y0);
        left(x0, y1);
        right(x1, y1);
        std::int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += a;
            err += dy;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += b1;
            err += dx;
        }
    } while (x0 <= x1);
    // Very flat or narrow ellipses leave the loop before reaching their tips.
    while (y0 - y1 <= b) {
        left(x0 - 1, y0);
        right(x1 + 1, y0++);
        left(x0 - 1, y1);
        right(x1 + 1, y1--);
    }
    return rows;
}

void Put(const PixelBuffer& pixels, std::int64_t x, std::int64_t y, bool white) {
    if (pixels.format == PixelFormat::Mono1) {
        pixels.SetMonoBit(static_cast<int>(x), static_cast<int>(y), white);
    } else {
        pixels.ColourRow(static_cast<int>(y))[x] = white ? XrgbWhite : XrgbBlack;
    }
}

} // namespace

ColorRef GetPixel(const Surface& surface, int x, int y) {
    const PixelBuffer& pixels = surface.Pixels();
    if (!Inside(pixels, x, y)) {
        return CLR_INVALID;
    }
    if (pixels.format == PixelFormat::Mono1) {
        return pixels.MonoBit(x, y) ? RGB(255, 255, 255) : RGB(0, 0, 0);
    }
    return FromXrgb(pixels.ColourRow(y)[x] & XrgbMask);
}

bool SetPixelV(Surface& surface, int x, int y, ColorRef colour) {
    const PixelBuffer& pixels = surface.Pixels();
    if (!Inside(pixels, x, y)) {
        return false;
    }
    if (pixels.format == PixelFormat::Mono1) {
        unsigned sum = (colour & 0xFFu) + ((colour >> 8) & 0xFFu) + ((colour >> 16) & 0xFFu);
        pixels.SetMonoBit(x, y, sum >= 383);
    } else {
        pixels.ColourRow(y)[x] = ToXrgb(colour & 0x00FFFFFFu);
    }
    return true;
}

bool Ellipse(Surface& surface, int left, int top, int right, int bottom) {
    const PixelBuffer& pixels = surface.Pixels();
    if (pixels.IsEmpty()) {
        return false;
    }
    // The right column and bottom row lie outside the box.
    std::int64_t x0 = std::min(left, right);
    std::int64_t x1 = std::int64_t{std::max(left, right)} - 1;
    std::int64_t y0 = std::min(top, bottom);
    std::int64_t y1 = std::int64_t{std::max(top, bottom)} - 1;
    if (x1 < x0 || y1 < y0) {
        return true;
    }
    if (x1 - x0 >= MaxEllipseSide || y1 - y0 >= MaxEllipseSide) {
        return false;
    }
    std::vector<RowOutline> rows = EllipseOutline(x0, y0, x1, y1);
    std::int64_t firstRow = std::max<std::int64_t>(y0, 0);
    std::int64_t endRow = std::min<std::int64_t>(y1 + 1, pixels.height);
    for (std::int64_t y = firstRow; y < endRow; ++y) {
        const RowOutline& row = rows[static_cast<std::size_t>(y - y0)];
        if (row.Empty()) {
            continue;
        }
        std::int64_t from = std::max<std::int64_t>(std::min(row.leftOuter, row.rightInner), 0);
        std::int64_t to = std::min<std::int64_t>(std::max(row.leftInner, row.rightOuter), pixels.width - 1);
        for (std::int64_t x = from; x <= to; ++x) {
            bool outline =
                (x >= row.leftOuter && x <= row.leftInner) || (x >= row.rightInner && x <= row.rightOuter);
            Put(pixels, x, y, !outline);
        }
    }
    return true;
}

} // namespace nimbolo
