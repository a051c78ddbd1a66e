// Clipping a copy to its destination and source.
#include "platform/raster/Clipping.h"

namespace nimbolo::raster {

bool Clip(const PixelBuffer& dest, const PixelBuffer* source, int x, int y, int width, int height,
          int sourceX, int sourceY, ClippedCopy& out) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Edges are kept in 64 bits so that x + width and sourceX - x cannot overflow int.
    std::int64_t left = x;
    std::int64_t top = y;
    std::int64_t right = left + width;
    std::int64_t bottom = top + height;
    // Adding the offset turns a destination column into its source column: x 10 and sourceX 4 give
    // -6, so source column 0 sits at destination column 6.
    const std::int64_t offsetX = std::int64_t{sourceX} - x;
    const std::int64_t offsetY = std::int64_t{sourceY} - y;
    if (source != nullptr) {
        // The source's edges in destination coordinates.
        left = std::max(left, -offsetX);
        top = std::max(top, -offsetY);
        right = std::min(right, source->width - offsetX);
        bottom = std::min(bottom, source->height - offsetY);
    }
    Rect area;
    if (!ClipToArea(left, top, right, bottom, dest.width, dest.height, area)) {
        return false;
    }
    // The source corner shifts with the clipped corner: area.x 12 with offset -6 reads from source
    // column 6.
    out = ClippedCopy{area, static_cast<std::int32_t>(area.x + offsetX),
                      static_cast<std::int32_t>(area.y + offsetY)};
    return true;
}

} // namespace nimbolo::raster
