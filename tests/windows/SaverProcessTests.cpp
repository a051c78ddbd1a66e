// The real program's /S and /P modes on an X display, driven with xdotool as
// a user would: the show draws, ends on a key, a click or three mouse moves
// (not on clicks at the edges), holds and gives back the grabs, refuses a
// second copy; the preview draws inside a host window and ends with it.
// The stop signals are StopTests' part.
#include "common/RowName.h"
#include "support/PrintRow.h"
#include "windows/SaverProcessFixture.h"

#include <csignal>

namespace nimbolo::test {
namespace {

using test::PrintTo;

// ---- Full-screen show ------------------------------------------------------

TEST_F(SaverProcess, TheShowCoversTheScreenAndDrawsTheMessageAndStars) {
    // SmallShowSettings is not used here; ShowSettings goes to a settings home whose environment
    // each started program gets, so every run reads the same settings.
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    // The show's window is found among the top-level windows by its title, "Nimbolo", which is the
    // same title the later tests use to check that no show is left.
    const auto window = TopLevel("Nimbolo");
    ASSERT_TRUE(window);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(X(), *window, &attributes), 0);
    EXPECT_EQ(attributes.width, DisplayWidth(X(), DefaultScreen(X())));
    EXPECT_EQ(attributes.height, DisplayHeight(X(), DefaultScreen(X())));
    EXPECT_TRUE(attributes.override_redirect) << "above panels, outside the window manager's care";
    // The screen is polled until HangLimit, not read once, because frames reach the screen over
    // time and an early read can miss the message or the stars.
    EXPECT_TRUE(WaitFor(
        [&] {
            // The pixels are read from the root window, so they count what is really on screen
            // above everything else.
            const auto [message, stars] = CountPixels(Root(), MessagePixel, StarPixel);
            return message > 0 && stars > 0;
        },
        HangLimit))
        << "the screen never held both message-coloured and white star pixels";
    // Ending the show on request counts as a normal end, so exit status 0 is expected.
    show->Terminate();
    EXPECT_EQ(show->WaitForExit(HangLimit), 0);
}

// ---- What ends the show -----------------------------------------------------

struct EndingRow {
    // Row label; RowName turns it into the instance's test name.
    const char* name;
    std::vector<std::string> input; // xdotool's arguments
    bool focusElsewhere;            // another client takes the focus first
};

// Each EndingRow gives one instance of the ending test below.
class ShowEnding : public SaverProcess, public testing::WithParamInterface<EndingRow> {};

TEST_P(ShowEnding, TheInputEndsTheShowWhichGivesTheGrabsBack) {
    const EndingRow& row = GetParam();
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    // Input is sent only once the keyboard and pointer are no longer free, because earlier input
    // would go to whoever held them and not to the show.
    ASSERT_TRUE(WaitFor([&] { return !InputFree(); })) << "the show did not grab keyboard and pointer";
    if (row.focusElsewhere) {
        // The show's keyboard grab still gets the key.
        XSetInputFocus(X(), Root(), RevertToPointerRoot, CurrentTime);
        // XSync makes the server apply the focus change before xdotool sends the key.
        XSync(X(), False);
    }
    ASSERT_TRUE(RunXdotool(row.input));
    EXPECT_EQ(show->WaitForExit(HangLimit), 0) << show->StandardError();
    // After the exit, no window titled "Nimbolo" may be left and both grabs must be free again.
    EXPECT_FALSE(TopLevel("Nimbolo"));
    EXPECT_TRUE(InputFree());
}

// The click uses the pointer wherever it happens to be, which is not in the two-pixel strips at
// the edges.
INSTANTIATE_TEST_SUITE_P(Inputs, ShowEnding,
                         testing::Values(EndingRow{"Key", {"key", "a"}, false},
                                         EndingRow{
                                             "KeyWhileAnotherClientHasTheFocus", {"key", "space"}, true},
                                         EndingRow{"ClickInTheSensitiveArea", {"click", "1"}, false}),
                         RowName{});

// On a 1024x768 screen the clicks land at (1023,500), (1022,300), (700,767) and (900,766). The
// mousemove before each click is itself uncounted because it ends at the edge, so four moves do
// not end the show on their own.
TEST_F(SaverProcess, ClicksInTheTwoRightmostColumnsAndBottomRowsDoNotEndIt) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    const int width = DisplayWidth(X(), DefaultScreen(X()));
    const int height = DisplayHeight(X(), DefaultScreen(X()));
    const std::pair<int, int> edges[] = {
        {width - 1, 500}, {width - 2, 300}, {700, height - 1}, {900, height - 2}};
    for (const auto& [x, y] : edges) {
        ASSERT_TRUE(RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
    }
    const auto window = TopLevel("Nimbolo");
    ASSERT_TRUE(window);
    // FramesGoOn checks that the show still draws new frames, which proves that it is still
    // running.
    EXPECT_TRUE(FramesGoOn(*show, *window)) << "a click at the edge ended the show";
    // Escape ends the show so that no show outlives the test.
    ASSERT_TRUE(RunXdotool({"key", "Escape"}));
    EXPECT_EQ(show->WaitForExit(HangLimit), 0);
}

TEST_F(SaverProcess, ThreeCountedMouseMovesEndTheShow) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    // Each move is far more than one pixel from the last, so each one counts toward the three.
    ASSERT_TRUE(RunXdotool({"mousemove", "100", "100"}));
    ASSERT_TRUE(RunXdotool({"mousemove", "200", "150"}));
    const auto window = TopLevel("Nimbolo");
    ASSERT_TRUE(window);
    EXPECT_TRUE(FramesGoOn(*show, *window)) << "two moves ended the show";
    ASSERT_TRUE(RunXdotool({"mousemove", "300", "200"}));
    EXPECT_EQ(show->WaitForExit(HangLimit), 0);
}

