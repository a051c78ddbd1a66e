// The renderer's arithmetic: both motion models on hand-placed stars and
// pictures (worked first frames, stock drift, brightness, recycling), size
// levels, the depth sort and the failure cases that must leave values as
// they were.
#include "EngineFixture.h"

#include "common/RuntimeError.h"
#include "engine/RenderFrame.h"
#include "engine/SizeTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nimbolo::test {
namespace {

using test::PrintTo;

// An 800 x 600 show at the default speed with no surfaces: the frame moves
// the scene and draws nothing.
class MotionTest : public testing::Test {
protected:
    // The fixture's values drive the worked numbers below: ZoomDivisor 20 lets the enhanced model
    // move, and 0 freezes it, as later tests show. WarpRamp 0.0002 is the per-unit-depth factor F,
    // e.g. depth 10.75 gives F = 0.00215.
    MotionTest() {
        show.SetScene(800, 600);
        show.state.WarpSpeed = 74;
        show.state.ZoomDivisor = 20;
        show.state.SizeLevels = 48;
        show.state.WarpRamp = 0.0002F;
        show.settings.IsImage = 1;
    }

    // Turns stars on with -1 and pictures off with 0, so a frame moves only the given stars.
    void StarsOnly(std::vector<StarRecord> stars) {
        show.settings.StarEnabl = -1;
        show.state.PicsEnabled = 0;
        show.state.Stars = std::move(stars);
    }

    // Turns pictures on and stars off, then rebuilds DrawOrder to match the new list; a stale
    // order is rebuilt by the frame anyway, as ABrokenDrawOrderStartsAgainFromTheIndexes shows.
    void PicturesOnly(std::vector<PicRecord> pics) {
        show.settings.StarEnabl = 0;
        show.state.PicsEnabled = -1;
        show.state.Pics = std::move(pics);
        show.state.DrawOrder.clear();
        for (std::size_t i = 0; i < show.state.Pics.size(); ++i) {
            // DrawOrder holds one-based indexes into Pics, so three pictures give {1, 2, 3}.
            show.state.DrawOrder.push_back(static_cast<std::int16_t>(i + 1));
        }
    }

    // Switches from the enhanced model the fixture starts in to the stock model.
    void Stock() { show.settings.StockField = 1; }

    // Seed 7; the recycling tests replay Random(7) to predict the numbers a frame draws, so the
    // two seeds must match.
    TestShow show{7};
};

// Depth 0 becomes 0.25, so F = 0.25 * 0.0002 = 0.00005. Left of the centre X falls by 3F plus 100
// / 400: 300 - 0.00015 - 0.25 = 299.74985. Y falls by 2F + 50 / 400 to about 249.8749.
TEST_F(MotionTest, EnhancedStarFirstFrame) {
    StarsOnly({StarRecord{300.0F, 3, 250.0F, 2, 0.0F, 0}});
    ComposeFrame(show.context);
    const StarRecord& star = show.state.Stars[0];
    EXPECT_FLOAT_EQ(star.Depth, 0.25F);
    EXPECT_NEAR(star.X, 299.74985, 1e-4);
    EXPECT_NEAR(star.Y, 249.87489, 1e-4);
}

// A picture's depth grows by 0.2 from zero rather than a star's 0.25, so F = 0.00004 and X = 300 -
// 0.00012 - 0.25 = 299.74988.
TEST_F(MotionTest, EnhancedPictureFirstFrame) {
    PicturesOnly({PicRecord{300.0F, 3, 250.0F, 2, 0.0F, 0}});
    ComposeFrame(show.context);
    const PicRecord& pic = show.state.Pics[0];
    EXPECT_FLOAT_EQ(pic.Depth, 0.2F);
    EXPECT_NEAR(pic.X, 299.74988, 1e-4);
    EXPECT_NEAR(pic.Y, 249.87492, 1e-4);
    EXPECT_EQ(SizeLevelForDepth(pic.Depth, 48), 1); // round(0.64)
}

// The mirror of the first-frame case: right of and below the centre, the step and the offset term
// are both added.
TEST_F(MotionTest, EnhancedEntriesRightOfCentreMoveRight) {
    StarsOnly({StarRecord{500.0F, 2, 400.0F, 3, 10.0F, 0}});
    ComposeFrame(show.context);
    // Depth 10 + 0.5 + 0.25; F = 10.75 * 0.0002; X += 2F + 100 / 400.
    EXPECT_FLOAT_EQ(show.state.Stars[0].Depth, 10.75F);
    EXPECT_NEAR(show.state.Stars[0].X, 500.0 + 2 * 10.75 * 0.0002 + 0.25, 1e-4);
    EXPECT_NEAR(show.state.Stars[0].Y, 400.0 + 3 * 10.75 * 0.0002 + 0.25, 1e-4);
}

// One row per scene size with the exact drift a stock star makes in one frame on each axis.
struct DriftCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    float driftX;
    float driftY;
};

