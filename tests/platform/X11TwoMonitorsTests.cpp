// Monitors as a real two-monitor server reports them: a nested server with
// Xinerama and two screens side by side (1920x1080 and 1280x1024), whose
// RandR knows only one.
#include "engine/MonitorScenes.h"
#include "platform/ScreenRectPrinting.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11Monitors.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <vector>

namespace nimbolo::test {
namespace {

TEST(TwoMonitors, BothAreFoundWithTheirGeometry) {
    const auto display = X11Display::Open();
    ASSERT_TRUE(display) << "this test needs the two-monitor X display";
    X11Monitors monitors(display->Handle());
    EXPECT_EQ(monitors.Monitors(), (std::vector<ScreenRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}));
}

TEST(TwoMonitors, TheScreenBeyondTheSmallerMonitorIsLaidOutBlack) {
    const auto display = X11Display::Open();
    ASSERT_TRUE(display);
    Display* x = display->Handle();
    X11Monitors monitors(x);
    const int screen = DefaultScreen(x);
    const MonitorLayout layout =
        LayOutMonitors(DisplayWidth(x, screen), DisplayHeight(x, screen), monitors.Monitors());
    ASSERT_EQ(layout.scenes.size(), 2U);
    EXPECT_EQ(layout.scenes[1].centreX, 2560);
    EXPECT_EQ(layout.scenes[1].centreY, 512);
    EXPECT_EQ(layout.black, (std::vector<ScreenRect>{{1920, 1024, 1280, 56}}));
}

} // namespace
} // namespace nimbolo::test
