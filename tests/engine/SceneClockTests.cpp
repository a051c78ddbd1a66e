// The scene clock on its own: the step period of every speed, where the
// scene is at a given time, the bound on catching up, and resuming after a
// pause.
#include "EngineFixture.h"

#include "engine/SceneClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nimbolo::test {
namespace {

using test::PrintTo;

struct PeriodRow {
    const char* name;
    std::int16_t warpSpeed;
    double stepsPerSecond;
};

class StepPeriodTest : public testing::TestWithParam<PeriodRow> {};

// The idle phase of the speed plus the nominal 4 ms of rendering.
TEST_P(StepPeriodTest, IsTheIdlePhasePlusTheNominalFrameCost) {
    const PeriodRow& row = GetParam();
    EXPECT_NEAR(1.0 / StepPeriod(row.warpSpeed), row.stepsPerSecond, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StepPeriodTest,
    testing::Values(PeriodRow{"Playspeed1", 16, 11.36}, PeriodRow{"Playspeed50", 58, 21.74},
                    PeriodRow{"DefaultPlayspeed70", 74, 33.33}, PeriodRow{"Playspeed90", 92, 83.33},
                    PeriodRow{"Playspeed95", 96, 125.0}, PeriodRow{"Playspeed99", 99, 200.0},
                    PeriodRow{"Playspeed100", 100, 250.0},
                    // Hand-edited speeds: above 100 as fast as 100 (no busy
                    // loop), below 16 slower still.
                    PeriodRow{"AboveHundred", 130, 250.0}, PeriodRow{"FarAbove", 32767, 250.0},
                    PeriodRow{"Negative", -20, 8.06}),
    RowName{});

// Faster on every step of the slider that changes WarpSpeed, and never
// slower from one Playspeed to the next.
TEST(StepPeriod, RisesWithTheSpeedUpTo250StepsASecond) {
    for (std::int16_t speed = 17; speed <= 100; ++speed) {
        EXPECT_LT(StepPeriod(speed), StepPeriod(static_cast<std::int16_t>(speed - 1))) << speed;
    }
    double previous = 0;
    for (int playspeed = 1; playspeed <= 100; ++playspeed) {
        const auto warpSpeed = static_cast<std::int16_t>(std::nearbyint(playspeed * 0.85 + 15.0));
        const double steps = 1.0 / StepPeriod(warpSpeed);
        EXPECT_GE(steps, previous) << playspeed;
        EXPECT_LE(steps, 250.0 + 1e-9) << playspeed;
        previous = steps;
    }
}

struct PositionRow {
    const char* name;
    double time; // seconds after the start
    std::int64_t step;
    double fraction;
};

class ClockPositionTest : public testing::TestWithParam<PositionRow> {};

TEST_P(ClockPositionTest, CountsWholeStepsFromTheStart) {
    const PositionRow& row = GetParam();
    SceneClock clock;
    clock.Start(1000.0, 0.030);
    const ScenePosition at = clock.At(1000.0 + row.time);
    EXPECT_EQ(at.step, row.step);
    EXPECT_NEAR(at.fraction, row.fraction, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, ClockPositionTest,
                         testing::Values(PositionRow{"AtTheStart", 0.0, 1, 0.0},
                                         PositionRow{"HalfwayToTheSecond", 0.015, 1, 0.5},
                                         PositionRow{"ExactlyAtTheSecond", 0.030, 2, 0.0},
                                         PositionRow{"ExactlyAtTheTenth", 0.270, 10, 0.0},
                                         // 0.25 s of steps at most: the 9th of 30 ms.
                                         PositionRow{"LateByMoreThanTheBound", 0.40, 10, 1.0 / 3.0}),
                         RowName{});

// A frame that comes long after the last one (a suspended machine) takes a
// quarter second of steps, and the scene goes on from there at its pace.
TEST(SceneClock, CatchesUpAQuarterSecondAtMostAndResumesFromThere) {
    SceneClock clock;
    clock.Start(0.0, 0.030);
    EXPECT_EQ(clock.At(0.1).step, 4);
    const ScenePosition afterSleep = clock.At(3600.1);
    EXPECT_EQ(afterSleep.step, 4 + 9);
    EXPECT_EQ(clock.At(3600.1 + 0.030).step, 14);
    EXPECT_EQ(clock.At(3600.1 + 0.300).step, 23);
}

// Frames seen earlier than the last one (two drawing areas, or a clock
// read twice) never take the scene back.
TEST(SceneClock, NeverGoesBack) {
    SceneClock clock;
    clock.Start(0.0, 0.030);
    const ScenePosition later = clock.At(0.100);
    const ScenePosition earlier = clock.At(0.050);
    EXPECT_EQ(earlier.step, later.step);
    EXPECT_DOUBLE_EQ(earlier.fraction, later.fraction);
}

// After a pause nobody saw, the scene goes on from where it was.
TEST(SceneClock, ResumesWhereItWasAfterAPause) {
    SceneClock clock;
    clock.Start(0.0, 0.030);
    const ScenePosition before = clock.At(0.045);
    clock.Resume(500.0);
    const ScenePosition after = clock.At(500.0);
    EXPECT_EQ(after.step, before.step);
    EXPECT_NEAR(after.fraction, before.fraction, 1e-6);
    EXPECT_EQ(clock.At(500.0 + 0.030).step, before.step + 1);
    EXPECT_NEAR(clock.TimeOf(before.step + 1), 500.015, 1e-9);
}

} // namespace
} // namespace nimbolo::test
