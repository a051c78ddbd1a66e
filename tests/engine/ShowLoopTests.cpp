// The show loop: the ramp table of both variants, the idle rounds after each
// frame, stopping, a withdrawn stop, and the preview's host going away.
#include "EngineFixture.h"

#include "engine/RenderFrame.h"
#include "engine/ShowLoop.h"
#include "support/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nimbolo::test {
namespace {

using test::PrintTo;

struct RampCase {
    const char* name;
    std::int16_t warpSpeed;
    float divisor;
    int doublingFrames;
    double finalRamp;
};

class RampTest : public testing::TestWithParam<RampCase> {};

TEST_P(RampTest, DoublesUntilTheLimitThenStays) {
    const RampCase& row = GetParam();
    TestShow show;
    show.state.WarpSpeed = row.warpSpeed;
    show.state.WarpRamp = 0.0001F;
    int doublings = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const float before = show.state.WarpRamp;
        AdvanceRamp(show.context, row.divisor);
        doublings += show.state.WarpRamp != before ? 1 : 0;
    }
    EXPECT_EQ(doublings, row.doublingFrames);
    EXPECT_EQ(show.state.WarpRamp, std::ldexp(0.0001F, row.doublingFrames));
    EXPECT_NEAR(show.state.WarpRamp, row.finalRamp, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, RampTest,
                         testing::Values(RampCase{"FullScreenSlowest", 16, 100.0F, 11, 0.2048},
                                         RampCase{"FullScreenDefault", 74, 100.0F, 13, 0.8192},
                                         RampCase{"FullScreenFastest", 100, 100.0F, 14, 1.6384},
                                         RampCase{"PreviewSlowest", 16, 200.0F, 10, 0.1024},
                                         RampCase{"PreviewDefault", 74, 200.0F, 12, 0.4096},
                                         RampCase{"PreviewFastest", 100, 200.0F, 13, 0.8192}),
                         RowName{});

// A drawing area that records the ramp of every frame and can stop the show
// after a number of frames, the way a key pressed during the idle rounds
// would.
class LoopTest : public testing::Test {
protected:
    LoopTest() {
        show.state.WarpSpeed = 74;
        show.state.WarpRamp = 0.0001F;
        show.state.FrameDelayLoops = 3;
        show.services.SetProcessPendingEventsHook([this] { OnEventRound(); });
    }

    struct Target final : FrameTarget {
        Surface& WindowSurface() override { return surface; }
        void Present() override { ramps.push_back(*ramp); }
        Surface surface;
        const float* ramp = nullptr;
        std::vector<float> ramps;
    };

    int Frames() const { return static_cast<int>(target.ramps.size()); }
    int Rounds() const { return show.services.ProcessPendingEventsCalls(); }

    // Round `round` (1-based, counted over the whole show) runs `handler`.
    void OnRound(int round, std::function<void()> handler) {
        handlers.emplace_back(round, std::move(handler));
    }

    void OnEventRound() {
        for (auto& [round, handler] : handlers) {
            if (round == Rounds()) {
                handler();
            }
        }
        // A safety net: no test runs more than 100 frames.
        if (Frames() > 100) {
            show.state.StopRequested = true;
        }
    }

