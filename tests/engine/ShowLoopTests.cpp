// The show loop on a fake clock: the steps the scene takes over time at
// each speed whatever the frame rate, the ramp's doubling per step, late and
// very late frames, one frame per refresh, events between frames, stopping,
// a withdrawn stop, the preview's host going away, and the pause while
// nobody can see the show.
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

// A drawing area refreshed `rate` times a second that records, for every
// frame put, the time, the steps taken by then and the ramp, and can act
// after a frame (a key pressed, a window hidden).
class RecordingArea final : public FrameSink {
public:
    RecordingArea(ShowContext& show, double rate) : refresh_(1.0 / rate) {
        SetFrameObserver([this, &show](FrameCopy copy) {
            if (copy != FrameCopy::Done) {
                return;
            }
            times.push_back(show.services.MonotonicSeconds());
            steps.push_back(show.steps.Taken);
            ramps.push_back(show.state.WarpRamp);
            if (afterFrame) {
                afterFrame(static_cast<int>(times.size()));
            }
            // A safety net: no test runs this many frames.
            if (times.size() > 5000) {
                show.state.StopRequested = true;
            }
        });
    }

    std::vector<double> times;
    std::vector<std::int64_t> steps;
    std::vector<float> ramps;
    std::function<void(int)> afterFrame;

protected:
    Bitmap MakeBackBuffer(int, int) override { return {}; }
    bool Show(const PixelBuffer&, const std::vector<FramePart>&, Copy) override { return true; }
    double RefreshInterval() const override { return refresh_; }

private:
    double refresh_;
};

struct SlotRow {
    const char* name;
    std::vector<double> puts; // times of the frames put, in refreshes from the first
    double askedAt;           // in refreshes from the first frame
    bool ready;
    double askAgainAt;
};

class RefreshSlots : public testing::TestWithParam<SlotRow> {};

