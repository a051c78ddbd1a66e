// Delivers the events of one Xlib connection to handlers registered per
// window, from inside Qt's processing of pending events: window handlers run
// only where the program lets pending events run, as on the Qt windows.
#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>

union _XEvent;
class QSocketNotifier;

namespace nimbolo {

class X11Display;

class X11EventPump final : public QObject {
public:
    using Handler = std::function<void(const _XEvent& event)>;

    // Needs a QCoreApplication. Also makes X errors on every connection of
    // the process non-fatal: a request that fails (a foreign window that
    // vanished, say) is ignored instead of ending the process.
    explicit X11EventPump(X11Display& display);
    ~X11EventPump() override;
    X11EventPump(const X11EventPump&) = delete;
    X11EventPump& operator=(const X11EventPump&) = delete;

    // Events whose window is `window` go to `handler`; one handler per window.
    void Register(unsigned long window, Handler handler);
    void Unregister(unsigned long window);

    // Dispatches every event that has arrived on the connection.
    void Drain();
    // Requests that wait for the server's answer, and flushes, read the
    // events that have come into Xlib's queue, where the socket notifier
    // cannot see them; this has those dispatched at the next processing of
    // pending events. The pump also does it before the event loop sleeps.
    void DeliverQueuedLater();

private:
    X11Display& display_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<unsigned long, Handler> handlers_;
    bool drainPosted_ = false;
};

} // namespace nimbolo
