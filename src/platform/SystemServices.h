// The run-time services the program takes from its platform: the clock, the
// event queue, message boxes and the mouse pointer. The Qt implementation
// serves the real program; tests pass an in-memory one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace nimbolo {

enum class MousePointer : std::int16_t { Default = 0, Hourglass = 11 };

class SystemServices {
public:
    virtual ~SystemServices() = default;

    // Local wall-clock time in seconds since midnight, with its fraction.
    virtual double TimeOfDay() = 0;
    // A fast-moving high-resolution clock reading, to reseed the random generator.
    virtual std::uint64_t ClockTicks() = 0;
    // Dispatches every event waiting in the queue, running the handlers it
    // triggers, and returns without waiting for more.
    virtual void ProcessPendingEvents() = 0;
    // A modal message box with one OK button and the exclamation icon; returns
    // when the user has closed it.
    virtual void ShowExclamation(std::string_view message, std::string_view caption) = 0;
    // The application-wide mouse pointer.
    virtual void SetMousePointer(MousePointer pointer) = 0;

    // The application's help document, which F1 in a dialog opens.
    void SetHelpFile(std::string path) { helpFile_ = std::move(path); }
    const std::string& HelpFile() const { return helpFile_; }

private:
    std::string helpFile_;
};

} // namespace nimbolo
