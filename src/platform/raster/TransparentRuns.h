// A transparent sprite's copy worked out once. A picture flown over and over
// is mostly made of two kinds of pixel: those its mask blackens and its strip
// then fills (the copy needs only the strip), and those a white mask keeps
// over a black strip pixel (the copy changes nothing there). Planning the
// pair's rows into runs lets each copy skip the untouched pixels and copy the
// opaque ones straight, reading the mask only where neither holds.
#pragma once

#include "platform/raster/Rect.h"
#include "platform/raster/Surface.h"

#include <cstdint>
#include <span>
#include <vector>

namespace nimbolo {

class TransparentRuns {
public:
    enum class Kind : std::uint8_t {
        Copy,    // the mask is black: the result is the strip's pixel
        Combine, // anything else: (dest AND mask) OR strip
    };
    struct Run {
        std::int32_t start = 0;
        std::int32_t length = 0;
        Kind kind = Kind::Copy;
    };
    // A rectangle in the pair's coordinates.
    using Rect = nimbolo::Rect;

    // An empty plan: copies made with it take the ordinary path.
    TransparentRuns() = default;
    // Plans `mask` and `source` of the same size: a colour source and a
    // colour or monochrome mask (1 white); any other pair gives an empty
    // plan. The plan describes the pixels as they are now and must be made
    // again after either surface is drawn on.
    TransparentRuns(const Surface& mask, const Surface& source);

    // The plan of the pair a transparency mask is made as from a monochrome
    // key bitmap of the same size: where a bit is 1 a white mask over a black
    // strip pixel, where it is 0 a black mask. Reads 1 bit per pixel instead
    // of the pair's 64; an absent or colour bitmap gives an empty plan.
    static TransparentRuns FromKeyBits(const Surface& keyBits);

    bool IsEmpty() const { return rowStarts_.empty(); }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

    // The runs of one row, left to right, not overlapping. Pixels outside
    // them keep the destination as it is.
    std::span<const Run> Row(std::int32_t y) const {
        if (y < 0 || y >= height_) {
            return {};
        }
        const std::uint32_t first = rowStarts_[static_cast<std::size_t>(y)];
        return {runs_.data() + first, rowStarts_[static_cast<std::size_t>(y) + 1] - first};
    }

    // The longest run of row y that copies the strip (length 0 when the row
    // has none): over it a copy overwrites the destination whatever it held.
    Run WidestCopy(std::int32_t y) const {
        return y >= 0 && y < height_ ? widestCopy_[static_cast<std::size_t>(y)] : Run{};
    }

    // The smallest rectangle holding every pixel of the given rectangle that
    // a copy may change (width and height 0 when there is none); an empty
    // plan knows nothing and gives the rectangle back.
    Rect ChangedWithin(const Rect& area) const;

private:
    // Plans `height` rows of `width` pixels; classify(y, kinds) fills row y's
    // kinds (a byte per pixel: 0 keep, 1 copy, 2 combine).
    template <typename Classify> void Plan(std::int32_t width, std::int32_t height, Classify&& classify);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<Run> runs_;
    // Row y's runs are runs_[rowStarts_[y]] up to runs_[rowStarts_[y + 1]].
    std::vector<std::uint32_t> rowStarts_;
    std::vector<Run> widestCopy_;
};

} // namespace nimbolo
