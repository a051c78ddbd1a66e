// When a show may draw: only while its window is viewable, not fully covered,
// and the display is powered on.
#include "common/RowName.h"
#include "platform/ShowVisibility.h"

#include <gtest/gtest.h>

#include <string>

namespace nimbolo::test {
namespace {

// One table row: the three inputs set on a fresh state and whether a show may then draw; the name
// labels the instance through RowName.
struct VisibilityRow {
    std::string name;
    bool viewable;
    bool fullyObscured;
    DisplayPower power;
    bool canBeSeen;
};

class Visibility : public testing::TestWithParam<VisibilityRow> {};

// Each input is set once on a new state, so the row alone decides the result, and any single cause
// that hides the show must make CanBeSeen false.
TEST_P(Visibility, DrawsOnlyWhenSomebodyCanSee) {
    const VisibilityRow& row = GetParam();
    ShowVisibility state;
    state.SetViewable(row.viewable);
    state.SetFullyObscured(row.fullyObscured);
    state.SetDisplayPower(row.power);
    EXPECT_EQ(state.CanBeSeen(), row.canBeSeen);
}

// Only the first row (viewable, uncovered, powered on) may draw; every other row holds at least
// one cause, and the combined rows show that one cause is enough.
INSTANTIATE_TEST_SUITE_P(Table, Visibility,
                         testing::Values(VisibilityRow{"VisibleAndOn", true, false, DisplayPower::On, true},
                                         VisibilityRow{"Unmapped", false, false, DisplayPower::On, false},
                                         VisibilityRow{"FullyCovered", true, true, DisplayPower::On, false},
                                         VisibilityRow{"Standby", true, false, DisplayPower::Standby, false},
                                         VisibilityRow{"Suspend", true, false, DisplayPower::Suspend, false},
                                         VisibilityRow{"DisplayOff", true, false, DisplayPower::Off, false},
                                         VisibilityRow{"CoveredAndOff", true, true, DisplayPower::Off, false},
                                         VisibilityRow{"UnmappedAndCovered", false, true, DisplayPower::On,
                                                       false}),
                         RowName{});

// The causes are kept apart: powering the display back on does not restore drawing while the cover
// remains, and clearing that last cause does.
TEST(Visibility, ANewShowCanBeSeenAndComesBackAfterEachCause) {
    ShowVisibility state;
    EXPECT_TRUE(state.CanBeSeen());
    state.SetDisplayPower(DisplayPower::Off);
    state.SetFullyObscured(true);
    state.SetDisplayPower(DisplayPower::On);
    EXPECT_FALSE(state.CanBeSeen()) << "still covered";
    state.SetFullyObscured(false);
    EXPECT_TRUE(state.CanBeSeen());
}

} // namespace
} // namespace nimbolo::test
