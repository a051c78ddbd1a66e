// Where a show's finished frames go: the drawing area of a window, or memory.
// The engine composes each frame in a back buffer that the sink made, then
// hands it over whole or as the rectangles that changed; the sink keeps the
// last frame to repaint what a window uncovers.
#pragma once

#include "platform/raster/Bitmap.h"
#include "platform/raster/Rect.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace nimbolo {

// A rectangle of a frame; it lands at the same place of the drawing area.
using FramePart = Rect;

// The parts inside the width x height frame, clipped to it; parts left
// empty are dropped.
inline std::vector<FramePart> ClipFrameParts(const std::vector<FramePart>& parts, int width, int height) {
    std::vector<FramePart> inside;
    inside.reserve(parts.size());
    for (const FramePart& part : parts) {
        FramePart clipped;
        if (ClipToArea(part.x, part.y, part.Right(), part.Bottom(), width, height, clipped)) {
            inside.push_back(clipped);
        }
    }
    return inside;
}

// Told around every frame a sink puts, for measurements.
enum class FrameCopy { Starting, Done };
using FrameObserver = std::function<void(FrameCopy)>;

// When a drawing area takes its next frame. Times are on the monotonic clock
// of SystemServices::MonotonicSeconds.
struct FramePace {
    // A frame put now goes out; else the last one is still on its way.
    bool ready = true;
    // When a frame put now will be seen (its refresh).
    double shownAt = 0;
    // When to ask again at the latest.
    double askAgainAt = 0;
};

// The refresh rate a drawing area is taken to have when its display does not
// say.
inline constexpr double DefaultRefreshRate = 60.0;

class FrameSink {
public:
    virtual ~FrameSink() = default;

    // The pace at `now`, which the next frame put is taken to go out at. A
    // sink whose display does not tell when frames are seen takes one frame
    // per refresh interval at most, on average exactly that many while
    // frames keep coming.
    virtual FramePace Pace(double now);

    // A colour bitmap of width x height, cleared to black, to compose frames
    // in: one the sink shows without another copy where it can (memory the
    // display server reads), else an ordinary one. Absent when neither can be
    // had. A new back buffer ends the old last frame.
    Bitmap CreateBackBuffer(int width, int height);

    // Shows the `parts` of the width x height rectangle at (0, 0) of `frame`
    // (a colour bitmap) at the same places of the drawing area; each part is
    // clipped to that rectangle. The first frame after CreateBackBuffer goes
    // whole, whatever the parts. The frame becomes the last frame: the sink
    // shares its pixels (never a pointer into them) until the next one. An
    // absent frame shows nothing.
    void PutFrameParts(const Bitmap& frame, int width, int height, const std::vector<FramePart>& parts);
    // The whole width x height rectangle.
    void PutFrame(const Bitmap& frame, int width, int height) {
        PutFrameParts(frame, width, height, {{0, 0, width, height}});
    }

    // Puts the whole last frame again; false when there is none or nothing
    // went out.
    bool PutLastFrame();
    // One rectangle of a series that the drawing area lost (an Expose): kept
    // until the series' last one (`seriesEnds`), which puts every kept
    // rectangle from the last frame. True when that put went out.
    bool Exposed(const FramePart& part, bool seriesEnds);

    void SetFrameObserver(FrameObserver observer) { observer_ = std::move(observer); }

protected:
    // What a copy to the drawing area is: a new frame, or a repaint of what
    // the last one showed.
    enum class Copy { Frame, Repaint };

    // A bitmap for CreateBackBuffer.
    virtual Bitmap MakeBackBuffer(int width, int height) = 0;
    // Copies the `parts` of `pixels` (a colour bitmap) to the same places of
    // the drawing area; the parts lie inside the bitmap and are never empty.
    // True when something went out.
    virtual bool Show(const PixelBuffer& pixels, const std::vector<FramePart>& parts, Copy copy) = 0;
    // The time between two refreshes of the drawing area, in seconds.
    virtual double RefreshInterval() const { return 1.0 / DefaultRefreshRate; }

private:
    // The parts inside the width x height rectangle of `pixels` at (0, 0),
    // then shown; false when none is left.
    bool ShowClipped(const PixelBuffer& pixels, int width, int height, const std::vector<FramePart>& parts,
                     Copy copy);

    FrameObserver observer_;
    Bitmap lastFrame_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    std::vector<FramePart> exposed_;
    // The time the last Pace was asked for, and the refresh slot of the last
    // frame put.
    double asked_ = 0;
    double lastSlot_ = 0;
    bool anySlot_ = false;
};

} // namespace nimbolo
