// Stop signals: the handler records the first signal, arms the watchdog and
// writes a byte into the process's self-pipe; the innermost listener's
// notifier on the pipe delivers the stop where pending events run. The pipe
// lives as long as the process, so the handler never writes to a closed
// descriptor. Everything the handler touches is async-signal-safe: lock-free
// atomics, sem_post, write, _exit.
#include "windows/StopSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

namespace nimbolo {
namespace {

constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> firstSignal{0};
int stopPipe[2] = {-1, -1};
// Listeners live on the main thread, the newest innermost.
StopSignals* innermost = nullptr;
// Posted once by the first signal; the watchdog thread waits on it.
sem_t watchdogArmed;
std::chrono::nanoseconds watchdogGrace{StopSignals::StopGrace};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

void WakeListener() {
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing else can be done here.
    [[maybe_unused]] const ssize_t written = write(stopPipe[1], &byte, 1);
}

void OnSignal(int number) {
    const int savedErrno = errno;
    int expected = 0;
    if (!firstSignal.compare_exchange_strong(expected, number)) {
        // Asked again: the first request has not ended the process yet.
        _exit(StopSignals::StopExitStatus);
    }
    sem_post(&watchdogArmed);
    WakeListener();
    errno = savedErrno;
}

// Ends the process its grace after the first signal, unless it has ended on
// its own by then. Runs with every signal blocked, so that the handler runs
// on the threads that do the work.
void Watchdog() {
    while (sem_wait(&watchdogArmed) != 0) {
    }
    const auto grace = watchdogGrace.count();
    timespec remaining{static_cast<time_t>(grace / 1'000'000'000), static_cast<long>(grace % 1'000'000'000)};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
    _exit(StopSignals::StopExitStatus);
}

void Install(std::chrono::milliseconds grace) {
    watchdogGrace = grace;
    sem_init(&watchdogArmed, 0, 0);
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // No delivery then; the watchdog still ends the process on a signal.
        stopPipe[0] = stopPipe[1] = -1;
    }
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        std::thread(Watchdog).detach();
    } catch (const std::system_error&) {
        // No thread to spare: stops still reach the listeners.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : HandledSignals) {
        sigaddset(&action.sa_mask, number);
    }
    action.sa_flags = SA_RESTART;
    for (const int number : HandledSignals) {
        sigaction(number, &action, nullptr);
    }
}

} // namespace

void StopSignals::InstallForProcess(std::chrono::milliseconds grace) {
    static std::once_flag installed;
    std::call_once(installed, Install, grace);
}

int StopSignals::ReceivedByProcess() {
    return firstSignal.load();
}

StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)), outer_(innermost) {
    InstallForProcess();
    innermost = this;
    if (outer_ != nullptr && outer_->notifier_) {
        outer_->notifier_->setEnabled(false);
    }
    if (stopPipe[0] < 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Deliver(); });
    // A signal that came before this listener (while settings loaded, say)
    // is delivered all the same.
    if (firstSignal.load() != 0) {
        WakeListener();
    }
}

StopSignals::~StopSignals() {
    notifier_.reset();
    innermost = outer_;
    if (outer_ != nullptr && outer_->notifier_) {
        outer_->notifier_->setEnabled(true);
        if (firstSignal.load() != 0) {
            WakeListener();
        }
    }
}

void StopSignals::Deliver() {
    char bytes[16];
    while (read(stopPipe[0], bytes, sizeof bytes) > 0) {
    }
    const int number = firstSignal.load();
    if (number != 0 && delivered_ == 0) {
        delivered_ = number;
        onStop_();
    }
}

} // namespace nimbolo
