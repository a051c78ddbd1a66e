// The parts of the back buffer that the last frame drew on. Only they need
// blackening before the next frame; the rest is still black. Clearing them
// instead of the whole buffer gives the same black frame for far fewer
// pixels when the pictures are small or crowd together.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace nimbolo {

// The tiles of the clearing grid that the coming frame overwrites completely
// (an opaque copy covers every pixel) before anything reads them: blackening
// them first would be wasted, as nothing of what they held survives.
class TileCover {
public:
    static constexpr std::int32_t TileWidth = 32;
    static constexpr std::int32_t TileHeight = 8;

    // An empty grid for a scene of this size.
    void Reset(std::int32_t sceneWidth, std::int32_t sceneHeight) {
        sceneWidth_ = std::max(sceneWidth, 0);
        sceneHeight_ = std::max(sceneHeight, 0);
        columns_ = (sceneWidth_ + TileWidth - 1) / TileWidth;
        rows_ = (sceneHeight_ + TileHeight - 1) / TileHeight;
        marks_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
        any_ = false;
    }

    std::int32_t Rows() const { return rows_; }
    // The scene rows of one row of tiles: [first, end).
    std::int32_t RowTop(std::int32_t row) const { return row * TileHeight; }
    std::int32_t RowEnd(std::int32_t row) const { return std::min(RowTop(row) + TileHeight, sceneHeight_); }

    // Every pixel of the scene in columns [left, right) of this row of tiles
    // is overwritten: marks the tiles whose part inside the scene lies there.
    void CoverColumns(std::int32_t row, std::int64_t left, std::int64_t right) {
        if (row < 0 || row >= rows_) {
            return;
        }
        left = std::max<std::int64_t>(left, 0);
        right = std::min<std::int64_t>(right, sceneWidth_);
        const std::int64_t first = (left + TileWidth - 1) / TileWidth;
        // A tile fits when its end (the scene's edge for the last one) does.
        std::int64_t end = right / TileWidth;
        if (right == sceneWidth_) {
            end = columns_;
        }
        std::uint8_t* marks = &marks_[static_cast<std::size_t>(row) * columns_];
        for (std::int64_t column = first; column < end; ++column) {
            marks[column] = 1;
            any_ = true;
        }
    }

    bool Any() const { return any_; }
    bool Covered(std::int32_t column, std::int32_t row) const {
        return marks_[static_cast<std::size_t>(row) * columns_ + column] != 0;
    }
    bool Fits(std::int32_t sceneWidth, std::int32_t sceneHeight) const {
        return sceneWidth == sceneWidth_ && sceneHeight == sceneHeight_;
    }

private:
    std::int32_t sceneWidth_ = 0;
    std::int32_t sceneHeight_ = 0;
    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    std::vector<std::uint8_t> marks_;
    bool any_ = false;
};

// A few drawn rectangles are kept as they are. Once they add up to more than
// half of the scene (large pictures, which overlap), they are recorded on a
// grid of small tiles instead: a tile is cleared once however many pictures
// covered it, so the clearing stays within the union of what was drawn.
class DirtyRegion {
public:
    struct Rect {
        std::int32_t x;
        std::int32_t y;
        std::int32_t width;
        std::int32_t height;
    };

    static constexpr std::int32_t TileWidth = TileCover::TileWidth;
    static constexpr std::int32_t TileHeight = TileCover::TileHeight;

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
    // Whether the drawing is recorded on the tile grid (it covers much).
    bool Tiled() const { return tiled_; }

