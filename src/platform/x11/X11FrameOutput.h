// Copies frames from our bitmaps into an X window, whole or only the parts
// that changed: bitmaps made for the window live in MIT-SHM segments that the
// server reads in place; other pixels travel with a plain XPutImage.
#pragma once

#include "platform/raster/Bitmap.h"
#include "platform/raster/Surface.h"

#include <memory>
#include <vector>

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

    // A rectangle of the frame, copied to the same place in the window.
    struct Part {
        int x;
        int y;
        int width;
        int height;
    };
    // Like Put, for the given parts of the width x height rectangle only (each
    // clipped to it), in one batch with one wait for the server. False when
    // nothing was sent.
    bool PutParts(const PixelBuffer& pixels, int width, int height, const std::vector<Part>& parts);
    // The same for any rectangles with x, y, width and height members.
    template <typename Rects>
    bool PutParts(const PixelBuffer& pixels, int width, int height, const Rects& rects) {
        std::vector<Part> parts;
        parts.reserve(rects.size());
        for (const auto& rect : rects) {
            parts.push_back({rect.x, rect.y, rect.width, rect.height});
        }
        return PutParts(pixels, width, height, parts);
    }

    // PutParts for the pixels `frame` shows, which become the window's last
    // frame: what an Expose uncovers is put again from it. The surface must
    // outlive its use here or be replaced by a later frame.
    template <typename Rects> bool PutFrame(const Surface& frame, int width, int height, const Rects& rects) {
        lastFrame_ = &frame;
        lastWidth_ = width;
        lastHeight_ = height;
        return PutParts(frame.Pixels(), width, height, rects);
    }
    // Puts the whole last frame again; false when there is none to put.
    bool PutLastFrame();

    // Whether bitmaps for this window can live in shared memory.
    bool SharedMemoryAvailable() const;
    // One event of an Expose series on the window: its rectangle is kept, and
    // the series' last event (`seriesEnds`) puts every kept rectangle from the
    // last frame (nothing when there is none, or when the window is not
    // `visible`). True when that put went out.
    bool Exposed(const Part& part, bool seriesEnds, bool visible);

    // Whether the last Put or PutParts went through shared memory.
    bool LastPutShared() const { return lastPutShared_; }

private:
    struct Segments;
    struct Format;

    std::shared_ptr<X11Display> display_;
    unsigned long window_;
    std::shared_ptr<Segments> segments_;
    std::unique_ptr<Format> format_;
    bool lastPutShared_ = false;
    std::vector<Part> exposed_;
    const Surface* lastFrame_ = nullptr;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

} // namespace nimbolo
