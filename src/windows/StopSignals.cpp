// Stop signals through a self-pipe: the handler only writes the signal number;
// the notifier on the pipe's other end delivers it to the window.
#include "windows/StopSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace nimbolo {
namespace {

// One installation at a time (saver windows do not nest).
int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t pendingSignal = 0;
struct sigaction previousTerm {};
struct sigaction previousInt {};

void OnSignal(int number) {
    pendingSignal = number;
    const char byte = static_cast<char>(number);
    // A full pipe already holds a wake-up; nothing else can be done here.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
}

} // namespace

StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    pendingSignal = 0;
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Deliver(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previousTerm);
    sigaction(SIGINT, &action, &previousInt);
}

StopSignals::~StopSignals() {
    if (pipeEnds[0] < 0) {
        return;
    }
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
    notifier_.reset();
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
    // A signal that arrived after the window had unloaded was not delivered;
    // the process owes it to whoever sent it.
    if (pendingSignal != 0 && delivered_ == 0) {
        const int number = pendingSignal;
        pendingSignal = 0;
        std::raise(number);
    }
}

int StopSignals::Received() const {
    return pendingSignal;
}

void StopSignals::Deliver() {
    char bytes[16];
    ssize_t count = 0;
    while ((count = read(pipeEnds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            const int number = static_cast<unsigned char>(bytes[i]);
            if (delivered_ == 0) {
                delivered_ = number;
                onStop_();
            } else {
                // Asked again while stopping: the window does not answer, so
                // the signal takes its ordinary course.
                sigaction(SIGTERM, &previousTerm, nullptr);
                sigaction(SIGINT, &previousInt, nullptr);
                std::raise(number);
            }
        }
    }
}

} // namespace nimbolo
