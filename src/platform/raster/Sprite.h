// A prepared picture as frames composite it: its colour pixels, how they
// combine with what lies beneath (the kind, decided once when it is made), and
// for the kinds that leave pixels alone or blend them, the rows of each region
// planned into runs. Frames then ask one call to composite a region, and ask
// the sprite what that copy covers and may change.
#pragma once

#include "platform/raster/AlphaRuns.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Rect.h"
#include "platform/raster/TransparentRuns.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nimbolo {

// How a sprite's pixels combine with the destination.
enum class SpriteKind : std::uint8_t {
    Opaque,  // copied as they are: dest = colour
    Ored,    // dest = dest OR colour (a transparent message, which has no mask)
    Keyed,   // dest = (dest AND mask) OR colour, the mask held as key bits (1 white)
    Blended, // blended by the picture's own opacity, the colours premultiplied
};

inline constexpr std::array<SpriteKind, 4> SpriteKinds = {SpriteKind::Opaque, SpriteKind::Ored,
                                                          SpriteKind::Keyed, SpriteKind::Blended};

// Columns [start, start + length) of one row.
struct ColumnSpan {
    std::int32_t start = 0;
    std::int32_t length = 0;

    friend bool operator==(const ColumnSpan&, const ColumnSpan&) = default;
};

class Sprite {
public:
    // An absent sprite: composites nothing, covers nothing, changes nothing.
    Sprite() = default;

    // A sprite of `colour` (a colour bitmap) whose `regions` (rectangles of
    // it, such as the size levels of a strip) are composited whole. Keyed
    // needs `keyBits`, a monochrome bitmap of the colour's size whose 1 bits
    // are see-through pixels (where the colour is black); Blended needs
    // `alpha` of the colour's size. A Keyed sprite without usable key bits is
    // Ored (the mask's copy does nothing), a Blended one without a usable
    // plane Opaque. The regions are planned here, once.
    static Sprite Make(SpriteKind kind, Bitmap colour, std::vector<Rect> regions, Bitmap keyBits = {},
                       AlphaPlane alpha = {});

    bool IsAbsent() const { return colour_.IsAbsent(); }
    SpriteKind Kind() const { return kind_; }
    // Whether the regions are planned into runs (Keyed and Blended sprites):
    // what a composite changes then follows the picture's outline.
    bool Planned() const { return !keyPlans_.empty() || !alphaPlans_.empty(); }
    const Bitmap& Colour() const { return colour_; }
    const Bitmap& KeyBits() const { return keyBits_; }
    const AlphaPlane& Alpha() const { return alpha_; }
    // All zero for an index past the regions.
    Rect Region(std::size_t index) const { return index < regions_.size() ? regions_[index] : Rect{}; }

    // Composites region `index` with its top-left corner at (x, y) of `dest`
    // (a colour buffer that shares no memory with the sprite). The copy is
    // clipped once, to the destination and to the sprite's pixels; pixels the
    // kind leaves alone are neither read nor written. False, and nothing
    // drawn, when the sprite is absent, the index unknown or the destination
    // not a colour buffer.
    bool CompositeAt(const PixelBuffer& dest, std::int32_t x, std::int32_t y, std::size_t index) const;

    // The columns of row `row` of region `index` (region coordinates) that a
    // composite overwrites whole: over them nothing of the destination
    // survives. Length 0 when there are none. Without a plan (Planned()
    // false) the span is the same on every row that has one, and those rows
    // follow one another.
    ColumnSpan Covered(std::size_t index, std::int32_t row) const;

    // The smallest rectangle of `area` (region coordinates) holding every
    // pixel a composite of region `index` may change; all zero when none.
    Rect Changed(std::size_t index, const Rect& area) const;

private:
    SpriteKind kind_ = SpriteKind::Opaque;
    Bitmap colour_;
    Bitmap keyBits_;
    AlphaPlane alpha_;
    std::vector<Rect> regions_;
    // Each region's part that lies inside the pixels, in region coordinates.
    std::vector<Rect> insides_;
    // One plan per region for Keyed and Blended sprites.
    std::vector<TransparentRuns> keyPlans_;
    std::vector<AlphaRuns> alphaPlans_;
};

} // namespace nimbolo
