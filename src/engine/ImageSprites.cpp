// Image sprites: the picture loaded into the work surface, every level drawn
// straight into a strip made at its final size, the mask split off level by
// level.
#include "common/Conversions.h"
#include "engine/ShowState.h"
#include "engine/SpriteSteps.h"
#include "engine/Sprites.h"
#include "platform/picture/PictureBox.h"
#include "platform/raster/AlphaBlend.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbolo {
namespace {

// Where the levels of a w x h top level lie in an image strip, from the top
// level down, and the strip's height. The level heights fall by h / n per
// level and the widths by the same fraction of w, so level j is j / n of the
// top level; all in 32-bit floats, as the table's numbers depend on it. A
// value whose step fails stays unset.
struct ImageLayout {
    struct Level {
        int level = 0;
        std::int32_t top = 0;
        std::optional<std::int32_t> width;
        std::optional<std::int32_t> height;
    };
    std::vector<Level> levels;
    std::int32_t height = 0;
    // The work box's height while the levels are drawn: the level heights
    // summed in 32-bit floats and rounded once. It can be a row short of the
    // strip, whose last row then stays black.
    std::optional<std::int32_t> boxHeight;
};

ImageLayout LayOutLevels(std::int32_t w, std::int32_t h, int levels) {
    float step = 0.0F;
    float widthStep = 0.0F;
    SkipOnFailure([&] { step = CheckedSingle(static_cast<double>(h) / levels); });
    SkipOnFailure([&] { widthStep = CheckedSingle(step * CheckedDivide(w, h)); });
    ImageLayout layout;
    layout.levels.reserve(static_cast<std::size_t>(levels));
    std::int32_t y = 0;
    float levelWidth = static_cast<float>(w);
    float levelHeight = static_cast<float>(h);
    float total = 0.0F;
    for (int level = levels; level >= 1; --level) {
        ImageLayout::Level& entry = layout.levels.emplace_back();
        entry.level = level;
        entry.top = y;
        SkipOnFailure([&] { entry.width = NearestInt32(levelWidth); });
        SkipOnFailure([&] { entry.height = NearestInt32(levelHeight); });
        SkipOnFailure([&] { y = NearestInt32(y + static_cast<double>(levelHeight)); });
        total += levelHeight;
        levelHeight -= step;
        levelWidth -= widthStep;
    }
    layout.height = y;
    SkipOnFailure([&] { layout.boxHeight = NearestInt32(total); });
    return layout;
}

// The top level's size: w x h when its strip fits the copies' 16-bit sizes,
// otherwise the largest size in the same proportions whose strip does.
std::pair<std::int32_t, std::int32_t> FittedTopLevel(std::int32_t w, std::int32_t h, int levels) {
    const auto fits = [&](std::int32_t height) {
        return LayOutLevels(w, height, levels).height <= MaxStripSide;
    };
    if (w <= 0 || h <= 0 || (w <= MaxStripSide && fits(h))) {
        return {w, h};
    }
    std::int32_t height = h;
    if (w > MaxStripSide) {
        height = static_cast<std::int32_t>(std::int64_t{MaxStripSide} * h / w);
    }
    // The strip is about (n + 1) / 2 top levels tall: start from that
    // estimate and step down to the first height that fits.
    const std::int32_t tall = LayOutLevels(w, height, levels).height;
    if (tall > MaxStripSide) {
        height = std::min<std::int32_t>(
            height - 1, static_cast<std::int32_t>(std::int64_t{height} * MaxStripSide / tall) + 1);
    }
    while (height > 1 && !fits(height)) {
        --height;
    }
    height = std::max(height, 1);
    const auto width = static_cast<std::int32_t>(
        std::clamp<double>(RoundHalfEven(static_cast<double>(w) * height / h), 1.0, MaxStripSide));
    return {width, height};
}

// A colour surface whose pixels hold the plane's opacity in their lowest
// channel, `width` x `height`, the plane from its top-left corner (the rest
// opaque as black is). Stretched with the picture's own calls, its levels
// come out exactly as the picture's: the merging of shrunk pixels works
// channel by channel.
MemorySurface OpacityAsColour(const Surface& model, const AlphaPlane& plane, std::int32_t width,
                              std::int32_t height) {
    MemorySurface opacity = CreateMemorySurface(model, width, height);
    const PixelBuffer& pixels = opacity.Bitmap.Pixels();
    if (pixels.IsEmpty()) {
        return opacity;
    }
    for (int y = 0; y < pixels.height; ++y) {
        Xrgb* row = pixels.ColourRow(y);
        const std::uint8_t* from = y < plane.height ? plane.Row(y) : nullptr;
        for (int x = 0; x < pixels.width; ++x) {
            row[x] = from != nullptr && x < plane.width ? from[x] : 255u;
        }
    }
    return opacity;
}

// Rows [0, rows) of the opacity held in `from`'s lowest channel, into the
// plane's rows from `top` on (clipped to the plane and to `limit` rows).
void TakeOpacity(AlphaPlane& plane, const MemorySurface& from, std::int32_t width, std::int32_t rows,
                 std::int32_t top, std::int32_t limit) {
    const PixelBuffer& pixels = from.Bitmap.Pixels();
    const int columns = std::min({width, pixels.width, plane.width});
    const int end = std::min({top + rows, limit, plane.height, top + pixels.height});
    for (int y = std::max(top, 0); y < end; ++y) {
        const Xrgb* row = pixels.ColourRow(y - top);
        std::uint8_t* into = plane.Row(y);
        for (int x = 0; x < columns; ++x) {
            into[x] = static_cast<std::uint8_t>(row[x]);
        }
    }
}

// The opacity of every level of the strip, drawn as the picture's levels are:
// the top level from the loaded picture, every other level stretched from
// the top level, in the same order and within the same rows. Empty when the
// picture has no see-through pixels left at this size.
AlphaPlane ScaleOpacity(const AlphaPlane& loaded, const Surface& model, std::int32_t boxWidth,
                        std::int32_t boxHeight, std::int32_t w, std::int32_t h, bool scaled,
                        const ImageLayout& layout, int levels, std::int32_t levelRows) {
    MemorySurface box = OpacityAsColour(model, loaded, boxWidth, boxHeight);
    MemorySurface top;
    if (scaled) {
        top = CreateMemorySurface(model, w, h);
        SetStretchBltMode(top.Surface, StretchMode::WHITEONBLACK);
        StretchBlt(top.Surface, 0, 0, w, h, box.Surface, 0, 0, boxWidth, boxHeight, RasterOp::SRCCOPY);
    } else {
        top = std::move(box);
    }
    AlphaPlane plane(w, layout.height);
    if (top.Bitmap.Pixels().IsEmpty() || plane.IsEmpty()) {
        return {};
    }
    TakeOpacity(plane, top, w, h, 0, layout.height);
    MemorySurface level = CreateMemorySurface(model, w, h);
    SetStretchBltMode(level.Surface, StretchMode::WHITEONBLACK);
    for (const ImageLayout::Level& entry : layout.levels) {
        if (entry.level == levels || !entry.width || !entry.height) {
            continue;
        }
        StretchBlt(level.Surface, 0, 0, *entry.width, *entry.height, top.Surface, 0, 0, w, h,
                   RasterOp::SRCCOPY);
        TakeOpacity(plane, level, *entry.width, *entry.height, entry.top, levelRows);
    }
    if (std::all_of(plane.values.begin(), plane.values.end(), [](std::uint8_t a) { return a == 255; })) {
        return {};
    }
    return plane;
}

// Where the key colour was split off, the picture is see-through as well.
void ClearKeyedOpacity(AlphaPlane& plane, const MemorySurface& keyBits) {
    const PixelBuffer& bits = keyBits.Bitmap.Pixels();
    if (plane.IsEmpty() || bits.IsEmpty() || bits.format != PixelFormat::Mono1) {
        return;
    }
    const int rows = std::min(plane.height, bits.height);
    const int columns = std::min(plane.width, bits.width);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = plane.Row(y);
        for (int x = 0; x < columns; ++x) {
            if (bits.MonoBit(x, y)) {
                row[x] = 0;
            }
        }
    }
}

