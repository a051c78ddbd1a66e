// Focus events of the forms toolkit over Qt's application-wide focus changes.
#include "dialogs/FocusEvents.h"

#include <QApplication>
#include <QTimer>

namespace nimbolo {

FocusEvents::FocusEvents(QWidget* window) : QObject(window), window_(window) {
    connect(qApp, &QApplication::focusChanged, this, &FocusEvents::OnFocusChanged);
}

void FocusEvents::Watch(QWidget* control, Handler gotFocus, Handler lostFocus) {
    handlers_[control] = Handlers{std::move(gotFocus), std::move(lostFocus)};
    connect(control, &QObject::destroyed, this, [this, control] { handlers_.erase(control); });
}

void FocusEvents::OnFocusChanged(QWidget* /*old*/, QWidget* /*now*/) {
    if (scheduled_) {
        return;
    }
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (scheduled_) {
            Deliver();
        }
    });
}

bool FocusEvents::Settle() {
    return Deliver();
}

bool FocusEvents::Deliver() {
    scheduled_ = false;
    // A move made by a handler (the focus put back, a message box) is settled
    // by the delivery that runs that handler.
    if (delivering_) {
        return true;
    }
    QWidget* now = window_->focusWidget();
    if (now == current_) {
        return true;
    }
    delivering_ = true;
    QPointer<QWidget> previous = current_;
    if (previous != nullptr) {
        Run(previous, false);
    }
    QWidget* settled = window_->focusWidget();
    // A LostFocus handler that put the focus back withdraws the move: the
    // control it was going to gets nothing, but the focus arrives again at the
    // control that was left, which gets its GotFocus like any other arrival.
    const bool withdrawn = previous != nullptr && settled == previous;
    current_ = settled;
    if (settled != nullptr) {
        Run(settled, true);
    }
    delivering_ = false;
    scheduled_ = false;
    return !withdrawn;
}

void FocusEvents::Run(QWidget* control, bool got) {
    const auto found = handlers_.find(control);
    if (found == handlers_.end()) {
        return;
    }
    // Copied: a handler may replace the handlers while it runs.
    const Handler handler = got ? found->second.gotFocus : found->second.lostFocus;
    if (handler) {
        handler();
    }
}

} // namespace nimbolo
