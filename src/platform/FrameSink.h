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

class FrameSink {
public:
    virtual ~FrameSink() = default;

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
    // A bitmap for CreateBackBuffer.
    virtual Bitmap MakeBackBuffer(int width, int height) = 0;
    // Copies the parts of the width x height rectangle at (0, 0) of `pixels`
    // to the drawing area; true when something went out.
    virtual bool Show(const PixelBuffer& pixels, int width, int height,
                      const std::vector<FramePart>& parts) = 0;

private:
    FrameObserver observer_;
    Bitmap lastFrame_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    std::vector<FramePart> exposed_;
};

} // namespace nimbolo
