// What every frame sink does alike: the frame observer, the last frame and
// the Expose series.
#include "platform/FrameSink.h"

namespace nimbolo {

Bitmap FrameSink::CreateBackBuffer(int width, int height) {
    lastFrame_ = Bitmap{};
    return MakeBackBuffer(width, height);
}

void FrameSink::PutFrameParts(const Bitmap& frame, int width, int height,
                              const std::vector<FramePart>& parts) {
    if (observer_) {
        observer_(FrameCopy::Starting);
    }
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
    Show(frame.Pixels(), width, height, first ? std::vector<FramePart>{{0, 0, width, height}} : parts);
    if (observer_) {
        observer_(FrameCopy::Done);
    }
}

bool FrameSink::PutLastFrame() {
    return !lastFrame_.Pixels().IsEmpty() &&
           Show(lastFrame_.Pixels(), lastWidth_, lastHeight_, {{0, 0, lastWidth_, lastHeight_}});
}

bool FrameSink::Exposed(const FramePart& part, bool seriesEnds) {
    exposed_.push_back(part);
    if (!seriesEnds) {
        return false;
    }
    const bool sent =
        !lastFrame_.Pixels().IsEmpty() && Show(lastFrame_.Pixels(), lastWidth_, lastHeight_, exposed_);
    exposed_.clear();
    return sent;
}

} // namespace nimbolo