TEST_F(SaverProcess, TheFocusGoesBackToTheWindowThatHadIt) {
    // The host program prints its window id on its first line of output; that id identifies the
    // window that must get the focus back.
    ChildProcess editor(WindowHost(), {"--title", "Editor"});
    const auto id = editor.ReadLine(HangLimit);
    ASSERT_TRUE(id.has_value()) << editor.StandardError();
    const Window window = std::stoul(*id);
    // The editor must be viewable first, because X refuses to give the input focus to a window
    // that is not viewable.
    ASSERT_TRUE(WaitFor([&] { return Viewable(window); }));
    XSetInputFocus(X(), window, RevertToParent, CurrentTime);
    XSync(X(), False);

    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    ASSERT_EQ(show->WaitForExit(HangLimit), 0);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(X(), &focus, &revert);
    // Once the show has ended, the focus must be back on the editor and not on the root or on
    // nothing.
    EXPECT_EQ(focus, window);
}

TEST_F(SaverProcess, ASecondShowEndsAtOnceWhileTheFirstKeepsRunning) {
    SettingsHome home(ShowSettings);
    auto first = StartShow(home);
    // The second show runs with the same settings home; an empty ExitStatus means that it was
    // still running when HangLimit passed.
    const RunResult second = RunProgram(Binary(), {"/s"}, HangLimit, home.Environment());
    ASSERT_TRUE(second.ExitStatus.has_value()) << "the second show did not end";
    EXPECT_EQ(*second.ExitStatus, 0);
    EXPECT_TRUE(first->Running());
    int shows = 0;
    // Only direct children of the root are counted, so exactly one titled "Nimbolo" means the
    // second show left no window of its own.
    for (Window window : Children(Root())) {
        shows += Title(window) == "Nimbolo" ? 1 : 0;
    }
    EXPECT_EQ(shows, 1);
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    EXPECT_EQ(first->WaitForExit(HangLimit), 0);
}

// ---- Preview ---------------------------------------------------------------

TEST_F(PreviewProcess, DrawsInsideTheHostWindowAtItsSize) {
    SettingsHome home(ShowSettings);
    // The host window is 200x150, and its id in hostWindow_ is passed to /p in decimal.
    StartHost("200x150");
    auto preview = StartPreview(home, std::to_string(hostWindow_));
    ASSERT_TRUE(WaitFor([&] { return PreviewDraws(); })) << preview->StandardError();
    XWindowAttributes attributes{};
    // DrawingBox is the preview's child window inside the host; PreviewDraws above makes sure it
    // exists before it is dereferenced.
    ASSERT_NE(XGetWindowAttributes(X(), *DrawingBox(), &attributes), 0);
    EXPECT_EQ(attributes.width, 200);
    EXPECT_EQ(attributes.height, 150);
    // The drawing box sits at the host's origin and has the host's full size.
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    // The form itself is found by its title but never shown.
    const auto form = TopLevel("Nimbolo Preview");
    ASSERT_TRUE(form);
    EXPECT_FALSE(Viewable(*form));
    // Keys and clicks do not end a preview.
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    EXPECT_TRUE(FramesGoOn(*preview, hostWindow_)) << "a key ended the preview";
    preview->Terminate();
    EXPECT_EQ(preview->WaitForExit(HangLimit), 0);
    // Ending the preview must leave the host program untouched.
    EXPECT_TRUE(host_->Running());
}

// The forward declaration lets PreviewEndRow hold a pointer to a member of PreviewEnding before
// that class is defined.
class PreviewEnding;

struct PreviewEndRow {
    const char* name;
    // Member function that ends the preview in this row; it is called on the running fixture.
    void (PreviewEnding::*end)();
    // Whether the host must survive; the host's state is checked only in those rows.
    bool hostLivesOn;
};

