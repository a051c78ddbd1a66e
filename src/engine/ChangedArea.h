// What changed in the back buffer from one frame to the next, as a few
// rectangles to send to the window: the union of what the previous frame drew
// (now blackened) and what this frame drew, gathered on a grid of small tiles.
// Sending some unchanged pixels with them is harmless (the window holds the
// same pixels there) and costs the X server less than many tiny requests.
#pragma once

#include "engine/DirtyRegion.h"

#include <cstdint>
#include <vector>

namespace nimbolo {

class ChangedArea {
public:
    using Rect = DirtyRegion::Rect;

    static constexpr std::int32_t TileWidth = DirtyRegion::TileWidth;
    static constexpr std::int32_t TileHeight = DirtyRegion::TileHeight;
    // Runs of changed tiles in a row of tiles this close are sent as one.
    static constexpr std::int32_t JoinGapTiles = 4;
    // Never more rectangles than this: past it, rows of tiles are taken in
    // pairs, fours, ... and runs joined across wider gaps until they fit.
    static constexpr std::size_t MaxRects = 64;

    // Nothing changed yet in a frame of this size.
    ChangedArea(std::int32_t frameWidth, std::int32_t frameHeight);

    // Marks a changed rectangle, clipped to the frame.
    void Add(const Rect& rect);
    bool Empty() const { return !any_; }

    // Rectangles inside the frame that together cover every marked pixel, at
    // most MaxRects of them, without overlaps.
    std::vector<Rect> Rects() const;

private:
    // Runs of marked columns per band of `bandRows` rows of tiles (gaps of
    // fewer than `gap` tiles joined), equal runs of neighbouring bands merged
    // into one rectangle.
    std::vector<Rect> JoinedRuns(std::int32_t bandRows, std::int32_t gap) const;
    Rect TileRect(std::int32_t firstColumn, std::int32_t endColumn, std::int32_t firstRow,
                  std::int32_t endRow) const;
    bool Marked(std::int32_t column, std::int32_t row) const {
        return tiles_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                      static_cast<std::size_t>(column)] != 0;
    }

    std::int32_t width_;
    std::int32_t height_;
    std::int32_t columns_;
    std::int32_t rows_;
    std::vector<std::uint8_t> tiles_;
    bool any_ = false;
};

} // namespace nimbolo