class StockDriftTest : public testing::TestWithParam<DriftCase> {};

// A star at the centre offset (0, 0) moves by exactly the drift in its first
// frame; a centre below 3 leaves that coordinate where it was.
TEST_P(StockDriftTest, MovesByTheDrift) {
    const DriftCase& row = GetParam();
    // Each row builds its own show, because the scene size differs from row to row.
    TestShow show;
    show.SetScene(row.width, row.height);
    show.settings.StockField = 1;
    show.state.WarpSpeed = 74;
    show.state.ZoomDivisor = 20;
    // Stock coordinates are offsets from the centre, so (0, 0) is the centre itself. The growth
    // term is zero there and only the drift is left.
    show.state.Stars = {StarRecord{0.0F, 0, 0.0F, 0, 0.0F, 60}};
    ComposeFrame(show.context);
    // Exact equality holds because a whole-number drift added to zero loses nothing.
    EXPECT_EQ(show.state.Stars[0].X, row.driftX);
    EXPECT_EQ(show.state.Stars[0].Y, row.driftY);
}

// RowName names each instance after the row's name field.
INSTANTIATE_TEST_SUITE_P(Table, StockDriftTest,
                         testing::Values(DriftCase{"Scene1024x768", 1024, 768, 1, 1},
                                         DriftCase{"Scene800x600", 800, 600, 1, 2},
                                         DriftCase{"Scene640x480", 640, 480, 2, 2},
                                         DriftCase{"Preview152x112", 152, 112, 8, 12},
                                         DriftCase{"NarrowSceneXStill", 5, 600, 0, 2}),
                         RowName{});

// Each frame multiplies brightness by 1.2 and rounds: 60 gives 72, 72 * 1.2 = 86.4 gives 86, and
// 86 * 1.2 = 103.2 gives 103.
TEST_F(MotionTest, StockStarBrightensByAFifthPerFrame) {
    Stock();
    StarsOnly({StarRecord{0.0F, 0, 0.0F, 0, 0.0F, 60}});
    std::vector<int> seen;
    for (int frame = 0; frame < 9; ++frame) {
        ComposeFrame(show.context);
        seen.push_back(show.state.Stars[0].Brightness);
    }
    EXPECT_EQ(seen, (std::vector<int>{72, 86, 103, 124, 149, 179, 215, 258, 310}));
}

// 30000 * 1.2 = 36000 does not fit in 16 bits, so the brightness is left at 30000.
TEST_F(MotionTest, StockBrightnessBeyond16BitsStays) {
    Stock();
    StarsOnly({StarRecord{0.0F, 0, 0.0F, 0, 0.0F, 30000}});
    ComposeFrame(show.context);
    EXPECT_EQ(show.state.Stars[0].Brightness, 30000);
}

// Leaving the field draws three numbers in order: X, Y and brightness.
TEST_F(MotionTest, StockStarLeavingTheFieldIsRecycledNearTheCentre) {
    // At offset 390 on the 800-wide scene, one frame gives 390 * 1.05 + 1 = 410.5, past the half
    // width 400, so the star is recycled.
    Stock();
    StarsOnly({StarRecord{390.0F, 0, 10.0F, 0, 0.0F, 200}});
    // Replays the fixture's seed; the frame draws nothing else before these three numbers.
    Random expected(7);
    ComposeFrame(show.context);
    const double r1 = expected.Next();
    const double r2 = expected.Next();
    const double r3 = expected.Next();
    const StarRecord& star = show.state.Stars[0];
    // The new X lies within 200 pixels of the centre, i.e. r1 * 400 - 200.
    EXPECT_EQ(star.X, static_cast<float>(r1 * 400 - 200));
    EXPECT_EQ(star.Y, static_cast<float>(r2 * 300 - 150));
    // Rounded brightness from 50 to 70 inclusive, which the two bounds below restate.
    EXPECT_EQ(star.Brightness, static_cast<std::int16_t>(std::nearbyint(r3 * 20 + 50)));
    EXPECT_GE(star.Brightness, 50);
    EXPECT_LE(star.Brightness, 70);
}

