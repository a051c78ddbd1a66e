// A transparent sprite's copy worked out once. A picture flown over and over
// is mostly made of two kinds of pixel: those its mask blackens and its strip
// then fills (the copy needs only the strip), and those a white mask keeps
// over a black strip pixel (the copy changes nothing there). Planning the
// rows into runs lets each copy skip the untouched pixels and copy the
// opaque ones straight, reading the mask only where neither holds.
#pragma once

#include "platform/raster/Bitmap.h"
#include "platform/raster/RowRuns.h"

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
    // An empty plan: knows nothing, changes nothing.
    TransparentRuns() = default;

    // The plan of the `region` of a transparency mask made as monochrome key
    // bits, where a 1 bit is a white mask over a black strip pixel and a 0
    // bit a black mask: rows and columns counted from the region's corner.
    // Reads 1 bit per pixel; pixels of the region outside the bitmap are
    // left alone. An absent or colour bitmap gives an empty plan.
    static TransparentRuns FromKeyBits(const PixelBuffer& bits, const Rect& region);

private:
    // Plans `height` rows of `width` pixels; classify(y, kinds) fills row y's
    // kinds (a byte per pixel: 0 keep, 1 copy, 2 combine).
    template <typename Classify> void Plan(std::int32_t width, std::int32_t height, Classify&& classify);
};

} // namespace nimbolo
