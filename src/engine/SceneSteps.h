// A show's steps on its clock, and the frames drawn from them. Each frame
// shows the scene as the clock has it at the time the frame will be seen:
// the steps due until then are taken first (each doubles the ramp and moves
// everything once), and with in-between frames every star and picture is
// drawn on its way from the step shown to the next one.
#pragma once

#include "engine/SceneBuffers.h"
#include "engine/SceneClock.h"

#include <cstdint>
#include <vector>

namespace nimbolo {

class FrameSink;
struct Settings;
struct ShowContext;

// What one step drew, and where each entry's draw lies in it.
struct StepDraws {
    std::vector<StarDraw> stars;
    std::vector<PictureDraw> pictures;
    // By entry index: the position of its draw in `stars` or `pictures`
    // (-1: none), as IndexEntries last found them.
    std::vector<std::int32_t> starAt;
    std::vector<std::int32_t> pictureAt;
};

// Finds where each entry's draw lies in `draws`.
void IndexEntries(StepDraws& draws);

struct SceneSteps {
    SceneClock Clock;
    // Steps taken since the scene was made; the first frame takes step 1.
    std::int64_t Taken = 0;
    // The step the last frame showed (0 before the first frame).
    std::int64_t Shown = 0;
    // With in-between frames, the scene runs one step ahead of what the
    // frames show: the draws of step Taken - 1 and of step Taken.
    StepDraws Current;
    StepDraws Next;
    // How often each star and picture has started anew (recycled or
    // respawned) so far, by index from 0.
    std::vector<std::uint32_t> StarLives;
    std::vector<std::uint32_t> PicLives;
};

// Doubles WarpRamp while it is below the limit (WarpSpeed / divisor, compared
// in 32-bit floats): once before every step.
void AdvanceRamp(ShowContext& show, float divisor);

// Whether frames show in-between positions: on unless SmoothMot is 0.
bool InBetweenFrames(const Settings& settings);

// Whether a frame seen at `time` shows something the last frame did not:
// always with in-between frames, else only when a new step falls due.
bool FrameDue(const ShowContext& show, double time, bool inBetween);
// When the next step falls due (the first frame: at once).
double NextStepTime(const ShowContext& show);

// Takes the steps due by `time` on the show's clock (the first call starts
// it), each after the ramp's doubling, then paints the frame and sends it to
// `frames`. With `inBetween`, every star and picture is drawn between its
// place in the step due and its place in the next.
void DrawSceneAt(ShowContext& show, FrameSink& frames, double time, float rampDivisor, bool inBetween);

// The draws of an in-between frame `fraction` of the way (0 to 1) from the
// step that drew `from` to the step that drew `to`: every draw of `from`
// moved by that share of the way its entry went, rounded to whole pixels;
// sizes, colours and the order stay as `from` has them. A draw whose entry
// is not in `to`, or started anew in between, stays where it is. `to` must
// have been indexed (IndexEntries).
void InBetweenDraws(const StepDraws& from, const StepDraws& to, double fraction, std::vector<StarDraw>& stars,
                    std::vector<PictureDraw>& pictures);

} // namespace nimbolo
