// Packing by free rectangles: each rectangle, tallest first, goes to the free
// place whose bottom edge it leaves highest (then the leftmost); the free
// places are the largest empty rectangles left, which may overlap.
#include "engine/StripPacking.h"

#include <algorithm>
#include <numeric>

namespace nimbolo {
namespace {

// True when inner lies wholly within outer; edges that coincide still count as inside.
bool Contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
           inner.Bottom() <= outer.Bottom();
}

// The largest empty rectangles left in `free` once `used` is taken.
void TakeFrom(std::vector<Rect>& free, const Rect& used) {
    std::vector<Rect> left;
    left.reserve(free.size() + 4);
    for (const Rect& place : free) {
        if (Intersect(place, used).IsEmpty()) {
            left.push_back(place);
            continue;
        }
        // Bounds are taken in 64 bits so that sums of large sides cannot wrap; a piece with no
        // room (x >= right or y >= bottom) adds nothing.
        const auto keep = [&](std::int64_t x, std::int64_t y, std::int64_t right, std::int64_t bottom) {
            if (x < right && y < bottom) {
                left.push_back(Rect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                    static_cast<std::int32_t>(right - x),
                                    static_cast<std::int32_t>(bottom - y)});
            }
        };
        // The four pieces left, right, above and below the used rectangle each span the whole
        // place the other way. Example: place {0,0,100,50} minus used {0,0,40,20} keeps right
        // {40,0,60,50} and below {0,20,100,30}, which overlap.
        keep(place.x, place.y, used.x, place.Bottom());
        keep(used.Right(), place.y, place.Right(), place.Bottom());
        keep(place.x, place.y, place.Right(), used.y);
        keep(place.x, used.Bottom(), place.Right(), place.Bottom());
    }
    // A place inside another adds nothing (of two equal ones, one stays).
    free.clear();
    for (std::size_t i = 0; i < left.size(); ++i) {
        bool inside = false;
        for (std::size_t k = 0; k < left.size() && !inside; ++k) {
            // Of two equal places, only the one listed first survives, since the later one is
            // dropped when k < i.
            inside = k != i && Contains(left[k], left[i]) && (left[k] != left[i] || k < i);
        }
        if (!inside) {
            free.push_back(left[i]);
        }
    }
}

std::optional<PackedStrip> PackInto(const std::vector<Rect>& sizes, const std::vector<std::size_t>& order,
                                    std::int32_t width, std::int32_t maxSide) {
    PackedStrip strip;
    strip.places.assign(sizes.size(), Rect{});
    // A single free place as wide as the width tried and maxSide tall, so a size taller than
    // maxSide never fits.
    std::vector<Rect> free{Rect{0, 0, width, maxSide}};
    for (const std::size_t index : order) {
        const Rect& size = sizes[index];
        // An empty size takes no room and keeps the empty Rect{} it was given above.
        if (size.IsEmpty()) {
            continue;
        }
        const Rect* best = nullptr;
        for (const Rect& place : free) {
            if (size.width > place.width || size.height > place.height) {
                continue;
            }
            // size.height is the same on both sides, so the lowest bottom edge means the smallest
            // y; on equal y the smaller x wins.
            if (best == nullptr || place.y + size.height < best->y + size.height ||
                (place.y == best->y && place.x < best->x)) {
                best = &place;
            }
        }
        // One size that fits nowhere fails this whole width.
        if (best == nullptr) {
            return std::nullopt;
        }
        // Copied out before TakeFrom rebuilds `free`, since `best` points into it.
        const Rect used{best->x, best->y, size.width, size.height};
        strip.places[index] = used;
        strip.width = std::max(strip.width, static_cast<std::int32_t>(used.Right()));
        strip.height = std::max(strip.height, static_cast<std::int32_t>(used.Bottom()));
        TakeFrom(free, used);
    }
    return strip;
}

} // namespace

std::optional<PackedStrip> PackRectangles(const std::vector<Rect>& sizes, std::int32_t maxSide) {
    std::int32_t widest = 0;
    for (const Rect& size : sizes) {
        if (!size.IsEmpty()) {
            widest = std::max(widest, size.width);
        }
    }
    // Only empty sizes: a 0 x 0 strip with an empty place for each.
    if (widest == 0) {
        return PackedStrip{0, 0, std::vector<Rect>(sizes.size())};
    }
    // Tallest first, then widest; equal ones in the order given.
    std::vector<std::size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A stable sort keeps the given order among sizes of equal height and width, so the packing is
    // the same on every run.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sizes[a].height != sizes[b].height ? sizes[a].height > sizes[b].height
                                                  : sizes[a].width > sizes[b].width;
    });
    std::optional<PackedStrip> best;
    // Widths from 1x to 3x the widest size. With widest 100 and maxSide 220 the tries are 100,
    // 125, 150, 175 and 200; 250 is too wide and ends the loop, since the widths only grow.
    for (const int quarters : {4, 5, 6, 7, 8, 10, 12}) {
        const std::int64_t width = std::int64_t{widest} * quarters / 4;
        if (width > maxSide) {
            break;
        }
        std::optional<PackedStrip> strip = PackInto(sizes, order, static_cast<std::int32_t>(width), maxSide);
        if (!strip) {
            continue;
        }
        const std::int64_t area = std::int64_t{strip->width} * strip->height;
        // The smallest area wins, and on a tie the earlier, narrower width stays. The result is
        // empty when no width packed every size.
        if (!best || area < std::int64_t{best->width} * best->height) {
            best = std::move(strip);
        }
    }
    return best;
}

} // namespace nimbolo
