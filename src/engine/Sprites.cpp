// Sprite preparation: message strips printed size by size into the work
// surface, image strips stretched level by level from the loaded picture, the
// transparency mask, and their release.
#include "engine/Sprites.h"

#include "common/CommonRoutines.h"
#include "common/Conversions.h"
#include "engine/CheckedMath.h"
#include "engine/ShowState.h"
#include "engine/SpriteSteps.h"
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

// The most characters of UserText a message is prepared from.
constexpr std::size_t MaxMessageCharacters = 32767;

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
    SkipOnFailure([&] { picName.SetFontBold(settings.UserFntBd.Get()); });
    SkipOnFailure([&] { picName.SetFontItalic(settings.UserFntIt.Get()); });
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
                                         : static_cast<ColorRef>(settings.UserColor.Get()));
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

} // namespace

void PrepareSprites(ShowContext& show, PictureBox& picName, FrameSink& frames) {
    Settings& settings = show.settings;
    ShowState& state = show.state;

    // Whatever an earlier window of this process left behind goes first; the
    // size table alone keeps its entries.
    ReleaseSprites(show);
    show.buffers.BackBuffer =
        MemorySurface::Holding(frames.CreateBackBuffer(state.SceneWidth, state.SceneHeight));
    show.buffers.BackBufferDirty.MarkClean();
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
