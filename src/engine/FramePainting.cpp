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

// How a picture is copied: from which strip (none when there is nothing to
// copy), and whether through the mask or blended by the picture's opacity.
FrameComposer::PictureCopy FrameComposer::CopyFor(const PictureDraw& picture) const {
    const std::vector<MemorySurface>& strips = buffers_.SpriteStrips;
    if (strips.empty()) {
        return {};
    }
    if (settings_.IsImage == 0 && settings_.RandColor != 0) {
        // Random colours are drawn opaque, even with transparency on.
        const auto index = static_cast<std::size_t>(picture.colourIndex);
        return {picture.colourIndex >= 0 && index < strips.size() ? &strips[index].Surface : nullptr, false};
    }
    if (!buffers_.SpriteAlpha.IsEmpty()) {
        // The opacity covers the key colour too: no mask copy.
        return {&strips.front().Surface, false, true};
    }
    return {&strips.front().Surface, settings_.TransPrnt != 0, false};
}

// Marks the tiles that the picture's copy overwrites whole: the tiles inside
// an opaque copy from a strip that holds the whole level, or, for a planned
// transparent or see-through copy, the tiles inside the plan's opaque runs
// on every row of the tile.
void FrameComposer::CoverPicture(TileCover& cover, const PictureDraw& picture) const {
    const SizeEntry& entry = state_.SizeTable.Level(picture.level);
    const PictureCopy copy = CopyFor(picture);
    const TransparentRuns& runs = buffers_.MaskRuns;
    const AlphaRuns& alphaRuns = buffers_.SpriteAlphaRuns;
    if (copy.strip == nullptr || (copy.transparent && runs.IsEmpty()) ||
        (copy.blended && alphaRuns.IsEmpty())) {
        return;
    }
    const bool planned = copy.transparent || copy.blended;
    // The widest run of a strip row that overwrites what lies beneath.
    const auto widest = [&](std::int32_t y) -> std::pair<std::int32_t, std::int32_t> {
        const auto span = [](const auto& run) { return std::pair{run.start, run.length}; };
        return copy.blended ? span(alphaRuns.Widest(y)) : span(runs.Widest(y));
    };
    if (!planned) {
        const PixelBuffer& pixels = copy.strip->Pixels();
        if (pixels.IsEmpty() || entry.Top < 0 || entry.Width > pixels.width ||
            std::int64_t{entry.Top} + entry.Height > pixels.height) {
            return;
        }
    }
    const std::int64_t top = picture.y;
    const std::int64_t bottom = top + entry.Height;
    // The rows of tiles that lie inside the picture's rows.
    const std::int64_t firstRow =
        std::max<std::int64_t>((top + TileCover::TileHeight - 1) / TileCover::TileHeight, 0);
    for (auto row = static_cast<std::int32_t>(std::min<std::int64_t>(firstRow, cover.Rows()));
         row < cover.Rows() && cover.RowEnd(row) <= bottom; ++row) {
        const std::int32_t rowTop = cover.RowTop(row);
        const std::int32_t rowEnd = cover.RowEnd(row);
        std::int64_t left = picture.x;
        std::int64_t right = left + entry.Width;
        if (planned) {
            for (std::int32_t y = rowTop; y < rowEnd && left < right; ++y) {
                const auto [start, length] = widest(static_cast<std::int32_t>(entry.Top + (y - top)));
                left = std::max<std::int64_t>(left, std::int64_t{picture.x} + start);
                right = std::min<std::int64_t>(right, std::int64_t{picture.x} + start + length);
            }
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

// Marks what a planned transparent copy of the level at (PX, PY) may change,
// one band of the clearing grid's rows at a time, so that the blackening
// follows the picture's outline rather than its box.
template <typename Runs>
void FrameComposer::MarkChanged(const Runs& runs, const SizeEntry& entry, const PictureDraw& picture) {
    if (runs.IsEmpty()) {
        MarkDrawn(picture.x, picture.y, entry.Width, entry.Height);
        return;
    }
    constexpr std::int64_t band = DirtyRegion::TileHeight;
    std::int64_t row = 0;
    while (row < entry.Height) {
        // Up to the next grid line of the scene (PX, PY may be negative).
        const std::int64_t sceneRow = std::int64_t{picture.y} + row;
        const std::int64_t rows =
            std::min<std::int64_t>(band - ((sceneRow % band) + band) % band, entry.Height - row);
        const Rect changed = runs.ChangedWithin(
            {0, static_cast<std::int32_t>(entry.Top + row), entry.Width, static_cast<std::int32_t>(rows)});
        MarkDrawn(std::int64_t{picture.x} + changed.x, std::int64_t{picture.y} + changed.y - entry.Top,
                  changed.width, changed.height);
        row += rows;
    }
}

// One or two rectangle copies from the prepared sizes.
void FrameComposer::PaintPicture(const PictureDraw& picture) {
    if (buffers_.SpriteStrips.empty()) {
        return;
    }
    const SizeEntry& entry = state_.SizeTable.Level(picture.level);
    const PictureCopy copy = CopyFor(picture);
    if (copy.transparent) {
        // The mask cuts black holes where the picture has colour; the OR
        // paints the picture into them. Without a mask (a message) the
        // first copy does nothing and the message is ORed over the scene.
        // Both copies in one pass over the back buffer, leaving out what
        // the mask keeps; only what may change needs blackening later.
        const TransparentRuns& runs = buffers_.MaskRuns;
        MarkChanged(runs, entry, picture);
        TransparentBitBlt(back_, picture.x, picture.y, entry.Width, entry.Height, buffers_.MaskStrip.Surface,
                          *copy.strip, 0, entry.Top, runs);
        return;
    }
    if (copy.blended) {
        // See-through pixels are left alone (and need no blackening later);
        // partly see-through ones are blended over the stars, the farther
        // pictures and black beneath.
        MarkChanged(buffers_.SpriteAlphaRuns, entry, picture);
        AlphaBlendCopy(back_.Pixels(), picture.x, picture.y, entry.Width, entry.Height, copy.strip->Pixels(),
                       buffers_.SpriteAlpha, 0, entry.Top, AlphaKind::Premultiplied,
                       buffers_.SpriteAlphaRuns);
        return;
    }
    MarkDrawn(picture.x, picture.y, entry.Width, entry.Height);
    if (copy.strip != nullptr) {
        BitBlt(back_, picture.x, picture.y, entry.Width, entry.Height, *copy.strip, 0, entry.Top,
               RasterOp::SRCCOPY);
    }
}

} // namespace nimbolo
