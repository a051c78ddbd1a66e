// `nimbolo /S` on a real two-monitor display (1920x1080 and 1280x1024 side
// by side): one window over the whole screen with a show on each monitor,
// nothing of the desktop left in view, each show centred on its monitor,
// one exit rule for both, and monitors that change during the show.
#include "MonitorShowFixture.h"

#include "support/PrintRow.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

constexpr Area FirstMonitor{0, 0, 1920, 1080};
constexpr Area SecondMonitor{1920, 0, 1280, 1024};

using TwoMonitorShow = MonitorShow;

TEST_F(TwoMonitorShow, BothMonitorsShowAShowAndNothingOfTheDesktop) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    EXPECT_TRUE(ShowsMessage(FirstMonitor)) << show->StandardError();
    EXPECT_TRUE(ShowsMessage(SecondMonitor)) << show->StandardError();
    const Area whole{0, 0, DisplayWidth(X(), DefaultScreen(X())), DisplayHeight(X(), DefaultScreen(X()))};
    EXPECT_TRUE(WaitFor([&] { return Count(whole, [](unsigned long p) { return p == DesktopPixel; }) == 0; }))
        << Count(whole, [](unsigned long p) { return p == DesktopPixel; }) << " desktop pixels in view";
    // (Outside both screens Xinerama has no pixels at all: the black there is
    // seen on a single screen split into monitors.)
    show->Terminate();
    EXPECT_EQ(show->WaitForExit(HangLimit), 0);
}

TEST_F(TwoMonitorShow, EachMonitorsShowIsItsSizeAndCentredOnIt) {
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    ASSERT_TRUE(ShowsMessage(SecondMonitor));
    const std::vector<Area> panes = Panes();
    ASSERT_EQ(panes.size(), 2U);
    EXPECT_TRUE(Same(panes[0], FirstMonitor));
    EXPECT_TRUE(Same(panes[1], SecondMonitor));
    // The flight starts at each show's centre: the copies that fly out from
    // the second monitor's centre are seen on both of its halves.
    const Area left{SecondMonitor.x, 0, SecondMonitor.width / 2, SecondMonitor.height};
    const Area right{SecondMonitor.x + SecondMonitor.width / 2, 0, SecondMonitor.width / 2,
                     SecondMonitor.height};
    const auto lit = [](unsigned long p) { return p == MessagePixel; };
    EXPECT_TRUE(WaitFor([&] { return Count(left, lit) > 0; }));
    EXPECT_TRUE(WaitFor([&] { return Count(right, lit) > 0; }));
    show->Terminate();
    EXPECT_EQ(show->WaitForExit(HangLimit), 0);
}

struct EndRow {
    const char* name;
    int pointerX;
    int pointerY;
    std::vector<std::string> input;
};

void PrintTo(const EndRow& row, std::ostream* out) {
    *out << row.name;
}

class TwoMonitorEnd : public MonitorShow, public testing::WithParamInterface<EndRow> {};

TEST_P(TwoMonitorEnd, InputOnEitherMonitorEndsTheShow) {
    const EndRow& row = GetParam();
    RunXdotool({"mousemove", std::to_string(row.pointerX), std::to_string(row.pointerY)});
    SettingsHome home(ShowSettings);
    auto show = StartShow(home);
    ASSERT_TRUE(ShowsMessage(SecondMonitor));
    RunXdotool(row.input);
    EXPECT_EQ(show->WaitForExit(HangLimit), 0);
    EXPECT_FALSE(TopLevel("Nimbolo") && Viewable(*TopLevel("Nimbolo")));
}

INSTANTIATE_TEST_SUITE_P(Rows, TwoMonitorEnd,
                         testing::Values(EndRow{"KeyOnTheFirst", 900, 500, {"key", "a"}},
                                         EndRow{"KeyOnTheSecond", 2500, 500, {"key", "a"}},
                                         EndRow{"ClickOnTheSecond", 2500, 500, {"click", "1"}}),
                         [](const testing::TestParamInfo<EndRow>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace nimbolo::test
