// The show loop. Its pace is a count of idle rounds, each one pass through the
// window system's pending events, calibrated at start-up against the clock;
// it never sleeps and uses no timer.
#include "engine/ShowLoop.h"

#include "engine/CheckedMath.h"
#include "engine/RenderFrame.h"
#include "engine/ShowState.h"
#include "platform/SystemServices.h"
#include "platform/WindowSystem.h"

#include <algorithm>

namespace nimbolo {
namespace {

template <typename Test>
void RunLoop(ShowContext& show, FrameTarget& target, float rampDivisor, Test&& goOn) {
    while (goOn()) {
        AdvanceRamp(show, rampDivisor);
        SkipOnFailure([&] { RenderFrame(show, target); });
        RunIdleRounds(show);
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

void RunIdleRounds(ShowContext& show) {
    ShowState& state = show.state;
    // The bound is read once; a negative count (a speed above 100 from a
    // hand-edited file) still lets events run once after every frame.
    const std::int64_t last = std::max<std::int64_t>(state.FrameDelayLoops, 0);
    for (std::int64_t round = 0; round <= last; ++round) {
        SkipOnFailure([&] { show.services.ProcessPendingEvents(); });
        if (state.StopRequested) {
            break;
        }
    }
}

void RunShowLoop(ShowContext& show, FrameTarget& target) {
    RunLoop(show, target, 100.0F, [&] { return !show.state.StopRequested; });
}

void RunPreviewLoop(ShowContext& show, FrameTarget& target, WindowSystem& windows) {
    RunLoop(show, target, 200.0F, [&] {
        bool hostExists = false;
        SkipOnFailure([&] { hostExists = windows.IsWindow(show.state.PreviewParent); });
        return hostExists && !show.state.StopRequested;
    });
}

} // namespace nimbolo
