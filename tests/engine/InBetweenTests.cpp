// In-between frames: each draw moved its share of the way to its entry's
// next step and nothing else changed, nothing moved across a new start, and
// a show with in-between frames seen at whole steps drawing exactly what a
// show of whole steps draws.
#include "EngineFixture.h"

#include "engine/RenderFrame.h"
#include "engine/SceneSteps.h"
#include "engine/ShowLoop.h"
#include "engine/Sprites.h"
#include "platform/MemoryFrameSink.h"
#include "platform/picture/PictureBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace nimbolo::test {
namespace {

using test::PrintTo;

struct ShiftRow {
    const char* name;
    float fromX;
    float toX;
    bool startedAnew; // the point star and the picture, not the disc
    bool inNext;
    double fraction;
    std::int32_t shift; // of the way along x; y goes half as far
};

class InBetweenShift : public testing::TestWithParam<ShiftRow> {};

// A point star, a disc and a picture, each drawn where its step rounded it
// to, moved their share of their entry's way.
TEST_P(InBetweenShift, MovesEachDrawItsShareOfItsEntrysWay) {
    const ShiftRow& row = GetParam();
    StepDraws from;
    StepDraws to;
    from.stars.push_back({100, 40, 100, 40, 0xFFFFFF, false, {3, 7, row.fromX, 40.0F}});
    from.stars.push_back({90, 30, 96, 35, 0xFFFFFF, true, {4, 0, row.fromX, 40.0F}});
    from.pictures.push_back({12, 80, 60, 2, {0, 1, row.fromX, 40.0F}});
    if (row.inNext) {
        const float toY = 40.0F + (row.toX - row.fromX) / 2;
        const std::uint32_t anew = row.startedAnew ? 1 : 0;
        // The next step draws the entries bigger, in another colour and the
        // other way round: none of that may show before the step.
        to.stars.push_back({0, 0, 9, 9, 0x00FF00, true, {4, 0, row.toX, toY}});
        to.stars.push_back({0, 0, 0, 0, 0x00FF00, false, {3, 7 + anew, row.toX, toY}});
        to.pictures.push_back({30, 0, 0, 4, {0, 1 + anew, row.toX, toY}});
    }
    IndexEntries(to);
    std::vector<StarDraw> stars;
    std::vector<PictureDraw> pictures;
    InBetweenDraws(from, to, row.fraction, stars, pictures);
    ASSERT_EQ(stars.size(), 2U);
    ASSERT_EQ(pictures.size(), 1U);
    const std::int32_t moved = row.inNext && !row.startedAnew ? row.shift : 0;
    const std::int32_t discMoved = row.inNext ? row.shift : 0;
    EXPECT_EQ(stars[0].x1, 100 + moved);
    EXPECT_EQ(stars[0].x2, 100 + moved);
    EXPECT_EQ(stars[0].y1, 40 + moved / 2);
    EXPECT_EQ(stars[0].colour, 0xFFFFFFu);
    EXPECT_FALSE(stars[0].disc);
    // The disc keeps its box and its shape.
    EXPECT_EQ(stars[1].x1, 90 + discMoved);
    EXPECT_EQ(stars[1].y1, 30 + discMoved / 2);
    EXPECT_EQ(stars[1].x2 - stars[1].x1, 6);
    EXPECT_EQ(stars[1].y2 - stars[1].y1, 5);
    EXPECT_TRUE(stars[1].disc);
    EXPECT_EQ(pictures[0].x, 80 + moved);
    EXPECT_EQ(pictures[0].y, 60 + moved / 2);
    EXPECT_EQ(pictures[0].level, 12);
    EXPECT_EQ(pictures[0].colourIndex, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InBetweenShift,
    testing::Values(ShiftRow{"AtTheStepItself", 100.0F, 120.0F, false, true, 0.0, 0},
                    ShiftRow{"AQuarterOfTheWay", 100.0F, 120.0F, false, true, 0.25, 5},
                    ShiftRow{"HalfwayBack", 100.0F, 84.0F, false, true, 0.5, -8},
                    ShiftRow{"AlmostThere", 100.4F, 120.4F, false, true, 0.99, 20},
                    // Recycled or respawned in between: it stays
                    // where the step drew it until the next step.
                    ShiftRow{"StartedAnewInBetween", 100.0F, 500.0F, true, true, 0.5, 200},
                    ShiftRow{"NotDrawnInTheNextStep", 100.0F, 120.0F, false, false, 0.5, 0}),
    RowName{});

// A show with the message, its sprites prepared into `area`.
struct PreparedShow {
    explicit PreparedShow(std::uint64_t seed, std::int16_t stockField) : show(seed) {
        show.settings.NumStars = 60;
        show.settings.StockField = stockField;
        show.state.WarpSpeed = 74;
        show.state.ZoomDivisor = 20;
        show.state.SizeLevels = show.settings.UserFntSz;
        show.state.PicsEnabled = -1;
        show.state.WarpRamp = 0.0001F;
        show.state.DrawOrder.clear();
        for (std::int16_t i = 1; i <= show.settings.NumPics; ++i) {
            show.state.DrawOrder.push_back(i);
        }
        show.SetScene(240, 180);
        picName.SetBackColor(0);
        InitScene(show.context);
        PrepareSprites(show.context, picName, area);
    }

    const PixelBuffer& Screen() const { return area.Screen(); }

    TestShow show;
    MemoryFrameSink area{240, 180, 0x123456};
    PictureBox picName;
};

bool SameScreens(const PixelBuffer& a, const PixelBuffer& b) {
    for (int y = 0; y < a.height; ++y) {
        if (std::memcmp(a.ColourRow(y), b.ColourRow(y), static_cast<std::size_t>(a.width) * sizeof(Xrgb)) !=
            0) {
            return false;
        }
    }
    return true;
}

class WholeSteps : public testing::TestWithParam<std::int16_t> {};

// Seen exactly at each step, a show with in-between frames draws what the
// show of whole steps draws frame by frame, pixel for pixel.
TEST_P(WholeSteps, DrawExactlyWhatWholeStepFramesDraw) {
    PreparedShow inBetween(7, GetParam());
    PreparedShow whole(7, GetParam());
    SceneClock clock;
    clock.Start(1000.0, StepPeriod(74));
    for (std::int64_t step = 1; step <= 60; ++step) {
        DrawSceneAt(inBetween.show.context, inBetween.area, clock.TimeOf(step), 100.0F, true);
        AdvanceRamp(whole.show.context, 100.0F);
        RenderFrame(whole.show.context, whole.area);
        ASSERT_TRUE(SameScreens(inBetween.Screen(), whole.Screen())) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, WholeSteps, testing::Values(std::int16_t{0}, std::int16_t{1}));

// Between two steps every picture and star is drawn between where the two
// steps draw it, with the level and colour of the step it comes from.
TEST(InBetweenFrames, DrawEveryEntryBetweenItsTwoSteps) {
    PreparedShow prepared(11, 0);
    ShowContext& context = prepared.show.context;
    SceneClock clock;
    clock.Start(1000.0, StepPeriod(74));
    int between = 0;
    for (std::int64_t step = 1; step <= 40; ++step) {
        // The show's clock starts with its first frame, at step 1.
        DrawSceneAt(context, prepared.area, clock.TimeOf(step), 100.0F, true);
        for (const double fraction : {0.25, 0.5, 0.8}) {
            DrawSceneAt(context, prepared.area, clock.TimeOf(step) + fraction * clock.Period(), 100.0F, true);
            const SceneSteps& steps = context.steps;
            const std::vector<PictureDraw>& drawn = context.buffers.PictureDraws;
            ASSERT_EQ(drawn.size(), steps.Current.pictures.size());
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                const PictureDraw& from = steps.Current.pictures[i];
                const PictureDraw& to =
                    steps.Next.pictures[static_cast<std::size_t>(steps.Next.pictureAt[from.entry.index])];
                EXPECT_EQ(drawn[i].level, from.level);
                EXPECT_EQ(drawn[i].colourIndex, from.colourIndex);
                EXPECT_EQ(drawn[i].entry.index, from.entry.index) << "the depth order of the step";
                if (to.entry.life != from.entry.life) {
                    EXPECT_EQ(drawn[i].x, from.x);
                    continue;
                }
                // The centre's way, from the step's own pixel.
                const double way = static_cast<double>(to.entry.x) - from.entry.x;
                EXPECT_NEAR(drawn[i].x - from.x, fraction * way, 0.5 + 1e-6);
                between += drawn[i].x != from.x ? 1 : 0;
            }
            const std::vector<StarDraw>& stars = context.buffers.StarDraws;
            ASSERT_EQ(stars.size(), steps.Current.stars.size());
            for (std::size_t i = 0; i < stars.size(); ++i) {
                const StarDraw& from = steps.Current.stars[i];
                const StarDraw& to =
                    steps.Next.stars[static_cast<std::size_t>(steps.Next.starAt[from.entry.index])];
                const double way = static_cast<double>(to.entry.y) - from.entry.y;
                if (to.entry.life == from.entry.life) {
                    EXPECT_NEAR(stars[i].y1 - from.y1, fraction * way, 0.5 + 1e-6);
                } else {
                    EXPECT_EQ(stars[i].y1, from.y1);
                }
                EXPECT_EQ(stars[i].disc, from.disc);
            }
        }
    }
    EXPECT_GT(between, 100) << "the pictures did move between steps";
}

} // namespace
} // namespace nimbolo::test
