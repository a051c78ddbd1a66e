// The pseudo-random generator: range, determinism, and reseeds that never
// repeat a sequence within one clock tick.
#include "common/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace nimbolo {
namespace {

// Takes eight successive values, advancing the generator; the array serves as a comparable
// fingerprint of a sequence.
std::array<float, 8> Sequence(Random& random) {
    std::array<float, 8> values{};
    for (auto& value : values) {
        value = random.Next();
    }
    return values;
}

// Over a million draws the mean must be within 0.005 of 0.5 and each tenth of the interval within
// 10,000 of its expected 100,000.
TEST(RandomTest, NumbersAreUniformInTheHalfOpenUnitInterval) {
    Random random(12345);
    constexpr int kDraws = 1'000'000;
    std::array<int, 10> buckets{};
    double sum = 0.0;
    for (int i = 0; i < kDraws; ++i) {
        const float r = random.Next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        sum += r;
        // A valid index because r < 1 was asserted just above, so r x 10 stays under 10.
        ++buckets[static_cast<std::size_t>(r * 10.0f)];
    }
    EXPECT_NEAR(sum / kDraws, 0.5, 0.005);
    for (const int count : buckets) {
        EXPECT_NEAR(count, kDraws / 10, kDraws / 100);
    }
}

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
    Random first(7);
    Random second(7);
    Random other(8);
    const auto a = Sequence(first);
    EXPECT_EQ(a, Sequence(second));
    EXPECT_NE(a, Sequence(other));
}

// Reseeding 1000 times with one reading yields 1000 different sequences, so a reseed must mix in
// the generator's current state and not use the reading alone.
TEST(RandomTest, ReseedingWithOneClockReadingNeverRepeatsASequence) {
    Random random(99);
    std::set<std::array<float, 8>> sequences;
    for (int i = 0; i < 1000; ++i) {
        random.Reseed(424242);
        sequences.insert(Sequence(random));
    }
    EXPECT_EQ(sequences.size(), 1000u);
}

TEST(RandomTest, ReseedingWithoutDrawsBetweenStillChangesTheSequence) {
    Random random(99);
    random.Reseed(5);
    // The copy holds the state after one reseed; the second reseed, with no draws between, must
    // still move random away from it.
    Random copy = random;
    random.Reseed(5);
    EXPECT_NE(Sequence(random), Sequence(copy));
}

TEST(RandomTest, AReseedDependsOnTheClockReading) {
    Random first(3);
    Random second(3);
    first.Reseed(1000);
    second.Reseed(1001);
    EXPECT_NE(Sequence(first), Sequence(second));
}

// Draws and a reseed on second must leave first giving exactly what a lone generator with the same
// seed gives, so the two share no state.
TEST(RandomTest, TwoGeneratorsInOneProcessDoNotDisturbEachOther) {
    Random alone(11);
    const auto expected = Sequence(alone);
    Random first(11);
    Random second(11);
    for (int i = 0; i < 100; ++i) {
        second.Next();
    }
    second.Reseed(1);
    EXPECT_EQ(Sequence(first), expected);
}

TEST(RandomTest, TheProcessGeneratorIsOneSequenceForEveryCaller) {
    // The copy snapshots the process-wide generator's state, so its next values predict what the
    // shared one returns.
    Random copy = ProcessRandom();
    // A second copy, reseeded to show that changing a copy leaves the shared generator as it was.
    Random other(copy);
    other.Reseed(77); // another generator's reseed leaves it alone
    for (int i = 0; i < 5; ++i) {
        // Each call continues where the last one left off.
        EXPECT_EQ(ProcessRandom().Next(), copy.Next()) << i;
    }
}

} // namespace
} // namespace nimbolo
