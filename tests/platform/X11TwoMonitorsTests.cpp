// Monitors as a real two-monitor server reports them: a nested server with
// Xinerama and two screens side by side (1920x1080 and 1280x1024), whose
// RandR knows only one.
#include "platform/ScreenRectPrinting.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11Monitors.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbolo::test {
namespace {

TEST(TwoMonitors, BothAreFoundWithTheirGeometry) {
    const auto display = X11Display::Open();
    ASSERT_TRUE(display) << "this test needs the two-monitor X display";
    X11Monitors monitors(display->Handle());
    EXPECT_EQ(monitors.Monitors(), (std::vector<ScreenRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}));
}

} // namespace
} // namespace nimbolo::test
