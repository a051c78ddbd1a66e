// Which monitors a show covers: the server's monitors, chosen between RandR
// and Xinerama, clipped to the root window.
#include "common/RowName.h"
#include "platform/Monitors.h"
#include "platform/ScreenRectPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

using Rects = std::vector<ScreenRect>;

// The monitors RandR and Xinerama report, the root window's size, and the list ChooseMonitors
// should return, compared in order.
struct ChoiceRow {
    std::string name;
    Rects randr;
    Rects xinerama;
    std::int32_t rootWidth;
    std::int32_t rootHeight;
    Rects expected;
};

class MonitorChoice : public testing::TestWithParam<ChoiceRow> {};

TEST_P(MonitorChoice, PicksTheServersMonitors) {
    const ChoiceRow& row = GetParam();
    EXPECT_EQ(ChooseMonitors(row.randr, row.xinerama, row.rootWidth, row.rootHeight), row.expected);
}

// Wide sits at the origin and Square to its right, together 3200 wide; Square is 56 rows shorter
// than the 1080-high root.
const ScreenRect Wide{0, 0, 1920, 1080};
const ScreenRect Square{1920, 0, 1280, 1024};

// Per the rows, the list with more distinct monitors is taken, a repeated rectangle counts once,
// each monitor is clipped to the root and dropped when nothing of it is left, and the whole root
// stands in when neither list has any; {-100, -50, 400, 300} clipped to a 1000 x 800 root is {0,
// 0, 300, 250}.
INSTANTIATE_TEST_SUITE_P(
    Table, MonitorChoice,
    testing::Values(
        ChoiceRow{
            "RandrMonitorsWhenXineramaAgrees", {Wide, Square}, {Wide, Square}, 3200, 1080, {Wide, Square}},
        ChoiceRow{"RandrAloneIsEnough", {Square, Wide}, {}, 3200, 1080, {Square, Wide}},
        ChoiceRow{"XineramaWhenRandrReportsFewer",
                  {{0, 0, 1920, 1080}},
                  {Wide, Square},
                  3200,
                  1080,
                  {Wide, Square}},
        ChoiceRow{"XineramaAlone", {}, {Wide, Square}, 3200, 1080, {Wide, Square}},
        ChoiceRow{"RandrWhenXineramaHasFewerHeads",
                  {Wide, Square},
                  {{0, 0, 3200, 1080}},
                  3200,
                  1080,
                  {Wide, Square}},
        ChoiceRow{"WholeScreenWithNeither", {}, {}, 1280, 1024, {{0, 0, 1280, 1024}}},
        ChoiceRow{"ClonedHeadsCountOnce", {{0, 0, 1920, 1080}}, {Wide, Wide}, 1920, 1080, {Wide}},
        ChoiceRow{"MonitorsClippedToTheRoot",
                  {{-100, -50, 400, 300}, {900, 700, 400, 400}},
                  {},
                  1000,
                  800,
                  {{0, 0, 300, 250}, {900, 700, 100, 100}}},
        ChoiceRow{"MonitorsOutsideTheRootDropped",
                  {{2000, 0, 800, 600}, {0, 0, 0, 600}, {0, 0, 800, -1}},
                  {},
                  1920,
                  1080,
                  {{0, 0, 1920, 1080}}},
        ChoiceRow{"HugeValuesDoNotOverflow",
                  {{2147483000, 2147483000, 2147483647, 2147483647}, {-2147483647, 0, 2147483647, 10}},
                  {},
                  640,
                  480,
                  {{0, 0, 640, 480}}},
        ChoiceRow{"NoRootNoMonitor", {}, {}, 0, 0, {}}),
    RowName{});

} // namespace
} // namespace nimbolo::test
