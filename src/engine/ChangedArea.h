// What changed in the back buffer from one frame to the next, as a few
// rectangles to send to the window: the union of what the previous frame drew
// (now blackened) and what this frame drew, gathered on a grid of cells one
// pixel high and a few dozen wide. Sending some unchanged pixels with them is
// harmless (the window holds the same pixels there) and costs the X server
// less than many tiny requests. The cells are that flat because the server's
// cost of a put grows with the rows it copies far more than with their width.
#pragma once

#include "engine/CellGrid.h"
#include "engine/DirtyRegion.h"

#include <cstdint>
#include <vector>

namespace nimbolo {

class ChangedArea {
public:
    using Rect = DirtyRegion::Rect;

    static constexpr std::int32_t CellWidth = DirtyRegion::TileWidth;
    static constexpr std::int32_t CellHeight = 1;
    // Runs of changed cells in a row this close are sent as one.
    static constexpr std::int32_t JoinGapCells = 4;
    // Never more rectangles than this: past it, rows are taken in bands of
    // CoarseBandRows, then twice, four times as many, ..., and runs joined
    // across wider gaps until they fit. A rectangle costs the server little
    // more than its pixels, so the bound is generous: a field of 200 stars
    // needs a few hundred, and sending bands instead costs it as much as a
    // whole frame.
    static constexpr std::size_t MaxRects = 1024;
    static constexpr std::int32_t CoarseBandRows = DirtyRegion::TileHeight;

    // Nothing changed yet in a frame of this size (none: an empty frame).
    ChangedArea() = default;
    ChangedArea(std::int32_t frameWidth, std::int32_t frameHeight);
    // Nothing changed yet in a frame of this size: only the rows marked
    // since the last reset are cleared when the size stays.
    void Reset(std::int32_t frameWidth, std::int32_t frameHeight);

    // Marks a changed rectangle, clipped to the frame.
    void Add(const Rect& rect);
    bool Empty() const { return !cells_.Any(); }

    // Rectangles inside the frame that together cover every marked pixel, at
    // most MaxRects of them, without overlaps.
    std::vector<Rect> Rects() const;

private:
    // Runs of marked columns per band of `bandRows` rows (gaps of
    // fewer than `gap` cells joined), equal runs of neighbouring bands merged
    // into one rectangle.
    std::vector<Rect> JoinedRuns(std::int32_t bandRows, std::int32_t gap) const;

    CellGrid<CellWidth, CellHeight> cells_;
};

} // namespace nimbolo
