// System services of the running program, over Qt's GUI module and the C
// library clock. A message is one line on standard error: a program that
// shows dialogs puts a message box there instead (MessageBoxServices in
// src/dialogs), so that this one needs no Qt Widgets.
#pragma once

#include "platform/SystemServices.h"

#include <memory>

class QSocketNotifier;

namespace nimbolo {

class QtSystemServices : public SystemServices {
public:
    QtSystemServices();
    ~QtSystemServices() override;
    QtSystemServices(const QtSystemServices&) = delete;
    QtSystemServices& operator=(const QtSystemServices&) = delete;

    double TimeOfDay() override;
    std::uint64_t ClockTicks() override;
    void ProcessPendingEvents() override;
    double MonotonicSeconds() override;
    void WaitForEvents(double deadline) override;
    void ShowExclamation(std::string_view message, std::string_view caption) override;
    void SetMousePointer(MousePointer pointer) override;

private:
    // Arms the wake-up at `deadline`; false when no timer could be set.
    bool ArmWakeUp(double deadline);

    bool waitCursorSet_ = false;
    // A monotonic timer descriptor that the event dispatcher watches: it ends
    // a blocking wait at its deadline to the nanosecond.
    int wakeUpTimer_ = -1;
    std::unique_ptr<QSocketNotifier> wakeUpNotifier_;
};

} // namespace nimbolo
