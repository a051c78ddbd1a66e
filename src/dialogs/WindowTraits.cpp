// The skip-taskbar state set on the unmapped X window; Qt keeps the states it
// finds there when it maps the window.
#include "dialogs/WindowTraits.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace nimbolo {

void KeepOutOfTaskbar(QWidget* window) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr || window == nullptr) {
        return;
    }
    Display* display = x11->display();
    const auto id = static_cast<Window>(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom skip = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    XChangeProperty(display, id, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<unsigned char*>(&skip),
                    1);
    XFlush(display);
}

void ActivateAgain(QWidget* window) {
    if (window == nullptr || !window->isVisible()) {
        return;
    }
    window->raise();
    window->activateWindow();
}

} // namespace nimbolo
