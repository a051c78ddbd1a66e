// The changed area of a frame, from tiles to a few rectangles.
#include "engine/ChangedArea.h"

#include <algorithm>

namespace nimbolo {

ChangedArea::ChangedArea(std::int32_t frameWidth, std::int32_t frameHeight)
    : width_(std::max(frameWidth, 0)), height_(std::max(frameHeight, 0)),
      columns_((width_ + TileWidth - 1) / TileWidth), rows_((height_ + TileHeight - 1) / TileHeight),
      tiles_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0) {}

void ChangedArea::Add(const Rect& rect) {
    const std::int64_t left = std::max<std::int64_t>(rect.x, 0);
    const std::int64_t top = std::max<std::int64_t>(rect.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, width_);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, height_);
    if (left >= right || top >= bottom) {
        return;
    }
    const auto firstColumn = static_cast<std::size_t>(left / TileWidth);
    const auto endColumn = static_cast<std::size_t>((right - 1) / TileWidth + 1);
    for (std::int64_t row = top / TileHeight; row <= (bottom - 1) / TileHeight; ++row) {
        std::uint8_t* marks = &tiles_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_)];
        std::fill(marks + firstColumn, marks + endColumn, std::uint8_t{1});
    }
    any_ = true;
}

ChangedArea::Rect ChangedArea::TileRect(std::int32_t firstColumn, std::int32_t endColumn,
                                        std::int32_t firstRow, std::int32_t endRow) const {
    const std::int32_t x = firstColumn * TileWidth;
    const std::int32_t y = firstRow * TileHeight;
    return {x, y, std::min(endColumn * TileWidth, width_) - x, std::min(endRow * TileHeight, height_) - y};
}

std::vector<ChangedArea::Rect> ChangedArea::JoinedRuns() const {
    struct Open {
        std::int32_t first;
        std::int32_t end;
        std::int32_t top;
        bool extended;
    };
    std::vector<Rect> rects;
    std::vector<Open> open;
    std::vector<Open> next;
    const auto close = [&](const Open& run, std::int32_t endRow) {
        rects.push_back(TileRect(run.first, run.end, run.top, endRow));
    };
    for (std::int32_t row = 0; row <= rows_; ++row) {
        next.clear();
        for (std::int32_t column = 0; row < rows_ && column < columns_;) {
            if (!Marked(column, row)) {
                ++column;
                continue;
            }
            std::int32_t end = column + 1;
            // Past the run, and past short gaps to the next marked tile.
            for (std::int32_t probe = end; probe < columns_ && probe < end + JoinGapTiles; ++probe) {
                if (Marked(probe, row)) {
                    end = probe + 1;
                }
            }
            // The same columns as a run of the row above: one taller rectangle.
            const auto same = std::find_if(open.begin(), open.end(), [&](const Open& run) {
                return run.first == column && run.end == end && !run.extended;
            });
            if (same != open.end()) {
                same->extended = true;
                next.push_back({column, end, same->top, false});
            } else {
                next.push_back({column, end, row, false});
            }
            column = end;
        }
        for (const Open& run : open) {
            if (!run.extended) {
                close(run, row);
            }
        }
        open.swap(next);
    }
    return rects;
}

std::vector<ChangedArea::Rect> ChangedArea::Bands() const {
    std::vector<Rect> rects;
    const auto bands = static_cast<std::int32_t>(MaxRects);
    const std::int32_t rowsPerBand = (rows_ + bands - 1) / bands;
    for (std::int32_t top = 0; top < rows_; top += rowsPerBand) {
        const std::int32_t end = std::min(top + rowsPerBand, rows_);
        std::int32_t first = columns_;
        std::int32_t last = -1;
        for (std::int32_t row = top; row < end; ++row) {
            for (std::int32_t column = 0; column < columns_; ++column) {
                if (Marked(column, row)) {
                    first = std::min(first, column);
                    last = std::max(last, column);
                }
            }
        }
        if (last >= 0) {
            rects.push_back(TileRect(first, last + 1, top, end));
        }
    }
    return rects;
}

std::vector<ChangedArea::Rect> ChangedArea::Rects() const {
    if (!any_) {
        return {};
    }
    std::vector<Rect> rects = JoinedRuns();
    if (rects.size() > MaxRects) {
        rects = Bands();
    }
    return rects;
}

} // namespace nimbolo
