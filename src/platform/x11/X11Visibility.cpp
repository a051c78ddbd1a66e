// Whether a show's window can be seen, from X events and DPMS.
#include "platform/x11/X11Visibility.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <utility>

namespace nimbolo {
namespace {

bool HasDpms(_XDisplay* display) {
    int eventBase = 0;
    int errorBase = 0;
    return DPMSQueryExtension(display, &eventBase, &errorBase) != 0 && DPMSCapable(display) != 0;
}

// The server's DPMS state, where it has DPMS.
DisplayPower ServerPower(_XDisplay* display) {
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    // A failed DPMS query counts as on, so a read failure never stops drawing.
    if (DPMSInfo(display, &level, &enabled) == 0) {
        return DisplayPower::On;
    }
    return DpmsPower(level, enabled != 0);
}

} // namespace

// Disabled power management means on whatever the level; unrecognised levels also count as on.
DisplayPower DpmsPower(int level, bool enabled) {
    if (!enabled) {
        return DisplayPower::On;
    }
    switch (level) {
    case DPMSModeStandby:
        return DisplayPower::Standby;
    case DPMSModeSuspend:
        return DisplayPower::Suspend;
    case DPMSModeOff:
        return DisplayPower::Off;
    default:
        return DisplayPower::On;
    }
}

X11Visibility::X11Visibility(_XDisplay* display, unsigned long window, Watched watched, PowerReader readPower)
    : display_(display), window_(window), watched_(watched), readPower_(std::move(readPower)) {
    if (!readPower_) {
        if (HasDpms(display)) {
            // The reader keeps the raw connection pointer, so it must not be called after the
            // connection closes.
            readPower_ = [display] { return ServerPower(display); };
        } else {
            readPower_ = [] { return DisplayPower::On; };
        }
    }
    // DisplayOnly selects no window events, and Handle then ignores every event.
    if (watched_ == Watched::WindowAndDisplay) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, window_, &attributes) != 0) {
            // XSelectInput replaces this client's mask on the window, so the current mask is ORed
            // in to keep other selections.
            XSelectInput(display_, window_,
                         attributes.your_event_mask | StructureNotifyMask | VisibilityChangeMask);
            // IsViewable requires every ancestor to be mapped too, not just this window.
            state_.SetViewable(attributes.map_state == IsViewable);
        }
    }
}

void X11Visibility::Handle(const _XEvent& event) {
    if (watched_ != Watched::WindowAndDisplay) {
        return;
    }
    switch (event.type) {
    case UnmapNotify:
        if (event.xunmap.window == window_) {
            // Any unmap of the window makes it not viewable until a map or visibility event says
            // otherwise.
            state_.SetViewable(false);
        }
        break;
    case MapNotify:
        // Mapped is not yet viewable: a parent may still be unmapped.
        if (event.xmap.window == window_) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display_, window_, &attributes) != 0) {
                state_.SetViewable(attributes.map_state == IsViewable);
            }
        }
        break;
    case VisibilityNotify:
        // Sent only for a viewable window.
        if (event.xvisibility.window == window_) {
            state_.SetViewable(true);
            // Partially obscured or unobscured both clear the fully-obscured flag.
            state_.SetFullyObscured(event.xvisibility.state == VisibilityFullyObscured);
        }
        break;
    default:
        break;
    }
}

void X11Visibility::AskServer() {
    // The display's power is read at each server check, since DPMS changes arrive as no event.
    state_.SetDisplayPower(readPower_());
    // An ancestor's unmapping sends this window no event: the server's own
    // answer catches it.
    if (watched_ == Watched::WindowAndDisplay) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, window_, &attributes) != 0) {
            state_.SetViewable(attributes.map_state == IsViewable);
        }
    }
}

bool X11Visibility::CanBeSeen(double now) {
    // The first call always asks, since checkedOnce_ starts false; then at most once per
    // PowerCheckSeconds: a check at 10.0 sets the next to 11.0, a call at 10.5 answers from the
    // events seen, and one at 11.0 asks again.
    if (AsksServer(now)) {
        AskServer();
        checkedOnce_ = true;
        nextCheck_ = now + PowerCheckSeconds;
    }
    return state_.CanBeSeen();
}

} // namespace nimbolo
