// WM_DELETE_WINDOW, as a window manager sends it when the user closes a window.
#pragma once

#include <X11/Xlib.h>

namespace nimbolo::test {

inline void SendCloseMessage(Display* x, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XSync(x, False);
}

} // namespace nimbolo::test
