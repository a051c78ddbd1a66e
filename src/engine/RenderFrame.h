// The frame renderer: advances the scene by one frame in the stock or the
// enhanced motion model, composes it in the back buffer from the prepared
// sprites, and copies it to the window.
#pragma once

#include "engine/DirtyRegion.h"
#include "engine/ShowContext.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nimbolo {

class Surface;
struct PicRecord;

// Where finished frames go: the drawing area of a saver window.
class FrameTarget {
public:
    virtual ~FrameTarget() = default;
    // The surface of the drawing area; each frame is copied to its (0, 0).
    virtual Surface& WindowSurface() = 0;
    // Makes what was copied into WindowSurface visible (for example, puts the
    // shared-memory image to the X window).
    virtual void Present() = 0;
    // Copies the width x height frame at (0, 0) of `frame` to (0, 0) of the
    // drawing area. By default a copy into WindowSurface() followed by
    // Present(); a window that can show the frame's own pixels (a back buffer
    // in memory shared with the X server) overrides it to copy only once.
    virtual void CopyFrame(const Surface& frame, std::int32_t width, std::int32_t height);
    // Copies only the `changed` rectangles (inside width x height, without
    // overlaps) of the frame to the same places of the drawing area; the rest
    // of the area shows what the frame holds there already. By default the
    // whole frame goes, through CopyFrame.
    virtual void CopyFrameParts(const Surface& frame, std::int32_t width, std::int32_t height,
                                const std::vector<DirtyRegion::Rect>& changed);
};

// Moves, recycles and draws the stars and pictures of one frame into the
// BackBuffer, without copying it anywhere. Needs InitScene and PrepareSprites
// to have run; every failing step is skipped.
void ComposeFrame(ShowContext& show);

// ComposeFrame, then the copy of the BackBuffer to the target: the whole of it
// when the last frame's drawing is unknown (the first frame of a show), after
// that only what the last frame and this one drew (CopyFrameParts).
void RenderFrame(ShowContext& show, FrameTarget& target);

// Orders the picture numbers (1-based indexes into `pics`) by ascending Depth
// in n log n, keeping the given order among equal depths: the order pairwise
// exchanges of neighbours with the greater depth first would give.
void SortByDepth(std::vector<std::int16_t>& order, const std::vector<PicRecord>& pics);

// The highest size level prepared for this show: 48 for an image, UserFntSz
// for the message, halved in preview mode, always within 1 to 48.
std::int16_t TopSizeLevel(const ShowContext& show);

// The size level of a picture at the given depth, before the clamp to the top
// level: round(depth * SizeLevels / 15); empty when it does not fit 16 bits.
std::optional<std::int16_t> SizeLevelForDepth(float depth, std::int16_t sizeLevels);

} // namespace nimbolo
