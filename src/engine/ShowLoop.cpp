// The show loop. Frames go out at the pace of their drawing area: where the
// display says when a frame was shown, after that; elsewhere at most once a
// refresh. Each frame shows the scene as its clock has it then, so the show's
// speed is the same on every machine and display. Between frames the loop
// blocks in the platform's event wait, handling events as they arrive.
#include "engine/ShowLoop.h"

#include "common/RuntimeError.h"
#include "engine/ShowState.h"
#include "engine/UnseenWait.h"
#include "platform/FrameSink.h"
#include "platform/SystemServices.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <functional>

namespace nimbolo {
namespace {

constexpr float FullScreenRampDivisor = 100.0F;
constexpr float PreviewRampDivisor = 200.0F;

// The longest wait for events, so that the loop's tests (the preview's host)
// are asked now and then even while nothing happens.
constexpr double LongestWait = 0.5;
// The shortest: a wait that ends at once would spin.
constexpr double ShortestWait = 0.0005;

// Draws the show's next frame when its drawing area takes one and the frame
// would show something new. Returns when to look again at the latest.
double DrawIfDue(ShowContext& show, FrameSink& frames, double now, float rampDivisor) {
    const bool inBetween = InBetweenFrames(show.settings);
    const FramePace pace = frames.Pace(now);
    if (!pace.ready) {
        return pace.askAgainAt;
    }
    if (!FrameDue(show, pace.shownAt, inBetween)) {
        // Until the frame that would be seen at the next step.
        return NextStepTime(show) - (pace.shownAt - now);
    }
    SkipOnFailure([&] { DrawSceneAt(show, frames, pace.shownAt, rampDivisor, inBetween); });
    return frames.Pace(now).askAgainAt;
}

// Draws the shows while `goOn` holds, each at its drawing area's pace, and
// waits while nobody can see them; no shows end the loop.
void RunLoop(ShowContext& pacer, VisibilityWatch& watch, const std::function<bool()>& goOn,
             const std::function<std::vector<ShowOnScreen>()>& shows, float rampDivisor) {
    SystemServices& services = pacer.services;
    while (goOn()) {
        bool resume = false;
        if (!watch.CanBeSeen(services.MonotonicSeconds())) {
            if (!WaitUntilSeen(pacer, watch, goOn)) {
                continue;
            }
            resume = true;
        }
        std::vector<ShowOnScreen> onScreen;
        SkipOnFailure([&] { onScreen = shows(); });
        if (onScreen.empty()) {
            break;
        }
        const double now = services.MonotonicSeconds();
        double wake = now + LongestWait;
        for (const ShowOnScreen& one : onScreen) {
            SceneSteps& steps = one.show->steps;
            // The time nobody could see the show is not caught up.
            if (resume && steps.Clock.Started()) {
                steps.Clock.Resume(now);
            }
            wake = std::min(wake, DrawIfDue(*one.show, *one.frames, now, rampDivisor));
        }
        // At least one round of events after every pass, also when the next
        // frame is due at once.
        SkipOnFailure([&] { services.WaitForEvents(std::max(wake, now + ShortestWait)); });
    }
}

} // namespace

void RunShowLoop(ShowContext& show, FrameSink& frames, VisibilityWatch& watch) {
    RunLoop(
        show, watch, [&] { return !show.state.StopRequested; },
        [&] {
            return std::vector<ShowOnScreen>{{&show, &frames}};
        },
        FullScreenRampDivisor);
}

void RunShowsLoop(const std::function<std::vector<ShowOnScreen>()>& shows, ShowContext& pacer,
                  VisibilityWatch& watch) {
    RunLoop(
        pacer, watch, [&] { return !pacer.state.StopRequested; }, shows, FullScreenRampDivisor);
}

void RunPreviewLoop(ShowContext& show, FrameSink& frames, WindowSystem& windows, VisibilityWatch& watch) {
    RunLoop(
        show, watch,
        [&] {
            bool hostExists = false;
            SkipOnFailure([&] { hostExists = windows.IsWindow(show.state.PreviewParent); });
            return hostExists && !show.state.StopRequested;
        },
        [&] {
            return std::vector<ShowOnScreen>{{&show, &frames}};
        },
        PreviewRampDivisor);
}

} // namespace nimbolo
