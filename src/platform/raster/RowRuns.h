// A picture's rows planned into runs, as the transparent and the see-through
// copies plan theirs: each row's runs lie left to right without overlapping,
// and the pixels outside them are left as they are. Each row also keeps its
// widest run of the kind that overwrites whatever lies beneath.
#pragma once

#include "platform/raster/Rect.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace nimbolo {

template <typename KindType, KindType Overwriting> class RowRuns {
public:
    using Kind = KindType;
    // The kind of run over which a copy leaves nothing of the destination.
    static constexpr Kind Overwrites = Overwriting;
    struct Run {
        std::int32_t start = 0;
        std::int32_t length = 0;
        Kind kind = Overwriting;
    };

    // An empty plan: knows nothing, changes nothing.
    bool IsEmpty() const { return rowStarts_.empty(); }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

    // The runs of row y, left to right.
    std::span<const Run> Row(std::int32_t y) const {
        if (y < 0 || y >= height_) {
            return {};
        }
        const std::uint32_t first = rowStarts_[static_cast<std::size_t>(y)];
        return {runs_.data() + first, rowStarts_[static_cast<std::size_t>(y) + 1] - first};
    }

    // The longest run of row y that overwrites the destination (length 0
    // when the row has none): over it a copy leaves nothing of what it held.
    Run Widest(std::int32_t y) const {
        return y >= 0 && y < height_ ? widest_[static_cast<std::size_t>(y)] : Run{};
    }

    // The smallest rectangle holding every pixel of `area` that one of the
    // runs covers, so that a copy may change it (width and height 0 when
    // there is none); an empty plan gives the area back.
    Rect ChangedWithin(const Rect& area) const {
        if (IsEmpty()) {
            return area;
        }
        const Rect inside = Intersect(area, Rect{0, 0, width_, height_});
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
            const std::span<const Run> row = Row(y);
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
            for (const Run& run : row) {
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

protected:
    // Planning: Start, then for each row from the top BeginRow and its runs
    // left to right, then Finish.
    void Start(std::int32_t width, std::int32_t height) {
        width_ = width;
        height_ = height;
        rowStarts_.reserve(static_cast<std::size_t>(height) + 1);
        widest_.resize(static_cast<std::size_t>(height));
    }
    void BeginRow() { rowStarts_.push_back(static_cast<std::uint32_t>(runs_.size())); }
    // A run that continues the row's last one, both of the same kind that
    // does not overwrite, lengthens it.
    void Add(const Run& run) {
        if (runs_.size() > rowStarts_.back() && run.kind != Overwriting && runs_.back().kind == run.kind &&
            runs_.back().start + runs_.back().length == run.start) {
            runs_.back().length += run.length;
            return;
        }
        runs_.push_back(run);
        Run& widest = widest_[rowStarts_.size() - 1];
        if (run.kind == Overwriting && run.length > widest.length) {
            widest = run;
        }
    }
    void Finish() { rowStarts_.push_back(static_cast<std::uint32_t>(runs_.size())); }

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<Run> runs_;
    // Row y's runs are runs_[rowStarts_[y]] up to runs_[rowStarts_[y + 1]].
    std::vector<std::uint32_t> rowStarts_;
    std::vector<Run> widest_;
};

} // namespace nimbolo
