// Drawing into a foreign window: its structure events tell us its size and
// its end; frames go to it through the frame output.
#include "windows/X11HostedWindow.h"

#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"

#include <X11/Xlib.h>

namespace nimbolo {

std::unique_ptr<X11HostedWindow> X11HostedWindow::Open(std::shared_ptr<X11Display> display,
                                                       X11EventPump& pump, unsigned long host) {
    // The events are asked for first: a window destroyed after the check
    // below still tells us so.
    XWindowAttributes attributes{};
    Status status = 0;
    const bool clean = display->Trapped([&] {
        // Size changes and the window's end, and what needs repainting.
        XSelectInput(display->Handle(), host, StructureNotifyMask | ExposureMask);
        status = XGetWindowAttributes(display->Handle(), host, &attributes);
    });
    if (!clean || status == 0) {
        return nullptr;
    }
    return std::unique_ptr<X11HostedWindow>(new X11HostedWindow(std::move(display), pump, host));
}

X11HostedWindow::X11HostedWindow(std::shared_ptr<X11Display> display, X11EventPump& pump, unsigned long host)
    : display_(std::move(display)), pump_(pump), host_(host), area_(display_, pump_, host_),
      output_(area_.MakeOutput(host_)) {
    pump_.Register(host_, [this](const XEvent& event) { OnHostEvent(event); });
    pump_.DeliverQueuedLater();
}

X11HostedWindow::~X11HostedWindow() {
    pump_.Unregister(host_);
    if (!hostDestroyed_) {
        display_->Trapped([&] { XSelectInput(display_->Handle(), host_, NoEventMask); });
    }
    output_.reset();
}

bool X11HostedWindow::HostSize(std::int32_t& width, std::int32_t& height) {
    if (hostDestroyed_) {
        return false;
    }
    XWindowAttributes attributes{};
    Status status = 0;
    const bool clean =
        display_->Trapped([&] { status = XGetWindowAttributes(display_->Handle(), host_, &attributes); });
    pump_.DeliverQueuedLater();
    if (!clean || status == 0) {
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    return true;
}

void X11HostedWindow::OnHostEvent(const XEvent& event) {
    area_.Visibility().Handle(event);
    if (event.type == Expose && event.xexpose.window == host_) {
        // Frames send only what changed: what the host's window exposes comes
        // from the last frame.
        output_->Exposed({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height},
                         event.xexpose.count == 0);
        return;
    }
    if (event.type == DestroyNotify && event.xdestroywindow.window == host_) {
        hostDestroyed_ = true;
        output_->WindowGone();
        if (form_ != nullptr) {
            form_->HostDestroyed();
        }
        return;
    }
    if (event.type == ConfigureNotify && event.xconfigure.window == host_ && form_ != nullptr) {
        form_->HostConfigured(event.xconfigure.width, event.xconfigure.height);
    }
}

} // namespace nimbolo
