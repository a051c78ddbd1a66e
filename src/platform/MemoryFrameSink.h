// A frame sink in memory: the drawing area is a bitmap of our own that the
// frames' parts land in, as they would in a window. For tests and tools that
// run a show without a display.
#pragma once

#include "platform/FrameSink.h"

#include <cstdint>
#include <vector>

namespace nimbolo {

class MemoryFrameSink final : public FrameSink {
public:
    // A drawing area of width x height filled with `fill`, which a frame
    // covers only where it puts something.
    MemoryFrameSink(int width, int height, Xrgb fill = 0);

    // What the drawing area shows.
    const PixelBuffer& Screen() const { return screen_.Pixels(); }
    // Copies shown so far (frames and repaints), and how many of them went as
    // parts.
    int Frames() const { return frames_; }
    int PartFrames() const { return partFrames_; }
    // The parts of the last copy, clipped to it, and every part's pixels
    // added up over all copies.
    const std::vector<FramePart>& LastParts() const { return lastParts_; }
    std::int64_t SentPixels() const { return sentPixels_; }
    // The size of the last copy.
    int LastWidth() const { return lastWidth_; }
    int LastHeight() const { return lastHeight_; }

protected:
    Bitmap MakeBackBuffer(int width, int height) override;
    // Copies the parts, clipped to the frame and the screen, onto the screen.
    bool Show(const PixelBuffer& pixels, int width, int height, const std::vector<FramePart>& parts) override;

private:
    Bitmap screen_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    int frames_ = 0;
    int partFrames_ = 0;
    std::int64_t sentPixels_ = 0;
    std::vector<FramePart> lastParts_;
};

} // namespace nimbolo
