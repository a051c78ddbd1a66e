// The scene clock's arithmetic.
#include "engine/SceneClock.h"

#include <algorithm>
#include <cmath>

namespace nimbolo {

// WarpSpeed 74 gives (100 - 74) / 1000 = 0.026 s; speeds of 100 or more give 0.
double IdlePhaseSeconds(std::int16_t warpSpeed) {
    return std::max(100 - std::int32_t{warpSpeed}, 0) / 1000.0;
}

double StepPeriod(std::int16_t warpSpeed) {
    return IdlePhaseSeconds(warpSpeed) + NominalFrameCost;
}

// A period of zero or less falls back to NominalFrameCost, so Raw never divides by zero. last_
// starts at step 1 so the first At cannot go behind it.
void SceneClock::Start(double time, double period) {
    started_ = true;
    origin_ = time;
    period_ = period > 0 ? period : NominalFrameCost;
    last_ = {1, 0};
}

// A frame seen exactly at a step's time shows that step, whatever the last
// bit of the arithmetic says.
constexpr double StepTolerance = 1e-9;

// With a period of 0.03 s, a time 0.075 s after the origin gives elapsed 2.5, that is step 3 at
// fraction 0.5. A time before the origin, or a non-finite one, gives step 1.
ScenePosition SceneClock::Raw(double time) const {
    const double elapsed = (time - origin_) / period_ + StepTolerance;
    if (!std::isfinite(elapsed) || elapsed < 0) {
        return {1, 0};
    }
    const double whole = std::floor(elapsed);
    return {static_cast<std::int64_t>(whole) + 1, std::clamp(elapsed - whole, 0.0, 1.0)};
}

ScenePosition SceneClock::At(double time) {
    ScenePosition position = Raw(time);
    if (position.step < last_.step || (position.step == last_.step && position.fraction < last_.fraction)) {
        return last_;
    }
    // With a period of 0.03 s, most is ceil(8.33) = 9. A jump of 20 steps moves the origin 11
    // periods forward and shows step last + 9.
    const auto most = static_cast<std::int64_t>(std::max(1.0, std::ceil(MaxCatchUpSeconds / period_)));
    if (position.step - last_.step > most) {
        origin_ += static_cast<double>(position.step - last_.step - most) * period_;
        position.step = last_.step + most;
    }
    last_ = position;
    return position;
}

double SceneClock::TimeOf(std::int64_t step) const {
    return origin_ + static_cast<double>(step - 1) * period_;
}

void SceneClock::Resume(double time) {
    // Picks the origin so that Raw(time) gives last_ again. For step 5 at fraction 0.5 with a 0.03
    // s period, the origin becomes time - 0.135.
    origin_ = time - (static_cast<double>(last_.step - 1) + last_.fraction) * period_;
}

} // namespace nimbolo
