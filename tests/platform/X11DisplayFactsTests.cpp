// The display's facts as a real X server (a plain virtual display of
// 1920x1080) reports them: its monitors, also as xrandr adds and resizes
// them; the desktop's resolution as xrdb sets it; and whether a window can be
// seen as it is mapped, unmapped and covered.
#include "common/RowName.h"
#include "platform/DesktopResolution.h"
#include "platform/ScreenRectPrinting.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11Monitors.h"
#include "platform/x11/X11Resources.h"
#include "platform/x11/X11Visibility.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

using namespace std::chrono_literals;

// Only guards against a hang.
constexpr auto HangLimit = 20s;

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

// Hands every event that has arrived to `handle` until `condition` holds.
bool Pump(Display* x, const std::function<void(XEvent&)>& handle, const std::function<bool()>& condition) {
    return WaitFor(
        [&] {
            XSync(x, False);
            while (XPending(x) > 0) {
                XEvent event{};
                XNextEvent(x, &event);
                handle(event);
            }
            return condition();
        },
        HangLimit);
}

class X11DisplayFacts : public testing::Test {
protected:
    void SetUp() override {
        display_ = X11Display::Open();
        ASSERT_TRUE(display_) << "these tests need an X display";
        x_ = display_->Handle();
    }

    std::unique_ptr<X11Display> display_;
    Display* x_ = nullptr;
};

// Monitors -----------------------------------------------------------------

class X11MonitorChanges : public X11DisplayFacts {
protected:
    void TearDown() override {
        Shell("xrandr --delmonitor nimbolo-left >/dev/null 2>&1");
        Shell("xrandr --delmonitor nimbolo-right >/dev/null 2>&1");
    }
};

TEST_F(X11DisplayFacts, APlainScreenIsOneMonitor) {
    X11Monitors monitors(x_);
    EXPECT_EQ(monitors.Monitors(), (std::vector<ScreenRect>{{0, 0, 1920, 1080}}));
}

TEST_F(X11MonitorChanges, MonitorsAddedAndResizedAreNotifiedAndReadAgain) {
    X11Monitors monitors(x_);
    monitors.WatchChanges();
    XSync(x_, False);
    int changes = 0;
    const auto handle = [&](XEvent& event) { changes += monitors.IsChange(event) ? 1 : 0; };

    ASSERT_EQ(Shell("xrandr --setmonitor nimbolo-left 1000/264x1080/286+0+0 none"), 0);
    ASSERT_EQ(Shell("xrandr --setmonitor nimbolo-right 920/243x800/212+1000+0 none"), 0);
    ASSERT_TRUE(Pump(x_, handle, [&] { return changes > 0; })) << "no notification of the new monitors";
    // The server's own whole-screen monitor stays listed beside the new ones.
    std::vector<ScreenRect> found = monitors.Monitors();
    EXPECT_EQ(found.size(), 3U);
    EXPECT_NE(std::find(found.begin(), found.end(), ScreenRect{0, 0, 1000, 1080}), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), ScreenRect{1000, 0, 920, 800}), found.end());

    changes = 0;
    // The server changes a monitor's size by replacing it.
    ASSERT_EQ(Shell("xrandr --delmonitor nimbolo-right && "
                    "xrandr --setmonitor nimbolo-right 920/243x1080/286+1000+0 none"),
              0);
    ASSERT_TRUE(Pump(x_, handle, [&] { return changes > 0; })) << "no notification of the resized monitor";
    found = monitors.Monitors();
    EXPECT_NE(std::find(found.begin(), found.end(), ScreenRect{1000, 0, 920, 1080}), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), ScreenRect{1000, 0, 920, 800}), found.end());

    changes = 0;
    ASSERT_EQ(Shell("xrandr --delmonitor nimbolo-left && xrandr --delmonitor nimbolo-right"), 0);
    ASSERT_TRUE(Pump(x_, handle, [&] { return changes > 0; })) << "no notification of the removed monitors";
    EXPECT_EQ(monitors.Monitors(), (std::vector<ScreenRect>{{0, 0, 1920, 1080}}));
}

// The desktop's resolution -------------------------------------------------

struct DpiRow {
    std::string name;
    std::string resource; // empty: no Xft.dpi at all
    int dpi;
    int messagePixels; // a 24-point message
};

