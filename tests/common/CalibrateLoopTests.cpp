// CalibrateLoop against a scripted clock: a normal tenth, a tenth across
// midnight, coarse clocks, and clocks that jump or give garbage. Every test is
// guarded so that a calibration that would never end fails instead of hanging.
#include "common/CommonRoutines.h"
#include "support/FakeSystemServices.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

namespace nimbolo {
namespace {

constexpr int kRunawayRounds = 10'000'000;

struct Calibration {
    std::int32_t loops;
    int eventRounds;
    int clockReads;
};

// Runs CalibrateLoop, aborting it with an exception if it runs away.
Calibration Calibrate(FakeSystemServices& services, std::int32_t startValue = 0) {
    services.SetProcessPendingEventsHook([&services] {
        if (services.ProcessPendingEventsCalls() > kRunawayRounds) {
            throw std::runtime_error("CalibrateLoop does not end");
        }
    });
    std::int32_t loops = startValue;
    CalibrateLoop(loops, services);
    return {loops, services.ProcessPendingEventsCalls(), services.TimeOfDayReads()};
}

struct ScriptedCase {
    const char* name;
    double start;          // true time of day when calibration begins
    double stepPerRound;   // seconds one idle round costs
    double resolution;     // clock granularity, 0 for exact
    std::int32_t expected; // passes counted
    std::int32_t tolerance;
};

class CalibrateLoopTest : public testing::TestWithParam<ScriptedCase> {};

TEST_P(CalibrateLoopTest, CountsPassesInATenth) {
    const auto& row = GetParam();
    FakeSystemServices services;
    services.SetTimeOfDay(row.start);
    services.SetTimeStepPerEventRound(row.stepPerRound);
    services.SetClockResolution(row.resolution);
    const Calibration result = Calibrate(services, 777);
    EXPECT_NEAR(result.loops, row.expected, row.tolerance);
    // Each pass processes events once and reads the clock once, like an idle
    // round of the show; the two further reads are the start and the last one.
    EXPECT_EQ(result.eventRounds, result.loops);
    EXPECT_EQ(result.clockReads, result.loops + 2);
}

INSTANTIATE_TEST_SUITE_P(Table, CalibrateLoopTest,
                         testing::Values(
                             // The threshold is a 32-bit float: its precision falls from well below
                             // a millisecond after midnight to 4 ms at 9 am and 8 ms late in the day.
                             ScriptedCase{"JustAfterMidnight", 0.0, 0.001, 0.0, 100, 1},
                             ScriptedCase{"Morning", 36000.0, 0.001, 0.0, 100, 4},
                             ScriptedCase{"FastMachine", 43200.25, 0.00001, 0.0, 10000, 400},
                             ScriptedCase{"LateEvening", 86000.0, 0.001, 0.0, 100, 9},
                             ScriptedCase{"AcrossMidnight", 86399.95, 0.001, 0.0, 100, 9},
                             ScriptedCase{"AcrossMidnightAtTheLastMoment", 86399.999, 0.001, 0.0, 100, 9},
                             ScriptedCase{"EndsRightAtMidnight", 86399.9, 0.001, 0.0, 100, 9},
                             // A coarse clock stretches the tenth to its next tick after the threshold.
                             ScriptedCase{"CoarseClockMidTick", 1000.5, 0.001, 1.0, 500, 2},
                             ScriptedCase{"CoarseClockOnTick", 1000.0, 0.001, 1.0, 1000, 2},
                             ScriptedCase{"TimerTicks", 1000.0, 0.001, 0.055, 110, 56},
                             ScriptedCase{"CoarseClockAcrossMidnight", 86399.5, 0.001, 1.0, 500, 2}),
                         RowName());

// Clocks scripted reading by reading.
struct JumpCase {
    const char* name;
    std::function<double(int read)> reading; // read counts from 0
    std::int32_t maxLoops;
};

class CalibrateLoopJumpTest : public testing::TestWithParam<JumpCase> {};

TEST_P(CalibrateLoopJumpTest, EndsWithoutRunningAway) {
    const auto& row = GetParam();
    FakeSystemServices services;
    int read = 0;
    services.SetTimeOfDaySource([&] { return row.reading(read++); });
    const Calibration result = Calibrate(services);
    EXPECT_LE(result.loops, row.maxLoops);
    EXPECT_GE(result.loops, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalibrateLoopJumpTest,
    testing::Values(
        JumpCase{"SetBackAnHour",
                 [](int read) { return read < 10 ? 50000.0 + read * 0.001 : 46400.0 + read * 0.001; }, 10},
        JumpCase{"SetBackASecondBeforeMidnight",
                 [](int read) { return read < 10 ? 86399.96 + read * 0.001 : 86398.96 + read * 0.001; }, 10},
        JumpCase{"SetForwardAnHour",
                 [](int read) { return read < 10 ? 50000.0 + read * 0.001 : 53600.0 + read * 0.001; }, 10},
        JumpCase{"SetBackAcrossMidnight",
                 [](int read) { return read < 10 ? 30.0 + read * 0.001 : 86390.0 + read * 0.001; }, 10},
        JumpCase{"TwiceAcrossMidnight",
                 [](int read) {
                     const double times[] = {86399.99, 0.0, 86399.99, 0.01};
                     return read < 4 ? times[read] : 0.2;
                 },
                 3},
        JumpCase{"NotANumberAtStart", [](int) { return std::numeric_limits<double>::quiet_NaN(); }, 0},
        JumpCase{"NotANumberLater",
                 [](int read) { return read < 5 ? 100.0 : std::numeric_limits<double>::quiet_NaN(); }, 5},
        JumpCase{"InfinityLater",
                 [](int read) { return read < 5 ? 100.0 : -std::numeric_limits<double>::infinity(); }, 5},
        JumpCase{"HugeStart", [](int read) { return 1e30 + read; }, 0},
        JumpCase{"NegativeStart", [](int read) { return -5.0 + read * 0.001; }, 0},
        JumpCase{"BeyondADayLater", [](int read) { return read < 5 ? 100.0 : 90000.0; }, 5}),
    RowName());

} // namespace
} // namespace nimbolo
