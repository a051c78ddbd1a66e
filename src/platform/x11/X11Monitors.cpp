// Reads the monitors from RandR 1.5 and Xinerama.
#include "platform/x11/X11Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace nimbolo {

// Probes RandR once: randr_ decides whether WatchChanges selects RandR events and whether IsChange
// recognises them, and randr15_ is set only for servers at version 1.5 or later, so a 1.4 server
// (minor 4 below 5) falls back to Xinerama or the whole screen.
X11Monitors::X11Monitors(_XDisplay* display) : display_(display), root_(DefaultRootWindow(display)) {
    int errorBase = 0;
    // randrEventBase_ is the first event number the server gave RandR; IsChange subtracts it to
    // get RandR's own event codes.
    randr_ = XRRQueryExtension(display_, &randrEventBase_, &errorBase) != 0;
    int major = 0;
    int minor = 0;
    if (randr_ && XRRQueryVersion(display_, &major, &minor) != 0) {
        randr15_ = major > 1 || (major == 1 && minor >= 5);
    }
}

std::vector<ScreenRect> X11Monitors::RandrMonitors() const {
    std::vector<ScreenRect> monitors;
    if (!randr15_) {
        return monitors;
    }
    int count = 0;
    // True asks for active monitors only; the entries are copied out before XRRFreeMonitors
    // releases the server's array.
    XRRMonitorInfo* info = XRRGetMonitors(display_, root_, True, &count);
    if (info == nullptr) {
        return monitors;
    }
    for (int i = 0; i < count; ++i) {
        monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height});
    }
    XRRFreeMonitors(info);
    return monitors;
}

std::vector<ScreenRect> X11Monitors::XineramaHeads() const {
    std::vector<ScreenRect> heads;
    int eventBase = 0;
    int errorBase = 0;
    // Xinerama present but inactive yields no heads, and the empty list leaves the choice to
    // ChooseMonitors.
    if (XineramaQueryExtension(display_, &eventBase, &errorBase) == 0 || XineramaIsActive(display_) == 0) {
        return heads;
    }
    int count = 0;
    XineramaScreenInfo* info = XineramaQueryScreens(display_, &count);
    if (info == nullptr) {
        return heads;
    }
    for (int i = 0; i < count; ++i) {
        heads.push_back({info[i].x_org, info[i].y_org, info[i].width, info[i].height});
    }
    XFree(info);
    return heads;
}

std::vector<ScreenRect> X11Monitors::Monitors() {
    // The root's size from the server, not from Xlib's copy made at
    // connection time: the screen may have been resized since.
    XWindowAttributes root{};
    if (XGetWindowAttributes(display_, root_, &root) == 0) {
        const int screen = DefaultScreen(display_);
        root.width = DisplayWidth(display_, screen);
        root.height = DisplayHeight(display_, screen);
    }
    // Both lists are always asked for, even when RandR already answered; ChooseMonitors decides
    // which one counts.
    return ChooseMonitors(RandrMonitors(), XineramaHeads(), root.width, root.height);
}

void X11Monitors::WatchChanges() {
    // Monitors set by hand (xrandr --setmonitor) are announced only as a
    // configuration change of the root window.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, root_, &attributes) != 0) {
        // XSelectInput replaces this client's mask on the root, so the current mask is ORed in to
        // keep earlier selections.
        XSelectInput(display_, root_, attributes.your_event_mask | StructureNotifyMask);
    }
    if (randr_) {
        XRRSelectInput(display_, root_,
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    }
}

bool X11Monitors::IsChange(const _XEvent& event) const {
    const bool rootConfigured = event.type == ConfigureNotify && event.xconfigure.window == root_;
    // RandR's codes are offsets from its base: base+0 is RRScreenChangeNotify and base+1 is
    // RRNotify, which carries the CRTC and output changes selected above.
    const int randrType = event.type - randrEventBase_;
    const bool randrChange = randr_ && (randrType == RRScreenChangeNotify || randrType == RRNotify);
    if (!rootConfigured && !randrChange) {
        return false;
    }
    // Updates Xlib's cached screen size from the event; the call takes a non-const pointer, hence
    // the cast.
    XRRUpdateConfiguration(const_cast<XEvent*>(&event));
    return true;
}

} // namespace nimbolo
