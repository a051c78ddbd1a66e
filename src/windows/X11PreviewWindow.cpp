// The preview's windows over Xlib: the invisible titled form, Picture1 and
// its moves between the form and the host window, the close message, frames.
#include "windows/X11PreviewWindow.h"

#include "common/ProgramIdentity.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"
#include "windows/X11FrameWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>

namespace nimbolo {

std::optional<WindowId> X11PreviewWindow::HostWindows::FindWindowByTitle(std::string_view title) {
    auto found = windows_.FindWindowByTitle(title);
    pump_.DeliverQueuedLater();
    return found;
}

bool X11PreviewWindow::HostWindows::ActivateWindow(WindowId window) {
    const bool activated = windows_.ActivateWindow(window);
    pump_.DeliverQueuedLater();
    return activated;
}

bool X11PreviewWindow::HostWindows::IsWindow(WindowId window) {
    const bool exists = windows_.IsWindow(window);
    pump_.DeliverQueuedLater();
    return exists;
}

X11PreviewWindow::X11PreviewWindow(std::shared_ptr<X11Display> display, X11EventPump& pump)
    : display_(std::move(display)), pump_(pump), windows_(*display_, pump) {
    Display* x = display_->Handle();
    const int screen = DefaultScreen(x);
    const Window root = RootWindow(x, screen);

    // The form: never mapped, but titled so that other processes find it.
    formWindow_ = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
    NameTopLevelWindow(x, formWindow_, PreviewCaption);

    // Picture1: black, borderless, 24-bit TrueColor where the server has it,
    // so that frames go out unconverted whatever the host's visual.
    picture1_ = CreateFrameWindow(x, formWindow_, 0, 0, StructureNotifyMask | ExposureMask, false, colormap_);
    // Picture1 says it takes the close message, as a top-level window would.
    protocols_ = XInternAtom(x, "WM_PROTOCOLS", False);
    deleteWindow_ = XInternAtom(x, "WM_DELETE_WINDOW", False);
    Atom deleteAtom = deleteWindow_;
    XSetWMProtocols(x, picture1_, &deleteAtom, 1);
    XMapWindow(x, picture1_);
    XSync(x, False);

    area_ = std::make_unique<X11DrawingArea>(display_, pump_, picture1_);
    output_ = area_->MakeOutput(picture1_);
    pump_.Register(picture1_, [this](const XEvent& event) { OnPicture1Event(event); });
    pump_.DeliverQueuedLater();
}

X11PreviewWindow::~X11PreviewWindow() {
    pump_.Unregister(picture1_);
    Display* x = display_->Handle();
    display_->Trapped([&] {
        if (!picture1Destroyed_) {
            XDestroyWindow(x, picture1_);
        }
        XDestroyWindow(x, formWindow_);
        if (colormap_ != 0) {
            XFreeColormap(x, colormap_);
        }
    });
    output_.reset();
    pump_.DeliverQueuedLater();
}

bool X11PreviewWindow::GetClientRect(WindowId window, Rect& rect) {
    if (window == 0) {
        return false;
    }
    XWindowAttributes attributes{};
    Status status = 0;
    const bool clean = display_->Trapped(
        [&] { status = XGetWindowAttributes(display_->Handle(), static_cast<Window>(window), &attributes); });
    pump_.DeliverQueuedLater();
    if (!clean || status == 0) {
        return false;
    }
    rect = Rect{0, 0, attributes.width, attributes.height};
    return true;
}

void X11PreviewWindow::MovePicture1(std::int32_t left, std::int32_t top, std::int32_t width,
                                    std::int32_t height) {
    // An X window is at least 1 x 1; an empty scene draws nothing anyway.
    display_->Trapped([&] {
        XMoveResizeWindow(display_->Handle(), picture1_, left, top, static_cast<unsigned>(std::max(width, 1)),
                          static_cast<unsigned>(std::max(height, 1)));
    });
    pump_.DeliverQueuedLater();
}

bool X11PreviewWindow::SetParentOfPicture1(WindowId parent) {
    if (parent == 0 || picture1Destroyed_) {
        return false;
    }
    const bool clean = display_->Trapped(
        [&] { XReparentWindow(display_->Handle(), picture1_, static_cast<Window>(parent), 0, 0); });
    pump_.DeliverQueuedLater();
    return clean;
}

void X11PreviewWindow::ReturnPicture1ToForm() {
    if (picture1Destroyed_) {
        return;
    }
    display_->Trapped([&] { XReparentWindow(display_->Handle(), picture1_, formWindow_, 0, 0); });
    pump_.DeliverQueuedLater();
}

void X11PreviewWindow::OnPicture1Event(const XEvent& event) {
    area_->Visibility().Handle(event);
    if (event.type == Expose && event.xexpose.window == picture1_) {
        // Only what was exposed, from the last frame.
        output_->Exposed({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height},
                         event.xexpose.count == 0);
        return;
    }
    if (event.type == DestroyNotify && event.xdestroywindow.window == picture1_) {
        // Gone with its host; the loop notices the host at its next test.
        picture1Destroyed_ = true;
        output_->WindowGone();
        return;
    }
    if (event.type == ClientMessage && hooked_ && form_ != nullptr &&
        event.xclient.message_type == protocols_ && event.xclient.format == 32 &&
        static_cast<unsigned long>(event.xclient.data.l[0]) == deleteWindow_) {
        form_->MessageEvent(WM_CLOSE);
    }
}

} // namespace nimbolo
