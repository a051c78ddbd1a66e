// RandomPick: its distribution table checked statistically with a fixed-seed
// generator (bounds many standard deviations wide, so the test is exact for
// that seed and cannot flake), the 100-draw limit and the reseed on every call.
#include "common/CommonRoutines.h"
#include "support/FakeSystemServices.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace nimbolo {
namespace {

// One row per pair of n and avoid; the size of expected also bounds the results, since any value
// at or past it fails the range assertion.
struct DistributionCase {
    const char* name;
    std::int32_t n;
    std::int32_t avoid;
    std::vector<double> expected; // probability of each result 0 to n - 1
};

class RandomPickDistributionTest : public testing::TestWithParam<DistributionCase> {};

// The fixed seed makes the 200,000 draws the same on every run, so the tolerances are checked
// against one known outcome.
TEST_P(RandomPickDistributionTest, MatchesTheTable) {
    const auto& row = GetParam();
    constexpr int kCalls = 200'000;
    FakeSystemServices clock;
    // The fake clock is set to step by one tick per read, so each call's reseed sees a new
    // reading.
    clock.SetTicksStepPerRead(1);
    Random random(2024);
    std::vector<int> counts(row.expected.size(), 0);
    for (int i = 0; i < kCalls; ++i) {
        const std::int16_t x = RandomPick(random, clock, row.n, row.avoid);
        // Checked before counting, so an out-of-range result cannot index past the end of counts.
        ASSERT_GE(x, 0);
        ASSERT_LT(x, static_cast<int>(counts.size()));
        ++counts[static_cast<std::size_t>(x)];
    }
    for (std::size_t value = 0; value < counts.size(); ++value) {
        const double share = static_cast<double>(counts[value]) / kCalls;
        // A share of zero is checked as an exact count of zero, since any appearance of the
        // avoided value is a failure that no tolerance should hide.
        if (row.expected[value] == 0.0) {
            EXPECT_EQ(counts[value], 0) << "value " << value;
        } else {
            // One standard deviation is below 0.0012 here.
            EXPECT_NEAR(share, row.expected[value], 0.01) << "value " << value;
        }
    }
}

// The rows trace the mapping: with n = 5 and avoid = 3 each of 0 to 4 has 0.2 and the avoided 3's
// share moves to 2, giving 0.4; avoiding 0 redraws instead, spreading its share as 0.25 over 1 to
// 4; an avoid outside 0 to n - 1 leaves all five at 0.2, and n = 0 returns 0.
INSTANTIATE_TEST_SUITE_P(
    Table, RandomPickDistributionTest,
    testing::Values(DistributionCase{"AvoidInsideDoublesTheValueBelow", 5, 3, {0.2, 0.2, 0.4, 0.0, 0.2}},
                    DistributionCase{"AvoidOneDoublesZero", 5, 1, {0.4, 0.0, 0.2, 0.2, 0.2}},
                    DistributionCase{"AvoidLast", 5, 4, {0.2, 0.2, 0.2, 0.4, 0.0}},
                    DistributionCase{"AvoidZeroRedraws", 5, 0, {0.0, 0.25, 0.25, 0.25, 0.25}},
                    DistributionCase{"AvoidAboveRange", 5, 7, {0.2, 0.2, 0.2, 0.2, 0.2}},
                    DistributionCase{"AvoidJustAboveRange", 5, 5, {0.2, 0.2, 0.2, 0.2, 0.2}},
                    DistributionCase{"AvoidNegative", 5, -1, {0.2, 0.2, 0.2, 0.2, 0.2}},
                    DistributionCase{"TwoAvoidingZero", 2, 0, {0.0, 1.0}},
                    DistributionCase{"TwoAvoidingOne", 2, 1, {1.0, 0.0}},
                    DistributionCase{"OneAvoidingZero", 1, 0, {1.0}},
                    DistributionCase{"ZeroGivesZero", 0, 3, {1.0}},
                    DistributionCase{"ZeroAvoidingZeroGivesZero", 0, 0, {1.0}}),
    RowName());

// 400,000 draws over 800 values with 400 avoided, so the value just below the centre takes the
// centre's share.
TEST(RandomPick, SceneSizedRangeAvoidsTheCentre) {
    FakeSystemServices clock;
    Random random(77);
    constexpr int kCalls = 400'000;
    std::vector<int> counts(800, 0);
    for (int i = 0; i < kCalls; ++i) {
        const std::int16_t x = RandomPick(random, clock, 800, 400);
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 800);
        ++counts[static_cast<std::size_t>(x)];
    }
    EXPECT_EQ(counts[400], 0);
    // 500 expected for each ordinary value, 1000 for 399; sd about 22 and 32.
    EXPECT_NEAR(counts[399], 1000, 200);
    // Tolerances of 150 and 200 are about seven and six of those standard deviations wide, so the
    // fixed seed cannot land outside them by chance.
    EXPECT_NEAR(counts[398], 500, 150);
    EXPECT_NEAR(counts[401], 500, 150);
    EXPECT_NEAR(counts[0], 500, 150);
    EXPECT_NEAR(counts[799], 500, 150);
}

