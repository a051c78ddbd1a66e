// System services of the running program, over Qt and the C library clock.
// Waits for events block in Qt's event dispatcher, which also watches a
// timer descriptor that ends the wait at its deadline.
#include "platform/qt/QtSystemServices.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace nimbolo {

QtSystemServices::QtSystemServices() = default;

QtSystemServices::~QtSystemServices() {
    if (waitCursorSet_ && QGuiApplication::instance() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
    wakeUpNotifier_.reset();
    if (wakeUpTimer_ >= 0) {
        close(wakeUpTimer_);
    }
}

double QtSystemServices::TimeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
           static_cast<double>(now.tv_nsec) / 1e9;
}

std::uint64_t QtSystemServices::ClockTicks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

void QtSystemServices::ProcessPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The clock the wake-up timer's deadlines are set on (CLOCK_MONOTONIC).
double QtSystemServices::MonotonicSeconds() {
    return static_cast<double>(ClockTicks()) / 1e9;
}

bool QtSystemServices::ArmWakeUp(double deadline) {
    if (wakeUpTimer_ < 0) {
        wakeUpTimer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (wakeUpTimer_ < 0) {
            return false;
        }
        wakeUpNotifier_ = std::make_unique<QSocketNotifier>(wakeUpTimer_, QSocketNotifier::Read);
        QObject::connect(wakeUpNotifier_.get(), &QSocketNotifier::activated, [fd = wakeUpTimer_] {
            std::uint64_t expirations = 0;
            [[maybe_unused]] const auto got = read(fd, &expirations, sizeof expirations);
        });
    }
    double whole = 0;
    const double fraction = std::modf(deadline, &whole);
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(whole);
    when.it_value.tv_nsec = std::clamp(static_cast<long>(fraction * 1e9), 1L, 999999999L);
    return timerfd_settime(wakeUpTimer_, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

void QtSystemServices::WaitForEvents(double deadline) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) {
        SystemServices::WaitForEvents(deadline);
        return;
    }
    // What is waiting runs first; the caller looks at its effect before any wait.
    if (dispatcher->processEvents(QEventLoop::AllEvents) || !(deadline > MonotonicSeconds())) {
        return;
    }
    if (ArmWakeUp(deadline)) {
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return;
    }
    // No timer descriptor: a Qt timer, rounded up to whole milliseconds.
    const double remaining = std::ceil((deadline - MonotonicSeconds()) * 1000.0);
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    wakeUp.start(std::chrono::milliseconds(static_cast<std::int64_t>(std::max(remaining, 0.0))));
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtSystemServices::ShowExclamation(std::string_view message, std::string_view caption) {
    std::string line(caption);
    line += ": ";
    // One line: each line break (CR LF, LF or CR) becomes a space.
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') {
            continue;
        }
        line += c == '\n' || c == '\r' ? ' ' : c;
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void QtSystemServices::SetMousePointer(MousePointer pointer) {
    const bool wantWait = pointer == MousePointer::Hourglass;
    if (wantWait == waitCursorSet_) {
        return;
    }
    if (wantWait) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
    waitCursorSet_ = wantWait;
}

} // namespace nimbolo
