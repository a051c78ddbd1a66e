// The window's class and visual, read once before the show starts.
#include "platform/x11/X11DrawableCheck.h"

#include <X11/Xlib.h>

namespace nimbolo {
namespace {

// Gives the word for a visual class in the refusal message; any value outside the six core
// classes, including the -1 used when the window has no visual, gives "unknown".
const char* VisualClassName(int visualClass) {
    switch (visualClass) {
    case StaticGray:
        return "StaticGray";
    case GrayScale:
        return "GrayScale";
    case StaticColor:
        return "StaticColor";
    case PseudoColor:
        return "PseudoColor";
    case TrueColor:
        return "TrueColor";
    case DirectColor:
        return "DirectColor";
    default:
        return "unknown";
    }
}

} // namespace

// Reads the window's attributes inside a trap, so a window that has vanished gives Missing instead
// of an X error ending the process.
DrawableVerdict CheckDrawable(X11Display& display, unsigned long window) {
    XWindowAttributes attributes{};
    Status status = 0;
    const bool clean =
        display.Trapped([&] { status = XGetWindowAttributes(display.Handle(), window, &attributes); });
    // A trapped error and a zero status both mean the attributes could not be read: Missing, with
    // no reason.
    if (!clean || status == 0) {
        return {DrawableCheck::Missing, {}};
    }
    if (attributes.c_class == InputOnly) {
        return {DrawableCheck::Refused, "is an InputOnly window, which cannot be drawn into"};
    }
    if (attributes.visual == nullptr || attributes.visual->c_class != TrueColor) {
        const int visualClass = attributes.visual != nullptr ? attributes.visual->c_class : -1;
        // For example, a depth-8 PseudoColor window gives "has a 8-bit PseudoColor visual; the
        // show draws only in TrueColor windows".
        return {DrawableCheck::Refused, "has a " + std::to_string(attributes.depth) + "-bit " +
                                            VisualClassName(visualClass) +
                                            " visual; the show draws only in TrueColor windows"};
    }
    return {DrawableCheck::Drawable, {}};
}

} // namespace nimbolo
