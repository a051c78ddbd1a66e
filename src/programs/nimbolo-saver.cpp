// The nimbolo-saver executable, started by screen-saver hosts: reads its
// command line, then runs the show inside the host's window (or the root
// window, or a window of its own when no host started it) until the window
// goes or a stop signal comes. It shows no dialog: a problem is one line on
// standard error.
#include "common/CommonRoutines.h"
#include "common/Random.h"
#include "engine/ShowContext.h"
#include "engine/ShowState.h"
#include "engine/StartShow.h"
#include "platform/linux/ProgramLocation.h"
#include "platform/picture/PictureFile.h"
#include "platform/qt/QtMessages.h"
#include "platform/qt/QtSystemServices.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11DrawableCheck.h"
#include "platform/x11/X11EventPump.h"
#include "settings/Settings.h"
#include "settings/SettingsLocation.h"
#include "startup/SaverCommandLine.h"
#include "startup/Usage.h"
#include "windows/HostedForm.h"
#include "windows/X11HostedWindow.h"
#include "windows/X11OwnWindow.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace nimbolo;

// The saver holds no grabs and writes nothing (its shared memory is already
// marked for removal): a stop signal may end it on the spot, whatever it is
// doing. It ends by that same signal, as hosts expect of a saver.
void EndNow(int number) {
    signal(number, SIG_DFL);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, number);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(number);
    _exit(128 + number);
}

void EndOnStopSignals() {
    struct sigaction action {};
    action.sa_handler = EndNow;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(number, &action, nullptr);
    }
}

std::optional<std::string> EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// A settings file that exists but cannot be read (no permission, a folder or
// a pipe of that name) leaves the defaults; say so. Opened without waiting, so
// that a pipe cannot hold the start.
void WarnIfUnreadable(const char* program, const std::string& path) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0 && errno == ENOENT) {
        return;
    }
    struct stat info {};
    char byte = 0;
    const bool readable =
        file >= 0 && fstat(file, &info) == 0 && S_ISREG(info.st_mode) && read(file, &byte, 1) >= 0;
    if (file >= 0) {
        close(file);
    }
    if (!readable) {
        std::fprintf(stderr, "%s: cannot read %s; showing the default settings\n", program, path.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    EndOnStopSignals();
    char defaultName[] = "nimbolo-saver";
    char* const invokedAs = argc > 0 && argv[0] != nullptr ? argv[0] : defaultName;
    const std::string programName = std::filesystem::path(invokedAs).filename().string();
    const char* program = programName.c_str();

    const SaverCommand command =
        ParseSaverCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc),
                              EnvironmentValue("XSCREENSAVER_WINDOW"));
    switch (command.Action) {
    case SaverAction::Help:
        std::fputs(SaverUsage(program).c_str(), stdout);
        return 0;
    case SaverAction::Version:
        std::fputs(VersionLine("nimbolo-saver").c_str(), stdout);
        return 0;
    case SaverAction::Refuse:
        std::fprintf(stderr, "%s: %s\n%s", program, command.Problem.c_str(), TryHelpLine(program).c_str());
        return 1;
    case SaverAction::Run:
        break;
    }
    if (const auto picture = command.Overrides.Picture()) {
        // The picture's kind and size are read by the sandboxed decoder, as the
        // show reads them; whether all of it decodes is the show's business.
        if (const std::optional<std::string> reason = ProbePictureFile(*picture)) {
            std::fprintf(stderr, "%s: --picture '%s': %s\n", program, picture->c_str(), reason->c_str());
            return 1;
        }
    }

    std::shared_ptr<X11Display> display = X11Display::Open();
    if (!display) {
        std::fprintf(stderr, "%s: %s; it needs an X display to draw on.\n", program,
                     DisplayUnavailableReason().c_str());
        return 1;
    }
    // A window the show cannot draw into is refused at once, not run blind.
    const unsigned long checked = command.Window ? *command.Window : DefaultRootWindow(display->Handle());
    if (const DrawableVerdict verdict = CheckDrawable(*display, checked);
        verdict.check == DrawableCheck::Refused) {
        std::fprintf(stderr, "%s: window 0x%lx %s\n", program, checked, verdict.reason.c_str());
        return 1;
    }

    // Qt only renders text and pictures into memory here; it must not open a
    // connection or windows of its own on the display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes and warnings (a missing XDG_RUNTIME_DIR, which hosts strip,
    // and the like) are not problems of the show.
    FilterQtMessages(QtMessageLevel::CriticalOnly, program);
    int qtArgc = 1;
    char* qtArgv[] = {invokedAs, nullptr};
    QGuiApplication application(qtArgc, qtArgv);

    X11EventPump pump(*display);
    std::unique_ptr<X11OwnWindow> own;
    if (command.OwnWindow) {
        own = X11OwnWindow::Open(display, pump);
        if (!own) {
            std::fprintf(stderr, "%s: the X server refused a window of its own\n", program);
            return 1;
        }
    }
    const unsigned long host = own ? own->DrawingWindow() : checked;
    std::unique_ptr<X11HostedWindow> window = X11HostedWindow::Open(display, pump, host);
    if (!window) {
        std::fprintf(stderr, "%s: there is no window 0x%lx to draw into\n", program, host);
        return 1;
    }

    static Settings settings;
    static ShowState state;
    QtSystemServices services;
    state.AppPath = JoinPath(ProgramDirectory(), "");
    const std::string settingsFile = SettingsFilePath(state.AppPath, SettingsEnvironment::FromProcess());
    WarnIfUnreadable(program, settingsFile);
    LoadSettings(settings, settingsFile, state.AppPath);
    // The command line's show options win over the file for this run.
    ApplySaverOverrides(command.Overrides, settings);
    state.PreviewMode = 0;

    HostedSaverWindows windows(*window);
    ShowContext show{settings, state, ProcessRandom(), services};
    StartShow(show, windows);
    return 0;
}
