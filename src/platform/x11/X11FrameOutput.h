// Copies frames from our bitmaps into an X window in one copy per frame:
// bitmaps made for the window live in MIT-SHM segments that the server reads
// in place; other pixels travel with a plain XPutImage.
#pragma once

#include "platform/raster/Bitmap.h"

#include <memory>

namespace nimbolo {

class X11Display;

class X11FrameOutput {
public:
    // Output to `window`, whose visual and depth decide the pixel format.
    // With `useSharedMemory` false, or when the server lacks MIT-SHM (a remote
    // display), every frame takes the plain path.
    X11FrameOutput(std::shared_ptr<X11Display> display, unsigned long window, bool useSharedMemory = true);
    ~X11FrameOutput();
    X11FrameOutput(const X11FrameOutput&) = delete;
    X11FrameOutput& operator=(const X11FrameOutput&) = delete;

    // A colour bitmap of width x height, cleared to black, in shared memory
    // attached to the server; absent when shared memory cannot serve. The
    // bitmap may outlive this output: it keeps the connection it needs.
    Bitmap CreateSharedBitmap(int width, int height);

    // Copies the width x height rectangle at (0, 0) of `pixels` (a colour
    // bitmap) to (0, 0) of the window, and returns once the server has read
    // it, so the pixels may change at once. False when nothing was sent.
    bool Put(const PixelBuffer& pixels, int width, int height);

    // Whether bitmaps for this window can live in shared memory.
    bool SharedMemoryAvailable() const;
    // Whether the last Put went through shared memory.
    bool LastPutShared() const { return lastPutShared_; }

private:
    struct Segments;
    struct Format;

    std::shared_ptr<X11Display> display_;
    unsigned long window_;
    std::shared_ptr<Segments> segments_;
    std::unique_ptr<Format> format_;
    bool lastPutShared_ = false;
};

} // namespace nimbolo
