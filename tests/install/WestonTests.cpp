// The full-screen show under weston's Xwayland: weston (headless, with
// Xwayland) must survive the show's window, keep managing other windows, and
// the show must end on a key as on any X server. weston's window manager once
// aborted the moment the show mapped its override-redirect window.
#include "support/ChildProcess.h"
#include "support/ShowSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, ...) come after GoogleTest's headers.
#include <X11/Xlib.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

namespace fs = std::filesystem;

// An unset variable reads as an empty string.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Deleter that lets unique_ptr close the X connection. unique_ptr does not call it while the
// pointer is null.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A private folder (weston's runtime folder, the show's settings).
class Folder {
public:
    Folder() {
        // mkdtemp rewrites the trailing XXXXXX in place and creates the folder with owner-only
        // access. It needs a writable array, not a literal.
        char pattern[] = "/tmp/nimbolo-weston-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

bool Viewable(Display* x, Window window) {
    // Zero-initialised attributes and the status check make a window that is gone, or a failed
    // query, read as not viewable.
    XWindowAttributes attributes{};
    return XGetWindowAttributes(x, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::optional<Window> TopLevel(Display* x, const std::string& title) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    // Only the root's direct children are scanned.
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0 && children != nullptr) {
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(x, children[i], &name) != 0 && name != nullptr) {
                // When several children share the title, the last one listed is kept.
                found = title == name ? std::optional<Window>(children[i]) : found;
                XFree(name);
            }
        }
        XFree(children);
    }
    return found;
}

TEST(ShowUnderWeston, WestonSurvivesTheShowWindowAndAKeyEndsTheShow) {
    const std::string weston = "/usr/bin/weston";
    ASSERT_EQ(::access(weston.c_str(), X_OK), 0) << "weston is missing (scripts/install-deps.sh installs it)";
    Folder runtime;
    // Under the XDG base-directory rules, a runtime folder must be private to its owner (mode
    // 0700).
    fs::permissions(runtime.Path(), fs::perms::owner_all, fs::perm_options::replace);
    // A socket named after the process id keeps concurrent runs apart.
    ChildProcess compositor(weston,
                            {"--backend=headless-backend.so", "--xwayland", "--idle-time=0",
                             "--socket=nimbolo-test-" + std::to_string(::getpid())},
                            {"XDG_RUNTIME_DIR=" + runtime.Path(), "WAYLAND_DISPLAY="});
    // "xserver listening on display :N" once Xwayland's sockets are there.
    std::string display;
    // Polls weston's stderr until it yields a display name or weston exits, so a compositor that
    // dies fails at once. "xserver listening on display :1\n" gives ":1".
    ASSERT_TRUE(WaitFor([&] {
        const std::string log = compositor.StandardError();
        const auto at = log.find("xserver listening on display ");
        if (at != std::string::npos) {
            const auto start = at + std::string("xserver listening on display ").size();
            display = log.substr(start, log.find('\n', start) - start);
        }
        return !display.empty() || !compositor.Running();
    }));
    ASSERT_FALSE(display.empty()) << compositor.StandardError();

    Folder settings;
    fs::create_directories(settings.Path() + "/nimbolo");
    // Because XDG_CONFIG_HOME points here, the show reads this nimbolo/nimbolo.ini and not the
    // user's.
    std::ofstream(settings.Path() + "/nimbolo/nimbolo.ini") << ShowSettings;
    const std::vector<std::string> environment{"DISPLAY=" + display, "XDG_CONFIG_HOME=" + settings.Path(),
                                               "XDG_RUNTIME_DIR=" + runtime.Path()};
    ChildProcess show(Env("NIMBOLO_BINARY"), {"/S"}, environment);

    // The first client starts Xwayland.
    std::unique_ptr<Display, DisplayCloser> x;
    // Retries, because Xwayland may not accept connections yet.
    ASSERT_TRUE(WaitFor([&] {
        x.reset(XOpenDisplay(display.c_str()));
        return x != nullptr;
    })) << compositor.StandardError();
    // Errors are ignored because the windows being queried may vanish between XQueryTree and the
    // later calls, and Xlib's default handler would end the test process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Also stops waiting once the show exits, so the next assertion can report its output.
    ASSERT_TRUE(WaitFor([&] {
        const auto window = TopLevel(x.get(), "Nimbolo");
        return (window && Viewable(x.get(), *window)) || !show.Running();
    }));
    ASSERT_TRUE(show.Running()) << show.StandardError() << compositor.StandardError();

    // The window manager still manages a window mapped after the show's.
    ChildProcess host(Env("NIMBOLO_WINDOW_HOST"), {"--title", "After The Show", "--size", "200x100"},
                      environment);
    // The host prints its window id as a decimal line, which stoul reads.
    const auto line = host.ReadLine(HangLimit);
    ASSERT_TRUE(line) << compositor.StandardError();
    const Window managed = std::stoul(*line);
    EXPECT_TRUE(WaitFor([&] { return Viewable(x.get(), managed) || !compositor.Running(); }));
    EXPECT_TRUE(compositor.Running()) << compositor.StandardError();
    // A window manager that aborts leaves an assertion message in weston's stderr.
    EXPECT_EQ(compositor.StandardError().find("Assertion"), std::string::npos) << compositor.StandardError();

    // The key goes through the same display, and the show must then exit with status 0.
    const RunResult key = RunProgram("/usr/bin/xdotool", {"key", "a"}, HangLimit, environment);
    EXPECT_EQ(key.ExitStatus, std::optional<int>(0)) << key.Errors;
    EXPECT_EQ(show.WaitForExit(HangLimit), std::optional<int>(0)) << show.StandardError();
    // Closes the connection before weston stops, since a server lost under an open connection
    // triggers Xlib's default I/O error handler, which ends the process.
    x.reset();
    compositor.Terminate();
}

} // namespace
} // namespace nimbolo::test
