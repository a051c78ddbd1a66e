// The show loop: the start-up ramp before every frame, the frame, and a
// counted number of idle rounds in which window events run, until a stop is
// requested or the preview's host window is gone.
#pragma once

#include "engine/ShowContext.h"

namespace nimbolo {

class FrameTarget;
class WindowSystem;

// The full-screen variant, run from the show window's first activation. The
// caller clears StopRequested right before. Ramp limit WarpSpeed / 100.
void RunShowLoop(ShowContext& show, FrameTarget& target);

// The preview variant, run at the end of the preview window's load: it goes on
// while IsWindow(PreviewParent) holds and no stop is requested. Ramp limit
// WarpSpeed / 200.
void RunPreviewLoop(ShowContext& show, FrameTarget& target, WindowSystem& windows);

// Doubles WarpRamp while it is below the limit (WarpSpeed / divisor, compared
// in 32-bit floats).
void AdvanceRamp(ShowContext& show, float divisor);

// The idle rounds after one frame: FrameDelayLoops + 1 rounds of processing
// pending events (at least one, also for a negative count), left at once when
// a handler has set StopRequested.
void RunIdleRounds(ShowContext& show);

} // namespace nimbolo
