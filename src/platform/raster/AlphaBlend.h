// A picture's own transparency in the raster layer: an alpha plane beside the
// colour pixels, and the copy that honours it. Fully transparent pixels are
// never written, fully opaque ones are copied, and partly transparent ones are
// blended over what the destination holds, with exact integer rounding.
#pragma once

#include "platform/raster/Bitmap.h"

#include <cstdint>
#include <vector>

namespace nimbolo {

// One opacity byte per pixel (0 transparent, 255 opaque), row after row,
// `width` bytes a row. It lines up pixel for pixel with the colour pixels it
// belongs to. An empty plane means "no alpha": the picture is opaque.
struct AlphaPlane {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;

    AlphaPlane() = default;
    AlphaPlane(int planeWidth, int planeHeight)
        : width(planeWidth), height(planeHeight),
          values(static_cast<std::size_t>(planeWidth) * static_cast<std::size_t>(planeHeight)) {}

    bool IsEmpty() const { return values.empty(); }
    std::uint8_t* Row(int y) { return values.data() + static_cast<std::size_t>(y) * width; }
    const std::uint8_t* Row(int y) const { return values.data() + static_cast<std::size_t>(y) * width; }
};

// How the colour pixels relate to the alpha plane.
enum class AlphaKind : std::uint8_t {
    // Colours already multiplied by their opacity (a picture drawn over black):
    // result = source + destination * (255 - alpha) / 255, at most 255.
    Premultiplied,
    // Colours as they are: result = (source * alpha + destination * (255 - alpha)) / 255.
    Straight,
};

// Copies the width x height block at (sourceX, sourceY) of `source`, with the
// same block of `alpha`, to (destX, destY) of `destination` (colour bitmaps).
// The block is clipped to all three; nothing is drawn when nothing remains.
// A premultiplied colour above its alpha (which shrinking by OR can leave)
// gives a brighter pixel, each channel held at 255. False (and nothing drawn) when a
// buffer is not a colour buffer or the alpha plane is not the source's size.
bool AlphaBlendCopy(const PixelBuffer& destination, int destX, int destY, int width, int height,
                    const PixelBuffer& source, const AlphaPlane& alpha, int sourceX, int sourceY,
                    AlphaKind kind);

// One row of `count` pixels: the routine the block copy runs for each row.
void AlphaBlendRow(Xrgb* destination, const Xrgb* source, const std::uint8_t* alpha, int count,
                   AlphaKind kind);

} // namespace nimbolo
