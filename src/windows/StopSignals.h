// SIGTERM and SIGINT while a saver window runs: instead of ending the process
// on the spot, they reach the window as a request to stop, delivered where
// pending events run, so that it unloads and gives back grabs and pointer.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace nimbolo {

class StopSignals {
public:
    // Installs the handlers; `onStop` runs (once per signal) inside the
    // processing of pending events. Needs a QCoreApplication.
    explicit StopSignals(std::function<void()> onStop);
    // Puts the previous handlers back; a signal that came in between and was
    // not yet delivered is raised again under them.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal received, if any (0 otherwise).
    int Received() const;

private:
    void Deliver();

    std::function<void()> onStop_;
    std::unique_ptr<QSocketNotifier> notifier_;
    int delivered_ = 0;
};

} // namespace nimbolo
