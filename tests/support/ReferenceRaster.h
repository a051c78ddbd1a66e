// A plain, pixel-at-a-time implementation of the rectangle copies: the
// definition the fast paths must agree with, for the tests.
#pragma once

#include "platform/raster/RasterOps.h"

namespace nimbolo::reference {

bool BitBlt(Surface& dest, int x, int y, int width, int height, const Surface& source, int sourceX,
            int sourceY, RasterOp op);

// The two copies of a transparent sprite, one after the other.
bool TransparentBitBlt(Surface& dest, int x, int y, int width, int height, const Surface& mask,
                       const Surface& source, int sourceX, int sourceY);

bool StretchBlt(Surface& dest, int x, int y, int width, int height, const Surface& source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, RasterOp op);

} // namespace nimbolo::reference