    TestShow show;
    Target target;
    std::vector<std::pair<int, std::function<void()>>> handlers;
};

TEST_F(LoopTest, RendersWithTheDoubledRampFromTheFirstFrame) {
    target.ramp = &show.state.WarpRamp;
    OnRound(20 * 4, [&] { show.state.StopRequested = true; });
    RunShowLoop(show.context, target);
    ASSERT_EQ(Frames(), 20);
    EXPECT_EQ(target.ramps[0], 0.0002F);
    EXPECT_LT(target.ramps[11], 0.74F);
    EXPECT_NEAR(target.ramps[12], 0.8192, 1e-6);
    EXPECT_EQ(target.ramps[19], target.ramps[12]);
}

struct IdleCase {
    const char* name;
    std::int32_t frameDelayLoops;
    int roundsPerFrame;
};

class IdleRoundsTest : public LoopTest, public testing::WithParamInterface<IdleCase> {};

TEST_P(IdleRoundsTest, FollowEveryFrame) {
    const IdleCase& row = GetParam();
    show.state.FrameDelayLoops = row.frameDelayLoops;
    target.ramp = &show.state.WarpRamp;
    OnRound(5 * row.roundsPerFrame, [&] { show.state.StopRequested = true; });
    RunShowLoop(show.context, target);
    EXPECT_EQ(Frames(), 5);
    EXPECT_EQ(Rounds(), 5 * row.roundsPerFrame);
}

INSTANTIATE_TEST_SUITE_P(Table, IdleRoundsTest,
                         testing::Values(IdleCase{"NoDelayIsOneRound", 0, 1},
                                         IdleCase{"ThreeLoopsFourRounds", 3, 4},
                                         // A speed above 100 gives a negative count:
                                         // events still run once per frame.
                                         IdleCase{"NegativeStillOneRound", -20, 1}),
                         RowName{});

TEST_F(LoopTest, AStopInTheFirstIdleRoundEndsTheShowAtOnce) {
    target.ramp = &show.state.WarpRamp;
    OnRound(4 * 2 + 1, [&] { show.state.StopRequested = true; }); // first round after frame 3
    RunShowLoop(show.context, target);
    EXPECT_EQ(Frames(), 3);
    EXPECT_EQ(Rounds(), 9);
}

// A refused password clears the stop again within the same round: the show
// goes on with the next idle round and keeps its ramp.
TEST_F(LoopTest, AWithdrawnStopLetsTheShowGoOn) {
    target.ramp = &show.state.WarpRamp;
    OnRound(60, [&] {
        show.state.StopRequested = true;
        show.state.StopRequested = false;
    });
    OnRound(80, [&] { show.state.StopRequested = true; });
    RunShowLoop(show.context, target);
    EXPECT_EQ(Frames(), 20);
    EXPECT_EQ(Rounds(), 80);
    EXPECT_EQ(target.ramps[16], target.ramps[13]);
}

TEST_F(LoopTest, ThePreviewEndsWhenItsHostGoesAfterTheFramesIdleRounds) {
    FakeWindowSystem windows;
    show.state.PreviewParent = windows.AddWindow("Display Properties");
    target.ramp = &show.state.WarpRamp;
    OnRound(2 * 4 + 2, [&] { windows.RemoveWindow(show.state.PreviewParent); });
    RunPreviewLoop(show.context, target, windows);
    EXPECT_EQ(Frames(), 3);
    EXPECT_EQ(Rounds(), 12);
}

TEST_F(LoopTest, ThePreviewRampStopsAtHalfTheLimit) {
    FakeWindowSystem windows;
    show.state.PreviewParent = windows.AddWindow("Display Properties");
    target.ramp = &show.state.WarpRamp;
    OnRound(4 * 15, [&] { show.state.StopRequested = true; });
    RunPreviewLoop(show.context, target, windows);
    ASSERT_EQ(Frames(), 15);
    EXPECT_NEAR(target.ramps[14], 0.4096, 1e-6);
    EXPECT_EQ(target.ramps[11], target.ramps[14]);
}

TEST_F(LoopTest, APreviewWithoutHostRendersNothing) {
    FakeWindowSystem windows;
    show.state.PreviewParent = 12345;
    target.ramp = &show.state.WarpRamp;
    RunPreviewLoop(show.context, target, windows);
    EXPECT_EQ(Frames(), 0);
    EXPECT_EQ(Rounds(), 0);
}

TEST_F(LoopTest, AStopBeforeTheLoopRendersNothing) {
    target.ramp = &show.state.WarpRamp;
    show.state.StopRequested = true;
    RunShowLoop(show.context, target);
    EXPECT_EQ(Frames(), 0);
}

} // namespace
} // namespace nimbolo::test
