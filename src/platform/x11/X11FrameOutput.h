// Frames into an X window, whole or only the parts that changed: bitmaps made
// for the window live in MIT-SHM segments that the server reads in place;
// other pixels travel with a plain XPutImage.
#pragma once

#include "platform/FrameSink.h"
#include "platform/raster/Bitmap.h"

#include <memory>
#include <vector>

namespace nimbolo {

class X11Display;
class X11EventPump;

class X11FrameOutput final : public FrameSink {
public:
    using Part = FramePart;

    // Output to `window`, whose visual and depth decide the pixel format.
    // With `useSharedMemory` false, or when the server lacks MIT-SHM (a remote
    // display), every frame takes the plain path. With a `pump`, the events
    // that a put's wait for the server read in are dispatched later.
    X11FrameOutput(std::shared_ptr<X11Display> display, unsigned long window, bool useSharedMemory = true,
                   X11EventPump* pump = nullptr);
    ~X11FrameOutput() override;
    X11FrameOutput(const X11FrameOutput&) = delete;
    X11FrameOutput& operator=(const X11FrameOutput&) = delete;

    // The window is gone (destroyed by its owner): nothing is put any more.
    void WindowGone() { windowGone_ = true; }

    // A colour bitmap of width x height, cleared to black, in shared memory
    // attached to the server; absent when shared memory cannot serve. The
    // bitmap may outlive this output: it keeps the connection it needs.
    Bitmap CreateSharedBitmap(int width, int height);

    // Copies the width x height rectangle at (0, 0) of `pixels` (a colour
    // bitmap) to (0, 0) of the window, and returns once the server has read
    // it, so the pixels may change at once. False when nothing was sent.
    bool Put(const PixelBuffer& pixels, int width, int height);
    // Like Put, for the given parts of the width x height rectangle only (each
    // clipped to it), in one batch with one wait for the server. False when
    // nothing was sent.
    bool PutParts(const PixelBuffer& pixels, int width, int height, const std::vector<Part>& parts);

    // Whether bitmaps for this window can live in shared memory.
    bool SharedMemoryAvailable() const;
    // Whether the last Put or PutParts went through shared memory.
    bool LastPutShared() const { return lastPutShared_; }

protected:
    // FrameSink: back buffers in shared memory where the server has it.
    Bitmap MakeBackBuffer(int width, int height) override;
    bool Show(const PixelBuffer& pixels, int width, int height, const std::vector<FramePart>& parts) override;

private:
    struct Segments;
    struct Format;

    // The three ways to the window, for parts already clipped to the frame:
    // from the shared segment the pixels lie in (packed into its staging area
    // where that helps), straight from our memory, or converted into another
    // TrueColor layout.
    bool PutFromSegment(const PixelBuffer& pixels, const std::vector<Part>& inside);
    bool PutDirect(const PixelBuffer& pixels, int width, int height, const std::vector<Part>& inside);
    bool PutConverted(const PixelBuffer& pixels, const std::vector<Part>& inside);

    std::shared_ptr<X11Display> display_;
    unsigned long window_;
    X11EventPump* pump_;
    std::shared_ptr<Segments> segments_;
    std::unique_ptr<Format> format_;
    bool lastPutShared_ = false;
    bool windowGone_ = false;
};

} // namespace nimbolo
