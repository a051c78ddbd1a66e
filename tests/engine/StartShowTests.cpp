// StartShow: the show parameters for several speeds and settings, and which
// saver window opens with what state.
#include "EngineFixture.h"

#include "common/RuntimeError.h"
#include "engine/StartShow.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace nimbolo::test {
namespace {

using test::PrintTo;

// Records which window opened and what the show looked like at that moment.
class RecordingWindows final : public SaverWindows {
public:
    // Both overrides funnel into Opened, so the test sees which window StartShow chose and the
    // show's state at that moment.
    void RunShowWindow(ShowContext& show) override { Opened("show", show); }
    void RunPreviewWindow(ShowContext& show) override { Opened("preview", show); }

    // Names of the windows opened, in order; a second StartShow on the same object appends rather
    // than replaces.
    std::vector<std::string> opened;
    // Only WarpRamp, StopRequested and MouseMoveCount are copied; the other fields keep their
    // defaults.
    ShowState stateAtOpen;
    MousePointer pointerAtOpen = MousePointer::Default;
    // Runs after the snapshot is taken, so a hook that throws still leaves the window's name in
    // opened.
    std::function<void()> onOpen;

private:
    void Opened(const char* which, ShowContext& show) {
        opened.emplace_back(which);
        stateAtOpen.WarpRamp = show.state.WarpRamp;
        stateAtOpen.StopRequested = show.state.StopRequested;
        stateAtOpen.MouseMoveCount = show.state.MouseMoveCount;
        // The cast holds only for contexts built by TestShow, whose services are a
        // FakeSystemServices.
        pointerAtOpen = static_cast<FakeSystemServices&>(show.services).CurrentPointer();
        if (onOpen) {
            onOpen();
        }
    }
};

// The rows fit divisor = (110 − Playspeed) / 2 and warp = 0.85 × Playspeed + 15, with halves
// rounded to even: Playspeed 30 gives 80 / 2 = 40 and 40.5 → 40, and Playspeed 1 gives 54.5 → 54
// and 15.85 → 16.
struct SpeedCase {
    const char* name;
    std::int16_t playspeed;
    std::int16_t warpSpeed;
    std::int16_t zoomDivisor;
};

class ShowSpeedTest : public testing::TestWithParam<SpeedCase> {};

TEST_P(ShowSpeedTest, DerivesWarpSpeedAndZoomDivisor) {
    const SpeedCase& row = GetParam();
    TestShow show;
    RecordingWindows windows;
    show.settings.Playspeed = row.playspeed;
    StartShow(show.context, windows);
    EXPECT_EQ(show.state.WarpSpeed, row.warpSpeed);
    EXPECT_EQ(show.state.ZoomDivisor, row.zoomDivisor);
}

// The double-precision sums for 10, 30, 50, 70 and 90 end in exactly .5 and
// round to the even neighbour.
INSTANTIATE_TEST_SUITE_P(Table, ShowSpeedTest,
                         testing::Values(SpeedCase{"Slowest", 1, 16, 54}, SpeedCase{"Ten", 10, 24, 50},
                                         SpeedCase{"Thirty", 30, 40, 40}, SpeedCase{"Fifty", 50, 58, 30},
                                         SpeedCase{"Default", 70, 74, 20}, SpeedCase{"Ninety", 90, 92, 10},
                                         SpeedCase{"Fastest", 100, 100, 5},
                                         SpeedCase{"HandEditedZoomZero", 110, 108, 0},
                                         SpeedCase{"HandEditedNegative", -10, 6, 60}),
                         RowName{});

// expected is -1 when pictures fly and 0 when they don't. IsImage 1 enables them whatever the
// text, IsImage 0 only with non-empty text, and any other IsImage value disables them.
struct PicsEnabledCase {
    const char* name;
    std::int16_t isImage;
    const char* userText;
    std::int16_t expected;
};

class PicsEnabledTest : public testing::TestWithParam<PicsEnabledCase> {};

TEST_P(PicsEnabledTest, DecidesWhetherPicturesFly) {
    const PicsEnabledCase& row = GetParam();
    TestShow show;
    RecordingWindows windows;
    show.settings.IsImage = row.isImage;
    show.settings.UserText = row.userText;
    StartShow(show.context, windows);
    EXPECT_EQ(show.state.PicsEnabled, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PicsEnabledTest,
                         testing::Values(PicsEnabledCase{"Message", 0, "ZEB", -1},
                                         PicsEnabledCase{"EmptyMessageStarsOnly", 0, "", 0},
                                         PicsEnabledCase{"ImageWithoutText", 1, "", -1},
                                         PicsEnabledCase{"ImageWithText", 1, "ZEB", -1},
                                         PicsEnabledCase{"OtherImageValue", 2, "ZEB", 0},
                                         PicsEnabledCase{"NegativeImageValue", -1, "ZEB", 0}),
                         RowName{});

// The same show is started twice, so the second start must recompute SizeLevels from IsImage
// instead of keeping the 36 from the first.
TEST(StartShowTest, SizeLevelsAre48ForAnImageAndTheFontSizeForTheMessage) {
    TestShow show;
    RecordingWindows windows;
    show.settings.UserFntSz = 36;
    StartShow(show.context, windows);
    EXPECT_EQ(show.state.SizeLevels, 36);
    show.settings.IsImage = 1;
    StartShow(show.context, windows);
    EXPECT_EQ(show.state.SizeLevels, 48);
}

struct DrawOrderCase {
    const char* name;
    std::int16_t numPics;
    std::vector<std::int16_t> expected;
};

class DrawOrderTest : public testing::TestWithParam<DrawOrderCase> {};

TEST_P(DrawOrderTest, StartsAsTheIndexesInOrder) {
    const DrawOrderCase& row = GetParam();
    TestShow show;
    RecordingWindows windows;
    // Prefilled with stale values so that a result of {1} or {} proves StartShow replaces
    // DrawOrder instead of appending to it.
    show.state.DrawOrder = {9, 8, 7};
    show.settings.NumPics = row.numPics;
    StartShow(show.context, windows);
    EXPECT_EQ(show.state.DrawOrder, row.expected);
}

// Indexes start at 1, and any NumPics of zero or less leaves the order empty.
INSTANTIATE_TEST_SUITE_P(Table, DrawOrderTest,
                         testing::Values(DrawOrderCase{"One", 1, {1}},
                                         DrawOrderCase{"Five", 5, {1, 2, 3, 4, 5}},
                                         DrawOrderCase{"ZeroIsEmpty", 0, {}},
                                         DrawOrderCase{"NegativeIsEmpty", -4, {}}),
                         RowName{});

TEST(StartShowTest, FullScreenOpensTheShowWindowWithAFreshRampAndTheHourglass) {
    TestShow show;
    RecordingWindows windows;
    // Each field starts away from its fresh value, so the snapshot taken at open shows that
    // StartShow resets it before the window runs.
    show.state.WarpRamp = 0.8192F;
    show.state.StopRequested = true;
    show.state.MouseMoveCount = 2;
    StartShow(show.context, windows);
    EXPECT_EQ(windows.opened, std::vector<std::string>{"show"});
    // Exact float equality holds because both sides are the same float literal.
    EXPECT_EQ(windows.stateAtOpen.WarpRamp, 0.0001F);
    EXPECT_FALSE(windows.stateAtOpen.StopRequested);
    EXPECT_EQ(windows.stateAtOpen.MouseMoveCount, 0);
    // The pointer is read inside Opened, so it must already be the hourglass when the show window
    // starts.
    EXPECT_EQ(windows.pointerAtOpen, MousePointer::Hourglass);
}

TEST(StartShowTest, PreviewOpensThePreviewWindowAndLeavesPointerAndMouseCount) {
    TestShow show;
    RecordingWindows windows;
    // PreviewMode -1 selects the preview window; TestShow's default selects the full-screen show.
    show.state.PreviewMode = -1;
    show.state.MouseMoveCount = 2;
    StartShow(show.context, windows);
    EXPECT_EQ(windows.opened, std::vector<std::string>{"preview"});
    EXPECT_EQ(windows.stateAtOpen.MouseMoveCount, 2);
    // No pointer change at all, not merely a restored pointer.
    EXPECT_TRUE(show.services.PointerChanges().empty());
}

TEST(StartShowTest, AFailingWindowIsSkipped) {
    TestShow show;
    RecordingWindows windows;
    // The hook raises inside the window, and StartShow must absorb the error; one entry in opened
    // shows the window is not tried again.
    windows.onOpen = [] { Raise(ErrorNumber::ObjectUnloaded); };
    EXPECT_NO_THROW(StartShow(show.context, windows));
    EXPECT_EQ(windows.opened.size(), 1U);
}

TEST(StartShowTest, AnOverflowingSpeedKeepsTheOldZoomDivisor) {
    TestShow show;
    RecordingWindows windows;
    show.state.ZoomDivisor = 17;
    // 110 − (−32700) = 32810, above the int16 maximum of 32767, so ZoomDivisor keeps its earlier
    // 17.
    show.settings.Playspeed = -32700; // 110 - Playspeed does not fit 16 bits
    StartShow(show.context, windows);
    EXPECT_EQ(show.state.ZoomDivisor, 17);
}

} // namespace
} // namespace nimbolo::test