class PreviewEnding : public PreviewProcess, public testing::WithParamInterface<PreviewEndRow> {
public:
    // The host's own close, as its close box would ask: it destroys its
    // window and ends.
    void CloseHost() { SendCloseMessage(hostWindow_); }
    // With SIGKILL the host cannot close anything itself, so its window disappears when its
    // connection to the X server drops, and no close message arrives.
    void KillHost() { kill(host_->Pid(), SIGKILL); }
    // The close message goes to the preview's own window, not to the host.
    void CloseDrawingBox() { SendCloseMessage(*DrawingBox()); }
};

TEST_P(PreviewEnding, ThePreviewEndsAndLeavesNoWindow) {
    const PreviewEndRow& row = GetParam();
    SettingsHome home(ShowSettings);
    StartHost();
    auto preview = StartPreview(home, std::to_string(hostWindow_));
    ASSERT_TRUE(WaitFor([&] { return PreviewDraws(); })) << preview->StandardError();
    (this->*row.end)();
    EXPECT_EQ(preview->WaitForExit(HangLimit), 0) << preview->StandardError();
    // The hidden preview form must be gone as well, whatever ended the preview.
    EXPECT_FALSE(TopLevel("Nimbolo Preview"));
    if (row.hostLivesOn) {
        EXPECT_TRUE(host_->Running()) << "the host lives on";
        // Only when the host lives on can the test see that the drawing box has been removed from
        // it.
        EXPECT_TRUE(DrawingBox() == std::nullopt) << "the drawing box left the host";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PreviewEnding,
    testing::Values(PreviewEndRow{"TheHostClosesItsWindow", &PreviewEnding::CloseHost, false},
                    PreviewEndRow{"TheHostDies", &PreviewEnding::KillHost, false},
                    PreviewEndRow{"TheDrawingBoxGetsTheCloseMessage", &PreviewEnding::CloseDrawingBox, true}),
    RowName{});

// A second /p aimed at the same host must leave at once and must not add a second drawing box.
TEST_F(PreviewProcess, ASecondPreviewEndsAtOnce) {
    SettingsHome home(ShowSettings);
    StartHost();
    auto first = StartPreview(home, std::to_string(hostWindow_));
    ASSERT_TRUE(WaitFor([&] { return PreviewDraws(); })) << first->StandardError();
    const RunResult second =
        RunProgram(Binary(), {"/p", std::to_string(hostWindow_)}, HangLimit, home.Environment());
    // The optional is compared with 0 directly, so a second preview that never ended, with an
    // empty status, fails here too.
    EXPECT_EQ(second.ExitStatus, 0);
    EXPECT_TRUE(first->Running());
    // The host still has exactly one child window, the first preview's drawing box.
    EXPECT_EQ(Children(hostWindow_).size(), 1u) << "only the first preview draws in the host";
    first->Terminate();
    EXPECT_EQ(first->WaitForExit(HangLimit), 0);
}

TEST_F(PreviewProcess, ABadOrVanishedWindowEndsThePreviewAtOnceWithoutAShow) {
    SettingsHome home(ShowSettings);
    // A window that existed once and is gone now.
    StartHost();
    // The id is taken before the kill, so it names a window that existed once but no longer does.
    const std::string vanished = std::to_string(hostWindow_);
    kill(host_->Pid(), SIGKILL);
    // Waiting for the host to exit makes sure its window is destroyed before the preview is given
    // its id.
    host_->WaitForExit(HangLimit);

    // Watch for any top-level window being shown meanwhile.
    XSelectInput(X(), Root(), SubstructureNotifyMask);
    // XSync makes the event selection take effect before any program runs, so no map can slip past
    // it.
    XSync(X(), False);
    // "/P" alone leaves the parent 0 as well.
    const std::vector<std::vector<std::string>> commands = {{"/P", "0"}, {"/P", vanished}, {"/P"}};
    for (const auto& command : commands) {
        const RunResult result = RunProgram(Binary(), command, HangLimit, home.Environment());
        // Each failure is labelled with the command's last argument so the failing case can be
        // told apart.
        ASSERT_TRUE(result.ExitStatus.has_value()) << command.back();
        EXPECT_EQ(*result.ExitStatus, 0) << command.back() << ": " << result.Errors;
    }
    // XSync waits until the server has handled everything, so every MapNotify caused by the runs
    // is already in the queue.
    XSync(X(), False);
    int mapped = 0;
    // With SubstructureNotifyMask on the root, each MapNotify here stands for a top-level window
    // being shown.
    while (XPending(X()) > 0) {
        XEvent event;
        XNextEvent(X(), &event);
        mapped += event.type == MapNotify ? 1 : 0;
    }
    // The selection is dropped again so later tests get no root events left over from this one.
    XSelectInput(X(), Root(), NoEventMask);
    EXPECT_EQ(mapped, 0) << "a window was shown";
}

} // namespace
} // namespace nimbolo::test
