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
    // covers only where it puts something, refreshed `refreshRate` times a
    // second.
    MemoryFrameSink(int width, int height, Xrgb fill = 0, double refreshRate = DefaultRefreshRate);

    // What the drawing area shows.
    const PixelBuffer& Screen() const { return screen_.Pixels(); }
    // Copies shown so far (frames and repaints).
    int Frames() const { return frames_; }

protected:
    Bitmap MakeBackBuffer(int width, int height) override;
    // Copies the parts onto the screen, as far as the screen reaches.
    bool Show(const PixelBuffer& pixels, const std::vector<FramePart>& parts, Copy copy) override;
    double RefreshInterval() const override { return 1.0 / refreshRate_; }

private:
    Bitmap screen_;
    double refreshRate_;
    int frames_ = 0;
};

} // namespace nimbolo
