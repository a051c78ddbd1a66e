// Where rectangles of given sizes lie in one strip that holds them all
// side by side, without overlapping, in little more than their summed area:
// a picture's size levels, which stacked one under the other would leave
// most of a strip as wide as the largest empty.
#pragma once

#include "platform/raster/Rect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nimbolo {

struct PackedStrip {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Each size's place, in the order the sizes were given; an empty size
    // lies at (0, 0).
    std::vector<Rect> places;
};

// The sizes (width and height of each rectangle; empty ones need no room)
// packed into a strip at least as wide as the widest, with neither side
// above `maxSide`. Strips of a few widths are tried and the one of least
// area is kept. Empty when no strip fits within `maxSide`.
std::optional<PackedStrip> PackRectangles(const std::vector<Rect>& sizes, std::int32_t maxSide);

} // namespace nimbolo
