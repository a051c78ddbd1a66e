// Sprite preparation: message strips printed size by size into the work
// surface, image strips stretched level by level from the loaded picture, the
// transparency mask, and their release.
#include "engine/Sprites.h"

#include "engine/CheckedMath.h"
#include "engine/ShowState.h"
#include "platform/SystemServices.h"
#include "platform/picture/PictureBox.h"
#include "settings/Settings.h"
#include "common/CommonRoutines.h"
#include "common/Conversions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

// The drop shadow's grey.
constexpr ColorRef ShadowColour = 0xC0C0C0;

// CreateCompatibleDC, CreateCompatibleBitmap and SelectObject, each step on
// its own.
MemorySurface CreateMemorySurface(const Surface& model, std::int32_t width, std::int32_t height) {
    MemorySurface memory;
    memory.Surface = CreateCompatibleDC(model);
    memory.Bitmap = CreateCompatibleBitmap(model, width, height);
    memory.PreviousBitmap = SelectObject(memory.Surface, memory.Bitmap);
    return memory;
}

void ReleaseMemorySurface(MemorySurface& memory) {
    SelectObject(memory.Surface, memory.PreviousBitmap);
    DeleteObject(memory.Bitmap);
    DeleteDC(memory.Surface);
    memory = MemorySurface{};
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
        ReleaseMemorySurface(strip);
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
    const bool handOver = width > 0 && height > 0 && width <= INT16_MAX && height <= INT16_MAX &&
                          width == picName.Width() && height <= picName.Height();
    Bitmap taken;
    if (handOver) {
        SkipOnFailure([&] { taken = picName.TakeImage(); });
    }
    MemorySurface strip;
    if (taken) {
        strip.Surface = CreateCompatibleDC(picName.hDC());
        strip.Bitmap = taken.TopRows(height);
        strip.PreviousBitmap = SelectObject(strip.Surface, strip.Bitmap);
        return strip;
    }
    strip = CreateMemorySurface(picName.hDC(), width, height);
    CopyIntoStrip(strip, width, height, picName.hDC());
    picName.ClearPicture();
    return strip;
}

void PrepareMessage(ShowContext& show, PictureBox& picName) {
    const Settings& settings = show.settings;
    ShowState& state = show.state;
    const std::string& text = settings.UserText;

    std::int32_t start = settings.UserFntSz;
    if (state.PreviewMode != 0) {
        start /= 2;
    }
    SkipOnFailure([&] { picName.SetFontName(settings.UserFntNm); });
    SkipOnFailure([&] { picName.SetFontBold(TextToBool(settings.UserFntBd)); });
    SkipOnFailure([&] { picName.SetFontItalic(TextToBool(settings.UserFntIt)); });
    SkipOnFailure([&] { picName.SetFontUnderline(settings.UserFntUl != 0); });
    SkipOnFailure([&] { picName.SetFontSize(start); });

    std::int32_t width = 0;
    SkipOnFailure([&] { width = NearestInt32(picName.TextWidth(text)); });
    SkipOnFailure([&] { picName.SetWidth(width); });
    std::int16_t workingHeight = 0;
    SkipOnFailure([&] { workingHeight = NearestInt16(start * picName.TextHeight(text) * 0.75); });

    // Every strip has the same geometry, so each size is measured once, while
    // the first strip is printed, and the table rows are written from that.
    struct Measure {
        std::optional<std::int32_t> width;
        std::optional<std::int32_t> height;
        std::optional<double> advance;
    };
    std::vector<Measure> measures;

    const int stripCount = settings.RandColor != 0 ? 5 : 1;
    state.SpriteStrips.clear();
    for (int k = 0; k < stripCount; ++k) {
        // The box keeps the working height from strip to strip (the strip's
        // own height matters only to the copy below), which spares two
        // reallocations of the box per strip.
        SkipOnFailure([&] { picName.SetHeight(workingHeight); });
        std::int32_t y = 0;
        for (std::int32_t size = start; size >= 1; --size) {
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

            if (k == 0) {
                Measure measure;
                SkipOnFailure([&] { measure.width = NearestInt32(picName.TextWidth(text)); });
                SkipOnFailure([&] { measure.height = NearestInt32(picName.TextHeight(text)); });
                SkipOnFailure([&] { measure.advance = picName.TextHeight(text); });
                measures.push_back(measure);
            }
            const Measure& measure = measures[static_cast<std::size_t>(start - size)];
            // Sizes above 48 are printed but have no entry in the table.
            if (SizeTable::HasLevel(size)) {
                SizeEntry& entry = state.SizeTable.Level(size);
                entry.Left = 0;
                entry.Top = y;
                if (measure.width) {
                    entry.Width = *measure.width;
                }
                if (measure.height) {
                    entry.Height = *measure.height;
                }
            }
            if (measure.advance) {
                SkipOnFailure([&] { y = NearestInt32(y + *measure.advance); });
            }
        }
        // The strip is y rows high; rows below the box's working height stay
        // black.
        // All surfaces share one pixel format, so the strip is made like the
        // work surface: plain memory, never the window's shared image memory.
        state.SpriteStrips.push_back(MakeStrip(picName, width, y));
        SkipOnFailure([&] { show.services.ProcessPendingEvents(); });
    }
}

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
    // A file that is not a picture leaves the box black; the levels are cut
    // from that.
    SkipOnFailure([&] { picName.LoadPicture(path); });
    picName.SetAutoSize(false);

    std::int32_t w = 0;
    std::int32_t h = 0;
    if (!preview) {
        w = picName.Width();
        h = picName.Height();
    } else {
        w = picName.Width() / 2;
        h = picName.Height() / 2;
        StretchBlt(work, 0, 0, w, h, work, 0, 0, picName.Width(), picName.Height(), RasterOp::SRCCOPY);
    }

    // The level heights fall by h / n per level and the widths by the same
    // fraction of w, so level j is j / n of the top level; all in 32-bit
    // floats, as the table's numbers depend on it.
    float step = 0.0F;
    float widthStep = 0.0F;
    SkipOnFailure([&] { step = CheckedSingle(static_cast<double>(h) / levels); });
    SkipOnFailure([&] { widthStep = CheckedSingle(step * CheckedDivide(w, h)); });
    float total = 0.0F;
    float term = static_cast<float>(h);
    for (int i = 0; i < levels; ++i) {
        total += term;
        term -= step;
    }
    SkipOnFailure([&] { picName.SetHeight(NearestInt32(total)); });

    std::int32_t y = 0;
    float levelWidth = static_cast<float>(w);
    float levelHeight = static_cast<float>(h);
    for (int level = levels; level >= 1; --level) {
        SizeEntry& entry = state.SizeTable.Level(level);
        entry.Left = 0;
        entry.Top = y;
        SkipOnFailure([&] { entry.Width = NearestInt32(levelWidth); });
        SkipOnFailure([&] { entry.Height = NearestInt32(levelHeight); });
        // Every level is stretched from the top level, which no later level
        // overwrites; full screen, the top level is the loaded picture itself.
        if (level != levels || preview) {
            SkipOnFailure([&] {
                StretchBlt(work, 0, y, NearestInt32(levelWidth), NearestInt32(levelHeight), work, 0, 0, w, h,
                           RasterOp::SRCCOPY);
            });
        }
        SkipOnFailure([&] { y = NearestInt32(y + static_cast<double>(levelHeight)); });
        levelHeight -= step;
        levelWidth -= widthStep;
    }
    SkipOnFailure([&] { picName.SetHeight(y); });

    state.SpriteStrips.clear();
    state.SpriteStrips.push_back(MakeStrip(picName, w, y));
    MemorySurface& strip = state.SpriteStrips.front();

    if (settings.TransPrnt != 0 && !strip.Surface.IsAbsent()) {
        state.MaskStrip = CreateMemorySurface(work, w, y);
        // Pixel (1, 1) lies in the full-size level. A picture narrower or
        // lower than 2 pixels has no such pixel, and nothing of it becomes
        // transparent (the mask stays black).
        const ColorRef key = GetPixel(strip.Surface, 1, 1);
        state.MaskRuns = key != CLR_INVALID ? MakeMask(state.MaskStrip.Surface, w, y, strip.Surface, key)
                                            : TransparentRuns(state.MaskStrip.Surface, strip.Surface);
    }
}

} // namespace

