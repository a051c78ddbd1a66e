// The show loop: the start-up ramp before every frame, the frame, and an idle
// phase of fixed length in which window events run, until a stop is requested
// or the preview's host window is gone.
#pragma once

#include "engine/ShowContext.h"
#include "platform/ShowVisibility.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace nimbolo {

class FrameSink;
class WindowSystem;

// The full-screen variant, run from the show window's first activation. The
// caller clears StopRequested right before. Ramp limit WarpSpeed / 100.
// While `watch` says nobody can see the window, no frame is composed: the
// loop waits for events (WaitUntilSeen) and draws again once it can be seen.
void RunShowLoop(ShowContext& show, FrameSink& frames, VisibilityWatch& watch = AlwaysSeen());

// One show of several drawn side by side (one per monitor) and where its
// frames go.
struct ShowOnScreen {
    ShowContext* show = nullptr;
    FrameSink* frames = nullptr;
};

// The full-screen variant over several shows: each frame, every show's ramp
// and frame in turn, then one idle phase, paced and stopped by the first
// show's state. `shows` is asked at the top of every frame, so that a caller
// may lay the shows out anew (monitors added, removed or resized); no shows
// end the loop.
void RunShowsLoop(const std::function<std::vector<ShowOnScreen>()>& shows, ShowContext& pacer,
                  VisibilityWatch& watch);

// The preview variant, run at the end of the preview window's load: it goes on
// while IsWindow(PreviewParent) holds and no stop is requested. Ramp limit
// WarpSpeed / 200.
void RunPreviewLoop(ShowContext& show, FrameSink& frames, WindowSystem& windows,
                    VisibilityWatch& watch = AlwaysSeen());

// Doubles WarpRamp while it is below the limit (WarpSpeed / divisor, compared
// in 32-bit floats).
void AdvanceRamp(ShowContext& show, float divisor);

// The length of the idle phase after a frame at this speed, in seconds:
// (100 - WarpSpeed) per cent of a tenth of a second, none above 100.
double IdlePhaseSeconds(std::int16_t warpSpeed);

// The idle phase after one frame: waits on the monotonic clock for
// IdlePhaseSeconds less `lateness` (how late the last phase ended, never
// below an empty phase), dispatching events as they arrive, so that a busy
// machine's late wake-ups do not slow the pace. At least one round of events
// runs, also for an empty phase; the phase ends at once when a handler has
// set StopRequested. Returns how late this phase ended (0 when stopped).
double RunIdlePhase(ShowContext& show, double lateness = 0);

} // namespace nimbolo
