// The hosted show's window over Xlib: a window of another client (or the
// root window) that we only draw into and watch for size changes and its
// end. We create no window, select no input events on it and leave its
// attributes, focus, stacking and cursor alone.
#pragma once

#include "platform/picture/PictureBox.h"
#include "platform/x11/X11FrameOutput.h"
#include "windows/HostedForm.h"
#include "windows/X11WindowVisibility.h"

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
    // Nothing on the window draws in the fore colour.
    void SetForeColor(ColorRef) override {}
    PictureBox& picName() override { return picName_; }
    FrameSink& DrawingTarget() override { return *output_; }
    // Unmapped, covered or with the display asleep, the host's window shows
    // nothing: the show waits.
    VisibilityWatch& Visibility() override { return *visibility_; }

    // Told around every frame copy.
    void SetFrameObserver(FrameObserver observer) { output_->SetFrameObserver(std::move(observer)); }

private:
    X11HostedWindow(std::shared_ptr<X11Display> display, X11EventPump& pump, unsigned long host);
    void OnHostEvent(const _XEvent& event);

    std::shared_ptr<X11Display> display_;
    X11EventPump& pump_;
    unsigned long host_;
    HostedForm* form_ = nullptr;
    bool hostDestroyed_ = false;

    std::unique_ptr<X11FrameOutput> output_;
    std::unique_ptr<X11WindowVisibility> visibility_;
    PictureBox picName_;
};

} // namespace nimbolo
