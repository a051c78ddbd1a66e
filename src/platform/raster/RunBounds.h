// What a copy planned into runs may change: the plans of the transparent and
// the see-through copies share it.
#pragma once

#include "platform/raster/Rect.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace nimbolo {

// The smallest rectangle holding every pixel of `area` that one of the plan's
// runs covers (width and height 0 when there is none); an empty plan knows
// nothing and gives the area back. `Plan` offers IsEmpty, Width, Height and
// Row(y), the row's runs (start, length) left to right.
template <typename Plan> Rect ChangedWithinRuns(const Plan& plan, const Rect& area) {
    if (plan.IsEmpty()) {
        return area;
    }
    const Rect inside = Intersect(area, Rect{0, 0, plan.Width(), plan.Height()});
    const std::int64_t left = inside.x;
    const std::int64_t right = inside.Right();
    std::int64_t changedLeft = right;
    std::int64_t changedRight = left;
    std::int64_t changedTop = inside.Bottom();
    std::int64_t changedBottom = inside.y;
    const auto add = [&](std::int64_t y, std::int64_t from, std::int64_t to) {
        changedLeft = std::min(changedLeft, from);
        changedRight = std::max(changedRight, to);
        changedTop = std::min(changedTop, y);
        changedBottom = y + 1;
    };
    for (std::int32_t y = inside.y; y < inside.Bottom(); ++y) {
        const auto row = plan.Row(y);
        if (row.empty()) {
            continue;
        }
        const std::int64_t rowLeft = row.front().start;
        const std::int64_t rowRight = std::int64_t{row.back().start} + row.back().length;
        if (left <= rowLeft && rowRight <= right) {
            // The usual case: the area spans the whole row's runs.
            add(y, rowLeft, rowRight);
            continue;
        }
        for (const auto& run : row) {
            const std::int64_t from = std::max<std::int64_t>(run.start, left);
            const std::int64_t to = std::min<std::int64_t>(std::int64_t{run.start} + run.length, right);
            if (from < to) {
                add(y, from, to);
            }
        }
    }
    if (changedLeft >= changedRight) {
        return Rect{};
    }
    return Rect{static_cast<std::int32_t>(changedLeft), static_cast<std::int32_t>(changedTop),
                static_cast<std::int32_t>(changedRight - changedLeft),
                static_cast<std::int32_t>(changedBottom - changedTop)};
}

} // namespace nimbolo
