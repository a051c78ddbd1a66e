// What every frame sink does alike: the clip to the frame, the first frame
// sent whole, the last frame and the Expose series, the pace of a display
// that does not say when frames are seen, and the frame observer.
#include "platform/FrameSink.h"

#include <algorithm>

namespace nimbolo {

Bitmap FrameSink::CreateBackBuffer(int width, int height) {
    lastFrame_ = Bitmap{};
    return MakeBackBuffer(width, height);
}

FramePace FrameSink::Pace(double now) {
    asked_ = now;
    const double next = lastSlot_ + RefreshInterval();
    if (anySlot_ && now < next) {
        return {false, next, next};
    }
    return {true, now, now};
}

bool FrameSink::ShowClipped(const PixelBuffer& pixels, int width, int height,
                            const std::vector<FramePart>& parts, Copy copy) {
    if (pixels.IsEmpty() || pixels.format != PixelFormat::Xrgb32) {
        return false;
    }
    const std::vector<FramePart> inside =
        ClipFrameParts(parts, std::min(width, pixels.width), std::min(height, pixels.height));
    return !inside.empty() && Show(pixels, inside, copy);
}

void FrameSink::PutFrameParts(const Bitmap& frame, int width, int height,
                              const std::vector<FramePart>& parts) {
    if (observer_) {
        observer_(FrameCopy::Starting);
    }
    // The slot of this frame: the refresh after the last frame's, or now
    // when that has passed by more than a refresh.
    const double next = lastSlot_ + RefreshInterval();
    lastSlot_ = anySlot_ && asked_ < next + RefreshInterval() ? next : asked_;
    anySlot_ = true;
    // A second handle shares the pixels: they stay for repaints whatever the
    // show does with its own.
    // The first frame of a new back buffer goes whole: what the drawing
    // area showed before is not the show's.
    const bool first = lastFrame_.Pixels().IsEmpty();
    if (frame.Pixels().data != lastFrame_.Pixels().data) {
        lastFrame_ = frame ? frame.TopRows(frame.Height()) : Bitmap{};
    }
    lastWidth_ = width;
    lastHeight_ = height;
    ShowClipped(frame.Pixels(), width, height, first ? std::vector<FramePart>{{0, 0, width, height}} : parts,
                Copy::Frame);
    if (observer_) {
        observer_(FrameCopy::Done);
    }
}

bool FrameSink::PutLastFrame() {
    return ShowClipped(lastFrame_.Pixels(), lastWidth_, lastHeight_, {{0, 0, lastWidth_, lastHeight_}},
                       Copy::Repaint);
}

bool FrameSink::Exposed(const FramePart& part, bool seriesEnds) {
    exposed_.push_back(part);
    if (!seriesEnds) {
        return false;
    }
    const bool sent = ShowClipped(lastFrame_.Pixels(), lastWidth_, lastHeight_, exposed_, Copy::Repaint);
    exposed_.clear();
    return sent;
}

} // namespace nimbolo
