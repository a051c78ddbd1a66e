// Which monitors a show covers, and how its scenes and the black remainder
// are laid out over the root window.
#include "common/RowName.h"
#include "engine/MonitorScenes.h"
#include "platform/Monitors.h"
#include "platform/ScreenRectPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbolo::test {
namespace {

using Rects = std::vector<ScreenRect>;

// The monitors each extension reports, the root's size, and the list ChooseMonitors should return,
// compared in order.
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

// Together 3200 wide; Square ends 56 rows above the bottom of a 1080-high root.
const ScreenRect Wide{0, 0, 1920, 1080};
const ScreenRect Square{1920, 0, 1280, 1024};

// With a 1920 x 1080 root, {2000, 0, 800, 600} lies wholly right of the root and the zero-width
// and negative-height rectangles cover nothing, so all three are dropped and the whole root is
// returned.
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

// A root size, the monitors laid out on it, and the black rectangles LayOutMonitors should return,
// in order.
struct LayoutRow {
    std::string name;
    std::int32_t rootWidth;
    std::int32_t rootHeight;
    Rects monitors;
    Rects black;
};

class SceneLayout : public testing::TestWithParam<LayoutRow> {};

// Every pixel of the root lies in a monitor or in exactly one black
// rectangle, never both.
void ExpectRootCoveredOnce(const LayoutRow& row, const MonitorLayout& layout) {
    // Half-open: the right and bottom edges lie outside, so {0, 0, 40, 20} holds x 0 to 39 and y 0
    // to 19.
    const auto inside = [](const ScreenRect& r, std::int32_t x, std::int32_t y) {
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    };
    // Checks every pixel one by one, which is why the layout rows use small roots.
    for (std::int32_t y = 0; y < row.rootHeight; ++y) {
        for (std::int32_t x = 0; x < row.rootWidth; ++x) {
            int monitors = 0;
            for (const ScreenRect& m : row.monitors) {
                monitors += inside(m, x, y) ? 1 : 0;
            }
            int black = 0;
            for (const ScreenRect& b : layout.black) {
                black += inside(b, x, y) ? 1 : 0;
            }
            // A pixel some monitor shows must lie in no black rectangle and any other in exactly
            // one, so black rectangles overlap neither each other nor a monitor; the ASSERT
            // returns from this helper at the first wrong pixel.
            ASSERT_EQ(black, monitors > 0 ? 0 : 1) << "pixel " << x << "," << y;
        }
    }
}

TEST_P(SceneLayout, BlackensExactlyWhatNoMonitorShows) {
    const LayoutRow& row = GetParam();
    const MonitorLayout layout = LayOutMonitors(row.rootWidth, row.rootHeight, row.monitors);
    // The rows expect black as horizontal bands from top to bottom: in ThreeDifferentHeights rows
    // 20 to 29 leave x 30 to 59 uncovered and rows 30 to 39 leave x 30 to 89, giving {30, 20, 30,
    // 10} and {30, 30, 60, 10}.
    EXPECT_EQ(layout.black, row.black);
    ExpectRootCoveredOnce(row, layout);
}

TEST_P(SceneLayout, EachMonitorHasItsSceneCentredOnIt) {
    const LayoutRow& row = GetParam();
    const MonitorLayout layout = LayOutMonitors(row.rootWidth, row.rootHeight, row.monitors);
    // One scene per monitor, in the monitors' order, so the index pairs them below.
    ASSERT_EQ(layout.scenes.size(), row.monitors.size());
    for (std::size_t i = 0; i < row.monitors.size(); ++i) {
        const ScreenRect& m = row.monitors[i];
        EXPECT_EQ(layout.scenes[i].place, m);
        // Integer division: a 1280 x 1024 monitor at x 1920 has its centre at 1920 + 640 = 2560
        // and 0 + 512 = 512; an odd width such as 25 rounds the half down.
        EXPECT_EQ(layout.scenes[i].centreX, m.x + m.width / 2);
        EXPECT_EQ(layout.scenes[i].centreY, m.y + m.height / 2);
    }
}

// Small roots, so that every pixel can be checked; the shapes are those of
// real desktops.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneLayout,
    testing::Values(
        LayoutRow{"OneMonitorCoversAll", 64, 36, {{0, 0, 64, 36}}, {}},
        LayoutRow{"SideBySideEqualHeights", 64, 20, {{0, 0, 40, 20}, {40, 0, 24, 20}}, {}},
        LayoutRow{"SideBySideShorterRight", 100, 36, {{0, 0, 60, 36}, {60, 0, 40, 32}}, {{60, 32, 40, 4}}},
        LayoutRow{"ShorterLeftBottomAligned", 100, 36, {{0, 4, 40, 32}, {40, 0, 60, 36}}, {{0, 0, 40, 4}}},
        LayoutRow{"StackedNarrowerBelow",
                  60,
                  70,
                  {{0, 0, 60, 40}, {10, 40, 30, 30}},
                  {{0, 40, 10, 30}, {40, 40, 20, 30}}},
        LayoutRow{"GapBetweenMonitorsRunsFullHeight",
                  100,
                  30,
                  {{0, 0, 40, 30}, {60, 5, 40, 20}},
                  {{40, 0, 60, 5}, {40, 5, 20, 20}, {40, 25, 60, 5}}},
        LayoutRow{"OverlappingMonitors",
                  50,
                  40,
                  {{0, 0, 30, 30}, {20, 10, 30, 30}},
                  {{30, 0, 20, 10}, {0, 30, 20, 10}}},
        LayoutRow{"ThreeDifferentHeights",
                  90,
                  40,
                  {{0, 0, 30, 40}, {30, 0, 30, 20}, {60, 0, 30, 30}},
                  {{30, 20, 30, 10}, {30, 30, 60, 10}}},
        LayoutRow{"NoMonitorAllBlack", 16, 9, {}, {{0, 0, 16, 9}}}),
    RowName{});

TEST(SceneLayoutTwoMonitors, TheDesktopOfTwoMixedMonitorsLeavesOneStripBlack) {
    const MonitorLayout layout = LayOutMonitors(3200, 1080, {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
    ASSERT_EQ(layout.scenes.size(), 2U);
    EXPECT_EQ(layout.scenes[0].centreX, 960);
    EXPECT_EQ(layout.scenes[0].centreY, 540);
    EXPECT_EQ(layout.scenes[1].centreX, 2560);
    EXPECT_EQ(layout.scenes[1].centreY, 512);
    // Square ends at row 1024 of the 1080-high root, so x 1920 to 3199 from row 1024 down is the
    // only strip no monitor shows.
    EXPECT_EQ(layout.black, (Rects{{1920, 1024, 1280, 56}}));
}

} // namespace
} // namespace nimbolo::test
