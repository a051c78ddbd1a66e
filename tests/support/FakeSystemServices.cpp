// The in-memory system services that tests drive.
#include "support/FakeSystemServices.h"

#include <algorithm>
#include <cmath>

namespace nimbolo {

namespace {

// One day of seconds; the time of day wraps at this length.
constexpr double kSecondsPerDay = 86400.0;

double WrapToDay(double seconds) {
    // std::fmod keeps the sign of its first argument, so a negative time stays negative here and
    // is shifted up by one day: -60 becomes 86340.
    double wrapped = std::fmod(seconds, kSecondsPerDay);
    if (wrapped < 0.0) {
        wrapped += kSecondsPerDay;
    }
    return wrapped;
}

} // namespace

double FakeSystemServices::TimeOfDay() {
    ++timeOfDayReads_;
    // A source supplies the reading as it is: no rounding, no wrapping and no step of the true
    // time, though the read is still counted.
    if (source_) {
        return source_();
    }
    double reading = time_;
    if (resolution_ > 0.0) {
        // With a true time of 100.7 and a resolution of 0.5: floor(201.4) = 201, so the reading is
        // 100.5.
        reading = std::floor(time_ / resolution_) * resolution_;
    }
    // The step comes after the reading is taken, so each reading is the time before its own step.
    AdvanceTime(stepPerRead_);
    return reading;
}

std::uint64_t FakeSystemServices::ClockTicks() {
    ++clockTicksReads_;
    const std::uint64_t reading = ticks_;
    ticks_ += ticksStep_;
    return reading;
}

void FakeSystemServices::ProcessPendingEvents() {
    ++eventRounds_;
    AdvanceTime(stepPerEventRound_);
    if (eventHook_) {
        eventHook_();
    }
}

void FakeSystemServices::ArriveAt(double at, std::function<void()> event) {
    // Kept in order of arrival; equal times in the order scheduled.
    const auto later =
        std::upper_bound(arrivals_.begin(), arrivals_.end(), at,
                         [](double time, const auto& arrival) { return time < arrival.first; });
    arrivals_.emplace(later, at, std::move(event));
}

void FakeSystemServices::WaitForEvents(double deadline) {
    ++waits_;
    // An arrival runs when its time is at or before the deadline; only the earliest one runs in
    // each wait.
    if (!arrivals_.empty() && !(deadline < arrivals_.front().first)) {
        auto [at, event] = std::move(arrivals_.front());
        arrivals_.erase(arrivals_.begin());
        // The clock never moves back, even for an arrival scheduled before the present monotonic
        // time.
        monotonic_ = std::max(monotonic_, at);
        event();
    } else {
        // With nothing to run, the wait lasts to its deadline plus the wake-up delay.
        monotonic_ = std::max(monotonic_, deadline + wakeUpDelay_);
    }
    ProcessPendingEvents();
}

void FakeSystemServices::ShowExclamation(std::string_view message, std::string_view caption) {
    const ShownMessage shown{std::string(message), std::string(caption)};
    // Logged before the hook runs, so the hook already finds this message in MessagesShown().
    messages_.push_back(shown);
    if (messageHook_) {
        messageHook_(shown);
    }
}

void FakeSystemServices::SetMousePointer(MousePointer pointer) {
    pointerChanges_.push_back(pointer);
    pointer_ = pointer;
}

void FakeSystemServices::SetTimeOfDay(double seconds) {
    time_ = WrapToDay(seconds);
}

void FakeSystemServices::AdvanceTime(double seconds) {
    time_ = WrapToDay(time_ + seconds);
}

} // namespace nimbolo