void PrepareSprites(ShowContext& show, PictureBox& picName, const Surface& windowSurface) {
    Settings& settings = show.settings;
    ShowState& state = show.state;

    // Whatever an earlier window of this process left behind goes first; the
    // size table alone keeps its entries.
    ReleaseSprites(show);
    state.BackBuffer = CreateMemorySurface(windowSurface, state.SceneWidth, state.SceneHeight);
    state.BackBufferDirty.MarkWhole();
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
    Surface mono1 = CreateCompatibleDC(maskSurface);
    Surface mono2 = CreateCompatibleDC(maskSurface);
    Bitmap bitmap1 = CreateBitmap(width, height, 1, 1);
    Bitmap bitmap2 = CreateBitmap(width, height, 1, 1);
    Bitmap previous1 = SelectObject(mono1, bitmap1);
    Bitmap previous2 = SelectObject(mono2, bitmap2);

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
    const auto whole = [&](const Surface& surface) {
        return surface.Pixels().width == width && surface.Pixels().height == height;
    };
    TransparentRuns runs = drawn && whole(maskSurface) && whole(stripSurface) && whole(mono1)
                               ? TransparentRuns::FromKeyBits(mono1)
                               : TransparentRuns(maskSurface, stripSurface);

    SelectObject(mono1, previous1);
    SelectObject(mono2, previous2);
    DeleteObject(bitmap1);
    DeleteObject(bitmap2);
    DeleteDC(mono2);
    DeleteDC(mono1);
    return runs;
}

void ReleaseSprites(ShowContext& show) {
    ShowState& state = show.state;
    ReleaseMemorySurface(state.BackBuffer);
    state.BackBufferDirty.MarkWhole();
    if (!state.SpriteStrips.empty()) {
        ReleaseMemorySurface(state.SpriteStrips.front());
    }
    // Only an image preparation with transparency made a mask; otherwise it
    // is already empty.
    ReleaseMemorySurface(state.MaskStrip);
    state.MaskRuns = TransparentRuns();
    for (std::size_t k = 1; k < state.SpriteStrips.size(); ++k) {
        ReleaseMemorySurface(state.SpriteStrips[k]);
    }
    state.SpriteStrips.clear();
}

} // namespace nimbolo
