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

// Draws frames while `goOn` holds, pacing them by `pacer`'s clock and
// waiting while nobody can see them; `frame` draws one and says whether
// there is anything left to draw.
void RunLoop(ShowContext& pacer, VisibilityWatch& watch, const std::function<bool()>& goOn,
             const std::function<bool()>& frame) {
    double lateness = 0;
    while (goOn()) {
        if (!WaitUntilSeen(pacer, watch, goOn)) {
            continue;
        }
        if (!frame()) {
            break;
        }
        lateness = RunIdlePhase(pacer, lateness);
    }
}

void DrawFrame(ShowContext& show, FrameSink& frames, float rampDivisor) {
    AdvanceRamp(show, rampDivisor);
    SkipOnFailure([&] { RenderFrame(show, frames); });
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
    RunLoop(
        show, watch, [&] { return !show.state.StopRequested; },
        [&] {
            DrawFrame(show, frames, 100.0F);
            return true;
        });
}

void RunShowsLoop(const std::function<std::vector<ShowOnScreen>()>& shows, ShowContext& pacer,
                  VisibilityWatch& watch) {
    RunLoop(
        pacer, watch, [&] { return !pacer.state.StopRequested; },
        [&] {
            std::vector<ShowOnScreen> now;
            SkipOnFailure([&] { now = shows(); });
            for (const ShowOnScreen& one : now) {
                DrawFrame(*one.show, *one.frames, 100.0F);
            }
            return !now.empty();
        });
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
            DrawFrame(show, frames, 200.0F);
            return true;
        });
}

} // namespace nimbolo
