// GotFocus and LostFocus for controls of one window: raised when the focus
// moves from one control of the window to another, never when the window
// itself is activated or deactivated (a message box, another window).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

namespace nimbolo {

class FocusEvents final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void()>;

    explicit FocusEvents(QWidget* window);

    // Handlers for one control; either may be empty. A LostFocus handler may
    // put the focus back on its control (QWidget::setFocus): the move is then
    // withdrawn, the control the focus was going to gets no GotFocus, and the
    // control that took the focus back gets its GotFocus again.
    void Watch(QWidget* control, Handler gotFocus, Handler lostFocus);

    // The events run from the event loop just after the focus moved (a
    // message box shown inside a mouse press would swallow its release).
    // Settle runs the ones still waiting now; false when a LostFocus handler
    // took the focus back, so that the control which was to get it had better
    // not act on the click that moved it.
    bool Settle();

private:
    void OnFocusChanged(QWidget* old, QWidget* now);
    bool Deliver();
    void Run(QWidget* control, bool got);

    struct Handlers {
        Handler gotFocus;
        Handler lostFocus;
    };

    QWidget* window_;
    QPointer<QWidget> current_;
    std::map<const QWidget*, Handlers> handlers_;
    bool scheduled_ = false;
    bool delivering_ = false;
};

} // namespace nimbolo