// The work surface is done with: shrunk before it is cleared, so that
// clearing costs nothing.
void ReleaseWorkSurface(PictureBox& picName) {
    SkipOnFailure([&] { picName.SetSize(1, 1); });
    picName.ClearPicture();
}

} // namespace

// The picture is loaded into the work surface and every level is then drawn
// straight into a strip made at its final size: nothing of the strip is
// allocated, copied or cleared twice. A picture whose strip would not fit is
// first scaled down to the largest size that does.
void PrepareImage(ShowContext& show, PictureBox& picName, const std::string& path) {
    const Settings& settings = show.settings;
    ShowState& state = show.state;
    SceneBuffers& buffers = show.buffers;
    const bool preview = state.PreviewMode != 0;
    const int levels = preview ? 24 : 48;
    Surface& work = picName.hDC();

    // Shrinking ORs the dropped pixels into the kept ones, so thin bright
    // lines survive on a dark background.
    SetStretchBltMode(work, StretchMode::WHITEONBLACK);
    picName.SetAutoSize(true);
    // A JPEG is decoded no larger than it takes to cover the top level; the
    // levels keep the sizes the whole picture gives.
    std::optional<PictureSize> fullSize;
    const auto topLevel = [&](PictureSize size) {
        fullSize = size;
        const auto [width, height] = FittedTopLevel(preview ? size.width / 2 : size.width,
                                                    preview ? size.height / 2 : size.height, levels);
        return PictureSize{width, height};
    };
    // A file that is not a picture leaves the box black; the levels are cut
    // from that.
    if (!SkipOnFailure([&] { picName.LoadPicture(path, topLevel); })) {
        fullSize.reset();
    }
    picName.SetAutoSize(false);
    // A picture with see-through pixels: its opacity, kept beside the box
    // (which holds its colours premultiplied over black).
    const AlphaPlane loadedAlpha = picName.PictureAlpha();

    const std::int32_t boxWidth = picName.Width();
    const std::int32_t boxHeight = picName.Height();
    const PictureSize picture = fullSize.value_or(PictureSize{boxWidth, boxHeight});
    // The preview flies the picture at half size.
    const std::int32_t halfWidth = preview ? picture.width / 2 : picture.width;
    const std::int32_t halfHeight = preview ? picture.height / 2 : picture.height;
    const auto [w, h] = FittedTopLevel(halfWidth, halfHeight, levels);
    const bool scaled = preview || w != boxWidth || h != boxHeight;

    const ImageLayout layout = LayOutLevels(w, h, levels);
    for (const ImageLayout::Level& level : layout.levels) {
        WriteEntry(state.SizeTable.Level(level.level), level.top, level.width, level.height);
    }

    buffers.SpriteStrips.clear();
    buffers.SpriteAlpha = AlphaPlane{};
    buffers.SpriteAlphaRuns = AlphaRuns{};
    MemorySurface& strip = buffers.SpriteStrips.emplace_back(CreateMemorySurface(work, w, layout.height));
    if (strip.Bitmap.IsAbsent()) {
        // No strip (no memory for it): the pictures draw nothing.
        strip = MemorySurface{};
    } else {
        SetStretchBltMode(strip.Surface, StretchMode::WHITEONBLACK);
        // The top level: the loaded picture itself, or scaled to its size.
        if (scaled) {
            StretchBlt(strip.Surface, 0, 0, w, h, work, 0, 0, boxWidth, boxHeight, RasterOp::SRCCOPY);
        } else {
            BitBlt(strip.Surface, 0, 0, w, h, work, 0, 0, RasterOp::SRCCOPY);
        }
        // Every other level is drawn from the top level: the loaded picture
        // goes now, before the rest of the strip takes its memory.
        ReleaseWorkSurface(picName);
        // With transparency, the mask is made as the levels are drawn: each
        // level's rows are split into mask bits and picture soon after they
        // are drawn, while they are still in the cache. The key colour is
        // pixel (1, 1), which lies in the top level; the top level itself is
        // split last, as every level is stretched from it as it was loaded.
        const bool transparent = settings.TransPrnt != 0;
        if (transparent) {
            buffers.MaskStrip = CreateMonoSurface(w, layout.height);
        }
        const ColorRef key = transparent ? GetPixel(strip.Surface, 1, 1) : CLR_INVALID;
        // The lower levels are drawn within the work box's rows: the strip's
        // rows below it stay black.
        MemorySurface box;
        if (layout.boxHeight && *layout.boxHeight >= h && *layout.boxHeight < layout.height) {
            box = MemorySurface::Holding(strip.Bitmap.TopRows(*layout.boxHeight));
            SetStretchBltMode(box.Surface, StretchMode::WHITEONBLACK);
        }
        Surface& levelsInto = box.Bitmap ? box.Surface : strip.Surface;
        const bool splitByLevel = key != CLR_INVALID && h >= 2 && w <= MaxStripSide &&
                                  layout.height <= MaxStripSide && !buffers.MaskStrip.Bitmap.IsAbsent();
        std::int32_t splitTo = h;
        // Every other level is stretched from the top level, which no later
        // level overwrites.
        for (const ImageLayout::Level& level : layout.levels) {
            if (level.level == levels || !level.width || !level.height) {
                continue;
            }
            // Levels are stacked downwards, and rounding can make one overlap
            // the last row of the one before: the rows above this level's
            // top are final.
            if (splitByLevel && level.top > splitTo) {
                SplitOffKeyColour(strip.Surface, buffers.MaskStrip.Surface, key, splitTo,
                                  level.top - splitTo);
                splitTo = level.top;
            }
            StretchBlt(levelsInto, 0, level.top, *level.width, *level.height, strip.Surface, 0, 0, w, h,
                       RasterOp::SRCCOPY);
        }
        if (splitByLevel) {
            SplitOffKeyColour(strip.Surface, buffers.MaskStrip.Surface, key, splitTo,
                              layout.height - splitTo);
            SplitOffKeyColour(strip.Surface, buffers.MaskStrip.Surface, key, 0, h);
            buffers.MaskRuns = TransparentRuns::FromKeyBits(buffers.MaskStrip.Surface);
        } else if (transparent) {
            // A picture narrower or lower than 2 pixels has no pixel (1, 1)
            // in its top level: the mask is made from the finished strip.
            const ColorRef finishedKey = GetPixel(strip.Surface, 1, 1);
            buffers.MaskRuns =
                finishedKey != CLR_INVALID
                    ? MakeMask(buffers.MaskStrip.Surface, w, layout.height, strip.Surface, finishedKey)
                    : TransparentRuns(buffers.MaskStrip.Surface, strip.Surface);
        }
        if (!loadedAlpha.IsEmpty()) {
            buffers.SpriteAlpha = ScaleOpacity(loadedAlpha, work, boxWidth, boxHeight, w, h, scaled, layout,
                                               levels, box.Bitmap ? *layout.boxHeight : layout.height);
            if (transparent) {
                ClearKeyedOpacity(buffers.SpriteAlpha, buffers.MaskStrip);
            }
            buffers.SpriteAlphaRuns = AlphaRuns(buffers.SpriteAlpha);
        }
    }
    ReleaseWorkSurface(picName);
}

} // namespace nimbolo
