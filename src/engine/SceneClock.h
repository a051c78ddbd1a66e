// The scene clock: a show's scene advances in whole steps at the pace its
// speed sets, by the monotonic clock, whatever the display's refresh rate and
// however fast or busy the machine is. Frames show the scene as the clock
// has it when they are seen.
#pragma once

#include <cstdint>

namespace nimbolo {

// The rendering time a step's pace includes beside its idle phase. A constant,
// so that the pace is the same on every machine: 4 ms caps the top speed at
// 250 steps a second and gives the default (WarpSpeed 74) 33.3 steps a second.
inline constexpr double NominalFrameCost = 0.004;

// The most scene time one frame catches up: a frame later than this (a
// machine that was suspended, a stalled server) takes this many seconds of
// steps and resumes from there, rather than every step it missed.
inline constexpr double MaxCatchUpSeconds = 0.25;

// The idle phase of a step at this speed, in seconds: (100 - WarpSpeed) per
// cent of a tenth of a second, none above 100.
double IdlePhaseSeconds(std::int16_t warpSpeed);

// The period of one step: the idle phase plus NominalFrameCost.
double StepPeriod(std::int16_t warpSpeed);

// Where the scene is at a given time: the whole step it shows (1 for the
// show's first) and how far it is on the way to the next one, in [0, 1).
struct ScenePosition {
    std::int64_t step = 0;
    double fraction = 0;
};

// The steps of one show on the clock. Step 1 falls on the first time the
// clock is asked for; step n falls (n - 1) periods later.
class SceneClock {
public:
    bool Started() const { return started_; }
    double Period() const { return period_; }

    // Starts the clock at `time` with steps of `period` seconds.
    void Start(double time, double period);

    // The position at `time`, never behind the last position this returned
    // (a frame seen earlier than the last one shows the same place) and never
    // more than MaxCatchUpSeconds of steps ahead of it: beyond that, the clock
    // moves its origin forward and the scene resumes from there.
    ScenePosition At(double time);

    // When step `step` falls.
    double TimeOf(std::int64_t step) const;

    // After a pause (nobody could see the show): the scene resumes at `time`
    // from the position it had, without catching up the pause.
    void Resume(double time);

private:
    ScenePosition Raw(double time) const;

    bool started_ = false;
    double origin_ = 0;
    double period_ = 1;
    ScenePosition last_;
};

} // namespace nimbolo
