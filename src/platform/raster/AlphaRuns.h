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
    // Plans the `region` of the plane: rows and columns counted from the
    // region's corner, pixels outside the plane left alone. An empty plane
    // gives an empty plan.
    AlphaRuns(const AlphaPlane& plane, const Rect& region);
};

} // namespace nimbolo
