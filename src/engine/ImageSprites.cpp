// Image sprites: the picture loaded into the work surface, its top level
// taken from it, every other level stretched from the top level straight to
// its place in a strip that packs the levels side by side, and the mask or
// the picture's own opacity made beside them.
#include "common/Conversions.h"
#include "engine/PreparedSprites.h"
#include "engine/ShowState.h"
#include "engine/SpriteSteps.h"
#include "engine/Sprites.h"
#include "engine/StripPacking.h"
#include "platform/picture/PictureBox.h"
#include "platform/raster/AlphaBlend.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbolo {
namespace {

// Where the design's column of levels puts each level of a w x h top level,
// from the top level down, and that column's height. The level heights fall
// by h / n per level and the widths by the same fraction of w, so level j is
// j / n of the top level; all in 32-bit floats, as the table's numbers depend
// on it. A value whose step fails stays unset.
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
    // column, whose last row then stays black.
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

// The top level's size: w x h when the design's column of levels fits the
// copies' 16-bit sizes, otherwise the largest size in the same proportions
// whose column does.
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
    // The column is about (n + 1) / 2 top levels tall: start from that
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

// A level as the strip holds it. Its pixels are those the design's column
// gives it: its stretch fills the rows inside the work box (the rest stay
// black), a copy reads only the rows inside the column, and where rounding
// lays the next level over its last row, that row shows the next level.
struct PlacedLevel {
    int level = 0;
    // Its rectangle in the column and in the packed strip.
    Rect column;
    Rect place;
    // The rows a copy reads, and the rows its stretch fills.
    std::int32_t rows = 0;
    std::int32_t drawnRows = 0;
};

// A block of one level's rows that shows another level, drawn after it
// where the column lays them over each other: `from` in the strip is copied
// to `to`.
struct LevelOverlap {
    Rect from;
    std::int32_t toX = 0;
    std::int32_t toY = 0;
};

struct LevelStrip {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // In drawing order: the top level, then every other from the largest.
    std::vector<PlacedLevel> levels;
    std::vector<LevelOverlap> overlaps;
};

// The levels of `layout` packed into a strip, each keeping the pixels the
// column gives it. The column itself when no packing fits (it always does).
LevelStrip PackLevels(const ImageLayout& layout, std::int32_t w, bool drawnInBox) {
    LevelStrip strip;
    std::vector<Rect> sizes;
    for (const ImageLayout::Level& entry : layout.levels) {
        PlacedLevel& placed = strip.levels.emplace_back();
        placed.level = entry.level;
        placed.column =
            Rect{0, entry.top, std::max(entry.width.value_or(0), 0), std::max(entry.height.value_or(0), 0)};
        placed.rows = std::clamp(layout.height - entry.top, 0, placed.column.height);
        placed.drawnRows =
            drawnInBox ? std::clamp(*layout.boxHeight - entry.top, 0, placed.rows) : placed.rows;
        sizes.push_back(Rect{0, 0, placed.column.width, placed.column.height});
    }
    if (std::optional<PackedStrip> packed = PackRectangles(sizes, MaxStripSide)) {
        strip.width = packed->width;
        strip.height = packed->height;
        for (std::size_t i = 0; i < strip.levels.size(); ++i) {
            strip.levels[i].place = packed->places[i];
        }
    } else {
        strip.width = w;
        strip.height = layout.height;
        for (PlacedLevel& placed : strip.levels) {
            placed.place = placed.column;
        }
    }
    // A level drawn later (a smaller one) lies over the rows it shares with
    // this one in the column. Levels later in the drawing order are settled
    // first, so that what is copied from them is final.
    for (std::size_t i = strip.levels.size(); i-- > 0;) {
        const PlacedLevel& level = strip.levels[i];
        const Rect copied{0, level.column.y, level.column.width, level.rows};
        for (std::size_t later = i + 1; later < strip.levels.size(); ++later) {
            const PlacedLevel& over = strip.levels[later];
            const Rect shared = Intersect(copied, Rect{0, over.column.y, over.column.width, over.drawnRows});
            if (shared.IsEmpty()) {
                continue;
            }
            strip.overlaps.push_back(
                LevelOverlap{Rect{over.place.x + shared.x, over.place.y + (shared.y - over.column.y),
                                  shared.width, shared.height},
                             level.place.x + shared.x, level.place.y + (shared.y - level.column.y)});
        }
    }
    return strip;
}

// Copies each overlap's block within the pixels, `bytes` per pixel, in the
// order they were laid out.
void CopyOverlaps(const std::vector<LevelOverlap>& overlaps, std::byte* pixels, std::ptrdiff_t pitch,
                  std::size_t bytes) {
    for (const LevelOverlap& overlap : overlaps) {
        for (std::int32_t row = 0; row < overlap.from.height; ++row) {
            std::memmove(
                pixels + (overlap.toY + row) * pitch + static_cast<std::ptrdiff_t>(overlap.toX * bytes),
                pixels + (overlap.from.y + row) * pitch + static_cast<std::ptrdiff_t>(overlap.from.x * bytes),
                static_cast<std::size_t>(overlap.from.width) * bytes);
        }
    }
}

// The colour the column shows at (x, y) once every level is drawn, read from
// the packed strip: black where no level was drawn, CLR_INVALID outside the
// column.
ColorRef ColumnPixel(const LevelStrip& strip, const Surface& pixels, std::int32_t columnWidth,
                     std::int32_t columnHeight, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= columnWidth || y >= columnHeight) {
        return CLR_INVALID;
    }
    for (auto level = strip.levels.rbegin(); level != strip.levels.rend(); ++level) {
        const Rect drawn{0, level->column.y, level->column.width, level->drawnRows};
        if (x < drawn.Right() && y >= drawn.y && y < drawn.Bottom()) {
            return GetPixel(pixels, level->place.x + x, level->place.y + (y - drawn.y));
        }
    }
    return 0;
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

// The top level's opacity as colour (see OpacityAsColour): the loaded
// picture's, scaled as its colours were when the top level is not the
// picture itself.
MemorySurface TopOpacity(const Surface& model, const AlphaPlane& loaded, std::int32_t boxWidth,
                         std::int32_t boxHeight, std::int32_t w, std::int32_t h, bool scaled) {
    if (!scaled) {
        return OpacityAsColour(model, loaded, w, h);
    }
    const MemorySurface box = OpacityAsColour(model, loaded, boxWidth, boxHeight);
    MemorySurface top = CreateMemorySurface(model, w, h);
    SetStretchBltMode(top.Surface, StretchMode::WHITEONBLACK);
    StretchBlt(top.Surface, 0, 0, w, h, box.Surface, 0, 0, boxWidth, boxHeight, RasterOp::SRCCOPY);
    return top;
}

// Rows [0, rows) of the opacity held in `from`'s lowest channel, `width`
// columns, into the plane at (left, top).
void TakeOpacity(AlphaPlane& plane, const PixelBuffer& from, std::int32_t width, std::int32_t rows,
                 std::int32_t left, std::int32_t top) {
    const Rect into = Intersect(Rect{left, top, std::min(width, from.width), std::min(rows, from.height)},
                                Rect{0, 0, plane.width, plane.height});
    for (std::int32_t y = into.y; y < into.Bottom(); ++y) {
        const Xrgb* row = from.ColourRow(y - top) + (into.x - left);
        std::uint8_t* out = plane.Row(y) + into.x;
        for (std::int32_t x = 0; x < into.width; ++x) {
            out[x] = static_cast<std::uint8_t>(row[x]);
        }
    }
}

// The opacity of every level in the strip's layout, drawn as the picture's
// levels are: the top level as given, every other level stretched from it.
// Empty when no level has a see-through pixel.
AlphaPlane ScaleOpacity(const MemorySurface& top, const LevelStrip& strip) {
    AlphaPlane plane(strip.width, strip.height);
    const PixelBuffer& topPixels = top.Bitmap.Pixels();
    if (topPixels.IsEmpty() || plane.IsEmpty() || strip.levels.empty()) {
        return {};
    }
    const PlacedLevel& first = strip.levels.front();
    TakeOpacity(plane, topPixels, first.column.width, first.rows, first.place.x, first.place.y);
    MemorySurface level = CreateMemorySurface(top.Surface, topPixels.width, topPixels.height);
    SetStretchBltMode(level.Surface, StretchMode::WHITEONBLACK);
    for (std::size_t i = 1; i < strip.levels.size(); ++i) {
        const PlacedLevel& placed = strip.levels[i];
        StretchBlt(level.Surface, 0, 0, placed.column.width, placed.column.height, top.Surface, 0, 0,
                   topPixels.width, topPixels.height, RasterOp::SRCCOPY);
        TakeOpacity(plane, level.Bitmap.Pixels(), placed.column.width, placed.drawnRows, placed.place.x,
                    placed.place.y);
    }
    CopyOverlaps(strip.overlaps, reinterpret_cast<std::byte*>(plane.values.data()), plane.width, 1);
    for (const PlacedLevel& placed : strip.levels) {
        for (std::int32_t y = 0; y < placed.rows; ++y) {
            const std::uint8_t* row = plane.Row(placed.place.y + y) + placed.place.x;
            if (std::any_of(row, row + placed.column.width, [](std::uint8_t a) { return a != 255; })) {
                return plane;
            }
        }
    }
    return {};
}

// Where the key colour was split off, the picture is see-through as well.
void ClearKeyedOpacity(AlphaPlane& plane, const Bitmap& keyBits) {
    const PixelBuffer& bits = keyBits.Pixels();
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

// The picture is loaded into the work surface and its top level drawn into
// the strip; the loaded picture (and its opacity) then go before the other
// levels take the rest of the strip's memory. Every other level is stretched
// from the top level straight to its place: nothing of the strip is
// allocated, copied or cleared twice. A picture whose column of levels would
// not fit the copies' sizes is first scaled down to the largest size whose
// column does.
void PrepareImage(ShowContext& show, PictureBox& picName, const std::string& path) {
    const Settings& settings = show.settings;
    ShowState& state = show.state;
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

    const std::int32_t boxWidth = picName.Width();
    const std::int32_t boxHeight = picName.Height();
    const PictureSize picture = fullSize.value_or(PictureSize{boxWidth, boxHeight});
    // The preview flies the picture at half size.
    const std::int32_t halfWidth = preview ? picture.width / 2 : picture.width;
    const std::int32_t halfHeight = preview ? picture.height / 2 : picture.height;
    const auto [w, h] = FittedTopLevel(halfWidth, halfHeight, levels);
    const bool scaled = preview || w != boxWidth || h != boxHeight;

    const ImageLayout layout = LayOutLevels(w, h, levels);
    // The column's lower levels were drawn within the work box's rows.
    const bool drawnInBox = layout.boxHeight && *layout.boxHeight >= h && *layout.boxHeight < layout.height;
    const LevelStrip packed = PackLevels(layout, w, drawnInBox);
    std::vector<Rect> regions(static_cast<std::size_t>(SizeTable::Levels));
    for (std::size_t i = 0; i < packed.levels.size(); ++i) {
        const PlacedLevel& placed = packed.levels[i];
        const ImageLayout::Level& entry = layout.levels[i];
        WriteEntry(state.SizeTable.Level(placed.level), placed.place.x, placed.place.y, entry.width,
                   entry.height);
        regions[static_cast<std::size_t>(placed.level - 1)] =
            Rect{placed.place.x, placed.place.y, placed.column.width, placed.rows};
    }

    auto prepared = std::make_shared<PreparedSprites>();
    MemorySurface strip = CreateMemorySurface(work, packed.width, packed.height);
    if (strip.Bitmap.IsAbsent() || packed.levels.empty()) {
        // No strip (no memory for it): the pictures draw nothing.
        prepared->strips.emplace_back();
        show.buffers.Sprites = std::move(prepared);
        ReleaseWorkSurface(picName);
        return;
    }
    // The top level: the loaded picture itself, or scaled to its size.
    const PlacedLevel& first = packed.levels.front();
    MemorySurface top = MemorySurface::Holding(strip.Bitmap.Part(Rect{first.place.x, first.place.y, w, h}));
    SetStretchBltMode(top.Surface, StretchMode::WHITEONBLACK);
    if (scaled) {
        StretchBlt(top.Surface, 0, 0, w, h, work, 0, 0, boxWidth, boxHeight, RasterOp::SRCCOPY);
    } else {
        BitBlt(top.Surface, 0, 0, w, h, work, 0, 0, RasterOp::SRCCOPY);
    }
    // A picture with see-through pixels: its opacity at the top level's size,
    // taken before the loaded picture goes.
    MemorySurface topOpacity;
    if (!picName.PictureAlpha().IsEmpty()) {
        topOpacity = TopOpacity(work, picName.PictureAlpha(), boxWidth, boxHeight, w, h, scaled);
    }
    // Every other level is drawn from the top level: the loaded picture goes
    // now, before the rest of the strip takes its memory.
    ReleaseWorkSurface(picName);
    for (std::size_t i = 1; i < packed.levels.size(); ++i) {
        const PlacedLevel& placed = packed.levels[i];
        MemorySurface level = MemorySurface::Holding(
            strip.Bitmap.Part(Rect{placed.place.x, placed.place.y, placed.column.width, placed.drawnRows}));
        if (level.Bitmap.IsAbsent()) {
            continue;
        }
        SetStretchBltMode(level.Surface, StretchMode::WHITEONBLACK);
        StretchBlt(level.Surface, 0, 0, placed.column.width, placed.column.height, top.Surface, 0, 0, w, h,
                   RasterOp::SRCCOPY);
    }
    const PixelBuffer& pixels = strip.Bitmap.Pixels();
    CopyOverlaps(packed.overlaps, pixels.data, pixels.pitch, sizeof(Xrgb));

    AlphaPlane alpha;
    if (topOpacity.Bitmap) {
        alpha = ScaleOpacity(topOpacity, packed);
        topOpacity = MemorySurface{};
    }
    Bitmap keyBits;
    if (settings.TransPrnt != 0) {
        // The key colour is the column's pixel (1, 1), in the top level
        // unless the picture is narrower or lower than 2 pixels. Where there
        // is none, the mask stays black and the strip is drawn whole.
        MemorySurface mask = CreateMonoSurface(packed.width, packed.height);
        const ColorRef key = ColumnPixel(packed, strip.Surface, w, layout.height, 1, 1);
        if (key != CLR_INVALID) {
            SplitOffKeyColour(strip.Surface, mask.Surface, key);
        }
        keyBits = std::move(mask.Bitmap);
        ClearKeyedOpacity(alpha, keyBits);
    }
    const SpriteKind kind = !alpha.IsEmpty()          ? SpriteKind::Blended
                            : settings.TransPrnt != 0 ? SpriteKind::Keyed
                                                      : SpriteKind::Opaque;
    top = MemorySurface{};
    prepared->strips.push_back(Sprite::Make(kind, std::move(strip.Bitmap), std::move(regions),
                                            std::move(keyBits), std::move(alpha)));
    show.buffers.Sprites = std::move(prepared);
}

} // namespace nimbolo
