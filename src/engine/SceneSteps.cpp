// Steps on the scene clock, and frames between them.
#include "engine/SceneSteps.h"

#include "common/RuntimeError.h"
#include "engine/CheckedMath.h"
#include "engine/RenderFrame.h"
#include "engine/ShowContext.h"
#include "engine/ShowState.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace nimbolo {
namespace {

// An in-between shift beyond this many pixels is no motion anybody sees (an
// entry far outside the scene): it stays put.
constexpr double MaxShift = 1 << 20;

void TakeStep(ShowContext& show, float rampDivisor) {
    AdvanceRamp(show, rampDivisor);
    SkipOnFailure([&] { MoveScene(show); });
    ++show.steps.Taken;
}

// For each entry index, where its draw lies in `draws` (-1: none).
template <typename Draw> void IndexByEntry(const std::vector<Draw>& draws, std::vector<std::int32_t>& at) {
    at.clear();
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const std::int32_t index = draws[i].entry.index;
        if (index < 0) {
            continue;
        }
        const auto slot = static_cast<std::size_t>(index);
        if (slot >= at.size()) {
            at.resize(slot + 1, -1);
        }
        at[slot] = static_cast<std::int32_t>(i);
    }
}

// How far an in-between frame moves a draw of `entry` along one axis.
std::int32_t Shift(float from, float to, double fraction) {
    const double shift = RoundHalfEven(fraction * (static_cast<double>(to) - from));
    return std::isfinite(shift) && std::fabs(shift) <= MaxShift ? static_cast<std::int32_t>(shift) : 0;
}

std::int32_t Moved(std::int32_t coordinate, std::int32_t shift) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{coordinate} + shift,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The shift of a draw of `entry` towards its entry's draw in `to`, or none.
template <typename Draw>
std::pair<std::int32_t, std::int32_t> ShiftTowards(const DrawnEntry& entry, const std::vector<Draw>& to,
                                                   const std::vector<std::int32_t>& at, double fraction) {
    const auto slot = static_cast<std::size_t>(entry.index);
    if (entry.index < 0 || slot >= at.size() || at[slot] < 0) {
        return {0, 0};
    }
    const DrawnEntry& next = to[static_cast<std::size_t>(at[slot])].entry;
    if (next.life != entry.life) {
        return {0, 0};
    }
    return {Shift(entry.x, next.x, fraction), Shift(entry.y, next.y, fraction)};
}

// The draws of `from`, each moved by `move` its share of the way to its
// entry's draw in `to`, into `moved`.
template <typename Draw, typename Move>
void MoveDraws(const std::vector<Draw>& from, const std::vector<Draw>& to,
               const std::vector<std::int32_t>& at, double fraction, std::vector<Draw>& moved, Move move) {
    moved.clear();
    for (const Draw& draw : from) {
        const auto [dx, dy] = ShiftTowards(draw.entry, to, at, fraction);
        moved.push_back(draw);
        move(moved.back(), dx, dy);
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

bool InBetweenFrames(const Settings& settings) {
    return settings.SmoothMot != 0;
}

bool FrameDue(const ShowContext& show, double time, bool inBetween) {
    const SceneSteps& steps = show.steps;
    return inBetween || !steps.Clock.Started() || time >= steps.Clock.TimeOf(steps.Shown + 1);
}

double NextStepTime(const ShowContext& show) {
    const SceneSteps& steps = show.steps;
    return steps.Clock.Started() ? steps.Clock.TimeOf(steps.Shown + 1)
                                 : -std::numeric_limits<double>::infinity();
}

void DrawSceneAt(ShowContext& show, FrameSink& frames, double time, float rampDivisor, bool inBetween) {
    SceneSteps& steps = show.steps;
    if (!steps.Clock.Started()) {
        steps.Clock.Start(time, StepPeriod(show.state.WarpSpeed));
    }
    const ScenePosition position = steps.Clock.At(time);
    SceneBuffers& buffers = show.buffers;
    if (inBetween) {
        // The step shown and the one after it; each new step's draws come
        // out of the work lists. Only the last step's draws are looked up
        // by entry, so they are indexed once, after a catch-up of several.
        const std::int64_t before = steps.Taken;
        while (steps.Taken < position.step + 1) {
            TakeStep(show, rampDivisor);
            std::swap(steps.Current, steps.Next);
            std::swap(steps.Next.stars, buffers.StarDraws);
            std::swap(steps.Next.pictures, buffers.PictureDraws);
        }
        if (steps.Taken != before) {
            IndexEntries(steps.Next);
        }
        InBetweenDraws(steps.Current, steps.Next, position.fraction, buffers.StarDraws, buffers.PictureDraws);
    } else {
        while (steps.Taken < position.step) {
            TakeStep(show, rampDivisor);
        }
    }
    steps.Shown = position.step;
    PaintFrame(show, frames);
}

void IndexEntries(StepDraws& draws) {
    IndexByEntry(draws.stars, draws.starAt);
    IndexByEntry(draws.pictures, draws.pictureAt);
}

void InBetweenDraws(const StepDraws& from, const StepDraws& to, double fraction, std::vector<StarDraw>& stars,
                    std::vector<PictureDraw>& pictures) {
    MoveDraws(from.stars, to.stars, to.starAt, fraction, stars,
              [](StarDraw& star, std::int32_t dx, std::int32_t dy) {
                  star.x1 = Moved(star.x1, dx);
                  star.x2 = Moved(star.x2, dx);
                  star.y1 = Moved(star.y1, dy);
                  star.y2 = Moved(star.y2, dy);
              });
    MoveDraws(from.pictures, to.pictures, to.pictureAt, fraction, pictures,
              [](PictureDraw& picture, std::int32_t dx, std::int32_t dy) {
                  picture.x = Moved(picture.x, dx);
                  picture.y = Moved(picture.y, dy);
              });
}

} // namespace nimbolo
