// `nimbolo /S` on one screen that RandR splits into two monitors of
// different sizes (xrandr --setmonitor): the part of the screen outside both
// monitors stays black, and a monitor that changes during the show is
// followed from the next frame on.
#include "MonitorShowFixture.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

constexpr Area LeftMonitor{0, 0, 1000, 1080};
constexpr Area RightMonitor{1000, 0, 920, 800};
// Below the right monitor: on no monitor at all.
constexpr Area BelowRight{1000, 800, 920, 280};

bool Xrandr(const std::string& arguments) {
    return std::system(("xrandr " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

class SplitScreenShow : public MonitorShow {
protected:
    void SetUp() override {
        MonitorShow::SetUp();
        ASSERT_EQ(DisplayWidth(X(), DefaultScreen(X())), 1920) << "this test needs a 1920x1080 screen";
        ASSERT_TRUE(Xrandr("--setmonitor Left 1000/260x1080/290+0+0 screen"));
        ASSERT_TRUE(Xrandr("--setmonitor Right 920/240x800/210+1000+0 none"));
    }
    void TearDown() override {
        Xrandr("--delmonitor Right");
        Xrandr("--delmonitor Smaller");
        Xrandr("--delmonitor Left");
        MonitorShow::TearDown();
    }

    static bool NotBlack(unsigned long pixel) { return pixel != 0; }
};

TEST_F(SplitScreenShow, TheScreenOutsideEveryMonitorIsBlack) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    EXPECT_TRUE(ShowsMessage(LeftMonitor)) << show->StandardError();
    EXPECT_TRUE(ShowsMessage(RightMonitor)) << show->StandardError();
    EXPECT_TRUE(WaitFor([&] { return Count(BelowRight, NotBlack) == 0; }))
        << Count(BelowRight, NotBlack) << " pixels below the right monitor are not black";
    const Area whole{0, 0, 1920, 1080};
    EXPECT_EQ(Count(whole, [](unsigned long p) { return p == DesktopPixel; }), 0);
    show->Terminate();
    EXPECT_EQ(show->WaitForExit(HangLimit), 0);
}

TEST_F(SplitScreenShow, AMonitorThatChangesSizeIsFollowed) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    ASSERT_TRUE(ShowsMessage(RightMonitor)) << show->StandardError();
    // The right monitor becomes a smaller one at the same place.
    ASSERT_TRUE(Xrandr("--delmonitor Right"));
    ASSERT_TRUE(Xrandr("--setmonitor Smaller 600/160x600/160+1000+0 none"));
    const Area smaller{1000, 0, 600, 600};
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<Area> panes = Panes();
        return panes.size() == 2 && Same(panes[0], LeftMonitor) && Same(panes[1], smaller);
    })) << "the show's drawing areas did not follow the monitors";
    // What the old monitor showed beyond the new one is black now, and the
    // new monitor's show flies at its size.
    const Area gone{1600, 0, 320, 800};
    EXPECT_TRUE(WaitFor([&] { return Count(gone, NotBlack) == 0; })) << Count(gone, NotBlack);
    EXPECT_TRUE(ShowsMessage(smaller));
    EXPECT_TRUE(FramesGoOn(*show, *TopLevel("Nimbolo")));
    // The monitor goes altogether: the show goes on on the other one.
    ASSERT_TRUE(Xrandr("--delmonitor Smaller"));
    EXPECT_TRUE(WaitFor([&] { return Panes().size() == 1; }));
    EXPECT_TRUE(show->Running());
    show->Terminate();
    EXPECT_EQ(show->WaitForExit(HangLimit), 0);
}

// A key while the changed monitor's show is prepared anew: a long message in
// five colours, ending in a letter under thousands of accents, whose strips
// let events run between them. The show ends once the preparation is over,
// with nothing it used freed under it, and gives the screen back.
TEST_F(SplitScreenShow, AKeyWhileAMonitorsShowIsPreparedAnewEndsTheShow) {
    std::string text;
    for (int i = 0; i < 150; ++i) {
        text += "ZEB ";
    }
    text += "a";
    for (int i = 0; i < 8000; ++i) {
        text += "\xCC\x81";
    }
    std::string settings = ShowSettings;
    settings.replace(settings.find("UserText=ZEB"), 12, "UserText=" + text);
    settings.replace(settings.find("RandColor=0"), 11, "RandColor=-1");
    SettingsHome home(settings);
    auto show = StartShow(home);
    ASSERT_TRUE(ShowsMessage(RightMonitor)) << show->StandardError();
    ASSERT_TRUE(Xrandr("--delmonitor Right"));
    ASSERT_TRUE(Xrandr("--setmonitor Smaller 600/160x600/160+1000+0 none"));
    // The drawing areas are placed just before the shows are prepared.
    const Area smaller{1000, 0, 600, 600};
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<Area> panes = Panes();
        return panes.size() == 2 && Same(panes[1], smaller);
    }));
    ASSERT_TRUE(RunXdotool({"key", "a"}));
    EXPECT_EQ(show->WaitForExit(HangLimit), 0) << show->StandardError();
    EXPECT_FALSE(TopLevel("Nimbolo") && Viewable(*TopLevel("Nimbolo")));
}

} // namespace
} // namespace nimbolo::test
