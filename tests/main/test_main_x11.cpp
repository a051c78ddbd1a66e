// The real program on an X display: a second setup process brings the running
// "Nimbolo Setup" window to the front and ends, and without a display the
// program says so in one line and exits with status 1.
#include "support/ChildProcess.h"

// GoogleTest comes before Xlib, whose macros (None, Bool, ...) clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace nimbolo {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::RunProgram;

// The path of the program under test, taken from the environment.
std::string Binary() { return std::getenv("NIMBOLO_BINARY"); }
std::string WindowHost() { return std::getenv("NIMBOLO_WINDOW_HOST"); }

// Used as the unique_ptr deleter, so the display is closed on every way out of the test, including
// a failed ASSERT.
struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

Window FocusedWindow(Display* display) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

class SecondSetupProcess : public ::testing::TestWithParam<bool> {};

// Runs a window host titled "Nimbolo Setup", either mapped or unmapped, then starts the program
// with no arguments (setup mode). It expects that process to end with status 0, leaving the host's
// window focused, viewable and still running.
TEST_P(SecondSetupProcess, ActivatesTheRunningSetupWindowAndEnds) {
    const bool mapped = GetParam();
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    ASSERT_TRUE(display) << "these tests need an X display";

    std::vector<std::string> hostArguments{"--title", "Nimbolo Setup"};
    if (!mapped) {
        hostArguments.push_back("--unmapped");
    }
    ChildProcess host(WindowHost(), hostArguments);
    // The host prints its window id as its first line; it is parsed as a decimal number.
    const auto id = host.ReadLine(5s);
    ASSERT_TRUE(id.has_value()) << host.StandardError();
    const Window setupWindow = std::stoul(*id);

    // Focus is moved away first, so focus on the setup window afterwards can only come from the
    // second process.
    XSetInputFocus(display.get(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display.get(), False);
    ASSERT_NE(FocusedWindow(display.get()), setupWindow);

    // The configuration location points at a folder that does not exist, and the program gets 10
    // seconds to end.
    const auto result = RunProgram(Binary(), {}, 10s, {"XDG_CONFIG_HOME=/nonexistent-nimbolo-test"});
    ASSERT_TRUE(result.ExitStatus.has_value()) << "the second process did not end";
    EXPECT_EQ(*result.ExitStatus, 0) << result.Errors;
    EXPECT_EQ(FocusedWindow(display.get()), setupWindow);

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display.get(), setupWindow, &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_TRUE(host.Running());
}

INSTANTIATE_TEST_SUITE_P(Setup, SecondSetupProcess, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? std::string("Mapped") : std::string("Unmapped");
                         });

// Covers an empty DISPLAY and a display number with no server. Both must exit with status 1, print
// nothing to standard output, and write one error line that mentions "display".
TEST(WithoutDisplay, PrintsOneLineAndExitsWithStatusOne) {
    const struct {
        const char* Name;
        std::string Display;
    } rows[] = {{"Unset", ""}, {"NoServer", ":4711"}};
    for (const auto& row : rows) {
        const auto result = RunProgram(Binary(), {"/S"}, 10s, {"DISPLAY=" + row.Display});
        ASSERT_TRUE(result.ExitStatus.has_value()) << row.Name;
        EXPECT_EQ(*result.ExitStatus, 1) << row.Name;
        EXPECT_TRUE(result.Output.empty()) << row.Name;
        ASSERT_FALSE(result.Errors.empty()) << row.Name;
        // The first newline must be the last character, so the error is exactly one line and it
        // ends in a newline.
        EXPECT_EQ(result.Errors.find('\n'), result.Errors.size() - 1) << row.Name << ": " << result.Errors;
        EXPECT_NE(result.Errors.find("display"), std::string::npos) << row.Name;
    }
}

} // namespace
} // namespace nimbolo
