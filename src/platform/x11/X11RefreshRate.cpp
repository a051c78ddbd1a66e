// A window's monitor rate from RandR's CRTCs and modes.
#include "platform/x11/X11RefreshRate.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace nimbolo {
namespace {

// Refresh rate is the dot clock over pixels per frame: 148,500,000 / (2200 × 1125) = 60 Hz; zero
// totals give 0, meaning unknown, instead of dividing by zero.
double ModeRate(const XRRModeInfo& mode) {
    if (mode.hTotal == 0 || mode.vTotal == 0) {
        return 0;
    }
    double rate = static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * mode.vTotal);
    // Double-scan draws each line twice, halving the rate; interlaced modes show two fields per
    // frame, doubling it.
    if ((mode.modeFlags & RR_DoubleScan) != 0) {
        rate /= 2;
    }
    if ((mode.modeFlags & RR_Interlace) != 0) {
        rate *= 2;
    }
    return rate;
}

} // namespace

double RefreshRateOf(Display* display, unsigned long window) {
    int eventBase = 0;
    int errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase) == False) {
        return 0;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return 0;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    const Window root = attributes.root;
    // The window's centre in root coordinates picks the CRTC: an 800×600 window is looked up by
    // its point (400, 300).
    if (XTranslateCoordinates(display, window, root, attributes.width / 2, attributes.height / 2, &x, &y,
                              &child) == False) {
        return 0;
    }
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        return 0;
    }
    double rate = 0;
    // The loop stops at the first CRTC giving a nonzero rate, so where CRTCs overlap, the server's
    // order decides.
    for (int c = 0; c < resources->ncrtc && rate == 0; ++c) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[c]);
        if (crtc == nullptr) {
            continue;
        }
        // A disabled CRTC has mode None; bounds are half-open, so x equal to crtc->x + width is
        // outside.
        const bool shows = crtc->mode != None && x >= crtc->x && y >= crtc->y &&
                           x < crtc->x + static_cast<int>(crtc->width) &&
                           y < crtc->y + static_cast<int>(crtc->height);
        for (int m = 0; shows && m < resources->nmode; ++m) {
            if (resources->modes[m].id == crtc->mode) {
                rate = ModeRate(resources->modes[m]);
            }
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return rate;
}

} // namespace nimbolo
