// The show loop. Its pace is set by the monotonic clock: after each frame the
// loop blocks in the platform's event wait until the idle phase is over, so
// it uses no CPU between frames and keeps its pace under any load.
#include "engine/ShowLoop.h"

#include "engine/CheckedMath.h"
#include "engine/RenderFrame.h"
#include "engine/ShowState.h"
#include "engine/UnseenWait.h"
#include "platform/SystemServices.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <functional>

namespace nimbolo {
namespace {

void RunLoop(ShowContext& show, FrameSink& frames, float rampDivisor, VisibilityWatch& watch,
             const std::function<bool()>& goOn) {
    double lateness = 0;
    while (goOn()) {
        if (!WaitUntilSeen(show, watch, goOn)) {
            continue;
        }
        AdvanceRamp(show, rampDivisor);
        SkipOnFailure([&] { RenderFrame(show, frames); });
        lateness = RunIdlePhase(show, lateness);
    }
}

} // namespace

void AdvanceRamp(ShowContext& show, float divisor) {
    ShowState& state = show.state;
    const float limit = static_cast<float>(state.WarpSpeed) / divisor;
    if (state.WarpRamp < limit) {
        SkipOnFailure([&] { state.WarpRamp = CheckedSingle(static_cast<double>(state.WarpRamp) * 2.0); });
    }
}

double IdlePhaseSeconds(std::int16_t warpSpeed) {
    return std::max(100 - std::int32_t{warpSpeed}, 0) / 1000.0;
}

double RunIdlePhase(ShowContext& show, double lateness) {
    ShowState& state = show.state;
    SystemServices& services = show.services;
    // The deadline is fixed once; events that arrive early wake the wait,
    // which then goes on to the same deadline.
    const double length = IdlePhaseSeconds(state.WarpSpeed);
    const double deadline = services.MonotonicSeconds() + std::max(length - std::max(lateness, 0.0), 0.0);
    double now = 0;
    do {
        SkipOnFailure([&] { services.WaitForEvents(deadline); });
        now = services.MonotonicSeconds();
        if (state.StopRequested) {
            return 0;
        }
    } while (now < deadline);
    // Only a phase's own length can be made up in the next one.
    return length > 0 ? std::min(now - deadline, length) : 0;
}

void RunShowLoop(ShowContext& show, FrameSink& frames, VisibilityWatch& watch) {
    RunLoop(show, frames, 100.0F, watch, [&] { return !show.state.StopRequested; });
}

void RunShowsLoop(const std::function<std::vector<ShowOnScreen>()>& shows, ShowContext& pacer,
                  VisibilityWatch& watch) {
    const std::function<bool()> goOn = [&] { return !pacer.state.StopRequested; };
    double lateness = 0;
    while (goOn()) {
        if (!WaitUntilSeen(pacer, watch, goOn)) {
            continue;
        }
        std::vector<ShowOnScreen> now;
        SkipOnFailure([&] { now = shows(); });
        if (now.empty()) {
            break;
        }
        for (const ShowOnScreen& one : now) {
            AdvanceRamp(*one.show, 100.0F);
            SkipOnFailure([&] { RenderFrame(*one.show, *one.frames); });
        }
        lateness = RunIdlePhase(pacer, lateness);
    }
}

void RunPreviewLoop(ShowContext& show, FrameSink& frames, WindowSystem& windows, VisibilityWatch& watch) {
    RunLoop(show, frames, 200.0F, watch, [&] {
        bool hostExists = false;
        SkipOnFailure([&] { hostExists = windows.IsWindow(show.state.PreviewParent); });
        return hostExists && !show.state.StopRequested;
    });
}

} // namespace nimbolo
