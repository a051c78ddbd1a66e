// A managed top-level window with WM_DELETE_WINDOW, and a child that follows
// its size.
#include "windows/X11OwnWindow.h"

#include "common/ProgramIdentity.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"
#include "windows/X11FrameWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string>

namespace nimbolo {

// The constructor signals failure only by leaving window_ or child_ at 0, so a zero handle is the
// test.
std::unique_ptr<X11OwnWindow> X11OwnWindow::Open(std::shared_ptr<X11Display> display, X11EventPump& pump) {
    std::unique_ptr<X11OwnWindow> window(new X11OwnWindow(std::move(display), pump));
    if (window->window_ == 0 || window->child_ == 0) {
        return nullptr;
    }
    return window;
}

X11OwnWindow::X11OwnWindow(std::shared_ptr<X11Display> display, X11EventPump& pump)
    : display_(std::move(display)), pump_(pump) {
    Display* x = display_->Handle();
    // Every request runs in one trap: any X error fails the whole construction.
    const bool clean = display_->Trapped([&] {
        window_ = CreateFrameWindow(x, DefaultRootWindow(x), 0, 0, StructureNotifyMask | KeyPressMask, false,
                                    windowColormap_);
        // CreateFrameWindow makes a 1 x 1 window; both are resized to the start size here.
        XResizeWindow(x, window_, StartWidth, StartHeight);
        // The child selects nothing; only the parent's ConfigureNotify drives its size.
        child_ = CreateFrameWindow(x, window_, 0, 0, NoEventMask, false, childColormap_);
        XResizeWindow(x, child_, StartWidth, StartHeight);

        NameTopLevelWindow(x, window_, ShowCaption);
        XClassHint classHint{const_cast<char*>("nimbolo-saver"), const_cast<char*>("Nimbolo")};
        XSetClassHint(x, window_, &classHint);
        XSizeHints size{};
        // PMinSize of 1 x 1 matches the smallest window X allows.
        size.flags = PSize | PMinSize;
        size.width = StartWidth;
        size.height = StartHeight;
        size.min_width = 1;
        size.min_height = 1;
        XSetWMNormalHints(x, window_, &size);
        // Kept so that OnEvent can recognise the window manager's close request.
        Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
        deleteWindow_ = deleteWindow;
        XSetWMProtocols(x, window_, &deleteWindow, 1);

        XMapWindow(x, child_);
        XMapWindow(x, window_);
    });
    // Close destroys any top-level window already created (and the child with it); zeroing both
    // makes Open return nullptr, and no handler is registered.
    if (!clean) {
        Close();
        window_ = 0;
        child_ = 0;
        return;
    }
    pump_.Register(window_, [this](const XEvent& event) { OnEvent(event); });
    pump_.DeliverQueuedLater();
}

X11OwnWindow::~X11OwnWindow() {
    // Registered only when construction succeeded.
    if (window_ != 0) {
        pump_.Unregister(window_);
    }
    Close();
    // Colormaps are freed after Close has destroyed the windows that used them.
    display_->Trapped([&] {
        for (const unsigned long colormap : {childColormap_, windowColormap_}) {
            if (colormap != 0) {
                XFreeColormap(display_->Handle(), colormap);
            }
        }
    });
    pump_.DeliverQueuedLater();
}

void X11OwnWindow::Close() {
    // Close can be reached from the window manager, a key and the destructor; closed_ keeps it to
    // one XDestroyWindow.
    if (closed_ || window_ == 0) {
        return;
    }
    closed_ = true;
    // The child goes with it; the show drawing there sees its end.
    display_->Trapped([&] { XDestroyWindow(display_->Handle(), window_); });
    pump_.DeliverQueuedLater();
}

void X11OwnWindow::OnEvent(const XEvent& event) {
    switch (event.type) {
    case ConfigureNotify:
        // A zero size is skipped, since X windows are at least 1 x 1; e.g. a resize to 1024 x 768
        // makes the child 1024 x 768.
        if (!closed_ && event.xconfigure.width > 0 && event.xconfigure.height > 0) {
            XResizeWindow(display_->Handle(), child_, static_cast<unsigned>(event.xconfigure.width),
                          static_cast<unsigned>(event.xconfigure.height));
            // Flushed at once, as nothing else may send the request soon.
            XFlush(display_->Handle());
        }
        return;
    case ClientMessage:
        if (event.xclient.format == 32 &&
            static_cast<unsigned long>(event.xclient.data.l[0]) == deleteWindow_) {
            Close();
        }
        return;
    case KeyPress: {
        XKeyEvent key = event.xkey;
        // Index 0 ignores modifiers, so Shift+q closes too.
        const KeySym symbol = XLookupKeysym(&key, 0);
        if (symbol == XK_q || symbol == XK_Escape) {
            Close();
        }
        return;
    }
    case DestroyNotify:
        // Another client destroyed it: the child went too.
        if (event.xdestroywindow.window == window_) {
            // Only marks the end; destroying again would fail on a window already gone.
            closed_ = true;
        }
        return;
    default:
        return;
    }
}

} // namespace nimbolo
