// Inside the raster layer: where a copy lands once it is clipped to the
// bitmaps it touches, and how copies that share pixels are ordered.
#pragma once

#include "platform/raster/Bitmap.h"
#include "platform/raster/Rect.h"

namespace nimbolo::raster {

inline constexpr PixelFormat Colour = PixelFormat::Xrgb32;
inline constexpr PixelFormat Mono = PixelFormat::Mono1;

// The destination rectangle of a copy and the source pixel of its top-left
// corner.
struct ClippedCopy : Rect {
    std::int32_t sourceX = 0;
    std::int32_t sourceY = 0;

    friend bool operator==(const ClippedCopy&, const ClippedCopy&) = default;
};

// The part of the destination rectangle that lies inside the destination and
// whose source pixels (when there is a source) lie inside the source; false
// when nothing is left.
bool Clip(const PixelBuffer& dest, const PixelBuffer* source, int x, int y, int width, int height,
          int sourceX, int sourceY, ClippedCopy& out);

// Row order that never reads a source row after it was overwritten when the
// source and destination share pixels: bottom-up when copying downwards.
inline bool BottomUp(const PixelBuffer& dest, const PixelBuffer& source, const ClippedCopy& copy) {
    return dest.data == source.data && copy.y > copy.sourceY;
}

// Whether the two bitmaps' pixel memory overlaps.
inline bool SharesMemory(const PixelBuffer& a, const PixelBuffer& b) {
    const std::byte* aEnd = a.data + a.pitch * a.height;
    const std::byte* bEnd = b.data + b.pitch * b.height;
    return a.data < bEnd && b.data < aEnd;
}

} // namespace nimbolo::raster
