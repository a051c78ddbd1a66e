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
#include <memory>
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
    auto prepared = std::make_shared<PreparedSprites>();
    // Random colours are drawn opaque, each picture from the strip of its
    // colour, even with transparency on; a transparent message has no mask
    // and is ORed over the scene.
    prepared->byColour = settings.RandColor != 0;
    const SpriteKind kind =
        settings.RandColor == 0 && settings.TransPrnt != 0 ? SpriteKind::Ored : SpriteKind::Opaque;
    // A strip past the copies' 16-bit sizes is never drawn: such a message
    // is not prepared at all (its strips stay empty, the table as it was).
    const auto leaveEmpty = [&] {
        prepared->strips.resize(static_cast<std::size_t>(stripCount));
        buffers.Sprites = std::move(prepared);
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
        WriteEntry(state.SizeTable.Level(size), 0, measure.top, measure.width, measure.height);
    }
    // Every strip holds level L at its size table entry.
    std::vector<Rect> regions(static_cast<std::size_t>(SizeTable::Levels));
    for (std::int32_t size = start; size >= 1; --size) {
        const SizeEntry& entry = state.SizeTable.Level(size);
        regions[static_cast<std::size_t>(size - 1)] = Rect{entry.Left, entry.Top, entry.Width, entry.Height};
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
        prepared->strips.push_back(
            Sprite::Make(kind, MakeStrip(picName, width, stripHeight).Bitmap, regions));
        SkipOnFailure([&] { show.services.ProcessPendingEvents(); });
    }
    buffers.Sprites = std::move(prepared);
}

// The sink's new back buffer is black: nothing needs blackening yet.
void MakeBackBuffer(ShowContext& show, FrameSink& frames) {
    show.buffers.BackBuffer =
        MemorySurface::Holding(frames.CreateBackBuffer(show.state.SceneWidth, show.state.SceneHeight));
    show.buffers.BackBufferDirty.MarkClean();
}

} // namespace

void PrepareSprites(ShowContext& show, PictureBox& picName, FrameSink& frames) {
    Settings& settings = show.settings;

    // Whatever an earlier window of this process left behind goes first; the
    // size table alone keeps its entries.
    ReleaseSprites(show);
    MakeBackBuffer(show, frames);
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

void ShareSprites(ShowContext& show, const ShowContext& preparedBy, FrameSink& frames) {
    std::shared_ptr<const PreparedSprites> sprites = preparedBy.buffers.Sprites;
    const SizeTable table = preparedBy.state.SizeTable;
    ReleaseSprites(show);
    MakeBackBuffer(show, frames);
    show.buffers.Sprites = std::move(sprites);
    show.state.SizeTable = table;
}

void ReleaseSprites(ShowContext& show) {
    // The buffers go as a whole; a later frame (there should be none) would
    // blacken all of a new back buffer.
    show.buffers = SceneBuffers{};
}

} // namespace nimbolo
