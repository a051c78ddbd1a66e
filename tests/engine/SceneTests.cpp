// The placement rule with scripted picks (band, centre line, fallback, tiny
// scenes), the speed factors, and InitScene / SpawnPic with the real
// generator.
#include "EngineFixture.h"

#include "engine/Placement.h"
#include "engine/Scene.h"
#include "engine/StartShow.h"
#include "common/RuntimeError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nimbolo::test {
namespace {

using test::PrintTo;

// Hands out scripted picks and counts them; running out fails the test.
class ScriptedPicks {
public:
    explicit ScriptedPicks(std::vector<std::int16_t> picks) : picks_(std::move(picks)) {}
    // Once the script runs out, a pick records a non-fatal failure and returns 0 without counting,
    // so the test goes on and reports the overrun.
    std::int16_t operator()() {
        if (used_ >= picks_.size()) {
            ADD_FAILURE() << "more picks drawn than scripted";
            return 0;
        }
        return picks_[used_++];
    }
    std::size_t Used() const { return used_; }

private:
    std::vector<std::int16_t> picks_;
    std::size_t used_ = 0;
};

// start and retriesBefore are the coordinate and shared miss counter going in, picks the scripted
// draws, and the last three fields the expected coordinate, the number of picks drawn and the
// counter afterwards.
struct PlacementCase {
    const char* name;
    float start;
    std::int16_t retriesBefore;
    std::vector<std::int16_t> picks;
    float expected;
    std::size_t picksUsed;
    std::int16_t retriesAfter;
};

class PlacementTest : public testing::TestWithParam<PlacementCase> {};

// An 800-pixel axis: the band is 200 to 600 without 400; the fallback margins
// leave 11 to 789.
TEST_P(PlacementTest, PlacesOneCoordinateOnAn800PixelAxis) {
    const PlacementCase& row = GetParam();
    float coordinate = row.start;
    std::int16_t retries = row.retriesBefore;
    ScriptedPicks picks(row.picks);
    // The arguments are the axis size, its centre, the counter shared with the other axis, and the
    // pick source.
    PlaceCoordinate(coordinate, 800, 400, retries, [&] { return picks(); });
    EXPECT_EQ(coordinate, row.expected);
    EXPECT_EQ(picks.Used(), row.picksUsed);
    EXPECT_EQ(retries, row.retriesAfter);
}

// A pick in the band resets the counter to 0. When the fallback keeps a pick, the counter ends one
// above the number of picks: three picks leave 4. A pick on 790 or 10 lies outside 11 to 789 and
// is drawn again.
INSTANTIATE_TEST_SUITE_P(
    Table, PlacementTest,
    testing::Values(PlacementCase{"InsideBand", 0, 0, {300}, 300, 1, 0},
                    PlacementCase{"LowerBandEdge", 0, 0, {200}, 200, 1, 0},
                    PlacementCase{"UpperBandEdge", 0, 0, {600}, 600, 1, 0},
                    PlacementCase{"BelowBandRetried", 0, 0, {199, 350}, 350, 2, 0},
                    PlacementCase{"AboveBandRetried", 0, 0, {601, 450}, 450, 2, 0},
                    PlacementCase{"CentreRetried", 0, 0, {400, 401}, 401, 2, 0},
                    PlacementCase{"ThirdMissKeptInsideMargins", 0, 0, {5, 795, 789}, 789, 3, 4},
                    PlacementCase{"ThirdMissAt11Kept", 0, 0, {5, 795, 11}, 11, 3, 4},
                    PlacementCase{"ThirdMissOnMarginPicksOn", 0, 0, {5, 795, 790, 10, 300}, 300, 5, 0},
                    PlacementCase{"MissInsideMarginsKeptNextPass", 0, 0, {5, 795, 790, 10, 700}, 700, 5, 6},
                    PlacementCase{"LaterPickInMarginsKeptNextPass", 0, 0, {5, 795, 790, 100}, 100, 4, 5},
                    // The counter left above 3 by the other axis keeps a
                    // previous coordinate well inside the edges at once.
                    PlacementCase{"CounterAboveThreeKeepsOldCoordinate", 123, 4, {}, 123, 0, 5},
                    PlacementCase{"FreshZeroAlwaysPicksAnew", 0, 4, {250}, 250, 1, 0},
                    PlacementCase{"OldCoordinateOnMarginPicksAnew", 790, 4, {250}, 250, 1, 0}),
    RowName{});

struct TinyAxisCase {
    const char* name;
    std::int32_t size;
};

class TinyAxisTest : public testing::TestWithParam<TinyAxisCase> {};

// No coordinate of a 0 or 1 pixel axis passes the rule: placement must still
// end, on the centre.
TEST_P(TinyAxisTest, EndsOnTheCentreWithoutPicking) {
    const TinyAxisCase& row = GetParam();
    float coordinate = 5.0F;
    std::int16_t retries = 0;
    ScriptedPicks picks({});
    // The centre uses integer division: 0 / 2 = 0, 1 / 2 = 0 and -3 / 2 = -1. The empty script
    // makes any pick fail the test.
    PlaceCoordinate(coordinate, row.size, row.size / 2, retries, [&] { return picks(); });
    EXPECT_EQ(coordinate, static_cast<float>(row.size / 2));
}

INSTANTIATE_TEST_SUITE_P(Table, TinyAxisTest,
                         testing::Values(TinyAxisCase{"Empty", 0}, TinyAxisCase{"OnePixel", 1},
                                         TinyAxisCase{"Negative", -3}),
                         RowName{});

TEST(PlacementTest, TwoPixelAxisAcceptsItsOnlyOffCentreColumn) {
    float coordinate = 0.0F;
    std::int16_t retries = 0;
    ScriptedPicks picks({0});
    // Centre 1 leaves column 0 as the only off-centre choice, and the first pick takes it.
    PlaceCoordinate(coordinate, 2, 1, retries, [&] { return picks(); });
    EXPECT_EQ(coordinate, 0.0F);
}

struct SpeedFactorCase {
    const char* name;
    float x;
    float y;
    std::int32_t xStep;
    std::int32_t yStep;
};

class SpeedFactorTest : public testing::TestWithParam<SpeedFactorCase> {};

// Centre (400, 300); XStep and YStep start at 7 to show which are written.
TEST_P(SpeedFactorTest, GivesTheFartherAxisTheLargerStep) {
    const SpeedFactorCase& row = GetParam();
    PicRecord pic;
    pic.X = row.x;
    pic.Y = row.y;
    pic.XStep = 7;
    pic.YStep = 7;
    // XStep = round(1 + dx / dy) and YStep = round(1 + dy / dx). For dx 300 and dy 1 this gives
    // 301 and round(1.0033) = 1.
    SetSpeedFactors(pic, 400, 300);
    EXPECT_EQ(pic.XStep, row.xStep);
    EXPECT_EQ(pic.YStep, row.yStep);
}

INSTANTIATE_TEST_SUITE_P(Table, SpeedFactorTest,
                         testing::Values(SpeedFactorCase{"Dx100Dy50", 300, 250, 3, 2}, // 1.5 rounds to 2
                                         SpeedFactorCase{"Dx3Dy2", 403, 302, 2, 2},    // 2.5 rounds to 2
                                         SpeedFactorCase{"EqualDistances", 350, 350, 2, 2},
                                         SpeedFactorCase{"Dx300Dy1", 700, 299, 301, 1},
                                         // A kept coordinate on the centre row: dx / 0 fails and
                                         // XStep keeps its value; dy / dx is 0.
                                         SpeedFactorCase{"OnCentreRow", 450, 300, 7, 1},
                                         SpeedFactorCase{"OnTheCentre", 400, 300, 7, 7}),
                         RowName{});

// ------------------------------------------------------------- InitScene

class InitSceneTest : public testing::Test {
protected:
    // Windows whose runs return at once let StartShow prepare the show without showing anything,
    // so InitScene can follow.
    void Start() {
        show.SetScene(800, 600);
        struct NoWindows final : SaverWindows {
            void RunShowWindow(ShowContext&) override {}
            void RunPreviewWindow(ShowContext&) override {}
        } windows;
        StartShow(show.context, windows);
    }

