// A grid of cells laid over an area of pixels, each CellWidth x CellHeight
// (the last column and row are cut at the area's edge): cells are marked,
// then read back as runs of marked or unmarked cells and as the pixels they
// hold. Clearing touches only the rows that hold a mark, so a grid kept from
// frame to frame costs what was marked, not what it spans.
#pragma once

#include "platform/raster/Rect.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace nimbolo {

template <std::int32_t CellWidth, std::int32_t CellHeight> class CellGrid {
    static_assert(CellWidth > 0 && CellHeight > 0);

public:
    // Every cell clear, over an area of this size (negative sizes count as
    // 0). An area of the same size keeps its memory.
    void Reset(std::int32_t areaWidth, std::int32_t areaHeight) {
        areaWidth = std::max(areaWidth, 0);
        areaHeight = std::max(areaHeight, 0);
        if (Fits(areaWidth, areaHeight)) {
            Clear();
            return;
        }
        width_ = areaWidth;
        height_ = areaHeight;
        columns_ = (width_ + CellWidth - 1) / CellWidth;
        rows_ = (height_ + CellHeight - 1) / CellHeight;
        cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
        rowMarked_.assign(static_cast<std::size_t>(rows_), 0);
        any_ = false;
    }

    // Every cell clear, the size kept.
    void Clear() {
        if (!any_) {
            return;
        }
        for (std::int32_t row = 0; row < rows_; ++row) {
            if (rowMarked_[static_cast<std::size_t>(row)] != 0) {
                rowMarked_[static_cast<std::size_t>(row)] = 0;
                std::fill_n(RowCells(row), columns_, std::uint8_t{0});
            }
        }
        any_ = false;
    }

    bool Fits(std::int32_t areaWidth, std::int32_t areaHeight) const {
        return areaWidth == width_ && areaHeight == height_;
    }
    std::int32_t Columns() const { return columns_; }
    std::int32_t Rows() const { return rows_; }
    // The area's rows that one row of cells holds: [RowTop, RowEnd).
    std::int32_t RowTop(std::int32_t row) const { return row * CellHeight; }
    std::int32_t RowEnd(std::int32_t row) const { return std::min(RowTop(row) + CellHeight, height_); }

    bool Any() const { return any_; }
    bool RowMarked(std::int32_t row) const { return rowMarked_[static_cast<std::size_t>(row)] != 0; }
    // The cells of one row, 1 where marked.
    const std::uint8_t* Row(std::int32_t row) const {
        return cells_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_);
    }

    // Marks every cell that holds a pixel of `rect`, clipped to the area.
    void MarkTouched(const Rect& rect) {
        Rect inside;
        if (!ClipToArea(rect.x, rect.y, rect.Right(), rect.Bottom(), width_, height_, inside)) {
            return;
        }
        const std::int32_t firstColumn = inside.x / CellWidth;
        const std::int32_t endColumn = (inside.x + inside.width - 1) / CellWidth + 1;
        const std::int32_t endRow = (inside.y + inside.height - 1) / CellHeight + 1;
        for (std::int32_t row = inside.y / CellHeight; row < endRow; ++row) {
            MarkColumns(row, firstColumn, endColumn);
        }
    }

    // Marks the cells of one row of cells whose pixels inside the area all
    // lie in columns [left, right) of the area.
    void MarkCovered(std::int32_t row, std::int64_t left, std::int64_t right) {
        if (row < 0 || row >= rows_) {
            return;
        }
        left = std::max<std::int64_t>(left, 0);
        right = std::min<std::int64_t>(right, width_);
        const std::int64_t first = (left + CellWidth - 1) / CellWidth;
        // A cell fits when its end (the area's edge for the last one) does.
        const std::int64_t end = right == width_ ? columns_ : right / CellWidth;
        if (first < end) {
            MarkColumns(row, static_cast<std::int32_t>(first), static_cast<std::int32_t>(end));
        }
    }

    // Whether a cell of columns [first, end) of the row is marked.
    bool AnyMarked(std::int32_t row, std::int32_t first, std::int32_t end) const {
        if (!RowMarked(row)) {
            return false;
        }
        const std::uint8_t* cells = Row(row);
        return std::any_of(cells + first, cells + end, [](std::uint8_t cell) { return cell != 0; });
    }

    // Calls run(firstColumn, endColumn) for every longest run of cells in
    // columns [first, end) of the row that are marked (or, with `marked`
    // false, unmarked), left to right.
    template <typename Run>
    void ForEachRun(std::int32_t row, std::int32_t first, std::int32_t end, bool marked, Run&& run) const {
        const std::uint8_t* cells = Row(row);
        const std::uint8_t wanted = marked ? 1 : 0;
        for (std::int32_t column = first; column < end;) {
            if (cells[column] != wanted) {
                ++column;
                continue;
            }
            std::int32_t stop = column + 1;
            while (stop < end && cells[stop] == wanted) {
                ++stop;
            }
            run(column, stop);
            column = stop;
        }
    }

    // The area's pixels of cells [firstColumn, endColumn) x [firstRow, endRow).
    Rect CellRect(std::int32_t firstColumn, std::int32_t endColumn, std::int32_t firstRow,
                  std::int32_t endRow) const {
        const std::int32_t x = firstColumn * CellWidth;
        const std::int32_t y = firstRow * CellHeight;
        return {x, y, std::min(endColumn * CellWidth, width_) - x,
                std::min(endRow * CellHeight, height_) - y};
    }

private:
    std::uint8_t* RowCells(std::int32_t row) {
        return cells_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_);
    }

    void MarkColumns(std::int32_t row, std::int32_t first, std::int32_t end) {
        std::fill(RowCells(row) + first, RowCells(row) + end, std::uint8_t{1});
        rowMarked_[static_cast<std::size_t>(row)] = 1;
        any_ = true;
    }

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    std::vector<std::uint8_t> cells_;
    // Whether each row holds a marked cell.
    std::vector<std::uint8_t> rowMarked_;
    bool any_ = false;
};

} // namespace nimbolo
