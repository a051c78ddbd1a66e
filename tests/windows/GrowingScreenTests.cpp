// `nimbolo /S` on a screen that grows while it runs (RandR changes the
// screen's size, as docking a laptop or a compositor adding an output does):
// the covering window takes the new size, and a monitor added beyond the old
// edge gets a show of its own. Runs on a nested server whose screen RandR can
// resize (scripts/with-two-monitors.sh with NIMBOLO_MONITOR_RESIZABLE).
#include "MonitorShowFixture.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

bool Xrandr(const std::string& arguments) {
    return std::system(("xrandr " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

class GrowingScreen : public MonitorShow {
protected:
    void SetUp() override {
        MonitorShow::SetUp();
        ASSERT_EQ(ScreenArea().width, 1280) << "this test needs a 1280x800 screen that RandR can grow";
    }
    void TearDown() override {
        Xrandr("--delmonitor Right");
        Xrandr("--delmonitor Left");
        Xrandr("--output default --mode 1280x800");
        MonitorShow::TearDown();
    }

    // The screen's size as the server has it now.
    Area ScreenArea() const {
        XWindowAttributes root{};
        XGetWindowAttributes(X(), Root(), &root);
        return {0, 0, root.width, root.height};
    }

    // The show window's place and size.
    Area ShowWindowArea() const {
        const auto window = TopLevel("Nimbolo");
        XWindowAttributes attributes{};
        if (!window || XGetWindowAttributes(X(), *window, &attributes) == 0) {
            return {};
        }
        return {attributes.x, attributes.y, attributes.width, attributes.height};
    }

    static bool NotBlack(unsigned long pixel) { return pixel != 0; }
};

TEST_F(GrowingScreen, TheShowWindowCoversTheScreenAtItsNewSize) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    ASSERT_TRUE(Same(ShowWindowArea(), ScreenArea())) << show->StandardError();

    ASSERT_TRUE(Xrandr("--output default --mode 1600x1200"));
    ASSERT_TRUE(WaitFor([&] { return ScreenArea().width == 1600; }));
    const Area grown{0, 0, 1600, 1200};
    EXPECT_TRUE(WaitFor([&] { return Same(ShowWindowArea(), grown); }))
        << "the show window stayed " << ShowWindowArea().width << "x" << ShowWindowArea().height;
    // Nothing of the desktop shows in the new part, and the show flies there.
    const Area newPart{1280, 0, 320, 1200};
    EXPECT_TRUE(
        WaitFor([&] { return Count(newPart, [](unsigned long p) { return p == DesktopPixel; }) == 0; }));
    EXPECT_TRUE(ShowsMessage(Area{1300, 0, 300, 1200}));
    EXPECT_TRUE(FramesGoOn(*show, *TopLevel("Nimbolo")));
    show->Terminate();
    EXPECT_EQ(show->WaitForExit(HangLimit), 0);
}

TEST_F(GrowingScreen, AMonitorAddedBeyondTheOldEdgeGetsAShow) {
    ASSERT_TRUE(Xrandr("--setmonitor Left 1280/340x800/210+0+0 default"));
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    const Area left{0, 0, 1280, 800};
    ASSERT_TRUE(ShowsMessage(left)) << show->StandardError();

    // The screen grows and a monitor appears where it did not reach before.
    ASSERT_TRUE(Xrandr("--output default --mode 1600x1200"));
    ASSERT_TRUE(Xrandr("--setmonitor Right 320/85x800/210+1280+0 none"));
    const Area right{1280, 0, 320, 800};
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<Area> panes = Panes();
        return panes.size() == 2 && Same(panes[0], left) && Same(panes[1], right);
    })) << "the show's drawing areas did not follow the monitors";
    EXPECT_TRUE(ShowsMessage(right));
    // Below both monitors lies no monitor at all: the show window's black.
    const Area below{0, 800, 1600, 400};
    EXPECT_TRUE(WaitFor([&] { return Count(below, NotBlack) == 0; })) << Count(below, NotBlack);
    show->Terminate();
    EXPECT_EQ(show->WaitForExit(HangLimit), 0);
}

} // namespace
} // namespace nimbolo::test
