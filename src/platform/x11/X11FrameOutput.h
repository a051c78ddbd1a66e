// Frames into an X window. Where the server has the Present extension, each
// frame's changed parts go out at the next refresh of the window's monitor,
// straight from the MIT-SHM segment the frame was composed in, and the
// server tells when they were shown: one frame per refresh at most, never
// torn. Without Present, frames are put at once from the shared segment
// (or with a plain XPutImage), at most once per refresh of the monitor.
#pragma once

#include "platform/FrameSink.h"
#include "platform/raster/Bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace nimbolo {

class X11Display;
class X11EventPump;

// The best way to the window an output may take; it falls back from there
// to what the server offers.
enum class FramePath {
    // Present, from shared memory.
    Present,
    // Shared memory put at once.
    SharedMemory,
    // XPutImage of our own memory.
    Plain,
};

class X11FrameOutput final : public FrameSink {
public:
    // Output to `window`, whose visual and depth decide the pixel format.
    // With a `pump`, the events that the output's reading of the connection
    // brings in are dispatched later.
    X11FrameOutput(std::shared_ptr<X11Display> display, unsigned long window, X11EventPump* pump = nullptr,
                   FramePath best = FramePath::Present);
    ~X11FrameOutput() override;
    X11FrameOutput(const X11FrameOutput&) = delete;
    X11FrameOutput& operator=(const X11FrameOutput&) = delete;

    // The window is gone (destroyed by its owner): nothing is put any more.
    void WindowGone();

    // With Present: ready once the last frame has been shown, and a frame
    // put then is seen at the next refresh. Otherwise one frame per refresh
    // interval of the window's monitor.
    FramePace Pace(double now) override;

    // The way the next frame goes.
    FramePath Path() const;

protected:
    // Back buffers in shared memory where the server has it.
    Bitmap MakeBackBuffer(int width, int height) override;
    bool Show(const PixelBuffer& pixels, const std::vector<FramePart>& parts, Copy copy) override;
    double RefreshInterval() const override;

private:
    struct Segments;
    struct Format;
    struct Presenter;

    // A colour bitmap of width x height, cleared to black, in shared memory
    // attached to the server (with a pixmap over it for Present); absent
    // when shared memory cannot serve. The bitmap may outlive this output:
    // it keeps the connection it needs.
    Bitmap CreateSharedBitmap(int width, int height);
    // The ways to the window, for parts already clipped to the frame: at
    // the next refresh through Present, at once from the shared segment the
    // pixels lie in (packed into its staging area where that helps),
    // straight from our memory, or converted into another TrueColor layout.
    bool PresentParts(const PixelBuffer& pixels, const std::vector<FramePart>& parts);
    bool PutFromSegment(const PixelBuffer& pixels, const std::vector<FramePart>& parts);
    bool PutDirect(const PixelBuffer& pixels, const std::vector<FramePart>& parts);
    bool PutConverted(const PixelBuffer& pixels, const std::vector<FramePart>& parts);
    // The window's monitor rate, asked again now.
    void MeasureRefresh();
    // Present for this window where the server has it and XFixes regions,
    // and shared-memory pixmaps; the presenter is left empty otherwise.
    void StartPresenting();
    void StopPresenting();
    // The completion events that have come in.
    void ReadPresentEvents(double now);
    void Completed(std::uint32_t serial, std::uint64_t msc, double shown);
    // The first refresh after `now` that a frame can be shown at.
    void Aim(double now);

    std::shared_ptr<X11Display> display_;
    unsigned long window_;
    X11EventPump* pump_;
    std::shared_ptr<Segments> segments_;
    std::unique_ptr<Format> format_;
    std::unique_ptr<Presenter> presenter_;
    double refreshInterval_ = 1.0 / DefaultRefreshRate;
    bool windowGone_ = false;
};

} // namespace nimbolo
