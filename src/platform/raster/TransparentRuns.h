// A transparent sprite's copy worked out once. A picture flown over and over
// is mostly made of two kinds of pixel: those its mask blackens and its strip
// then fills (the copy needs only the strip), and those a white mask keeps
// over a black strip pixel (the copy changes nothing there). Planning the
// pair's rows into runs lets each copy skip the untouched pixels and copy the
// opaque ones straight, reading the mask only where neither holds.
#pragma once

#include "platform/raster/RowRuns.h"
#include "platform/raster/Surface.h"

#include <cstdint>

namespace nimbolo {

// How a run of a transparent sprite's row is copied.
enum class TransparentRunKind : std::uint8_t {
    Copy,    // the mask is black: the result is the strip's pixel
    Combine, // anything else: (dest AND mask) OR strip
};

// Pixels outside the runs keep the destination as it is; the widest run of a
// row is its longest copy.
class TransparentRuns : public RowRuns<TransparentRunKind, TransparentRunKind::Copy> {
public:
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

private:
    // Plans `height` rows of `width` pixels; classify(y, kinds) fills row y's
    // kinds (a byte per pixel: 0 keep, 1 copy, 2 combine).
    template <typename Classify> void Plan(std::int32_t width, std::int32_t height, Classify&& classify);
};

} // namespace nimbolo