class X11DesktopDpi : public X11DisplayFacts, public testing::WithParamInterface<DpiRow> {
protected:
    void TearDown() override { Shell("xrdb -remove"); }
};

TEST_P(X11DesktopDpi, FollowsTheResourceXrdbSets) {
    const DpiRow& row = GetParam();
    ASSERT_EQ(Shell("xrdb -remove"), 0);
    if (!row.resource.empty()) {
        ASSERT_EQ(Shell("printf '" + row.resource + "\\n' | xrdb -nocpp -merge"), 0);
    }
    const int dpi = DesktopDpi(x_);
    EXPECT_EQ(dpi, row.dpi);
    EXPECT_EQ(FontPixels(24, TwipsPerPixel(dpi)), row.messagePixels);
}

INSTANTIATE_TEST_SUITE_P(Table, X11DesktopDpi,
                         testing::Values(DpiRow{"Unset", "", 96, 32},
                                         DpiRow{"OtherResourcesOnly", "Xcursor.size: 48", 96, 32},
                                         DpiRow{"At96", "Xft.dpi: 96", 96, 32},
                                         DpiRow{"At120", "Xft.dpi: 120", 120, 40},
                                         DpiRow{"At144", "Xcursor.size: 36\\nXft.dpi: 144", 144, 48},
                                         DpiRow{"At192", "Xft.dpi: 192", 192, 64},
                                         DpiRow{"NotAWholeNumber", "Xft.dpi: 1.5e2", 96, 32}),
                         RowName{});

// Whether a window can be seen ---------------------------------------------

class X11WindowVisibility : public X11DisplayFacts {
protected:
    Window MakeWindow(Window parent, int x, int y, unsigned width, unsigned height) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(x_, DefaultScreen(x_));
        return XCreateWindow(x_, parent, x, y, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel, &attributes);
    }

    // Events go to the visibility watch; `now` moves past each check, so the
    // server is asked again at every look.
    bool WaitUntil(X11Visibility& watch, bool seen) {
        return Pump(
            x_, [&](XEvent& event) { watch.Handle(event); },
            [&] {
                now_ = watch.NextCheck();
                return watch.CanBeSeen(now_) == seen;
            });
    }

    // Events only: the time stays before the next check.
    bool WaitForEventsUntil(X11Visibility& watch, bool seen) {
        return Pump(
            x_, [&](XEvent& event) { watch.Handle(event); }, [&] { return watch.CanBeSeen(now_) == seen; });
    }

    double now_ = 100.0;
};

TEST_F(X11WindowVisibility, MappedUnmappedAndCoveredByEvents) {
    const Window window = MakeWindow(DefaultRootWindow(x_), 100, 100, 320, 200);
    X11Visibility watch(x_, window);
    ASSERT_FALSE(watch.CanBeSeen(now_)) << "a window not yet mapped";

    XMapWindow(x_, window);
    ASSERT_TRUE(WaitForEventsUntil(watch, true)) << "mapped";

    const Window cover = MakeWindow(DefaultRootWindow(x_), 50, 50, 500, 400);
    XMapRaised(x_, cover);
    ASSERT_TRUE(WaitForEventsUntil(watch, false)) << "fully covered";

    XMoveWindow(x_, cover, 300, 50);
    ASSERT_TRUE(WaitForEventsUntil(watch, true)) << "partly covered again";

    XUnmapWindow(x_, window);
    ASSERT_TRUE(WaitForEventsUntil(watch, false)) << "unmapped";

    XUnmapWindow(x_, cover);
    XMapWindow(x_, window);
    ASSERT_TRUE(WaitForEventsUntil(watch, true)) << "mapped again";
    XDestroyWindow(x_, cover);
    XDestroyWindow(x_, window);
}

// A host that unmaps its own window hides ours without telling us: the
// server's answer, asked once the check is due, does.
TEST_F(X11WindowVisibility, AParentsUnmappingIsFoundWhenTheCheckIsDue) {
    const Window host = MakeWindow(DefaultRootWindow(x_), 0, 0, 640, 480);
    const Window window = MakeWindow(host, 0, 0, 640, 480);
    XMapWindow(x_, window);
    XMapWindow(x_, host);
    XSync(x_, False);
    X11Visibility watch(x_, window);
    ASSERT_TRUE(WaitForEventsUntil(watch, true));
    EXPECT_EQ(watch.NextCheck(), now_ + X11Visibility::PowerCheckSeconds);

    XUnmapWindow(x_, host);
    ASSERT_TRUE(WaitUntil(watch, false)) << "the host's window unmapped";
    XMapWindow(x_, host);
    ASSERT_TRUE(WaitForEventsUntil(watch, true)) << "the host's window mapped again";
    XDestroyWindow(x_, host);
}

