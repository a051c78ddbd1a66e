// The show inside a window that a screen-saver host owns: the full-screen
// show's sizes and ramp at the host window's size, prepared afresh whenever
// that window changes size, until the window goes or a stop comes. It takes
// no input and touches nothing of the window but its pixels.
#pragma once

#include "engine/ShowContext.h"
#include "engine/StartShow.h"
#include "platform/ShowVisibility.h"
#include "platform/raster/Colour.h"
#include "windows/FormDrawingArea.h"

#include <cstdint>

namespace nimbolo {

class FrameSink;
class HostedForm;
class PictureBox;

// What the hosted show asks of the window system, besides the drawing area
// (the host's window).
class HostedFormWindow : public FormDrawingArea {
public:
    virtual ~HostedFormWindow() = default;

    // From now on the window's size changes and its end go to `form`.
    virtual void Attach(HostedForm* form) = 0;
    // The host window's inside size in pixels; false when it is gone.
    virtual bool HostSize(std::int32_t& width, std::int32_t& height) = 0;
};

class HostedForm {
public:
    HostedForm(ShowContext& show, HostedFormWindow& window);

    // Scene and sprites at the host window's size, then the show loop; again
    // at the new size after every resize. Returns once the window is gone or
    // Stop was called. Failing steps are skipped.
    void Run();

    // The host window now measures width x height: when that differs from the
    // scene, the running frame ends the loop and the show is prepared anew.
    void HostConfigured(std::int32_t width, std::int32_t height);
    // The host window was destroyed: the show ends.
    void HostDestroyed();
    // Ends the show from outside.
    void Stop();

private:
    ShowContext& show_;
    HostedFormWindow& window_;
    bool stopping_ = false;
    bool resizePending_ = false;
};

// StartShow's windows for the hosted show: whichever window StartShow asks
// for, the show runs in the host's window.
class HostedSaverWindows final : public SaverWindows {
public:
    explicit HostedSaverWindows(HostedFormWindow& window) : window_(window) {}

    void RunShowWindow(ShowContext& show) override;
    void RunPreviewWindow(ShowContext& show) override;

private:
    HostedFormWindow& window_;
};

} // namespace nimbolo
