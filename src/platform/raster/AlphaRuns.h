// A see-through picture's copy worked out once. Most pixels of a picture with
// its own transparency are either fully see-through (never drawn) or opaque
// (copied as they are); only an edge between them needs blending. Planning
// the alpha plane's rows into runs lets each copy pass over the see-through
// pixels without reading them, copy the opaque ones straight and blend the
// rest, and tells the frame what a copy may change.
#pragma once

#include "platform/raster/AlphaBlend.h"
#include "platform/raster/RowRuns.h"

#include <cstdint>

namespace nimbolo {

// How a run of a see-through picture's row is copied.
enum class AlphaRunKind : std::uint8_t {
    Opaque, // every pixel opaque: the source is copied
    Blend,  // anything else: blended by its alpha
};

// The pixels outside the runs are fully see-through; the widest run of a row
// is its longest opaque one.
class AlphaRuns : public RowRuns<AlphaRunKind, AlphaRunKind::Opaque> {
public:
    // An empty plan: knows nothing, changes nothing.
    AlphaRuns() = default;
    // Plans the plane's rows; an empty plane gives an empty plan.
    explicit AlphaRuns(const AlphaPlane& plane);
};

// AlphaBlendCopy with the plan made from `alpha`: the same pixels, but only
// the planned runs are read and written. A plan of another size falls back to
// the copy without one.
bool AlphaBlendCopy(const PixelBuffer& destination, int destX, int destY, int width, int height,
                    const PixelBuffer& source, const AlphaPlane& alpha, int sourceX, int sourceY,
                    AlphaKind kind, const AlphaRuns& runs);

} // namespace nimbolo
