// Sprite preparation: message strips printed size by size into the work
// surface, image strips stretched level by level from the loaded picture, the
// transparency mask, and their release.
#include "engine/Sprites.h"

#include "common/CommonRoutines.h"
#include "common/Conversions.h"
#include "engine/CheckedMath.h"
#include "engine/ShowState.h"
#include "platform/FrameSink.h"
#include "platform/SystemServices.h"
#include "platform/picture/PictureBox.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbolo {
namespace {

// The drop shadow's grey.
constexpr ColorRef ShadowColour = 0xC0C0C0;

// A strip wider or taller than this is never drawn: its copies take their
// sizes as 16-bit values.
constexpr std::int32_t MaxStripSide = INT16_MAX;

// The most characters of UserText a message is prepared from.
constexpr std::size_t MaxMessageCharacters = 32767;

// A memory surface with a colour bitmap like `model`'s.
MemorySurface CreateMemorySurface(const Surface& model, std::int32_t width, std::int32_t height) {
    return MemorySurface::Holding(CreateCompatibleBitmap(model, width, height));
}

// A memory surface holding a monochrome bitmap, for the transparency mask.
MemorySurface CreateMonoSurface(std::int32_t width, std::int32_t height) {
    return MemorySurface::Holding(CreateBitmap(width, height, 1, 1));
}

// Calls visit(byte offset, character number) at the start of each UTF-8
// character of `text` until it returns true; continuation bytes (10xxxxxx)
// belong to the character before. True when a visit returned true.
template <typename Visit> bool ForEachCharacter(std::string_view text, Visit&& visit) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u && visit(i, characters++)) {
            return true;
        }
    }
    return false;
}

// A rectangle copy whose width and height travel as 16-bit values: beyond
// 32,767 pixels the copy fails (error 6) and draws nothing.
bool BitBlt16(Surface& dest, std::int32_t width, std::int32_t height, const Surface& source, RasterOp op) {
    return BitBlt(dest, 0, 0, CheckedInteger<std::int16_t>(width), CheckedInteger<std::int16_t>(height),
                  source, 0, 0, op);
}

// Fills strip `strip` from the work surface; a strip too large for the copy
// is left without a bitmap, so that it draws nothing rather than a black box.
void CopyIntoStrip(MemorySurface& strip, std::int32_t width, std::int32_t height, const Surface& work) {
    if (!SkipOnFailure([&] { BitBlt16(strip.Surface, width, height, work, RasterOp::SRCCOPY); })) {
        strip = MemorySurface{};
    }
}

// Strip creation and the clearing of the work surface that follows it: a new
// memory surface of width x height that the work surface is copied into, then
// Picture = none. When the box is exactly as wide as the strip and at least
// as tall, and the copy's 16-bit sizes hold them, the box's top rows become
// the strip instead and the box goes on with a new black image: the same
// strip and the same box, without a second bitmap as large as the strip, the
// copy into it and the clearing of the old one. (The preview's image strip is
// half the box's width and goes the plain way.)
MemorySurface MakeStrip(PictureBox& picName, std::int32_t width, std::int32_t height) {
    const bool handOver = width > 0 && height > 0 && width <= MaxStripSide && height <= MaxStripSide &&
                          width == picName.Width() && height <= picName.Height();
    Bitmap taken;
    if (handOver) {
        SkipOnFailure([&] { taken = picName.TakeImage(); });
    }
    if (taken) {
        return MemorySurface::Holding(taken.TopRows(height));
    }
    MemorySurface strip = CreateMemorySurface(picName.hDC(), width, height);
    CopyIntoStrip(strip, width, height, picName.hDC());
    picName.ClearPicture();
    return strip;
}

// A size's rectangle in the strips; a measure that failed leaves its field
// as it was.
void WriteEntry(SizeEntry& entry, std::int32_t top, std::optional<std::int32_t> width,
                std::optional<std::int32_t> height) {
    entry.Left = 0;
    entry.Top = top;
    if (width) {
        entry.Width = *width;
    }
    if (height) {
        entry.Height = *height;
    }
}

// The text the message strips are prepared from: at most its first
// MaxMessageCharacters characters (a text that long never fits a strip at any
// size worth flying), cut between two UTF-8 characters.
std::string_view MessageText(std::string_view text) {
    std::size_t cut = text.size();
    ForEachCharacter(text, [&](std::size_t offset, std::size_t character) {
        if (character != MaxMessageCharacters) {
            return false;
        }
        cut = offset;
        return true;
    });
    return text.substr(0, cut);
}

// Whether the text is surely wider than a strip can be at the box's current
// font: prefixes of growing length are measured first, so that a long text
// is found too wide without laying all of it out.
bool SurelyTooWide(PictureBox& picName, std::string_view text) {
    std::size_t nextCheck = 256;
    return ForEachCharacter(text, [&](std::size_t offset, std::size_t character) {
        if (character != nextCheck) {
            return false;
        }
        double width = 0;
        SkipOnFailure([&] { width = picName.TextWidth(text.substr(0, offset)); });
        nextCheck *= 8;
        return width > MaxStripSide;
    });
}