    // A fixed seed makes placement repeatable, which SameSeedAndClockGiveTheSameScene relies on.
    TestShow show{42};
};

// Most coordinates land in the band; after three misses a pick well inside
// the edges stays. None lies on a centre line.
TEST_F(InitSceneTest, PlacesEveryEntryInsideTheMarginsOffTheCentreLines) {
    show.settings.NumPics = 75;
    show.settings.NumStars = 200;
    Start();
    InitScene(show.context);
    ASSERT_EQ(show.state.Pics.size(), 75U);
    ASSERT_EQ(show.state.Stars.size(), 200U);
    int inBandX = 0;
    int inBandY = 0;
    // A generic lambda so the same checks apply to pictures and stars.
    const auto check = [&](const auto& entry) {
        EXPECT_GE(entry.X, 11.0F);
        EXPECT_LE(entry.X, 789.0F);
        EXPECT_NE(entry.X, 400.0F);
        EXPECT_GE(entry.Y, 11.0F);
        EXPECT_LE(entry.Y, 589.0F);
        EXPECT_NE(entry.Y, 300.0F);
        inBandX += entry.X >= 200.0F && entry.X <= 600.0F ? 1 : 0;
        inBandY += entry.Y >= 150.0F && entry.Y <= 450.0F ? 1 : 0;
        EXPECT_EQ(entry.X, std::floor(entry.X));
        EXPECT_EQ(entry.Depth, 0.0F);
        const float dx = std::fabs(400.0F - entry.X);
        const float dy = std::fabs(300.0F - entry.Y);
        // The same rounding as SetSpeedFactors, so every entry's steps follow from its final
        // position.
        EXPECT_EQ(entry.XStep, static_cast<std::int32_t>(std::nearbyint(1.0 + dx / dy)));
        EXPECT_EQ(entry.YStep, static_cast<std::int32_t>(std::nearbyint(1.0 + dy / dx)));
    };
    for (const PicRecord& pic : show.state.Pics) {
        check(pic);
    }
    for (const StarRecord& star : show.state.Stars) {
        check(star);
        EXPECT_EQ(star.Brightness, 0);
    }
    // About seven in eight land in the band on each axis.
    EXPECT_GT(inBandX, 275 * 3 / 4);
    // 275 * 3 / 4 = 206 of the 275 entries.
    EXPECT_GT(inBandY, 275 * 3 / 4);
}

TEST_F(InitSceneTest, SameSeedAndClockGiveTheSameScene) {
    Start();
    InitScene(show.context);
    TestShow other{42};
    other.SetScene(800, 600);
    // This show skips StartShow, so it copies the settings and turns pictures on by hand before
    // placing.
    other.settings = show.settings;
    other.state.PicsEnabled = -1;
    InitScene(other.context);
    ASSERT_EQ(other.state.Pics.size(), show.state.Pics.size());
    for (std::size_t i = 0; i < show.state.Pics.size(); ++i) {
        EXPECT_EQ(other.state.Pics[i].X, show.state.Pics[i].X);
        EXPECT_EQ(other.state.Pics[i].Y, show.state.Pics[i].Y);
    }
}

TEST_F(InitSceneTest, RandomColoursNeverRepeatAndTheFirstIsNeverZero) {
    show.settings.RandColor = -1;
    show.settings.NumPics = 75;
    Start();
    InitScene(show.context);
    EXPECT_NE(show.state.Pics.front().ColourIndex, 0);
    std::int16_t previous = show.state.Pics.front().ColourIndex;
    for (int spawn = 0; spawn < 500; ++spawn) {
        // Cycles through the one-based indexes 1 to 75.
        const auto index = static_cast<std::int16_t>(1 + spawn % 75);
        SpawnPic(show.context, index);
        const std::int16_t colour = show.state.Pics[static_cast<std::size_t>(index - 1)].ColourIndex;
        EXPECT_GE(colour, 0);
        EXPECT_LE(colour, 4);
        // Each spawn's colour differs from the one just before it, and LastColourIndex follows it.
        EXPECT_NE(colour, previous);
        EXPECT_EQ(show.state.LastColourIndex, colour);
        previous = colour;
    }
}

TEST_F(InitSceneTest, WithoutRandomColoursAPictureKeepsItsColour) {
    show.settings.NumPics = 5;
    Start();
    InitScene(show.context);
    show.state.Pics[2].ColourIndex = 3;
    show.state.LastColourIndex = 1;
    // With RandColor left off, neither the picture's colour nor LastColourIndex changes.
    SpawnPic(show.context, 3);
    EXPECT_EQ(show.state.Pics[2].ColourIndex, 3);
    EXPECT_EQ(show.state.LastColourIndex, 1);
}

TEST_F(InitSceneTest, ListsWhoseFlagIsOffAreLeftAsTheyWere) {
    show.settings.UserText = ""; // stars only
    show.settings.StarEnabl = 0;
    Start();
    // The lists are filled after StartShow, so their unchanged contents prove InitScene skipped
    // them.
    show.state.Pics.assign(3, PicRecord{1.0F, 2, 3.0F, 4, 5.0F, 1});
    show.state.Stars.assign(2, StarRecord{6.0F, 7, 8.0F, 9, 10.0F, 11});
    InitScene(show.context);
    ASSERT_EQ(show.state.Pics.size(), 3U);
    EXPECT_EQ(show.state.Pics[1].Depth, 5.0F);
    ASSERT_EQ(show.state.Stars.size(), 2U);
    EXPECT_EQ(show.state.Stars[1].Brightness, 11);
}

TEST_F(InitSceneTest, CountsBelowOneGiveEmptyLists) {
    show.settings.NumPics = 0;
    show.settings.NumStars = -7;
    Start();
    InitScene(show.context);
    EXPECT_TRUE(show.state.Pics.empty());
    EXPECT_TRUE(show.state.Stars.empty());
    EXPECT_TRUE(show.state.DrawOrder.empty());
}

// Counts from a hand-edited file: cut to the scene's caps, the draw order
// matching the pictures, and the settings themselves left as the user wrote.
struct CountCase {
    const char* name;
    std::int16_t numPics;
    std::int16_t numStars;
    std::size_t pics;
    std::size_t stars;
};

// Reuses InitSceneTest's Start and seed, with each parameter row supplying the counts.
class SceneCountTest : public InitSceneTest, public testing::WithParamInterface<CountCase> {};

TEST_P(SceneCountTest, HoldsAtMostTheCaps) {
    const CountCase& row = GetParam();
    show.settings.NumPics = row.numPics;
    show.settings.NumStars = row.numStars;
    Start();
    InitScene(show.context);
    EXPECT_EQ(show.state.Pics.size(), row.pics);
    EXPECT_EQ(show.state.Stars.size(), row.stars);
    ASSERT_EQ(show.state.DrawOrder.size(), row.pics);
    if (row.pics > 0) {
        // The draw order is one-based, so its last entry equals the picture count.
        EXPECT_EQ(show.state.DrawOrder.back(), static_cast<std::int16_t>(row.pics));
    }
    // The caps apply only to the lists; the settings keep the user's numbers, even 32767 or
    // -32768.
    EXPECT_EQ(show.settings.NumPics, row.numPics);
    EXPECT_EQ(show.settings.NumStars, row.numStars);
}

INSTANTIATE_TEST_SUITE_P(Table, SceneCountTest,
                         testing::Values(CountCase{"DialogRange", 75, 200, 75, 200},
                                         CountCase{"AtTheCaps", MaxScenePics, MaxSceneStars, 4800, 4800},
                                         CountCase{"OneAboveTheCaps", MaxScenePics + 1, MaxSceneStars + 1,
                                                   4800, 4800},
                                         CountCase{"Largest", 32767, 32767, 4800, 4800},
                                         CountCase{"Smallest", -32768, -32768, 0, 0}),
                         RowName{});

TEST_F(InitSceneTest, AnEmptyScenePlacesEverythingOnTheCentreAndEnds) {
    Start();
    // The scene shrinks to 0 x 0 after StartShow, so placement has no off-centre coordinate and
    // must end on the centre.
    show.SetScene(0, 0);
    InitScene(show.context);
    for (const PicRecord& pic : show.state.Pics) {
        EXPECT_EQ(pic.X, 0.0F);
        EXPECT_EQ(pic.Y, 0.0F);
        EXPECT_EQ(pic.XStep, 0); // 0 / 0 fails: the fresh record's value stays
        EXPECT_EQ(pic.YStep, 0);
    }
}

TEST_F(InitSceneTest, SpawningAnEntryThatDoesNotExistFails) {
    Start();
    InitScene(show.context);
    // Spawn indexes are one-based: 0 lies below the range and 11 is past the end of the star list
    // the fixture's settings build.
    EXPECT_THROW(SpawnStar(show.context, 0), RuntimeError);
    EXPECT_THROW(SpawnStar(show.context, 11), RuntimeError);
}

} // namespace
} // namespace nimbolo::test
