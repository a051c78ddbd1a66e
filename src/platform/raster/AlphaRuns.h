// A see-through picture's copy worked out once. Most pixels of a picture with
// its own transparency are either fully see-through (never drawn) or opaque
// (copied as they are); only an edge between them needs blending. Planning
// the alpha plane's rows into runs lets each copy pass over the see-through
// pixels without reading them, copy the opaque ones straight and blend the
// rest, and tells the frame what a copy may change.
#pragma once

#include "platform/raster/AlphaBlend.h"
#include "platform/raster/Rect.h"

#include <cstdint>
#include <span>
#include <vector>

namespace nimbolo {

class AlphaRuns {
public:
    enum class Kind : std::uint8_t {
        Opaque, // every pixel opaque: the source is copied
        Blend,  // anything else: blended by its alpha
    };
    struct Run {
        std::int32_t start = 0;
        std::int32_t length = 0;
        Kind kind = Kind::Opaque;
    };

    // An empty plan: knows nothing, changes nothing.
    AlphaRuns() = default;
    // Plans the plane's rows; an empty plane gives an empty plan.
    explicit AlphaRuns(const AlphaPlane& plane);

    bool IsEmpty() const { return rowStarts_.empty(); }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

    // The runs of row y, left to right, not overlapping; the pixels outside
    // them are fully see-through.
    std::span<const Run> Row(std::int32_t y) const {
        if (y < 0 || y >= height_) {
            return {};
        }
        const std::uint32_t first = rowStarts_[static_cast<std::size_t>(y)];
        return {runs_.data() + first, rowStarts_[static_cast<std::size_t>(y) + 1] - first};
    }

    // The longest opaque run of row y (length 0 when the row has none): over
    // it a copy overwrites the destination whatever it held.
    Run WidestOpaque(std::int32_t y) const {
        return y >= 0 && y < height_ ? widestOpaque_[static_cast<std::size_t>(y)] : Run{};
    }

    // The smallest rectangle holding every pixel of the given rectangle that
    // is not fully see-through (width and height 0 when there is none); an
    // empty plan gives the rectangle back.
    Rect ChangedWithin(const Rect& area) const;

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<Run> runs_;
    // Row y's runs are runs_[rowStarts_[y]] up to runs_[rowStarts_[y + 1]].
    std::vector<std::uint32_t> rowStarts_;
    std::vector<Run> widestOpaque_;
};

// AlphaBlendCopy with the plan made from `alpha`: the same pixels, but only
// the planned runs are read and written. A plan of another size falls back to
// the copy without one.
bool AlphaBlendCopy(const PixelBuffer& destination, int destX, int destY, int width, int height,
                    const PixelBuffer& source, const AlphaPlane& alpha, int sourceX, int sourceY,
                    AlphaKind kind, const AlphaRuns& runs);

} // namespace nimbolo
