// The Xlib connection's events, dispatched from Qt's event processing.
#include "platform/x11/X11EventPump.h"

#include "platform/x11/X11Display.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QSocketNotifier>

#include <X11/Xlib.h>

namespace nimbolo {
namespace {

int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

X11EventPump::X11EventPump(X11Display& display) : display_(display) {
    XSetErrorHandler(IgnoreError);
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_.Handle()), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
    // Any Xlib call that flushes may read events into the queue; before the
    // event loop sleeps, nothing may be left waiting there.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                         [this] { DeliverQueuedLater(); });
    }
}

X11EventPump::~X11EventPump() = default;

void X11EventPump::Register(unsigned long window, Handler handler) {
    handlers_[window] = std::move(handler);
}

void X11EventPump::Unregister(unsigned long window) {
    handlers_.erase(window);
}

void X11EventPump::Drain() {
    Display* display = display_.Handle();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        const auto found = handlers_.find(event.xany.window);
        if (found == handlers_.end()) {
            continue;
        }
        // The handler may unregister itself (its window unloading).
        const Handler handler = found->second;
        handler(event);
    }
}

void X11EventPump::DeliverQueuedLater() {
    if (drainPosted_ || QLength(display_.Handle()) == 0) {
        return;
    }
    drainPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            drainPosted_ = false;
            Drain();
        },
        Qt::QueuedConnection);
}

} // namespace nimbolo
