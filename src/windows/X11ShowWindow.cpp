// The full-screen show window over Xlib: creation, placement over the whole
// screen (followed when it grows or shrinks), focus and grabs, the monitors'
// panes and the frames. Its input is translated in X11ShowInput, its pointer
// drawn by X11ShowCursor.
#include "windows/X11ShowWindow.h"

#include "common/ProgramIdentity.h"
#include "common/RuntimeError.h"
#include "platform/PointerDisplay.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventPump.h"
#include "windows/X11FrameWindow.h"
#include "windows/X11ShowCursor.h"
#include "windows/X11ShowInput.h"

#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace nimbolo {
namespace {

constexpr long ShowEventMask = KeyPressMask | ButtonPressMask | PointerMotionMask | FocusChangeMask |
                               ExposureMask | StructureNotifyMask | VisibilityChangeMask;
constexpr unsigned PointerEventMask = ButtonPressMask | PointerMotionMask;

// How often focus and grabs are tried again while another client holds them.
constexpr int InputRetryMilliseconds = 50;

void SetAtomList(Display* display, Window window, const char* name, const std::vector<const char*>& values) {
    std::vector<Atom> atoms;
    for (const char* value : values) {
        atoms.push_back(XInternAtom(display, value, False));
    }
    XChangeProperty(display, window, XInternAtom(display, name, False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

} // namespace

X11ShowWindow::X11ShowWindow(std::shared_ptr<X11Display> display, X11EventPump& pump,
                             PointerDisplayCount& pointer)
    : display_(std::move(display)), pump_(pump), pointer_(pointer) {
    Display* x = display_->Handle();
    const int screen = DefaultScreen(x);
    const Window root = RootWindow(x, screen);

    // The whole screen: every monitor.
    screenWidth_ = DisplayWidth(x, screen);
    screenHeight_ = DisplayHeight(x, screen);

    // A 24-bit TrueColor window takes our pixels as they are.
    window_ = CreateFrameWindow(x, root, screenLeft_, screenTop_, ShowEventMask, true, colormap_);

    NameTopLevelWindow(x, window_, ShowCaption);
    XClassHint classHint{const_cast<char*>("nimbolo"), const_cast<char*>("Nimbolo")};
    XSetClassHint(x, window_, &classHint);
    // No _NET_WM_STATE_FULLSCREEN: the window places itself over the whole
    // screen, and a window manager that reads the state of an
    // override-redirect window would try to make it fullscreen itself
    // (weston's Xwayland window manager then aborts on a window it never
    // framed).
    SetAtomList(x, window_, "_NET_WM_STATE",
                {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});

    cursor_ = std::make_unique<X11ShowCursor>(x, window_);
    XSync(x, False);

    // Only the display's sleep stops the show's drawing (see Visibility).
    area_ = std::make_unique<X11DrawingArea>(display_, pump_, window_, X11Visibility::Watched::DisplayOnly);
    // The first monitor's pane; the show places it and adds the others.
    AddPane();
    monitors_ = std::make_unique<X11Monitors>(x);
    display_->Trapped([&] { monitors_->WatchChanges(); });
    pump_.Register(root, [this](const XEvent& event) {
        if (monitors_->IsChange(event)) {
            monitorsChanged_ = true;
            FollowScreenSize();
        }
    });

    pump_.Register(window_, [this](const XEvent& event) { OnEvent(event); });
    pointerListener_ = pointer_.AddListener([this](bool) { UpdateCursor(); });
    inputRetry_ = std::make_unique<QTimer>();
    inputRetry_->setInterval(InputRetryMilliseconds);
    QObject::connect(inputRetry_.get(), &QTimer::timeout, [this] { TakeInput(); });
    Flush();
    pump_.DeliverQueuedLater();
}

X11ShowWindow::~X11ShowWindow() {
    inputRetry_.reset();
    pointer_.RemoveListener(pointerListener_);
    pump_.Unregister(window_);
    pump_.Unregister(DefaultRootWindow(display_->Handle()));
    // The frame outputs and their shared bitmaps go before the connection.
    while (!panes_.empty()) {
        RemovePane();
    }
    Display* x = display_->Handle();
    display_->Trapped([&] {
        ReleaseInput();
        XDestroyWindow(x, window_);
        cursor_.reset();
        if (colormap_ != 0) {
            XFreeColormap(x, colormap_);
        }
    });
    pump_.DeliverQueuedLater();
}

void X11ShowWindow::AddPane() {
    Display* x = display_->Handle();
    Pane pane;
    pane.window = CreateFrameWindow(x, window_, 0, 0, ExposureMask, false, pane.colormap);
    XMapWindow(x, pane.window);
    pane.output = area_->MakeOutput(pane.window);
    X11FrameOutput* output = pane.output.get();
    const unsigned long paneWindow = pane.window;
    pump_.Register(pane.window, [this, output, paneWindow](const XEvent& event) {
        // Only what was exposed, from the last frame.
        if (event.type == Expose && event.xexpose.window == paneWindow && mapped_) {
            output->Exposed({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height},
                            event.xexpose.count == 0);
        }
    });
    panes_.push_back(std::move(pane));
}

void X11ShowWindow::RemovePane() {
    Pane& pane = panes_.back();
    pump_.Unregister(pane.window);
    pane.output.reset();
    Display* x = display_->Handle();
    display_->Trapped([&] {
        XDestroyWindow(x, pane.window);
        if (pane.colormap != 0) {
            XFreeColormap(x, pane.colormap);
        }
    });
    panes_.pop_back();
}

std::vector<ScreenRect> X11ShowWindow::MonitorRects() {
    std::vector<ScreenRect> monitors;
    display_->Trapped([&] { monitors = monitors_->Monitors(); });
    pump_.DeliverQueuedLater();
    return monitors;
}

void X11ShowWindow::PlaceMonitors(const std::vector<ScreenRect>& places) {
    while (panes_.size() > std::max<std::size_t>(places.size(), 1)) {
        RemovePane();
    }
    while (panes_.size() < places.size()) {
        AddPane();
    }
    monitorsPlaced_ = true;
    Display* x = display_->Handle();
    for (std::size_t index = 0; index < places.size(); ++index) {
        const ScreenRect& place = places[index];
        XMoveResizeWindow(x, panes_[index].window, place.x, place.y,
                          static_cast<unsigned>(std::max(place.width, 1)),
                          static_cast<unsigned>(std::max(place.height, 1)));
    }
    Flush();
}

void X11ShowWindow::Flush() {
    XFlush(display_->Handle());
    pump_.DeliverQueuedLater();
}

WindowId X11ShowWindow::Handle() const {
    return static_cast<WindowId>(window_);
}

std::int32_t X11ShowWindow::ScreenWidthPixels() {
    return screenWidth_;
}

std::int32_t X11ShowWindow::ScreenHeightPixels() {
    return screenHeight_;
}

void X11ShowWindow::Move(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1) {
        Raise(ErrorNumber::InvalidProcedureCall);
    }
    XMoveResizeWindow(display_->Handle(), window_, screenLeft_ + left, screenTop_ + top,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!monitorsPlaced_) {
        XResizeWindow(display_->Handle(), panes_.front().window, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    }
    Flush();
    width_ = width;
    height_ = height;
}

void X11ShowWindow::SetMousePointer(MousePointer pointer) {
    shape_ = pointer;
    UpdateCursor();
}

// The pointer over the window is set when the window shows and follows every
// change while it is up.
void X11ShowWindow::UpdateCursor() {
    if (!shown_) {
        return;
    }
    cursor_->Define(pointer_.PointerVisible(), shape_);
    Flush();
}

void X11ShowWindow::FollowScreenSize() {
    // The server's size, not Xlib's copy: a resize that RandR does not
    // announce still shows in the root's configuration.
    XWindowAttributes root{};
    if (XGetWindowAttributes(display_->Handle(), DefaultRootWindow(display_->Handle()), &root) != 0 &&
        root.width > 0 && root.height > 0) {
        screenWidth_ = root.width;
        screenHeight_ = root.height;
    }
    pump_.DeliverQueuedLater();
}

void X11ShowWindow::Show() {
    shown_ = true;
    UpdateCursor();
    Display* x = display_->Handle();
    // Where the focus goes back to when the show is over.
    int revert = 0;
    XGetInputFocus(x, &previousFocus_, &revert);
    XMapRaised(x, window_);
    Flush();
}

bool X11ShowWindow::TakeActivation() {
    return std::exchange(activationPending_, false);
}

void X11ShowWindow::TakeInput() {
    if (!shown_ || !mapped_) {
        return;
    }
    Display* x = display_->Handle();
    display_->Trapped([&] {
        XRaiseWindow(x, window_);
        XSetInputFocus(x, window_, RevertToParent, CurrentTime);
        if (!keyboardGrabbed_) {
            keyboardGrabbed_ =
                XGrabKeyboard(x, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        }
        if (!pointerGrabbed_) {
            // Confined to the window: on several monitors the pointer stays on
            // the one the show covers, where its moves count.
            pointerGrabbed_ = XGrabPointer(x, window_, False, PointerEventMask, GrabModeAsync, GrabModeAsync,
                                           window_, None, CurrentTime) == GrabSuccess;
        }
    });
    if (HoldsInput()) {
        inputRetry_->stop();
    } else if (!inputRetry_->isActive()) {
        inputRetry_->start();
    }
    pump_.DeliverQueuedLater();
}

void X11ShowWindow::ReleaseInput() {
    Display* x = display_->Handle();
    if (keyboardGrabbed_) {
        XUngrabKeyboard(x, CurrentTime);
        keyboardGrabbed_ = false;
    }
    if (pointerGrabbed_) {
        XUngrabPointer(x, CurrentTime);
        pointerGrabbed_ = false;
    }
}

void X11ShowWindow::Hide() {
    shown_ = false;
    inputRetry_->stop();
    Display* x = display_->Handle();
    display_->Trapped([&] {
        ReleaseInput();
        XUnmapWindow(x, window_);
    });
    RestoreFocus();
    pump_.DeliverQueuedLater();
}

void X11ShowWindow::RestoreFocus() {
    Display* x = display_->Handle();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    // Only when the focus is still where the show left it: the window that
    // had it before (a dialog that started the show, say) gets it back.
    const bool ours =
        focus == window_ || focus == None || focus == PointerRoot || focus == DefaultRootWindow(x);
    if (!ours || previousFocus_ == window_) {
        return;
    }
    display_->Trapped([&] {
        if (previousFocus_ == None || previousFocus_ == PointerRoot) {
            XSetInputFocus(x, static_cast<Window>(previousFocus_), RevertToPointerRoot, CurrentTime);
            return;
        }
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x, previousFocus_, &attributes) != 0 && attributes.map_state == IsViewable) {
            XSetInputFocus(x, previousFocus_, RevertToParent, CurrentTime);
        }
    });
}

void X11ShowWindow::Repaint() {
    if (!mapped_) {
        return;
    }
    for (Pane& pane : panes_) {
        if (!pane.output->PutLastFrame()) {
            XClearWindow(display_->Handle(), pane.window);
        }
    }
    Flush();
    pump_.DeliverQueuedLater();
}

void X11ShowWindow::Lose() {
    if (!lost_) {
        lost_ = true;
        if (onLost_) {
            onLost_();
        }
    }
}

void X11ShowWindow::OnEvent(const XEvent& event) {
    switch (event.type) {
    case MapNotify:
        mapped_ = true;
        TakeInput();
        return;
    case UnmapNotify:
        mapped_ = false;
        // Our own Hide clears shown_ first; a synthetic event is only a
        // message from some client.
        if (shown_ && event.xunmap.send_event == False) {
            Lose();
        }
        return;
    case DestroyNotify:
        if (event.xdestroywindow.window == window_) {
            mapped_ = false;
            Lose();
        }
        return;
    case VisibilityNotify:
        // Something came over the show: put it back on top.
        if (shown_ && event.xvisibility.state != VisibilityUnobscured) {
            XRaiseWindow(display_->Handle(), window_);
            Flush();
        }
        return;
    case Expose:
        // The server paints the window's own black; the panes repaint
        // themselves.
        return;
    case FocusIn:
        if (event.xfocus.detail == NotifyPointer || form_ == nullptr || !shown_) {
            return;
        }
        if (!everActivated_) {
            // The first activation runs the show loop: it starts from the
            // window's modal wait, not from inside this event's dispatch.
            everActivated_ = true;
            activationPending_ = true;
        } else if (form_->Activated()) {
            form_->Activate();
        }
        return;
    default:
        break;
    }
    if (form_ != nullptr && shown_) {
        DeliverShowInput(event, *form_);
    }
}

} // namespace nimbolo
