// Inside the raster layer: a raster operation applied to colour pixels, one
// at a time or along a row. The copies and the stretch share them.
#pragma once

#include "platform/raster/RasterOps.h"

namespace nimbolo::raster {

template <RasterOp Op> inline void CombinePixel(Xrgb& dest, Xrgb source) {
    if constexpr (Op == RasterOp::SRCCOPY) {
        dest = source;
    } else if constexpr (Op == RasterOp::SRCAND) {
        dest &= source;
    } else if constexpr (Op == RasterOp::SRCPAINT) {
        dest |= source;
    } else if constexpr (Op == RasterOp::NOTSRCCOPY) {
        dest = ~source;
    }
}

// Blocks of a fixed count let the compiler's cheapest vectoriser (the one -O2
// runs) turn the inner loop into vector instructions; the tail goes one by one.
template <RasterOp Op> void CombineRow(Xrgb* __restrict dest, const Xrgb* __restrict source, int count) {
    constexpr int Block = 8;
    int i = 0;
    for (; i + Block <= count; i += Block) {
        for (int k = 0; k < Block; ++k) {
            CombinePixel<Op>(dest[i + k], source[i + k]);
        }
    }
    for (; i < count; ++i) {
        CombinePixel<Op>(dest[i], source[i]);
    }
}

} // namespace nimbolo::raster
