// System services of the running program, over Qt and the C library clock.
#include "platform/qt/QtSystemServices.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

#include <ctime>

namespace nimbolo {

QtSystemServices::~QtSystemServices() {
    if (waitCursorSet_ && QGuiApplication::instance() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
}

double QtSystemServices::TimeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9;
}

std::uint64_t QtSystemServices::ClockTicks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

void QtSystemServices::ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtSystemServices::ShowExclamation(std::string_view message, std::string_view caption) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())), QMessageBox::Ok);
    box.exec();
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
