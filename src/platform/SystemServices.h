// The run-time services the program takes from its platform: the clock, the
// event queue, message boxes and the mouse pointer. The Qt implementation
// serves the real program; tests pass an in-memory one.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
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
    // Seconds on a monotonic clock (no jumps with the wall clock), from an
    // arbitrary origin.
    virtual double MonotonicSeconds() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    // Dispatches the events waiting in the queue; when there are none, blocks
    // until the next one arrives or MonotonicSeconds() reaches `deadline`,
    // whichever comes first, and dispatches what arrived. Returns after one
    // such round, so the caller can look at what the handlers did. A deadline
    // already past only dispatches what is waiting. Services without an event
    // source of their own process pending events and sleep to the deadline.
    virtual void WaitForEvents(double deadline) {
        ProcessPendingEvents();
        const double remaining = deadline - MonotonicSeconds();
        if (remaining > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
        }
    }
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
