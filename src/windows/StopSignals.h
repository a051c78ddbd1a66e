// SIGTERM, SIGINT and SIGHUP: a stop is always possible. The first signal
// reaches the innermost listening StopSignals as a request to stop, delivered
// where pending events run, so that a saver window unloads and gives back
// grabs and pointer. Whatever the process is doing meanwhile (preparing
// sprites for seconds, waiting in a message box), a watchdog ends it
// StopGrace after that first signal; a second signal ends it at once. Both
// ends are immediate (`_exit`): no settings are written, and the X server
// gives back the grabs when the connection closes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace nimbolo {

class StopSignals {
public:
    // The process's exit status after a stop signal, whichever way it ends:
    // a stop is what was asked for, not a failure.
    static constexpr int StopExitStatus = 0;
    // From the first signal to the watchdog's end of the process.
    static constexpr std::chrono::milliseconds StopGrace{200};

    // Installs the handlers and starts the watchdog with `grace`, for the
    // rest of the process; later calls do nothing. Call it first thing in
    // main, so that the guarantee covers start-up too.
    static void InstallForProcess(std::chrono::milliseconds grace = StopGrace);
    // The first stop signal the process received, 0 if none.
    static int ReceivedByProcess();

    // Listens until destroyed: `onStop` runs once, inside the processing of
    // pending events, for a signal that came in before or while this object
    // exists. Installs for the process if that was not done. Needs a
    // QCoreApplication. Listeners nest: the newest one is told.
    explicit StopSignals(std::function<void()> onStop);
    // The listener before this one listens again; when the process has been
    // asked to stop, it is told so too (a setup dialog ends after its
    // preview show has unloaded on the signal).
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal this listener delivered, 0 before that.
    int Received() const { return delivered_; }

private:
    void Deliver();

    std::function<void()> onStop_;
    StopSignals* outer_;
    std::unique_ptr<QSocketNotifier> notifier_;
    int delivered_ = 0;
};

} // namespace nimbolo
