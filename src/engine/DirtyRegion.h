// The parts of the back buffer that the last frame drew on. Only they need
// blackening before the next frame; the rest is still black. Clearing them
// instead of the whole buffer gives the same black frame for far fewer
// pixels when the pictures are small or crowd together.
#pragma once

#include "engine/CellGrid.h"
#include "platform/raster/Rect.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace nimbolo {

// The size of the clearing grid's tiles.
inline constexpr std::int32_t ClearTileWidth = 32;
inline constexpr std::int32_t ClearTileHeight = 8;

// The tiles of the clearing grid that the coming frame overwrites completely
// (an opaque copy covers every pixel) before anything reads them: blackening
// them first would be wasted, as nothing of what they held survives. Reset
// sizes it for a scene; CoverColumns(row, left, right) marks the tiles of a
// row of tiles that lie inside columns [left, right).
class TileCover : public CellGrid<ClearTileWidth, ClearTileHeight> {
public:
    static constexpr std::int32_t TileWidth = ClearTileWidth;
    static constexpr std::int32_t TileHeight = ClearTileHeight;

    void CoverColumns(std::int32_t row, std::int64_t left, std::int64_t right) {
        MarkCovered(row, left, right);
    }
};

// A few drawn rectangles are kept as they are. Once they add up to more than
// half of the scene (large pictures, which overlap), they are recorded on a
// grid of small tiles instead: a tile is cleared once however many pictures
// covered it, so the clearing stays within the union of what was drawn.
class DirtyRegion {
public:
    using Rect = nimbolo::Rect;

    static constexpr std::int32_t TileWidth = ClearTileWidth;
    static constexpr std::int32_t TileHeight = ClearTileHeight;

    // Everything may hold drawing (a new back buffer, or one whose history is
    // unknown).
    void MarkWhole() {
        whole_ = true;
        Forget();
    }
    // Nothing is drawn: the buffer was just blackened.
    void MarkClean() {
        whole_ = false;
        Forget();
    }
    bool Whole() const { return whole_; }

    // What to blacken when not Whole(): the drawn rectangles, or the runs of
    // drawn tiles along each row of tiles, clipped to the scene.
    std::vector<Rect> Rects() const {
        if (!tiled_) {
            return rects_;
        }
        std::vector<Rect> runs;
        for (std::int32_t row = 0; row < tiles_.Rows(); ++row) {
            if (tiles_.RowMarked(row)) {
                tiles_.ForEachRun(row, 0, tiles_.Columns(), true, [&](std::int32_t first, std::int32_t end) {
                    runs.push_back(tiles_.CellRect(first, end, row, row + 1));
                });
            }
        }
        return runs;
    }

    // Calls clear(rect) for what to blacken when not Whole(): Rects() less
    // the tiles `cover` marks (a cover made for another scene size is
    // ignored). Rows of tiles with nothing covered stay in one rectangle.
    template <typename Clear>
    void ForEachToClear(const TileCover& cover, std::int32_t sceneWidth, std::int32_t sceneHeight,
                        Clear&& clear) const {
        const std::vector<Rect> rects = Rects();
        if (!cover.Any() || !cover.Fits(sceneWidth, sceneHeight)) {
            for (const Rect& rect : rects) {
                clear(rect);
            }
            return;
        }
        for (const Rect& rect : rects) {
            const std::int32_t right = rect.x + rect.width;
            const std::int32_t bottom = rect.y + rect.height;
            const std::int32_t firstColumn = rect.x / TileWidth;
            const std::int32_t endColumn = (right - 1) / TileWidth + 1;
            // Rows of tiles without a covered tile in the rectangle's columns
            // gather into `pending` until one with cover comes.
            std::int32_t pendingTop = rect.y;
            for (std::int32_t row = rect.y / TileHeight; row * TileHeight < bottom; ++row) {
                if (!cover.AnyMarked(row, firstColumn, endColumn)) {
                    continue;
                }
                const std::int32_t top = std::max(row * TileHeight, rect.y);
                const std::int32_t end = std::min(row * TileHeight + TileHeight, bottom);
                if (pendingTop < top) {
                    clear(Rect{rect.x, pendingTop, rect.width, top - pendingTop});
                }
                pendingTop = end;
                cover.ForEachRun(
                    row, firstColumn, endColumn, false, [&](std::int32_t first, std::int32_t stop) {
                        const std::int32_t left = std::max(first * TileWidth, rect.x);
                        clear(Rect{left, top, std::min(stop * TileWidth, right) - left, end - top});
                    });
            }
            if (pendingTop < bottom) {
                clear(Rect{rect.x, pendingTop, rect.width, bottom - pendingTop});
            }
        }
    }

    // Records a drawn rectangle, clipped to the scene.
    void Add(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, std::int32_t sceneWidth,
             std::int32_t sceneHeight) {
        Rect rect;
        if (whole_ || !ClipToArea(x, y, x + width, y + height, sceneWidth, sceneHeight, rect)) {
            return;
        }
        if (!tiled_) {
            area_ += std::int64_t{rect.width} * rect.height;
            rects_.push_back(rect);
            if (area_ * 2 <= std::int64_t{sceneWidth} * sceneHeight) {
                return;
            }
            StartTiles(sceneWidth, sceneHeight);
            return;
        }
        if (!tiles_.Fits(sceneWidth, sceneHeight)) {
            // Not the scene the grid was made for: nothing known any more.
            MarkWhole();
            return;
        }
        tiles_.MarkTouched(rect);
    }

private:
    void Forget() {
        rects_.clear();
        area_ = 0;
        if (tiled_) {
            tiles_.Clear();
            tiled_ = false;
        }
    }

    // Moves the rectangles so far onto a grid for the scene's size.
    void StartTiles(std::int32_t sceneWidth, std::int32_t sceneHeight) {
        tiles_.Reset(sceneWidth, sceneHeight);
        tiled_ = true;
        for (const Rect& rect : rects_) {
            tiles_.MarkTouched(rect);
        }
        rects_.clear();
    }

    bool whole_ = true;
    std::vector<Rect> rects_;
    std::int64_t area_ = 0;
    bool tiled_ = false;
    CellGrid<TileWidth, TileHeight> tiles_;
};

} // namespace nimbolo
