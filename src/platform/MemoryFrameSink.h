// A frame sink in memory: the drawing area is a bitmap of our own that the
// frames' parts land in, as they would in a window. For tests and tools that
// run a show without a display.
#pragma once

#include "platform/FrameSink.h"

#include <vector>

namespace nimbolo {

class MemoryFrameSink final : public FrameSink {
public:
    // A drawing area of width x height filled with `fill`, which a frame
    // covers only where it puts something.
    MemoryFrameSink(int width, int height, Xrgb fill = 0);

    // What the drawing area shows.
    const PixelBuffer& Screen() const { return screen_.Pixels(); }
    // Copies shown so far (frames and repaints).
    int Frames() const { return frames_; }

protected:
    Bitmap MakeBackBuffer(int width, int height) override;
    // Copies the parts, clipped to the frame and the screen, onto the screen.
    bool Show(const PixelBuffer& pixels, int width, int height, const std::vector<FramePart>& parts) override;

private:
    Bitmap screen_;
    int frames_ = 0;
};

} // namespace nimbolo
