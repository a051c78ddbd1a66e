// The changed area of a frame, from marked cells to a few rectangles.
#include "engine/ChangedArea.h"

#include <algorithm>

namespace nimbolo {

ChangedArea::ChangedArea(std::int32_t frameWidth, std::int32_t frameHeight) {
    Reset(frameWidth, frameHeight);
}

void ChangedArea::Reset(std::int32_t frameWidth, std::int32_t frameHeight) {
    cells_.Reset(frameWidth, frameHeight);
}

void ChangedArea::Add(const Rect& rect) {
    cells_.MarkTouched(rect);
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
    const std::int32_t columns = cells_.Columns();
    const std::int32_t rows = cells_.Rows();
    std::vector<std::uint8_t> band(static_cast<std::size_t>(columns));
    // The last marked band, while its runs are the open ones.
    std::vector<std::uint8_t> last;
    for (std::int32_t top = 0;; top += bandRows) {
        // The band's columns that hold a marked cell; past the last row, none.
        // Most rows hold nothing: a band without marks only ends the runs
        // still open.
        const bool past = top >= rows;
        bool marked = false;
        for (std::int32_t row = top; row < std::min(top + bandRows, rows); ++row) {
            if (!cells_.RowMarked(row)) {
                continue;
            }
            if (!marked) {
                std::fill(band.begin(), band.end(), std::uint8_t{0});
                marked = true;
            }
            const std::uint8_t* cells = cells_.Row(row);
            for (std::int32_t column = 0; column < columns; ++column) {
                band[static_cast<std::size_t>(column)] |= cells[column];
            }
        }
        if (!marked && open.empty()) {
            if (past) {
                return rects;
            }
            continue;
        }
        // A band like the last one has the same runs: each open run grows by
        // the band. Neighbouring rows of a picture mostly are alike.
        if (marked && !open.empty() && std::equal(band.begin(), band.end(), last.begin(), last.end())) {
            continue;
        }
        if (marked) {
            last = band;
        } else {
            last.clear();
        }
        next.clear();
        for (std::int32_t column = 0; marked && column < columns;) {
            if (band[static_cast<std::size_t>(column)] == 0) {
                ++column;
                continue;
            }
            std::int32_t end = column + 1;
            // Past the run, and past short gaps to the next marked column.
            for (std::int32_t probe = end; probe < columns && probe < end + gap; ++probe) {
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
                rects.push_back(cells_.CellRect(run.first, run.end, run.top, std::min(top, rows)));
            }
        }
        open.swap(next);
        if (past) {
            return rects;
        }
    }
}

std::vector<ChangedArea::Rect> ChangedArea::Rects() const {
    if (!cells_.Any()) {
        return {};
    }
    // Coarser and coarser until few enough: one band of all rows with a gap
    // as wide as the frame is a single rectangle.
    std::int32_t bandRows = 1;
    std::int32_t gap = JoinGapCells;
    std::vector<Rect> rects = JoinedRuns(bandRows, gap);
    while (rects.size() > MaxRects) {
        bandRows = bandRows < CoarseBandRows ? CoarseBandRows : bandRows * 2;
        gap = std::min(gap * 2, cells_.Columns());
        rects = JoinedRuns(bandRows, gap);
    }
    return rects;
}

} // namespace nimbolo