// A drawing area whose display does not say when frames are seen takes one
// per refresh: each frame has the slot one refresh after the last one's, so
// a frame a little late does not push the next one back, while one more
// than a refresh late starts the count anew.
TEST_P(RefreshSlots, TakeAFrameOncePerRefresh) {
    const SlotRow& row = GetParam();
    TestShow show;
    RecordingArea area(show.context, 50.0);
    const double refresh = 1.0 / 50;
    const double start = 100.0;
    Bitmap frame = area.CreateBackBuffer(4, 4);
    for (const double put : row.puts) {
        area.Pace(start + put * refresh);
        area.PutFrame(frame, 4, 4);
    }
    const FramePace pace = area.Pace(start + row.askedAt * refresh);
    EXPECT_EQ(pace.ready, row.ready);
    EXPECT_NEAR(pace.askAgainAt, start + row.askAgainAt * refresh, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, RefreshSlots,
                         testing::Values(SlotRow{"NothingPutYet", {}, 0.0, true, 0.0},
                                         SlotRow{"WithinTheRefresh", {0.0}, 0.5, false, 1.0},
                                         SlotRow{"AtTheNextRefresh", {0.0}, 1.0, true, 1.0},
                                         // Put 0.3 late: the next slot stays at 2.
                                         SlotRow{"ALittleLate", {0.0, 1.3}, 1.8, false, 2.0},
                                         SlotRow{"MoreThanARefreshLate", {0.0, 2.5}, 3.0, false, 3.5}),
                         RowName{});

class LoopTest : public testing::Test {
protected:
    LoopTest() {
        show.state.WarpSpeed = 74;
        show.state.WarpRamp = 0.0001F;
        show.settings.SmoothMot = 0;
        show.SetScene(200, 150);
        InitScene(show.context);
    }

    int Frames() const { return static_cast<int>(area.times.size()); }
    double Now() { return show.services.MonotonicSeconds(); }

    // Stops the show `seconds` from now, as a key would.
    void StopAfter(double seconds) {
        show.services.ArriveAt(Now() + seconds, [this] { show.state.StopRequested = true; });
    }

    TestShow show;
    RecordingArea area{show.context, 60.0};
};

struct PaceRow {
    const char* name;
    std::int16_t warpSpeed;
    bool inBetween;
    double refreshRate;
};

class StepsOverTime : public LoopTest, public testing::WithParamInterface<PaceRow> {};

// Whatever the refresh rate and the frame type, the scene takes the steps
// its clock gives it: one at the start and one every period after; no
// refresh gets two frames.
TEST_P(StepsOverTime, FollowTheClockAtEverySpeed) {
    const PaceRow& row = GetParam();
    show.state.WarpSpeed = row.warpSpeed;
    show.settings.SmoothMot = row.inBetween ? -1 : 0;
    RecordingArea paced(show.context, row.refreshRate);
    StopAfter(3.0);
    const double start = Now();
    RunShowLoop(show.context, paced);
    ASSERT_GT(paced.times.size(), 1U);
    const double period = StepPeriod(row.warpSpeed);
    for (std::size_t frame = 0; frame < paced.times.size(); ++frame) {
        // With in-between frames the scene runs one step ahead.
        const auto due =
            static_cast<std::int64_t>(std::floor((paced.times[frame] - start) / period + 1e-9)) + 1;
        EXPECT_EQ(paced.steps[frame], due + (row.inBetween ? 1 : 0)) << frame;
        if (frame > 0) {
            EXPECT_GE(paced.times[frame] - paced.times[frame - 1], 1.0 / row.refreshRate - 1e-9) << frame;
        }
    }
    const double perSecond = static_cast<double>(paced.times.size()) / 3.0;
    // Every refresh gets a frame with in-between frames; whole steps only
    // need a frame when a step falls due.
    EXPECT_NEAR(perSecond, row.inBetween ? row.refreshRate : std::min(row.refreshRate, 1.0 / period), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, StepsOverTime,
                         testing::Values(PaceRow{"SlowestWholeSteps", 16, false, 60.0},
                                         PaceRow{"SlowestInBetween", 16, true, 60.0},
                                         PaceRow{"DefaultWholeSteps", 74, false, 60.0},
                                         PaceRow{"DefaultInBetween", 74, true, 60.0},
                                         PaceRow{"DefaultOn144Hz", 74, true, 144.0},
                                         PaceRow{"FastestWholeSteps", 100, false, 60.0},
                                         PaceRow{"FastestInBetween", 100, true, 60.0},
                                         PaceRow{"FastestOn30Hz", 100, false, 30.0}),
                         RowName{});

// The ramp doubles once a step, as it did once a frame: at the top speed a
// frame takes several steps and the ramp is at its end within the first few.
TEST_F(LoopTest, TheRampDoublesOncePerStep) {
    show.state.WarpSpeed = 100;
    StopAfter(0.5);
    RunShowLoop(show.context, area);
    ASSERT_GT(Frames(), 4);
    for (int frame = 0; frame < Frames(); ++frame) {
        const auto doublings = static_cast<int>(std::min<std::int64_t>(area.steps[frame], 14));
        EXPECT_EQ(area.ramps[frame], std::ldexp(0.0001F, doublings)) << frame;
    }
    EXPECT_GT(area.steps[0], 0);
    EXPECT_GT(area.steps[1] - area.steps[0], 1) << "several steps between two refreshes";
}

// A busy machine wakes late: frames come less often, but each catches up the
// steps the clock gave, so the scene keeps its pace.
TEST_F(LoopTest, LateFramesCatchUpInSteps) {
    show.services.SetWakeUpDelay(0.1);
    StopAfter(2.0);
    const double start = Now();
    RunShowLoop(show.context, area);
    ASSERT_GT(Frames(), 5);
    EXPECT_LT(Frames(), 2.0 / 0.1 + 1);
    for (int frame = 0; frame < Frames(); ++frame) {
        EXPECT_EQ(area.steps[frame],
                  static_cast<std::int64_t>(std::floor((area.times[frame] - start) / 0.030)) + 1)
            << frame;
    }
}

// A machine suspended for an hour does not run 120,000 steps when it wakes:
// a quarter second of them, then the pace as before.
TEST_F(LoopTest, AFrameAfterASuspendCatchesUpAQuarterSecondAtMost) {
    area.afterFrame = [&](int frame) {
        if (frame == 10) {
            show.services.AdvanceMonotonic(3600.0);
        }
        if (frame == 20) {
            show.state.StopRequested = true;
        }
    };
    RunShowLoop(show.context, area);
    ASSERT_EQ(Frames(), 20);
    EXPECT_LE(area.steps[10] - area.steps[9], 9);
    EXPECT_GE(area.steps[10] - area.steps[9], 1);
    EXPECT_LE(area.steps[11] - area.steps[10], 1);
}

// Events that arrive between frames run when they arrive; frames keep their
// refresh.
TEST_F(LoopTest, EventsRunAsTheyArriveBetweenFrames) {
    const double start = Now();
    std::vector<double> ran;
    show.services.ArriveAt(start + 0.005, [&] { ran.push_back(Now()); });
    show.services.ArriveAt(start + 0.0201, [&] { ran.push_back(Now()); });
    StopAfter(0.1);
    RunShowLoop(show.context, area);
    ASSERT_EQ(ran.size(), 2U);
    EXPECT_DOUBLE_EQ(ran[0], start + 0.005);
    EXPECT_DOUBLE_EQ(ran[1], start + 0.0201);
    ASSERT_GE(Frames(), 2);
    EXPECT_NEAR(area.times[1] - area.times[0], 0.030, 1e-9);
}

// A stop that arrives between frames ends the show then, with no frame more.
TEST_F(LoopTest, AStopEndsTheShowWhenItArrives) {
    const double start = Now();
    StopAfter(0.030 * 2 + 0.003);
    RunShowLoop(show.context, area);
    EXPECT_EQ(Frames(), 3);
    EXPECT_NEAR(Now() - start, 0.063, 1e-9);
}

// A stop that an event asks for and another handler of the same round takes
// back (a refused password) is never seen: the show goes on.
TEST_F(LoopTest, AStopWithdrawnInTheSameRoundLetsTheShowGoOn) {
    show.services.SetProcessPendingEventsHook([&] {
        if (show.state.StopRequested && Frames() == 5) {
            show.state.StopRequested = false;
        }
    });
    show.services.ArriveAt(Now() + 0.13, [&] { show.state.StopRequested = true; });
    StopAfter(0.6);
    RunShowLoop(show.context, area);
    EXPECT_EQ(Frames(), 20);
}

// The stop from a handler that runs during the frame itself still lets one
// round of events run before the show ends.
TEST_F(LoopTest, AStopDuringTheFrameStillGetsOneEventRound) {
    int roundsAtStop = 0;
    area.afterFrame = [&](int frame) {
        show.state.StopRequested = frame == 2;
        roundsAtStop = show.services.ProcessPendingEventsCalls();
    };
    RunShowLoop(show.context, area);
    EXPECT_EQ(Frames(), 2);
    EXPECT_EQ(show.services.ProcessPendingEventsCalls(), roundsAtStop + 1);
}

TEST_F(LoopTest, ThePreviewEndsWhenItsHostGoes) {
    FakeWindowSystem windows;
    show.state.PreviewParent = windows.AddWindow("Display Properties");
    area.afterFrame = [&](int frame) {
        if (frame == 3) {
            windows.RemoveWindow(show.state.PreviewParent);
        }
    };
    RunPreviewLoop(show.context, area, windows);
    EXPECT_EQ(Frames(), 3);
}

TEST_F(LoopTest, ThePreviewRampStopsAtHalfTheLimit) {
    FakeWindowSystem windows;
    show.state.PreviewParent = windows.AddWindow("Display Properties");
    StopAfter(0.5);
    RunPreviewLoop(show.context, area, windows);
    ASSERT_GE(area.steps.back(), 13);
    EXPECT_NEAR(area.ramps.back(), 0.4096, 1e-6);
}

TEST_F(LoopTest, APreviewWithoutHostRendersNothing) {
    FakeWindowSystem windows;
    show.state.PreviewParent = 12345;
    RunPreviewLoop(show.context, area, windows);
    EXPECT_EQ(Frames(), 0);
    EXPECT_EQ(show.services.ProcessPendingEventsCalls(), 0);
}

TEST_F(LoopTest, AStopBeforeTheLoopRendersNothing) {
    show.state.StopRequested = true;
    RunShowLoop(show.context, area);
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

// Hidden after the third frame and seen again five seconds later: nothing
// is composed in between, and the scene goes on from where it was: the next
// frame is the next step, a step's time after the window shows again.
TEST_F(LoopTest, NothingIsDrawnWhileNobodyCanSeeTheWindow) {
    EventWatch watch;
    std::vector<int> waits;
    area.afterFrame = [&](int frame) {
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
    RunShowLoop(show.context, area, watch);
    ASSERT_EQ(Frames(), 6);
    EXPECT_NEAR(area.times[3], start + 2 * 0.030 + 5.0 + 0.030, 1e-9);
    EXPECT_EQ(area.steps[3], area.steps[2] + 1) << "the pause is not caught up";
    EXPECT_EQ(area.steps[4], area.steps[2] + 2);
    // One wait a second while hidden: no spinning.
    EXPECT_LE(waits[3] - waits[2], 1 + 5 + 2);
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
        RunPreviewLoop(show.context, area, windows, watch);
    } else {
        RunShowLoop(show.context, area, watch);
    }
    EXPECT_EQ(Frames(), 0);
    EXPECT_DOUBLE_EQ(Now(), start + 2.5);
}

INSTANTIATE_TEST_SUITE_P(Rows, UnseenEnd,
                         testing::Values(UnseenEndRow{"ShowKey", false, false},
                                         UnseenEndRow{"PreviewKey", true, false},
                                         UnseenEndRow{"PreviewHostGoes", true, true}),
                         RowName{});

// Two drawing areas of different refresh rates (two monitors) each get
// their own pace from one loop.
TEST_F(LoopTest, EachDrawingAreaKeepsItsOwnRefresh) {
    TestShow second(2);
    second.state.WarpSpeed = 74;
    second.state.WarpRamp = 0.0001F;
    second.SetScene(120, 90);
    InitScene(second.context);
    show.settings.SmoothMot = -1;
    second.settings.SmoothMot = -1;
    RecordingArea slow(show.context, 50.0);
    RecordingArea fast(second.context, 144.0);
    StopAfter(1.0);
    RunShowsLoop(
        [&] {
            return std::vector<ShowOnScreen>{{&show.context, &slow}, {&second.context, &fast}};
        },
        show.context, AlwaysSeen());
    EXPECT_NEAR(static_cast<double>(slow.times.size()), 50.0, 1.0);
    EXPECT_NEAR(static_cast<double>(fast.times.size()), 144.0, 1.0);
}

} // namespace
} // namespace nimbolo::test
