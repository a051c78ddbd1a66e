// The show loop: frames at the pace of the drawing area (one per refresh of
// its monitor at most), each showing the scene as its clock has it when the
// frame is seen, and window events in between, until a stop is requested or
// the preview's host window is gone.
#pragma once

#include "engine/SceneClock.h"
#include "engine/SceneSteps.h"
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
// loop waits for events (WaitUntilSeen) and the scene resumes, where it was,
// once it can be seen.
void RunShowLoop(ShowContext& show, FrameSink& frames, VisibilityWatch& watch = AlwaysSeen());

// One show of several drawn side by side (one per monitor) and where its
// frames go.
struct ShowOnScreen {
    ShowContext* show = nullptr;
    FrameSink* frames = nullptr;
};

// The full-screen variant over several shows: each show draws at the pace of
// its own drawing area, stopped by the first show's state. `shows` is asked
// on every round, so that a caller may lay the shows out anew (monitors
// added, removed or resized); no shows end the loop.
void RunShowsLoop(const std::function<std::vector<ShowOnScreen>()>& shows, ShowContext& pacer,
                  VisibilityWatch& watch);

// The preview variant, run at the end of the preview window's load: it goes on
// while IsWindow(PreviewParent) holds and no stop is requested. Ramp limit
// WarpSpeed / 200.
void RunPreviewLoop(ShowContext& show, FrameSink& frames, WindowSystem& windows,
                    VisibilityWatch& watch = AlwaysSeen());

} // namespace nimbolo
