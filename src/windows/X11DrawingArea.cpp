// The drawing area of an X11 saver window.
#include "windows/X11DrawingArea.h"

#include "platform/DesktopResolution.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11Resources.h"

namespace nimbolo {

X11DrawingArea::X11DrawingArea(std::shared_ptr<X11Display> display, X11EventPump& pump, unsigned long watched,
                               X11Visibility::Watched what)
    : display_(std::move(display)), pump_(pump), visibility_(display_, pump_, watched, what) {
    workSurface_.SetBackColor(0);
    // The message's points become pixels at the desktop's resolution.
    workSurface_.SetTwipsPerPixel(TwipsPerPixel(DesktopDpi(display_->Handle())));
}

std::unique_ptr<X11FrameOutput> X11DrawingArea::MakeOutput(unsigned long window) const {
    return std::make_unique<X11FrameOutput>(display_, window, &pump_);
}

} // namespace nimbolo
