// A show window's visibility watch on the program's X connection: the
// server's answers are asked with X errors trapped (a host's window may
// vanish at any time), and events those round trips read in are handed to
// the event pump.
#pragma once

#include "platform/ShowVisibility.h"
#include "platform/x11/X11Visibility.h"

#include <memory>

union _XEvent;

namespace nimbolo {

class X11Display;
class X11EventPump;

class X11WindowVisibility final : public VisibilityWatch {
public:
    X11WindowVisibility(std::shared_ptr<X11Display> display, X11EventPump& pump, unsigned long window,
                        X11Visibility::Watched watched = X11Visibility::Watched::WindowAndDisplay);

    // Every event of the window goes through here.
    void Handle(const _XEvent& event) { watch_->Handle(event); }

    bool CanBeSeen(double now) override;
    double NextCheck() const override { return watch_->NextCheck(); }

private:
    std::shared_ptr<X11Display> display_;
    X11EventPump& pump_;
    std::unique_ptr<X11Visibility> watch_;
};

} // namespace nimbolo
