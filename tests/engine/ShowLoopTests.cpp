// The show loop: the ramp table of both variants, the idle phase after each
// frame on the monotonic clock, events during it, stopping, a withdrawn stop,
// and the preview's host going away.
#include "EngineFixture.h"

#include "engine/RenderFrame.h"
#include "engine/ShowLoop.h"
#include "platform/FrameSink.h"
#include "platform/ShowVisibility.h"
#include "support/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// A drawing area that records the ramp and the monotonic time of every frame
// and can stop the show after a number of event rounds, the way a key pressed
// during the idle phase would.
class LoopTest : public testing::Test {
protected:
    LoopTest() {
        show.state.WarpSpeed = 74;
        show.state.WarpRamp = 0.0001F;
        target.ramp = &show.state.WarpRamp;
        target.services = &show.services;
        show.services.SetProcessPendingEventsHook([this] { OnEventRound(); });
    }

    struct Target final : FrameSink {
        Bitmap MakeBackBuffer(int, int) override { return {}; }
        bool Show(const PixelBuffer&, int, int, const std::vector<FramePart>&) override {
            ramps.push_back(*ramp);
            times.push_back(services->MonotonicSeconds());
            if (afterFrame) {
                afterFrame(static_cast<int>(ramps.size()));
            }
            return true;
        }
        const float* ramp = nullptr;
        FakeSystemServices* services = nullptr;
        std::vector<float> ramps;
        std::vector<double> times;
        std::function<void(int)> afterFrame;
    };

    int Frames() const { return static_cast<int>(target.ramps.size()); }
    int Rounds() const { return show.services.ProcessPendingEventsCalls(); }
    double Now() { return show.services.MonotonicSeconds(); }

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
    OnRound(20, [&] { show.state.StopRequested = true; });
    RunShowLoop(show.context, target);
    ASSERT_EQ(Frames(), 20);
    EXPECT_EQ(target.ramps[0], 0.0002F);
    EXPECT_LT(target.ramps[11], 0.74F);
    EXPECT_NEAR(target.ramps[12], 0.8192, 1e-6);
    EXPECT_EQ(target.ramps[19], target.ramps[12]);
}

struct IdleCase {
    const char* name;
    std::int16_t warpSpeed;
    double idleSeconds;
};

class IdlePhaseTest : public LoopTest, public testing::WithParamInterface<IdleCase> {};