// A full-screen show stops only for the display's power state: its window
// being unmapped or covered is not its watch's business.
TEST_F(X11WindowVisibility, DisplayOnlyIgnoresTheWindow) {
    const Window window = MakeWindow(DefaultRootWindow(x_), 0, 0, 200, 200);
    X11Visibility watch(x_, window, X11Visibility::Watched::DisplayOnly);
    EXPECT_TRUE(watch.CanBeSeen(now_)) << "not mapped, but the display is on";
    XMapWindow(x_, window);
    const Window cover = MakeWindow(DefaultRootWindow(x_), 0, 0, 400, 400);
    XMapRaised(x_, cover);
    XSync(x_, False);
    EXPECT_TRUE(WaitUntil(watch, true));
    XDestroyWindow(x_, cover);
    XDestroyWindow(x_, window);
}

// The display's power state. No server that can be started here has DPMS
// (Xvfb, Xephyr and Xorg's dummy driver lack it), so the state comes through
// the watch's power reader, on a real window that is mapped and uncovered.
TEST_F(X11WindowVisibility, WaitsWhileTheDisplaySleepsAndAsksAtMostOnceASecond) {
    const Window window = MakeWindow(DefaultRootWindow(x_), 0, 0, 200, 200);
    XMapWindow(x_, window);
    XSync(x_, False);
    DisplayPower power = DisplayPower::On;
    int asked = 0;
    X11Visibility watch(x_, window, X11Visibility::Watched::WindowAndDisplay, [&] {
        ++asked;
        return power;
    });
    ASSERT_TRUE(WaitForEventsUntil(watch, true));
    EXPECT_EQ(asked, 1);

    struct Step {
        const char* name;
        DisplayPower power;
        double now;
        bool seen;
        int asked;
    };
    const Step steps[] = {
        {"display off, check not yet due", DisplayPower::Off, 100.5, true, 1},
        {"display off, check due", DisplayPower::Off, 101.0, false, 2},
        {"display on again, check not yet due", DisplayPower::On, 101.9, false, 2},
        {"display on again, check due", DisplayPower::On, 102.0, true, 3},
        {"standby", DisplayPower::Standby, 103.5, false, 4},
        {"suspend", DisplayPower::Suspend, 104.5, false, 5},
        {"a late look asks once", DisplayPower::On, 110.0, true, 6},
    };
    for (const Step& step : steps) {
        power = step.power;
        EXPECT_EQ(watch.CanBeSeen(step.now), step.seen) << step.name;
        EXPECT_EQ(asked, step.asked) << step.name;
    }
    EXPECT_EQ(watch.NextCheck(), 111.0);
    XDestroyWindow(x_, window);
}

struct DpmsRow {
    std::string name;
    int level;
    bool enabled;
    DisplayPower power;
};

class DpmsLevel : public testing::TestWithParam<DpmsRow> {};

TEST_P(DpmsLevel, GivesThePowerState) {
    EXPECT_EQ(DpmsPower(GetParam().level, GetParam().enabled), GetParam().power);
}

INSTANTIATE_TEST_SUITE_P(Table, DpmsLevel,
                         testing::Values(DpmsRow{"On", DPMSModeOn, true, DisplayPower::On},
                                         DpmsRow{"Standby", DPMSModeStandby, true, DisplayPower::Standby},
                                         DpmsRow{"Suspend", DPMSModeSuspend, true, DisplayPower::Suspend},
                                         DpmsRow{"Off", DPMSModeOff, true, DisplayPower::Off},
                                         DpmsRow{"DisabledReportsOn", DPMSModeOff, false, DisplayPower::On},
                                         DpmsRow{"UnknownLevelIsOn", 7, true, DisplayPower::On}),
                         RowName{});

} // namespace
} // namespace nimbolo::test
