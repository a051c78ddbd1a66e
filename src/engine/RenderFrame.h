// The frame renderer: advances the scene by one frame in the stock or the
// enhanced motion model, composes it in the back buffer from the prepared
// sprites, and hands it to the frame sink.
#pragma once

#include "engine/DepthOrder.h"
#include "engine/ShowContext.h"

#include <cstdint>
#include <optional>

namespace nimbolo {

class FrameSink;

// Moves, recycles and draws the stars and pictures of one frame into the
// BackBuffer, without sending it anywhere. Needs InitScene and PrepareSprites
// to have run; every failing step is skipped.
void ComposeFrame(ShowContext& show);

// ComposeFrame, then the BackBuffer to the sink: the whole of it when the last
// frame's drawing is unknown (the first frame of a show), after that only the
// rectangles that the last frame and this one drew.
void RenderFrame(ShowContext& show, FrameSink& frames);

// The two halves of a frame. MoveScene takes one step of the scene and
// records what it draws in the show's work lists (StarDraws, PictureDraws);
// PaintFrame paints what the work lists hold into the BackBuffer and sends
// it to the sink as RenderFrame does.
void MoveScene(ShowContext& show);
void PaintFrame(ShowContext& show, FrameSink& frames);

// The highest size level prepared for this show: 48 for an image, UserFntSz
// for the message, halved in preview mode, always within 1 to 48.
std::int16_t TopSizeLevel(const ShowContext& show);

// The size level of a picture at the given depth, before the clamp to the top
// level: round(depth * SizeLevels / 15); empty when it does not fit 16 bits.
std::optional<std::int16_t> SizeLevelForDepth(float depth, std::int16_t sizeLevels);

} // namespace nimbolo
