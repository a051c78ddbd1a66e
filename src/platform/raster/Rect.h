// A rectangle of pixels and the clipping every part of the program does with
// it. Plain integers only, so that any layer can use it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace nimbolo {

// Columns [x, x + width) of rows [y, y + height).
struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::int64_t Right() const { return std::int64_t{x} + width; }
    std::int64_t Bottom() const { return std::int64_t{y} + height; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// The part of the rectangle from (left, top) to before (right, bottom) that
// lies inside `area`; all zero when none does. 64-bit corners keep extreme
// positions and sizes from overflowing.
inline Rect ClipCorners(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                        const Rect& area) {
    left = std::max<std::int64_t>(left, area.x);
    top = std::max<std::int64_t>(top, area.y);
    right = std::min(right, area.Right());
    bottom = std::min(bottom, area.Bottom());
    if (left >= right || top >= bottom) {
        return Rect{};
    }
    return Rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

// The part of the rectangle from (left, top) to before (right, bottom) that
// lies inside the area [0, areaWidth) x [0, areaHeight); false (and `out`
// untouched) when none does.
inline bool ClipToArea(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                       std::int32_t areaWidth, std::int32_t areaHeight, Rect& out) {
    const Rect inside = ClipCorners(left, top, right, bottom, Rect{0, 0, areaWidth, areaHeight});
    if (inside.IsEmpty()) {
        return false;
    }
    out = inside;
    return true;
}

// The common part of two rectangles (all zero when they do not meet).
inline Rect Intersect(const Rect& a, const Rect& b) {
    return ClipCorners(a.x, a.y, a.Right(), a.Bottom(), b);
}

} // namespace nimbolo
