// The show loop. Its pace is set by the monotonic clock: after each frame the
// loop blocks in the platform's event wait until the idle phase is over, so
// it uses no CPU between frames and keeps its pace under any load.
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
        RunIdlePhase(show);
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

void RunIdlePhase(ShowContext& show) {
    ShowState& state = show.state;
    SystemServices& services = show.services;
    // The deadline is fixed once; events that arrive early wake the wait,
    // which then goes on to the same deadline.
    const double deadline = services.MonotonicSeconds() + IdlePhaseSeconds(state.WarpSpeed);
    do {
        SkipOnFailure([&] { services.WaitForEvents(deadline); });
        if (state.StopRequested) {
            break;
        }
    } while (services.MonotonicSeconds() < deadline);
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
