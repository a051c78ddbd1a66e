// nimbolo-saver's window of its own, for a run that no host started: an
// ordinary top-level window titled "Nimbolo" that the window manager frames,
// resizes and closes, as a screen-saver hack run by hand opens one. The show
// draws into a child that always fills it, exactly as into a host's window;
// closing the window (or q or Esc in it) destroys both, which ends the show.
#pragma once

#include <memory>

union _XEvent;

namespace nimbolo {

class X11Display;
class X11EventPump;

class X11OwnWindow {
public:
    // Makes and maps the window; nullptr when the server refuses it.
    static std::unique_ptr<X11OwnWindow> Open(std::shared_ptr<X11Display> display, X11EventPump& pump);
    ~X11OwnWindow();
    X11OwnWindow(const X11OwnWindow&) = delete;
    X11OwnWindow& operator=(const X11OwnWindow&) = delete;

    // The child the show draws into.
    unsigned long DrawingWindow() const { return child_; }

    // The size the window opens with.
    static constexpr int StartWidth = 800;
    static constexpr int StartHeight = 600;

private:
    X11OwnWindow(std::shared_ptr<X11Display> display, X11EventPump& pump);
    void OnEvent(const _XEvent& event);
    void Close();

    std::shared_ptr<X11Display> display_;
    X11EventPump& pump_;
    unsigned long window_ = 0;
    unsigned long child_ = 0;
    unsigned long windowColormap_ = 0;
    unsigned long childColormap_ = 0;
    unsigned long deleteWindow_ = 0;
    bool closed_ = false;
};

} // namespace nimbolo