TEST_F(MotionTest, StockPictureLeavingTheFieldRestartsAtDepthZeroWithItsColour) {
    Stock();
    // Y 290 becomes 290 * 1.05 + 2 = 306.5, past the half height 300, so the picture leaves the
    // field.
    PicturesOnly({PicRecord{-10.0F, 4, 290.0F, 5, 12.0F, 3}});
    Random expected(7);
    ComposeFrame(show.context);
    const PicRecord& pic = show.state.Pics[0];
    const double r1 = expected.Next();
    const double r2 = expected.Next();
    EXPECT_EQ(pic.X, static_cast<float>(r1 * 400 - 200));
    EXPECT_EQ(pic.Y, static_cast<float>(r2 * 300 - 150));
    EXPECT_EQ(pic.Depth, 0.0F);
    EXPECT_EQ(pic.ColourIndex, 3);
    // Only the position and depth are redrawn; the colour and the steps are kept.
    EXPECT_EQ(pic.XStep, 4);
}

TEST_F(MotionTest, StockPictureDeepensLikeAnEnhancedOne) {
    Stock();
    PicturesOnly({PicRecord{0.0F, 0, 0.0F, 0, 10.0F, 0}});
    ComposeFrame(show.context);
    // 10 + 10 / 20 + 0.2 = 10.7, the same deepening step as the enhanced model.
    EXPECT_FLOAT_EQ(show.state.Pics[0].Depth, 10.7F);
}

struct RecycleCase {
    const char* name;
    float x;
    float y;
    bool recycled;
};

class EnhancedStarRecycleTest : public testing::TestWithParam<RecycleCase> {};

// With ZoomDivisor 0 nothing moves, so the recycle tests see the positions
// as placed.
TEST_P(EnhancedStarRecycleTest, RecyclesStarsOffTheScene) {
    const RecycleCase& row = GetParam();
    TestShow show;
    show.SetScene(800, 600);
    // Depth 5 is non-zero, so a recycled star is recognised by its depth going back to 0.
    show.state.Stars = {StarRecord{row.x, 1, row.y, 1, 5.0F, 0}};
    ComposeFrame(show.context);
    const StarRecord& star = show.state.Stars[0];
    EXPECT_EQ(star.Depth == 0.0F, row.recycled);
    if (!row.recycled) {
        EXPECT_EQ(star.X, row.x);
        EXPECT_EQ(star.Y, row.y);
    }
}

// The edges are inclusive: 0 and 800 stay, while 0.01 beyond either side recycles.
INSTANTIATE_TEST_SUITE_P(Table, EnhancedStarRecycleTest,
                         testing::Values(RecycleCase{"OnLeftEdge", 0.0F, 100.0F, false},
                                         RecycleCase{"JustLeftOfScene", -0.01F, 100.0F, true},
                                         RecycleCase{"OnRightEdge", 800.0F, 100.0F, false},
                                         RecycleCase{"JustRightOfScene", 800.01F, 100.0F, true},
                                         RecycleCase{"OnTopEdge", 100.0F, 0.0F, false},
                                         RecycleCase{"AboveScene", 100.0F, -0.5F, true},
                                         RecycleCase{"BelowScene", 100.0F, 600.5F, true}),
                         RowName{});

TEST_F(MotionTest, EnhancedStarDeeperThan30IsRecycled) {
    StarsOnly({StarRecord{350.0F, 1, 250.0F, 1, 28.0F, 0}});
    ComposeFrame(show.context); // 28 + 1.4 + 0.25 = 29.65
    EXPECT_GT(show.state.Stars[0].Depth, 29.0F);
    // 29.65 + 29.65 / 20 + 0.25 is about 31.38, above 30.
    ComposeFrame(show.context); // beyond 30: recycled
    EXPECT_EQ(show.state.Stars[0].Depth, 0.0F);
}

