// Rectangle copies with raster operations, stretching, single pixels and
// ellipses on surfaces. Colours at this interface are ColorRef (red low).
#pragma once

#include "platform/raster/Surface.h"

#include <cstdint>

namespace nimbolo {

// The raster operations the program uses, with their usual codes.
enum class RasterOp : std::uint32_t {
    SRCCOPY = 0x00CC0020,    // dest = src
    SRCPAINT = 0x00EE0086,   // dest = dest OR src
    SRCAND = 0x008800C6,     // dest = dest AND src
    NOTSRCCOPY = 0x00330008, // dest = NOT src
    BLACKNESS = 0x00000042,  // dest = black; the source is not read
};

// Copies the width x height rectangle at (sourceX, sourceY) of `source` to
// (x, y) of `dest`, combining with `op`. Only pixels that lie inside both
// bitmaps are touched (negative positions clip too); a surface may copy onto
// itself, overlapping or not. Between formats: a colour source becomes
// monochrome with 1 where it equals the source's background colour; a
// monochrome source becomes colour with 1 white and 0 black.
// False (nothing drawn) for an absent surface (the source may be absent for
// BLACKNESS) or an unknown operation; true otherwise, also when clipping
// leaves nothing to draw.
bool BitBlt(Surface& dest, int x, int y, int width, int height, const Surface& source, int sourceX,
            int sourceY, RasterOp op);

// The pair for transparent drawing in one pass over `source`: `keyBits` (a
// monochrome bitmap of the same size) becomes 1 exactly where `source` holds
// `key` and 0 elsewhere, and those pixels of `source` become black. The same
// pixels as a SRCCOPY of `source` into `keyBits` with `key` as the background
// colour, followed by a SRCAND of the inverted bits into `source`. False, and
// nothing changed, unless `source` is colour and `keyBits` monochrome of the
// same size and apart from it.
bool SplitOffKeyColour(Surface& source, Surface& keyBits, ColorRef key);
// The same for the rows [firstRow, firstRow + rowCount) alone (clipped to the
// bitmaps), so that a strip can be split band by band while each band is
// still in the cache; the other rows are left as they are.
bool SplitOffKeyColour(Surface& source, Surface& keyBits, ColorRef key, int firstRow, int rowCount);

// Copies the source rectangle scaled onto the destination rectangle. Each
// destination pixel samples the source pixel under its centre; when an axis
// shrinks, the pixels of that axis that map onto one destination pixel are
// merged as `dest`'s stretch mode says. The source is read as it was before
// the call, so stretching within one surface works whatever the overlap.
// Source pixels outside the source bitmap leave their destination pixels
// unchanged. Non-positive extents draw nothing (no mirroring).
bool StretchBlt(Surface& dest, int x, int y, int width, int height, const Surface& source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, RasterOp op);

// The colour of one pixel; CLR_INVALID outside the bitmap or for an absent
// surface. Monochrome pixels read as black (0) or white (0xFFFFFF).
ColorRef GetPixel(const Surface& surface, int x, int y);

// Sets one pixel; a point outside the bitmap is ignored (false). On a
// monochrome bitmap the colour becomes white when it is the nearer of the two.
bool SetPixelV(Surface& surface, int x, int y, ColorRef colour);

// An ellipse inside the box with corners (left, top) and (right, bottom),
// given in either order; the right column and bottom row are outside the box.
// A one-pixel black outline (8-connected, touching all four sides of the box)
// filled with white. A box more than 65,536 pixels on a side is not drawn.
bool Ellipse(Surface& surface, int left, int top, int right, int bottom);

} // namespace nimbolo