void PrepareMessage(ShowContext& show, PictureBox& picName) {
    const Settings& settings = show.settings;
    ShowState& state = show.state;
    SceneBuffers& buffers = show.buffers;
    const std::string text(MessageText(settings.UserText));

    std::int32_t start = settings.UserFntSz;
    if (state.PreviewMode != 0) {
        start /= 2;
    }
    // Sizes above the table's 48 levels never fly: the strips start at 48.
    start = std::min<std::int32_t>(start, SizeTable::Levels);
    SkipOnFailure([&] { picName.SetFontName(settings.UserFntNm); });
    SkipOnFailure([&] { picName.SetFontBold(TextToBool(settings.UserFntBd)); });
    SkipOnFailure([&] { picName.SetFontItalic(TextToBool(settings.UserFntIt)); });
    SkipOnFailure([&] { picName.SetFontUnderline(settings.UserFntUl != 0); });
    SkipOnFailure([&] { picName.SetFontSize(start); });

    const int stripCount = settings.RandColor != 0 ? 5 : 1;
    buffers.SpriteStrips.clear();
    // A strip past the copies' 16-bit sizes is never drawn: such a message
    // is not prepared at all (its strips stay empty, the table as it was).
    const auto leaveEmpty = [&] {
        buffers.SpriteStrips.resize(static_cast<std::size_t>(stripCount));
        SkipOnFailure([&] { show.services.ProcessPendingEvents(); });
    };
    if (start >= 1 && SurelyTooWide(picName, text)) {
        leaveEmpty();
        return;
    }

    std::int32_t width = 0;
    SkipOnFailure([&] { width = NearestInt32(picName.TextWidth(text)); });
    std::int16_t workingHeight = 0;
    SkipOnFailure([&] { workingHeight = NearestInt16(start * picName.TextHeight(text) * 0.75); });

    // Every strip has the same geometry, so each size is measured once,
    // before anything is printed: the table rows and the strip's height come
    // from that.
    struct Measure {
        std::optional<std::int32_t> width;
        std::optional<std::int32_t> height;
        std::optional<double> advance;
        std::int32_t top = 0;
    };
    std::vector<Measure> measures;
    std::int32_t stripHeight = 0;
    for (std::int32_t size = start; size >= 1; --size) {
        SkipOnFailure([&] { picName.SetFontSize(size); });
        Measure& measure = measures.emplace_back();
        measure.top = stripHeight;
        SkipOnFailure([&] { measure.width = NearestInt32(picName.TextWidth(text)); });
        SkipOnFailure([&] { measure.height = NearestInt32(picName.TextHeight(text)); });
        SkipOnFailure([&] { measure.advance = picName.TextHeight(text); });
        if (measure.advance) {
            SkipOnFailure([&] { stripHeight = NearestInt32(stripHeight + *measure.advance); });
        }
    }
    if (width > MaxStripSide || stripHeight > MaxStripSide) {
        leaveEmpty();
        return;
    }
    for (std::int32_t size = start; size >= 1; --size) {
        const Measure& measure = measures[static_cast<std::size_t>(start - size)];
        WriteEntry(state.SizeTable.Level(size), measure.top, measure.width, measure.height);
    }

    SkipOnFailure([&] { picName.SetWidth(width); });
    for (int k = 0; k < stripCount; ++k) {
        // The box keeps the working height from strip to strip (the strip's
        // own height matters only to the copy below), which spares two
        // reallocations of the box per strip.
        SkipOnFailure([&] { picName.SetHeight(workingHeight); });
        for (std::int32_t size = start; size >= 1; --size) {
            const std::int32_t y = measures[static_cast<std::size_t>(start - size)].top;
            SkipOnFailure([&] { picName.SetFontSize(size); });
            if (settings.ShadEnabl != 0) {
                // One pixel right of and below the main text.
                picName.SetForeColor(ShadowColour);
                picName.SetCurrentX(1);
                picName.SetCurrentY(y + 1.0);
                SkipOnFailure([&] { picName.Print(text); });
            }
            SkipOnFailure([&] {
                picName.SetForeColor(settings.RandColor != 0
                                         ? StripColours[k]
                                         : static_cast<ColorRef>(TextToLong(settings.UserColor)));
            });
            picName.SetCurrentX(0);
            picName.SetCurrentY(y);
            SkipOnFailure([&] { picName.Print(text); });
        }
        // The strip is stripHeight rows high; rows below the box's working
        // height stay black.
        // All surfaces share one pixel format, so the strip is made like the
        // work surface: plain memory, never the window's shared image memory.
        buffers.SpriteStrips.push_back(MakeStrip(picName, width, stripHeight));
        SkipOnFailure([&] { show.services.ProcessPendingEvents(); });
    }
}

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
    // A file that is not a picture leaves the box black; the levels are cut
    // from that.
    SkipOnFailure([&] { picName.LoadPicture(path); });
    picName.SetAutoSize(false);

    const std::int32_t boxWidth = picName.Width();
    const std::int32_t boxHeight = picName.Height();
    // The preview flies the picture at half size.
    const std::int32_t halfWidth = preview ? boxWidth / 2 : boxWidth;
    const std::int32_t halfHeight = preview ? boxHeight / 2 : boxHeight;
    const auto [w, h] = FittedTopLevel(halfWidth, halfHeight, levels);
    const bool scaled = preview || w != boxWidth || h != boxHeight;

    const ImageLayout layout = LayOutLevels(w, h, levels);
    for (const ImageLayout::Level& level : layout.levels) {
        WriteEntry(state.SizeTable.Level(level.level), level.top, level.width, level.height);
    }

    buffers.SpriteStrips.clear();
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
    }
    // The work surface is done with: shrunk before it is cleared, so that
    // clearing costs nothing.
    SkipOnFailure([&] { picName.SetSize(1, 1); });
    picName.ClearPicture();
}

} // namespace