// A picture with half width 40 is recycled only when its centre is more than
// 40 pixels outside the scene.
TEST_F(MotionTest, EnhancedPictureRecycledOnlyWhollyOutside) {
    show.state.ZoomDivisor = 0;
    // Depth 1 maps to level round(1 * 48 / 15) = 3. The 80 x 60 entry gives half sizes 40 and 30,
    // so Y 630 = 600 + 30 is kept.
    show.state.SizeTable.Level(3) = SizeEntry{0, 0, 80, 60};
    PicturesOnly({PicRecord{-40.0F, 1, 300.0F, 1, 1.0F, 0}, PicRecord{-40.01F, 1, 300.0F, 1, 1.0F, 0},
                  PicRecord{400.0F, 1, 630.0F, 1, 1.0F, 0}, PicRecord{400.0F, 1, 630.01F, 1, 1.0F, 0}});
    ComposeFrame(show.context);
    EXPECT_EQ(show.state.Pics[0].X, -40.0F);
    EXPECT_EQ(show.state.Pics[1].Depth, 0.0F);
    EXPECT_EQ(show.state.Pics[2].Y, 630.0F);
    EXPECT_EQ(show.state.Pics[3].Depth, 0.0F);
}

TEST_F(MotionTest, EnhancedPictureDeeperThan60IsRecycledAfterDrawing) {
    // 59.9 + 2.995 + 0.2 = 63.095 passes 60 in this frame.
    PicturesOnly({PicRecord{350.0F, 1, 250.0F, 1, 59.9F, 0}});
    ComposeFrame(show.context);
    EXPECT_EQ(show.state.Pics[0].Depth, 0.0F);
}

TEST_F(MotionTest, ZoomDivisorZeroFreezesTheEnhancedModel) {
    show.state.ZoomDivisor = 0;
    show.settings.StarEnabl = -1;
    show.state.PicsEnabled = -1;
    show.state.Stars = {StarRecord{300.0F, 3, 250.0F, 2, 4.0F, 0}};
    show.state.Pics = {PicRecord{320.0F, 3, 260.0F, 2, 4.0F, 0}};
    // Set by hand because this test fills both lists without the helpers.
    show.state.DrawOrder = {1};
    for (int frame = 0; frame < 3; ++frame) {
        ComposeFrame(show.context);
    }
    EXPECT_EQ(show.state.Stars[0].X, 300.0F);
    EXPECT_EQ(show.state.Stars[0].Depth, 4.0F);
    EXPECT_EQ(show.state.Pics[0].Y, 260.0F);
    EXPECT_EQ(show.state.Pics[0].Depth, 4.0F);
}

TEST_F(MotionTest, ZoomDivisorZeroKeepsStockPicturesAtDepthZeroWhileTheyDrift) {
    Stock();
    show.state.ZoomDivisor = 0;
    PicturesOnly({PicRecord{-100.0F, 0, -100.0F, 0, 0.0F, 0}});
    ComposeFrame(show.context);
    EXPECT_EQ(show.state.Pics[0].Depth, 0.0F);
    // The stock position keeps growing without ZoomDivisor: -100 * 1.05 + 1 = -104, while the
    // depth stays 0.
    EXPECT_EQ(show.state.Pics[0].X, static_cast<float>(-100 * 1.05 + 1));
}

TEST_F(MotionTest, NoInfinityOrNaNReachesTheScene) {
    // A show with every divisor at its worst: zero zoom, a 1 x 1 scene.
    show.SetScene(1, 1);
    show.state.ZoomDivisor = 0;
    // A huge ramp and steps of two billion make the raw products overflow a float.
    show.state.WarpRamp = 3.0e38F;
    show.settings.StarEnabl = -1;
    show.state.PicsEnabled = -1;
    show.state.Stars = {StarRecord{0.0F, 2000000000, 0.0F, 2000000000, 1.0e30F, 0}};
    show.state.Pics = {PicRecord{0.0F, 2000000000, 0.0F, 2000000000, 1.0e30F, 0}};
    show.state.DrawOrder = {1};
    // The enhanced frames run first, and the stock frames then continue from the values they left.
    for (const bool stock : {false, true}) {
        show.settings.StockField = stock ? 1 : 0;
        for (int frame = 0; frame < 5; ++frame) {
            ComposeFrame(show.context);
        }
        for (const float value : {show.state.Stars[0].X, show.state.Stars[0].Y, show.state.Stars[0].Depth,
                                  show.state.Pics[0].X, show.state.Pics[0].Y, show.state.Pics[0].Depth}) {
            EXPECT_TRUE(std::isfinite(value)) << (stock ? "stock" : "enhanced");
        }
    }
}

struct LevelCase {
    const char* name;
    float depth;
    std::int16_t sizeLevels;
    std::int16_t level;
};

