// An in-memory SystemServices for tests: a scriptable clock, a count of event
// rounds with an optional hook, and logs of message boxes and pointer changes.
#pragma once

#include "platform/SystemServices.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nimbolo {

// The clock holds a true time of day in [0, 86400) that wraps at midnight:
//   - SetTimeOfDay / AdvanceTime move it by hand;
//   - SetTimeStepPerRead advances it after every TimeOfDay() reading, and
//     SetTimeStepPerEventRound after every ProcessPendingEvents(), so that a
//     loop that reads the clock or processes events sees time pass;
//   - SetClockResolution makes readings coarse: each reading is the true time
//     rounded down to a multiple of the resolution;
//   - SetTimeOfDaySource replaces all of that with a function that supplies
//     every reading (for jumps, garbage values, ...).
// ClockTicks() returns a counter that starts at 0 and advances by the ticks
// step (0 unless set) after every reading, so by default every reading falls
// within the same tick.
// The monotonic clock is separate: it starts at 1000 s and moves only by hand
// (AdvanceMonotonic) or in WaitForEvents, which jumps it to the next arrival
// scheduled with ArriveAt, or to the deadline when none comes before it, and
// then runs one event round as ProcessPendingEvents does.
class FakeSystemServices : public SystemServices {
  public:
    struct ShownMessage {
        std::string message;
        std::string caption;
    };

    // SystemServices
    double TimeOfDay() override;
    std::uint64_t ClockTicks() override;
    void ProcessPendingEvents() override;
    double MonotonicSeconds() override { return monotonic_; }
    void WaitForEvents(double deadline) override;
    void ShowExclamation(std::string_view message, std::string_view caption) override;
    void SetMousePointer(MousePointer pointer) override;

    // Clock script
    void SetTimeOfDay(double seconds);
    void AdvanceTime(double seconds);
    double TrueTimeOfDay() const { return time_; }
    void SetTimeStepPerRead(double seconds) { stepPerRead_ = seconds; }
    void SetTimeStepPerEventRound(double seconds) { stepPerEventRound_ = seconds; }
    void SetClockResolution(double seconds) { resolution_ = seconds; }
    void SetTimeOfDaySource(std::function<double()> source) { source_ = std::move(source); }
    void SetClockTicks(std::uint64_t ticks) { ticks_ = ticks; }
    void SetTicksStepPerRead(std::uint64_t step) { ticksStep_ = step; }
    int TimeOfDayReads() const { return timeOfDayReads_; }
    int ClockTicksReads() const { return clockTicksReads_; }

    // The monotonic clock and the events that arrive while WaitForEvents
    // blocks: `event` runs (before the round's hook) in the first wait whose
    // deadline is not before `at`, with the clock moved to `at`.
    void AdvanceMonotonic(double seconds) { monotonic_ += seconds; }
    // A wait that runs to its deadline wakes this much later (a busy machine).
    void SetWakeUpDelay(double seconds) { wakeUpDelay_ = seconds; }
    void ArriveAt(double at, std::function<void()> event);
    int WaitForEventsCalls() const { return waits_; }

    // Event rounds: the hook runs inside every ProcessPendingEvents() and
    // WaitForEvents(), after the clock has advanced by its per-round step.
    int ProcessPendingEventsCalls() const { return eventRounds_; }
    void SetProcessPendingEventsHook(std::function<void()> hook) { eventHook_ = std::move(hook); }

    // Message boxes, in the order shown; the hook runs while the box is "open".
    const std::vector<ShownMessage>& MessagesShown() const { return messages_; }
    void SetShowExclamationHook(std::function<void(const ShownMessage&)> hook) {
        messageHook_ = std::move(hook);
    }

    // Every SetMousePointer call, in order, and the pointer now in force.
    const std::vector<MousePointer>& PointerChanges() const { return pointerChanges_; }
    MousePointer CurrentPointer() const { return pointer_; }

  private:
    double time_ = 0.0;
    double stepPerRead_ = 0.0;
    double stepPerEventRound_ = 0.0;
    double resolution_ = 0.0;
    std::function<double()> source_;
    std::uint64_t ticks_ = 0;
    std::uint64_t ticksStep_ = 0;
    int timeOfDayReads_ = 0;
    int clockTicksReads_ = 0;
    int eventRounds_ = 0;
    std::function<void()> eventHook_;
    double monotonic_ = 1000.0;
    double wakeUpDelay_ = 0.0;
    std::vector<std::pair<double, std::function<void()>>> arrivals_;
    int waits_ = 0;
    std::vector<ShownMessage> messages_;
    std::function<void(const ShownMessage&)> messageHook_;
    std::vector<MousePointer> pointerChanges_;
    MousePointer pointer_ = MousePointer::Default;
};

} // namespace nimbolo