// Covers the whole int16 range: every result must lie in 0 to 32766 and skip 16383.
TEST(RandomPick, FullSixteenBitRangeStaysInRange) {
    FakeSystemServices clock;
    Random random(5);
    std::set<int> seen;
    for (int i = 0; i < 10'000; ++i) {
        const std::int16_t x = RandomPick(random, clock, 32767, 16383);
        ASSERT_GE(x, 0);
        ASSERT_LE(x, 32766);
        ASSERT_NE(x, 16383);
        seen.insert(x);
    }
    // 10,000 uniform draws over 32767 values hit about 32767 x (1 - e^(-10000/32767)), roughly
    // 8600, distinct values, so more than 8000 shows the draws are spread and not clustered.
    EXPECT_GT(seen.size(), 8000u);
}

TEST(RandomPick, RangesBeyondSixteenBitsSkipTheOverflowingDraws) {
    FakeSystemServices clock;
    Random random(5);
    int zeros = 0;
    for (int i = 0; i < 10'000; ++i) {
        // An avoid of -1 lies outside the range, so nothing is avoided; the check is that the
        // int16 result never goes negative.
        const std::int16_t x = RandomPick(random, clock, 100'000, -1);
        ASSERT_GE(x, 0);
        zeros += x == 0 ? 1 : 0;
    }
    // About two thirds of the draws overflow and leave x at its start value 0.
    EXPECT_NEAR(zeros, 6723, 400);
}

// With n = 1 and avoid = 0 the only value is the avoided one, so every draw is refused and the
// call must give up.
TEST(RandomPick, GivesUpAfterExactlyOneHundredDraws) {
    FakeSystemServices clock;
    clock.SetClockTicks(31337);
    Random random(42);
    // mirror starts from the same seed and replays what the call should do: one reseed from the
    // clock's 31337, then exactly 100 draws; had the call drawn 99 or 101 times, the next values
    // would differ.
    Random mirror(42);
    EXPECT_EQ(RandomPick(random, clock, 1, 0), 0);
    mirror.Reseed(31337);
    for (int i = 0; i < 100; ++i) {
        mirror.Next();
    }
    EXPECT_EQ(random.Next(), mirror.Next());
}

TEST(RandomPick, ReseedsFromTheClockOnEveryCall) {
    FakeSystemServices clock;
    Random random(1);
    for (int i = 0; i < 25; ++i) {
        RandomPick(random, clock, 10, 3);
    }
    // One clock read per call, 25 calls.
    EXPECT_EQ(clock.ClockTicksReads(), 25);
}

TEST(RandomPick, CallsWithinOneClockTickDoNotRepeat) {
    FakeSystemServices clock; // the clock never ticks
    Random random(1);
    std::set<int> results;
    for (int i = 0; i < 100; ++i) {
        // Every call reads the same clock value, so only the generator's own state can make
        // results differ; more than 95 distinct values out of 100 shows that it does.
        results.insert(RandomPick(random, clock, 32767, -1));
    }
    EXPECT_GT(results.size(), 95u);
}

// Two pairs built alike must agree on all 100 calls, so the result depends only on the generator's
// state and the clock's readings.
TEST(RandomPick, TheSameSeedAndClockGiveTheSameResults) {
    FakeSystemServices firstClock;
    FakeSystemServices secondClock;
    firstClock.SetTicksStepPerRead(977);
    secondClock.SetTicksStepPerRead(977);
    Random first(8);
    Random second(8);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(RandomPick(first, firstClock, 640, 320), RandomPick(second, secondClock, 640, 320));
    }
}

} // namespace
} // namespace nimbolo