// The time between frames is the idle phase, on the monotonic clock, with one
// event round when nothing arrives; the calibrated counts play no part.
TEST_P(IdlePhaseTest, FollowsEveryFrameWithItsLengthOnTheClock) {
    const IdleCase& row = GetParam();
    show.state.WarpSpeed = row.warpSpeed;
    show.state.LoopsPerTenth = 512;
    show.state.FrameDelayLoops = 1000000;
    EXPECT_DOUBLE_EQ(IdlePhaseSeconds(row.warpSpeed), row.idleSeconds);
    OnRound(5, [&] { show.state.StopRequested = true; });
    RunShowLoop(show.context, target);
    ASSERT_EQ(Frames(), 5);
    EXPECT_EQ(Rounds(), 5);
    EXPECT_EQ(show.services.WaitForEventsCalls(), 5);
    for (int frame = 1; frame < Frames(); ++frame) {
        EXPECT_NEAR(target.times[frame] - target.times[frame - 1], row.idleSeconds, 1e-9) << frame;
    }
    EXPECT_NEAR(Now() - target.times.back(), row.idleSeconds, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, IdlePhaseTest,
                         testing::Values(IdleCase{"Slowest", 16, 0.084}, IdleCase{"Default", 74, 0.026},
                                         IdleCase{"Fastest", 100, 0.0},
                                         // Out-of-range speeds from a hand-edited file:
                                         // above 100 still one event round per frame.
                                         IdleCase{"AboveHundred", 130, 0.0}, IdleCase{"FarAbove", 32767, 0.0},
                                         IdleCase{"Negative", -20, 0.12}),
                         RowName{});

// A wake-up that comes late (a busy machine) shortens the next phase by as
// much, so the pace holds; only up to a phase's own length.
struct LateCase {
    const char* name;
    std::int16_t warpSpeed;
    double delay;
    double firstGap;
    double laterGaps;
};

class LateWakeUpTest : public LoopTest, public testing::WithParamInterface<LateCase> {};

TEST_P(LateWakeUpTest, IsMadeUpInTheNextPhase) {
    const LateCase& row = GetParam();
    show.state.WarpSpeed = row.warpSpeed;
    show.services.SetWakeUpDelay(row.delay);
    OnRound(6, [&] { show.state.StopRequested = true; });
    RunShowLoop(show.context, target);
    ASSERT_EQ(Frames(), 6);
    EXPECT_NEAR(target.times[1] - target.times[0], row.firstGap, 1e-9);
    for (int frame = 2; frame < Frames(); ++frame) {
        EXPECT_NEAR(target.times[frame] - target.times[frame - 1], row.laterGaps, 1e-9) << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LateWakeUpTest,
                         testing::Values(LateCase{"SlightlyLate", 74, 0.003, 0.029, 0.026},
                                         // Later than a whole phase: the next one is empty.
                                         LateCase{"LaterThanAPhase", 74, 0.040, 0.066, 0.040},
                                         LateCase{"EmptyPhases", 100, 0.002, 0.002, 0.002}),
                         RowName{});

// Events that arrive during the idle phase run when they arrive, each in its
// own round; the phase still ends at its deadline.
TEST_F(LoopTest, EventsRunAsTheyArriveAndThePhaseKeepsItsDeadline) {
    const double start = Now();
    std::vector<double> ran;
    show.services.ArriveAt(start + 0.005, [&] { ran.push_back(Now()); });
    show.services.ArriveAt(start + 0.0201, [&] { ran.push_back(Now()); });
    OnRound(4, [&] { show.state.StopRequested = true; });
    RunShowLoop(show.context, target);
    ASSERT_EQ(ran.size(), 2U);
    EXPECT_DOUBLE_EQ(ran[0], start + 0.005);
    EXPECT_DOUBLE_EQ(ran[1], start + 0.0201);
    ASSERT_EQ(Frames(), 2);
    EXPECT_NEAR(target.times[1] - target.times[0], 0.026, 1e-9);
    EXPECT_EQ(Rounds(), 4);
}

// A stop that arrives in the middle of the idle phase ends the show then, not
// at the end of the phase.
TEST_F(LoopTest, AStopSkipsTheRestOfTheIdlePhase) {
    const double start = Now();
    show.services.ArriveAt(start + 0.026 * 2 + 0.003, [&] { show.state.StopRequested = true; });
    RunShowLoop(show.context, target);
    EXPECT_EQ(Frames(), 3);
    EXPECT_EQ(Rounds(), 3);
    EXPECT_NEAR(Now() - start, 0.026 * 2 + 0.003, 1e-9);
}

// A stop that an event asks for and another handler of the same round takes
// back (a refused password) is never seen: the show waits out the rest of the
// phase and goes on.
TEST_F(LoopTest, AStopWithdrawnInTheSameRoundLetsTheShowGoOn) {
    // Round 14 is this arrival's, in the idle phase after the 14th frame.
    show.services.ArriveAt(Now() + 13 * 0.026 + 0.01, [&] { show.state.StopRequested = true; });
    OnRound(14, [&] { show.state.StopRequested = false; });
    OnRound(21, [&] { show.state.StopRequested = true; });
    RunShowLoop(show.context, target);
    ASSERT_EQ(Frames(), 20);
    EXPECT_NEAR(target.times[14] - target.times[13], 0.026, 1e-9) << "the phase ran to its end";
}

// The stop from a handler that runs during the frame itself still lets one
// round of events run before the show ends.
TEST_F(LoopTest, AStopDuringTheFrameStillGetsOneEventRound) {
    target.afterFrame = [&](int frame) { show.state.StopRequested = frame == 2; };
    RunShowLoop(show.context, target);
    EXPECT_EQ(Frames(), 2);
    EXPECT_EQ(Rounds(), 2);
}

TEST_F(LoopTest, ThePreviewEndsWhenItsHostGoesAfterTheFramesIdleRounds) {
    FakeWindowSystem windows;
    show.state.PreviewParent = windows.AddWindow("Display Properties");
    OnRound(3, [&] { windows.RemoveWindow(show.state.PreviewParent); });
    RunPreviewLoop(show.context, target, windows);
    EXPECT_EQ(Frames(), 3);
    EXPECT_EQ(Rounds(), 3);
}

TEST_F(LoopTest, ThePreviewRampStopsAtHalfTheLimit) {
    FakeWindowSystem windows;
    show.state.PreviewParent = windows.AddWindow("Display Properties");
    OnRound(15, [&] { show.state.StopRequested = true; });
    RunPreviewLoop(show.context, target, windows);
    ASSERT_EQ(Frames(), 15);
    EXPECT_NEAR(target.ramps[14], 0.4096, 1e-6);
    EXPECT_EQ(target.ramps[11], target.ramps[14]);
}

TEST_F(LoopTest, APreviewWithoutHostRendersNothing) {
    FakeWindowSystem windows;
    show.state.PreviewParent = 12345;
    RunPreviewLoop(show.context, target, windows);
    EXPECT_EQ(Frames(), 0);
    EXPECT_EQ(Rounds(), 0);
}

TEST_F(LoopTest, AStopBeforeTheLoopRendersNothing) {
    show.state.StopRequested = true;
    RunShowLoop(show.context, target);
    EXPECT_EQ(Frames(), 0);
}

// Whether the window can be seen, as its events set it; the server is asked
// again a second after each ask.
class EventWatch final : public VisibilityWatch {
public:
    bool CanBeSeen(double now) override {
        next_ = now + 1.0;
        return seen;
    }
    double NextCheck() const override { return next_; }
    bool seen = true;

private:
    double next_ = 0;
};

// Hidden after the third frame and seen again a few seconds later: nothing
// is composed in between, and the next frame follows the event that shows
// the window at once.
TEST_F(LoopTest, NothingIsDrawnWhileNobodyCanSeeTheWindow) {
    EventWatch watch;
    std::vector<int> waits;
    target.afterFrame = [&](int frame) {
        waits.push_back(show.services.WaitForEventsCalls());
        if (frame == 3) {
            watch.seen = false;
            show.services.ArriveAt(Now() + 5.0, [&] { watch.seen = true; });
        }
        if (frame == 6) {
            show.state.StopRequested = true;
        }
    };
    const double start = Now();
    RunShowLoop(show.context, target, watch);
    ASSERT_EQ(Frames(), 6);
    EXPECT_NEAR(target.times[3] - target.times[2], 5.0, 1e-9);
    EXPECT_NEAR(target.times[3], start + 2 * 0.026 + 5.0, 1e-9);
    // The idle phase, then one wait a second while hidden: no spinning.
    EXPECT_LE(waits[3] - waits[2], 1 + 5 + 1);
}

struct UnseenEndRow {
    const char* name;
    bool preview;
    bool hostGoes; // else a key asks the show to stop
};

class UnseenEnd : public LoopTest, public testing::WithParamInterface<UnseenEndRow> {};

// A key, or the preview's host going, ends a show that nobody can see as
// promptly as one that draws.
TEST_P(UnseenEnd, EndsTheHiddenShowWithoutAFrame) {
    const UnseenEndRow& row = GetParam();
    EventWatch watch;
    watch.seen = false;
    FakeWindowSystem windows;
    show.state.PreviewParent = windows.AddWindow("Display Properties");
    const double start = Now();
    show.services.ArriveAt(start + 2.5, [&] {
        if (row.hostGoes) {
            windows.RemoveWindow(show.state.PreviewParent);
        } else {
            show.state.StopRequested = true;
        }
    });
    if (row.preview) {
        RunPreviewLoop(show.context, target, windows, watch);
    } else {
        RunShowLoop(show.context, target, watch);
    }
    EXPECT_EQ(Frames(), 0);
    EXPECT_DOUBLE_EQ(Now(), start + 2.5);
}

INSTANTIATE_TEST_SUITE_P(Rows, UnseenEnd,
                         testing::Values(UnseenEndRow{"ShowKey", false, false},
                                         UnseenEndRow{"PreviewKey", true, false},
                                         UnseenEndRow{"PreviewHostGoes", true, true}),
                         RowName{});

} // namespace
} // namespace nimbolo::test