    // What to blacken when not Whole(): the drawn rectangles, or the runs of
    // drawn tiles along each row of tiles, clipped to the scene.
    std::vector<Rect> Rects() const {
        if (!tiled_) {
            return rects_;
        }
        std::vector<Rect> runs;
        for (std::int32_t row = 0; row < rows_; ++row) {
            const std::uint8_t* marks = &tiles_[static_cast<std::size_t>(row) * columns_];
            for (std::int32_t column = 0; column < columns_;) {
                if (marks[column] == 0) {
                    ++column;
                    continue;
                }
                std::int32_t end = column;
                while (end < columns_ && marks[end] != 0) {
                    ++end;
                }
                const std::int32_t x = column * TileWidth;
                const std::int32_t y = row * TileHeight;
                runs.push_back({x, y, std::min(end * TileWidth, sceneWidth_) - x,
                                std::min(y + TileHeight, sceneHeight_) - y});
                column = end;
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
                const std::int32_t top = std::max(row * TileHeight, rect.y);
                const std::int32_t end = std::min(row * TileHeight + TileHeight, bottom);
                bool anyCovered = false;
                for (std::int32_t column = firstColumn; column < endColumn && !anyCovered; ++column) {
                    anyCovered = cover.Covered(column, row);
                }
                if (!anyCovered) {
                    continue;
                }
                if (pendingTop < top) {
                    clear(Rect{rect.x, pendingTop, rect.width, top - pendingTop});
                }
                pendingTop = end;
                for (std::int32_t column = firstColumn; column < endColumn;) {
                    if (cover.Covered(column, row)) {
                        ++column;
                        continue;
                    }
                    std::int32_t stop = column;
                    while (stop < endColumn && !cover.Covered(stop, row)) {
                        ++stop;
                    }
                    const std::int32_t left = std::max(column * TileWidth, rect.x);
                    clear(Rect{left, top, std::min(stop * TileWidth, right) - left, end - top});
                    column = stop;
                }
            }
            if (pendingTop < bottom) {
                clear(Rect{rect.x, pendingTop, rect.width, bottom - pendingTop});
            }
        }
    }

    // Records a drawn rectangle, clipped to the scene.
    void Add(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, std::int32_t sceneWidth,
             std::int32_t sceneHeight) {
        if (whole_) {
            return;
        }
        const std::int64_t left = std::max<std::int64_t>(x, 0);
        const std::int64_t top = std::max<std::int64_t>(y, 0);
        const std::int64_t right = std::min<std::int64_t>(x + width, sceneWidth);
        const std::int64_t bottom = std::min<std::int64_t>(y + height, sceneHeight);
        if (left >= right || top >= bottom) {
            return;
        }
        const Rect rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                        static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
        if (!tiled_) {
            area_ += std::int64_t{rect.width} * rect.height;
            rects_.push_back(rect);
            if (area_ * 2 <= std::int64_t{sceneWidth} * sceneHeight) {
                return;
            }
            StartTiles(sceneWidth, sceneHeight);
            return;
        }
        if (sceneWidth != sceneWidth_ || sceneHeight != sceneHeight_) {
            // Not the scene the grid was made for: nothing known any more.
            MarkWhole();
            return;
        }
        MarkTiles(rect);
    }

private:
    void Forget() {
        rects_.clear();
        area_ = 0;
        if (tiled_) {
            std::fill(tiles_.begin(), tiles_.end(), std::uint8_t{0});
            tiled_ = false;
        }
    }

    // Moves the rectangles so far onto a grid for the scene's size.
    void StartTiles(std::int32_t sceneWidth, std::int32_t sceneHeight) {
        if (sceneWidth != sceneWidth_ || sceneHeight != sceneHeight_) {
            sceneWidth_ = sceneWidth;
            sceneHeight_ = sceneHeight;
            columns_ = (sceneWidth + TileWidth - 1) / TileWidth;
            rows_ = (sceneHeight + TileHeight - 1) / TileHeight;
            tiles_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
        }
        tiled_ = true;
        for (const Rect& rect : rects_) {
            MarkTiles(rect);
        }
        rects_.clear();
    }

    void MarkTiles(const Rect& rect) {
        const std::int32_t firstColumn = rect.x / TileWidth;
        const std::int32_t endColumn = (rect.x + rect.width - 1) / TileWidth + 1;
        const std::int32_t firstRow = rect.y / TileHeight;
        const std::int32_t endRow = (rect.y + rect.height - 1) / TileHeight + 1;
        for (std::int32_t row = firstRow; row < endRow; ++row) {
            std::uint8_t* marks = &tiles_[static_cast<std::size_t>(row) * columns_];
            std::fill(marks + firstColumn, marks + endColumn, std::uint8_t{1});
        }
    }

    bool whole_ = true;
    std::vector<Rect> rects_;
    std::int64_t area_ = 0;
    bool tiled_ = false;
    std::int32_t sceneWidth_ = 0;
    std::int32_t sceneHeight_ = 0;
    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    std::vector<std::uint8_t> tiles_;
};

} // namespace nimbolo
