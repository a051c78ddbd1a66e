// Painting a composed frame: blackening what the last frame drew (except
// where a picture overwrites everything), the stars, and the pictures copied
// from the prepared strips, each recorded in the show's dirty region.
#include "engine/CheckedMath.h"
#include "engine/FrameComposer.h"
#include "settings/Settings.h"

#include <algorithm>
#include <utility>

namespace nimbolo {

void FrameComposer::Paint() {
    Blacken();
    for (const StarDraw& star : buffers_.StarDraws) {
        PaintStar(star);
    }
    for (const PictureDraw& picture : buffers_.PictureDraws) {
        PaintPicture(picture);
    }
}

// Step 1, the black frame: what the last frame drew is blackened (all of it
// when that is unknown); the rest of the buffer is black already. Tiles that a
// picture of this frame overwrites whole are left as they are: nothing of
// them survives the picture.
void FrameComposer::Blacken() {
    DirtyRegion& dirty = buffers_.BackBufferDirty;
    const auto clear = [&](const DirtyRegion::Rect& rect) {
        BitBlt(back_, rect.x, rect.y, rect.width, rect.height, back_, 0, 0, RasterOp::BLACKNESS);
    };
    if (dirty.Whole()) {
        clear({0, 0, state_.SceneWidth, state_.SceneHeight});
    } else {
        TileCover& cover = buffers_.BackBufferCover;
        cover.Reset(state_.SceneWidth, state_.SceneHeight);
        for (const PictureDraw& picture : buffers_.PictureDraws) {
            CoverPicture(cover, picture);
        }
        dirty.ForEachToClear(cover, state_.SceneWidth, state_.SceneHeight, clear);
    }
    dirty.MarkClean();
}

// The sprite a picture is drawn from; null when there is none.
const Sprite* FrameComposer::SpriteFor(const PictureDraw& picture) const {
    return buffers_.Sprites ? buffers_.Sprites->For(picture.colourIndex) : nullptr;
}

// Marks the tiles that the picture's copy overwrites whole: on every row of
// a tile, the columns the sprite covers on that row.
void FrameComposer::CoverPicture(TileCover& cover, const PictureDraw& picture) const {
    const Sprite* sprite = SpriteFor(picture);
    if (sprite == nullptr) {
        return;
    }
    const auto index = static_cast<std::size_t>(picture.level - 1);
    const std::int64_t top = picture.y;
    const std::int64_t bottom = top + sprite->Region(index).height;
    // The rows of tiles that lie inside the picture's rows.
    const std::int64_t firstRow =
        std::max<std::int64_t>((top + TileCover::TileHeight - 1) / TileCover::TileHeight, 0);
    for (auto row = static_cast<std::int32_t>(std::min<std::int64_t>(firstRow, cover.Rows()));
         row < cover.Rows() && cover.RowEnd(row) <= bottom; ++row) {
        std::int64_t left = picture.x;
        std::int64_t right = left + sprite->Region(index).width;
        const auto coverRow = [&](std::int32_t y) {
            const ColumnSpan span = sprite->Covered(index, static_cast<std::int32_t>(y - top));
            left = std::max<std::int64_t>(left, std::int64_t{picture.x} + span.start);
            right = std::min<std::int64_t>(right, std::int64_t{picture.x} + span.start + span.length);
        };
        if (sprite->Planned()) {
            for (std::int32_t y = cover.RowTop(row); y < cover.RowEnd(row) && left < right; ++y) {
                coverRow(y);
            }
        } else {
            // One span on a run of rows: the tile's first and last rows tell.
            coverRow(cover.RowTop(row));
            coverRow(cover.RowEnd(row) - 1);
        }
        if (left < right) {
            cover.CoverColumns(row, left, right);
        }
    }
}

void FrameComposer::MarkDrawn(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    buffers_.BackBufferDirty.Add(x, y, width, height, state_.SceneWidth, state_.SceneHeight);
}

// A disc box's corners may come in either order.
void FrameComposer::PaintStar(const StarDraw& star) {
    if (!star.disc) {
        SetPixelV(back_, star.x1, star.y1, star.colour);
        MarkDrawn(star.x1, star.y1, 1, 1);
        return;
    }
    Ellipse(back_, star.x1, star.y1, star.x2, star.y2);
    const std::int64_t left = std::min(star.x1, star.x2);
    const std::int64_t top = std::min(star.y1, star.y2);
    MarkDrawn(left, top, std::max(star.x1, star.x2) - left + 1, std::max(star.y1, star.y2) - top + 1);
}

// Marks what the picture's copy may change, one band of the clearing grid's
// rows at a time, so that the blackening follows the picture's outline rather
// than its box.
void FrameComposer::MarkChanged(const Sprite& sprite, std::size_t index, const PictureDraw& picture) {
    const Rect region = sprite.Region(index);
    const auto mark = [&](const Rect& changed) {
        if (!changed.IsEmpty()) {
            MarkDrawn(std::int64_t{picture.x} + changed.x, std::int64_t{picture.y} + changed.y, changed.width,
                      changed.height);
        }
    };
    if (!sprite.Planned()) {
        // A copy without a plan may change all of its rectangle.
        mark(sprite.Changed(index, Rect{0, 0, region.width, region.height}));
        return;
    }
    constexpr std::int64_t band = DirtyRegion::TileHeight;
    std::int64_t row = 0;
    while (row < region.height) {
        // Up to the next grid line of the scene (PX, PY may be negative).
        const std::int64_t sceneRow = std::int64_t{picture.y} + row;
        const std::int64_t rows =
            std::min<std::int64_t>(band - ((sceneRow % band) + band) % band, region.height - row);
        mark(sprite.Changed(
            index, {0, static_cast<std::int32_t>(row), region.width, static_cast<std::int32_t>(rows)}));
        row += rows;
    }
}

// The picture's level composited from its sprite, and what it may change
// recorded for the next frame's blackening.
void FrameComposer::PaintPicture(const PictureDraw& picture) {
    const Sprite* sprite = SpriteFor(picture);
    if (sprite == nullptr) {
        return;
    }
    const auto index = static_cast<std::size_t>(picture.level - 1);
    MarkChanged(*sprite, index, picture);
    sprite->CompositeAt(back_.Pixels(), picture.x, picture.y, index);
}

} // namespace nimbolo
