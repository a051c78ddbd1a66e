// Inside the raster layer: the row loops that copy a clipped rectangle, one
// for every source format, destination format and operation.
#pragma once

#include "platform/raster/Clipping.h"
#include "platform/raster/RasterOps.h"

namespace nimbolo::raster {

// Copies `copy` from `source` to `dest` with one operation. `background` is
// the source's background colour as a pixel (a colour source copied to
// monochrome gives 1 where it matches); BLACKNESS ignores `source`.
using CopyRows = void (*)(const PixelBuffer& dest, const PixelBuffer& source, Xrgb background,
                          const ClippedCopy& copy);

// Whether `op` is one of the operations the layer knows.
bool KnownOp(RasterOp op);

// The row loop for a pair of formats and a known operation; never null.
CopyRows FindCopyRows(PixelFormat source, PixelFormat dest, RasterOp op);

} // namespace nimbolo::raster
