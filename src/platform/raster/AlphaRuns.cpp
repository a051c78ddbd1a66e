// Planning an alpha plane into runs, and the copy that follows the plan.
#include "platform/raster/AlphaRuns.h"

#include <algorithm>
#include <cstring>

namespace nimbolo {

namespace {

// Opaque stretches shorter than this are blended with their neighbours
// rather than cut into runs of their own: a run costs more than the blend of
// a few opaque pixels.
constexpr std::int32_t ShortestOpaqueRun = 8;

constexpr std::uint64_t AllOpaque = ~std::uint64_t{0};

std::uint64_t LoadEight(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The first x from `x` on whose alpha is not `value` (0 to pass over
// see-through pixels, 255 to pass over opaque ones), eight at a time.
std::int32_t SkipWhile(const std::uint8_t* row, std::int32_t x, std::int32_t width, std::uint8_t value) {
    const std::uint64_t word = value == 0 ? 0 : AllOpaque;
    while (x + 8 <= width && LoadEight(row + x) == word) {
        x += 8;
    }
    while (x < width && row[x] == value) {
        ++x;
    }
    return x;
}

} // namespace

AlphaRuns::AlphaRuns(const AlphaPlane& plane, const Rect& region) {
    if (plane.IsEmpty() || region.IsEmpty()) {
        return;
    }
    // Pixels of the region outside the plane are left alone, as see-through
    // ones are.
    const Rect inside = Intersect(region, Rect{0, 0, plane.width, plane.height});
    Start(region.width, region.height);
    for (std::int32_t y = 0; y < region.height; ++y) {
        BeginRow();
        const std::int32_t planeY = region.y + y;
        if (inside.IsEmpty() || planeY < inside.y || planeY >= inside.Bottom()) {
            continue;
        }
        // The row from the region's first column inside the plane; runs are
        // counted from the region's own first column.
        const std::uint8_t* row = plane.Row(planeY) + inside.x;
        const std::int32_t shift = inside.x - region.x;
        const std::int32_t width = inside.width;
        const auto add = [&](std::int32_t start, std::int32_t length, Kind kind) {
            Add({start + shift, length, kind});
        };
        std::int32_t x = SkipWhile(row, 0, width, 0);
        while (x < width) {
            // A stretch of pixels that are not see-through, from x to end.
            std::int32_t end = x;
            while (end < width && row[end] != 0) {
                ++end;
            }
            // Within it, opaque stretches long enough become copies and the
            // rest is blended.
            std::int32_t blendFrom = x;
            std::int32_t at = x;
            while (at < end) {
                if (row[at] != 255) {
                    ++at;
                    continue;
                }
                const std::int32_t opaqueEnd = std::min(SkipWhile(row, at, width, 255), end);
                if (opaqueEnd - at >= ShortestOpaqueRun) {
                    if (at > blendFrom) {
                        add(blendFrom, at - blendFrom, Kind::Blend);
                    }
                    add(at, opaqueEnd - at, Kind::Opaque);
                    blendFrom = opaqueEnd;
                }
                at = opaqueEnd;
            }
            if (end > blendFrom) {
                add(blendFrom, end - blendFrom, Kind::Blend);
            }
            x = SkipWhile(row, end, width, 0);
        }
    }
    Finish();
}

} // namespace nimbolo