void PrepareSprites(ShowContext& show, PictureBox& picName, FrameSink& frames) {
    Settings& settings = show.settings;
    ShowState& state = show.state;

    // Whatever an earlier window of this process left behind goes first; the
    // size table alone keeps its entries.
    ReleaseSprites(show);
    show.buffers.BackBuffer =
        MemorySurface::Holding(frames.CreateBackBuffer(state.SceneWidth, state.SceneHeight));
    picName.SetBackColor(0);

    std::string path;
    bool image = false;
    if (settings.IsImage != 0) {
        SkipOnFailure([&] { path = JoinPath(settings.ImagePath, settings.ImageName); });
        image = !settings.ImageName.empty() && FileExists(path) != 0;
        if (!image) {
            // The message flies instead, for the rest of the process.
            settings.IsImage = 0;
        }
    }
    if (image) {
        PrepareImage(show, picName, path);
    } else {
        PrepareMessage(show, picName);
    }
    SkipOnFailure([&] { picName.SetHeight(1); });
    SkipOnFailure([&] { picName.SetWidth(1); });
}

TransparentRuns MakeMask(Surface& maskSurface, std::int32_t width, std::int32_t height, Surface& stripSurface,
                         ColorRef keyColour) {
    const auto whole = [&](const Surface& surface) {
        return surface.Pixels().width == width && surface.Pixels().height == height;
    };
    // A monochrome mask as large as the strip is exactly the key bits that the
    // copies below would make: one pass over the strip makes the pair, with
    // no scratch bitmaps.
    if (width > 0 && height > 0 && width <= MaxStripSide && height <= MaxStripSide && whole(maskSurface) &&
        whole(stripSurface) && maskSurface.Pixels().format == PixelFormat::Mono1 &&
        SplitOffKeyColour(stripSurface, maskSurface, keyColour)) {
        return TransparentRuns::FromKeyBits(maskSurface);
    }

    MemorySurface scratch1 = CreateMonoSurface(width, height);
    MemorySurface scratch2 = CreateMonoSurface(width, height);
    Surface& mono1 = scratch1.Surface;
    Surface& mono2 = scratch2.Surface;

    // Colour to monochrome: 1 exactly where the strip holds the key colour.
    // Each copy reports whether it drew.
    bool drawn = true;
    const auto copy = [&](Surface& dest, const Surface& source, RasterOp op) {
        bool done = false;
        SkipOnFailure([&] { done = BitBlt16(dest, width, height, source, op); });
        drawn = drawn && done;
    };
    const ColorRef oldBackground = SetBkColor(stripSurface, keyColour);
    copy(mono1, stripSurface, RasterOp::SRCCOPY);
    SetBkColor(stripSurface, oldBackground);
    // The mask: white where the strip had the key colour, black elsewhere.
    copy(maskSurface, mono1, RasterOp::SRCCOPY);
    // mono2 is 1 where the strip does not hold the key colour; ANDed into the
    // strip as white and black, it blackens the key-colour pixels.
    copy(mono2, mono1, RasterOp::NOTSRCCOPY);
    copy(stripSurface, mono2, RasterOp::SRCAND);

    // When every copy covered both surfaces whole, mono1 tells the plan all
    // it needs; otherwise the pair itself is read.
    TransparentRuns runs = drawn && whole(maskSurface) && whole(stripSurface) && whole(mono1)
                               ? TransparentRuns::FromKeyBits(mono1)
                               : TransparentRuns(maskSurface, stripSurface);
    return runs;
}

void ReleaseSprites(ShowContext& show) {
    // The buffers go as a whole; a later frame (there should be none) would
    // blacken all of a new back buffer.
    show.buffers = SceneBuffers{};
}

} // namespace nimbolo
