// What every X11 saver window builds to draw a show in: frame outputs for its
// drawing windows, the watch of the window whose visibility decides whether
// the show draws, and the work surface of sprite preparation at the desktop's
// resolution.
#pragma once

#include "platform/picture/PictureBox.h"
#include "platform/x11/X11FrameOutput.h"
#include "windows/X11WindowVisibility.h"

#include <memory>

namespace nimbolo {

class X11Display;
class X11EventPump;

class X11DrawingArea {
public:
    // Watches `watched` for what `what` names.
    X11DrawingArea(std::shared_ptr<X11Display> display, X11EventPump& pump, unsigned long watched,
                   X11Visibility::Watched what = X11Visibility::Watched::WindowAndDisplay);

    // The frame output of one drawing window.
    std::unique_ptr<X11FrameOutput> MakeOutput(unsigned long window) const;
    X11WindowVisibility& Visibility() { return visibility_; }
    PictureBox& WorkSurface() { return workSurface_; }

private:
    std::shared_ptr<X11Display> display_;
    X11EventPump& pump_;
    X11WindowVisibility visibility_;
    PictureBox workSurface_;
};

} // namespace nimbolo