class SizeLevelTest : public testing::TestWithParam<LevelCase> {};

// The rows fit level = depth * levels / 15 rounded half to even, e.g. 5 * 48 / 15 = 16 and 1.25 *
// 30 / 15 = 2.5, which rounds to 2.
TEST_P(SizeLevelTest, MapsDepthToLevel) {
    const LevelCase& row = GetParam();
    EXPECT_EQ(SizeLevelForDepth(row.depth, row.sizeLevels), row.level);
}

INSTANTIATE_TEST_SUITE_P(Table, SizeLevelTest,
                         testing::Values(LevelCase{"Depth02", 0.2F, 48, 1}, LevelCase{"Depth1", 1.0F, 48, 3},
                                         LevelCase{"Depth5", 5.0F, 48, 16},
                                         LevelCase{"Depth14_85", 14.85F, 48, 48},
                                         LevelCase{"Message24Depth1", 1.0F, 24, 2},
                                         LevelCase{"Message24Depth15", 15.0F, 24, 24},
                                         LevelCase{"HalfRoundsToEven", 1.25F, 30, 2},
                                         LevelCase{"OtherHalfRoundsToEven", 1.75F, 30, 4}),
                         RowName{});

TEST(SizeLevelTest, BeyondSixteenBitsFails) {
    // 20000 * 48 / 15 = 64000 does not fit in 16 bits, so no level is returned.
    EXPECT_FALSE(SizeLevelForDepth(20000.0F, 48).has_value());
}

struct TopLevelCase {
    const char* name;
    std::int16_t isImage;
    std::int16_t fontSize;
    std::int16_t previewMode;
    std::int16_t top;
};

class TopLevelTest : public testing::TestWithParam<TopLevelCase> {};

// The rows give 48 for images and the font size for messages, capped at 48. A preview halves this,
// and the result never drops below 1.
TEST_P(TopLevelTest, IsTheHighestPreparedLevel) {
    const TopLevelCase& row = GetParam();
    TestShow show;
    show.settings.IsImage = row.isImage;
    show.settings.UserFntSz = row.fontSize;
    show.state.PreviewMode = row.previewMode;
    EXPECT_EQ(TopSizeLevel(show.context), row.top);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TopLevelTest,
    testing::Values(TopLevelCase{"Image", 1, 24, 0, 48}, TopLevelCase{"ImagePreview", 1, 24, -1, 24},
                    TopLevelCase{"Message", 0, 24, 0, 24}, TopLevelCase{"MessagePreview", 0, 24, -1, 12},
                    TopLevelCase{"HugeMessage", 0, 72, 0, 48},
                    TopLevelCase{"TinyMessagePreview", 0, 1, -1, 1}, TopLevelCase{"ZeroFont", 0, 0, 0, 1}),
    RowName{});

// Depths are 5, 1, 3 and 3. Picture 2 comes first, then the tied 4 and 3 in the order they held
// before, then 1. The second frame shows that a sorted order stays as it is.
TEST_F(MotionTest, DepthSortListsShallowestFirstAndKeepsTies) {
    show.state.ZoomDivisor = 0; // depths stay as placed
    PicturesOnly({PicRecord{300, 1, 300, 1, 5.0F, 0}, PicRecord{300, 1, 300, 1, 1.0F, 0},
                  PicRecord{300, 1, 300, 1, 3.0F, 0}, PicRecord{300, 1, 300, 1, 3.0F, 0}});
    show.state.DrawOrder = {4, 1, 3, 2};
    ComposeFrame(show.context);
    EXPECT_EQ(show.state.DrawOrder, (std::vector<std::int16_t>{2, 4, 3, 1}));
    ComposeFrame(show.context);
    EXPECT_EQ(show.state.DrawOrder, (std::vector<std::int16_t>{2, 4, 3, 1}));
}

TEST_F(MotionTest, ABrokenDrawOrderStartsAgainFromTheIndexes) {
    PicturesOnly({PicRecord{300, 1, 300, 1, 1.0F, 0}, PicRecord{300, 1, 300, 1, 1.0F, 0}});
    // Index 9 is past the two pictures, so the order is rebuilt as 1 to n.
    show.state.DrawOrder = {2, 9};
    ComposeFrame(show.context);
    EXPECT_EQ(show.state.DrawOrder, (std::vector<std::int16_t>{1, 2}));
}

} // namespace
} // namespace nimbolo::test
