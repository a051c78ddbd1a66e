// System services of the running program, over Qt and the C library clock.
#pragma once

#include "platform/SystemServices.h"

#include <memory>

class QSocketNotifier;

namespace nimbolo {

class QtSystemServices final : public SystemServices {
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
