// System services of the running program, over Qt and the C library clock.
#pragma once

#include "platform/SystemServices.h"

namespace nimbolo {

class QtSystemServices final : public SystemServices {
public:
    QtSystemServices() = default;
    ~QtSystemServices() override;
    QtSystemServices(const QtSystemServices&) = delete;
    QtSystemServices& operator=(const QtSystemServices&) = delete;

    double TimeOfDay() override;
    std::uint64_t ClockTicks() override;
    void ProcessPendingEvents() override;
    void ShowExclamation(std::string_view message, std::string_view caption) override;
    void SetMousePointer(MousePointer pointer) override;

private:
    bool waitCursorSet_ = false;
};

} // namespace nimbolo
