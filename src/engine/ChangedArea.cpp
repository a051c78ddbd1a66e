// The changed area of a frame, from marked cells to a few rectangles.
#include "engine/ChangedArea.h"

#include <algorithm>

namespace nimbolo {

ChangedArea::ChangedArea(std::int32_t frameWidth, std::int32_t frameHeight) {
    Reset(frameWidth, frameHeight);
}

void ChangedArea::Reset(std::int32_t frameWidth, std::int32_t frameHeight) {
    frameWidth = std::max(frameWidth, 0);
    frameHeight = std::max(frameHeight, 0);
    any_ = false;
    if (frameWidth == width_ && frameHeight == height_) {
        for (std::size_t row = 0; row < rowMarked_.size(); ++row) {
            if (rowMarked_[row] != 0) {
                rowMarked_[row] = 0;
                std::fill_n(cells_.begin() +
                                static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(columns_)),
                            columns_, std::uint8_t{0});
            }
        }
        return;
    }
    width_ = frameWidth;
    height_ = frameHeight;
    columns_ = (width_ + CellWidth - 1) / CellWidth;
    rows_ = (height_ + CellHeight - 1) / CellHeight;
    cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
    rowMarked_.assign(static_cast<std::size_t>(rows_), 0);
}

void ChangedArea::Add(const Rect& rect) {
    const std::int64_t left = std::max<std::int64_t>(rect.x, 0);
    const std::int64_t top = std::max<std::int64_t>(rect.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, width_);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, height_);
    if (left >= right || top >= bottom) {
        return;
    }
    const auto firstColumn = static_cast<std::size_t>(left / CellWidth);
    const auto endColumn = static_cast<std::size_t>((right - 1) / CellWidth + 1);
    for (std::int64_t row = top / CellHeight; row <= (bottom - 1) / CellHeight; ++row) {
        std::uint8_t* marks = &cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_)];
        std::fill(marks + firstColumn, marks + endColumn, std::uint8_t{1});
        rowMarked_[static_cast<std::size_t>(row)] = 1;
    }
    any_ = true;
}

ChangedArea::Rect ChangedArea::CellRect(std::int32_t firstColumn, std::int32_t endColumn,
                                        std::int32_t firstRow, std::int32_t endRow) const {
    const std::int32_t x = firstColumn * CellWidth;
    const std::int32_t y = firstRow * CellHeight;
    return {x, y, std::min(endColumn * CellWidth, width_) - x, std::min(endRow * CellHeight, height_) - y};
}

std::vector<ChangedArea::Rect> ChangedArea::JoinedRuns(std::int32_t bandRows, std::int32_t gap) const {
    struct Open {
        std::int32_t first;
        std::int32_t end;
        std::int32_t top;
        bool extended;
    };
    std::vector<Rect> rects;
    std::vector<Open> open;
    std::vector<Open> next;
    std::vector<std::uint8_t> band(static_cast<std::size_t>(columns_));
    for (std::int32_t top = 0;; top += bandRows) {
        // The band's columns that hold a marked cell; past the last row, none.
        // Most rows hold nothing: a band without marks only ends the runs
        // still open.
        const bool past = top >= rows_;
        bool marked = false;
        for (std::int32_t row = top; row < std::min(top + bandRows, rows_); ++row) {
            if (rowMarked_[static_cast<std::size_t>(row)] == 0) {
                continue;
            }
            if (!marked) {
                std::fill(band.begin(), band.end(), std::uint8_t{0});
                marked = true;
            }
            for (std::int32_t column = 0; column < columns_; ++column) {
                if (Marked(column, row)) {
                    band[static_cast<std::size_t>(column)] = 1;
                }
            }
        }
        if (!marked && open.empty()) {
            if (past) {
                return rects;
            }
            continue;
        }
        next.clear();
        for (std::int32_t column = 0; marked && column < columns_;) {
            if (band[static_cast<std::size_t>(column)] == 0) {
                ++column;
                continue;
            }
            std::int32_t end = column + 1;
            // Past the run, and past short gaps to the next marked column.
            for (std::int32_t probe = end; probe < columns_ && probe < end + gap; ++probe) {
                if (band[static_cast<std::size_t>(probe)] != 0) {
                    end = probe + 1;
                }
            }
            // The same columns as a run of the band above: one taller rectangle.
            const auto same = std::find_if(open.begin(), open.end(), [&](const Open& run) {
                return run.first == column && run.end == end && !run.extended;
            });
            if (same != open.end()) {
                same->extended = true;
                next.push_back({column, end, same->top, false});
            } else {
                next.push_back({column, end, top, false});
            }
            column = end;
        }
        for (const Open& run : open) {
            if (!run.extended) {
                rects.push_back(CellRect(run.first, run.end, run.top, std::min(top, rows_)));
            }
        }
        open.swap(next);
        if (past) {
            return rects;
        }
    }
}

std::vector<ChangedArea::Rect> ChangedArea::Rects() const {
    if (!any_) {
        return {};
    }
    // Coarser and coarser until few enough: one band of all rows with a gap
    // as wide as the frame is a single rectangle.
    std::int32_t bandRows = 1;
    std::int32_t gap = JoinGapCells;
    std::vector<Rect> rects = JoinedRuns(bandRows, gap);
    while (rects.size() > MaxRects) {
        bandRows = bandRows < CoarseBandRows ? CoarseBandRows : bandRows * 2;
        gap = std::min(gap * 2, columns_);
        rects = JoinedRuns(bandRows, gap);
    }
    return rects;
}

} // namespace nimbolo
