// Xlib connection with trapped errors.
#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <cstdlib>

namespace nimbolo {
namespace {

// Xlib's error handler is process-wide; the trap counts the errors raised
// while a trapped body runs on any of our connections.
int trappedErrors = 0;
int trapDepth = 0;
XErrorHandler previousHandler = nullptr;

int CountError(Display*, XErrorEvent*) {
    ++trappedErrors;
    return 0;
}

// The server is gone or the connection broke: the show cannot go on and
// nothing is left to give back. The process ends at once, without running
// destructors that would talk to the dead connection.
int ConnectionLost(Display*) {
    // Only calls that are safe in any state: one write of the program's name
    // and the message.
    static const char message[] = ": the connection to the X display was lost\n";
    const char* name = program_invocation_short_name;
    std::size_t length = 0;
    while (name[length] != '\0') {
        ++length;
    }
    [[maybe_unused]] const ssize_t first = write(STDERR_FILENO, name, length);
    [[maybe_unused]] const ssize_t second = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(ConnectionLostExitStatus);
}

} // namespace

std::unique_ptr<X11Display> X11Display::Open() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    XSetIOErrorHandler(ConnectionLost);
    return std::unique_ptr<X11Display>(new X11Display(display));
}

X11Display::~X11Display() { XCloseDisplay(display_); }

void X11Display::BeginTrap() {
    XSync(display_, False);
    if (trapDepth++ == 0) {
        trappedErrors = 0;
        previousHandler = XSetErrorHandler(CountError);
    }
}

bool X11Display::EndTrap() {
    XSync(display_, False);
    const bool clean = trappedErrors == 0;
    if (--trapDepth == 0) {
        XSetErrorHandler(previousHandler);
    }
    return clean;
}

std::string DisplayUnavailableReason() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        return "no X display is set (the DISPLAY environment variable is empty)";
    }
    return std::string("cannot open the X display \"") + name + "\"";
}

} // namespace nimbolo
