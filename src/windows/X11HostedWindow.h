// The hosted show's window over Xlib: a window of another client (or the
// root window) that we only draw into and watch for size changes and its
// end. We create no window, select no input events on it and leave its
// attributes, focus, stacking and cursor alone.
#pragma once

#include "windows/HostedForm.h"
#include "windows/X11DrawingArea.h"

#include <memory>
#include <vector>

union _XEvent;

namespace nimbolo {

class X11Display;
class X11EventPump;

class X11HostedWindow final : public HostedFormWindow {
public:
    // Watches and draws into `host`; nullptr when no such window exists.
    static std::unique_ptr<X11HostedWindow> Open(std::shared_ptr<X11Display> display, X11EventPump& pump,
                                                 unsigned long host);
    ~X11HostedWindow() override;
    X11HostedWindow(const X11HostedWindow&) = delete;
    X11HostedWindow& operator=(const X11HostedWindow&) = delete;

    // HostedFormWindow
    void Attach(HostedForm* form) override { form_ = form; }
    bool HostSize(std::int32_t& width, std::int32_t& height) override;

    // FormDrawingArea: the host's window. Unmapped, covered or with the
    // display asleep, it shows nothing: the show waits.
    PictureBox& picName() override { return area_.WorkSurface(); }
    FrameSink& DrawingTarget() override { return *output_; }
    VisibilityWatch& Visibility() override { return area_.Visibility(); }

private:
    X11HostedWindow(std::shared_ptr<X11Display> display, X11EventPump& pump, unsigned long host);
    void OnHostEvent(const _XEvent& event);

    std::shared_ptr<X11Display> display_;
    X11EventPump& pump_;
    unsigned long host_;
    HostedForm* form_ = nullptr;
    bool hostDestroyed_ = false;

    // Adds map and visibility events to those Open selected.
    X11DrawingArea area_;
    std::unique_ptr<X11FrameOutput> output_;
};

} // namespace nimbolo
